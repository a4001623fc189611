// The URL splitter, absolute links, redirect targets, the site test and the URL list on any input.
// The input is a page address and a link, separated by the first line feed (UTF-8).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "OrvoCmnDll/markup/OXURL.h"
#include "OrvoPlatform/core/CodePage.h"

namespace {

void Check(bool condition) {
    if (!condition)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    size_t newline = input.find('\n');
    CString pageText(Utf8ToWide(input.substr(0, newline)));
    CString linkText(newline == std::string_view::npos ? CString()
                                                       : CString(Utf8ToWide(input.substr(newline + 1))));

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
    Check(lower.Find(L"http://") == 0 || lower.Find(L"https://") == 0);

    CString target = linkText;
    page.GetRederectURL(target);
    page.IsOtherServerURL(linkText);

    COXURLArray list;
    list.AddURL(page);
    list.AddURL(link, linkText, L"");
    list.InsertURLAt(COXURL(linkText, L""), 1);
    Check(list.IsHasURL(link) != nullptr || link.IsEmpty());
    for (INT_PTR i = 0; i < list.GetSize(); ++i)
        Check(!list.GetAt(i)->m_strURL.IsEmpty());
    list.RemoveAll();
    return 0;
}
