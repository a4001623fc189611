// The URL splitter, absolute links, redirect targets, the site test, the URL list and the URL
// and HTML decoders on any input. The input (as the HTTP client decodes it) is a page address
// and a link, separated by the first line break.
#include <cstddef>
#include <cstdint>
#include <string>

#include "OrvoCmnDll/foundation/OXStringEncoder.h"
#include "OrvoCmnDll/markup/OXURL.h"

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CStringA bytes(std::string(reinterpret_cast<const char*>(data), size));
    CString input = COXStringEncoder::UTF8ToCString(bytes, 1);
    int cut = input.FindOneOf(L"\r\n");
    CString pageText = cut < 0 ? input : input.Left(cut);
    CString linkText = cut < 0 ? CString() : input.Mid(cut + 1);

    DWORD serviceType = 0;
    CString host, object;
    INTERNET_PORT port = 0;
    if (AfxParseURL(linkText, serviceType, host, object, port))
        Check(!object.IsEmpty() && object[0] == L'/');

    COXURL page;
    page.SetURL(pageText, L"");
    CString link = linkText;
    page.GetAbsoluteURL(link);
    CString lower = link;
    lower.MakeLower();
    const bool http = lower.Find(L"http://") == 0 || lower.Find(L"https://") == 0;
    if (link != linkText) {
        // Resolved: an http address whose path holds no "." or ".." segment.
        Check(http);
        int query = link.Find(L'?');
        CString path = query < 0 ? link : link.Left(query);
        int pathAt = path.Find(L'/', path.Find(L"://") + 3);
        path = pathAt < 0 ? CString() : path.Mid(pathAt);
        Check(path.Find(L"/./") < 0 && path.Find(L"/../") < 0 && path.Right(2) != L"/." &&
              path.Right(3) != L"/..");
    }

    CString target = linkText;
    page.GetRederectURL(target);
    page.IsOtherServerURL(linkText);

    COXURLArray list;
    list.AddURL(page);
    list.AddURL(link, linkText, L"");
    list.InsertURLAt(COXURL(linkText, L""), 1);
    // An http address is listed as it is (a link with another scheme may get "http://" first).
    Check(!http || list.IsHasURL(link) != nullptr);
    for (INT_PTR i = 0; i < list.GetSize(); ++i)
        Check(!list.GetAt(i)->m_strURL.IsEmpty());
    list.RemoveAll();

    using E = COXStringEncoder;
    E::URLDecode(linkText);
    E::UTF8URLDecode(linkText);
    E::UnicodeURLDecode(linkText);
    // An ampersand may swallow the "&" of a reference after it; otherwise encoding and decoding
    // give the text back.
    if (linkText.Find(L'&') < 0)
        Check(E::HTMLDecode(E::HTMLEncode(linkText)) == linkText);
    E::URLDecode(E::URLEncode(linkText));
    E::UTF8URLDecode(E::UTF8URLEncode(linkText));
    return 0;
}
