// Page-URL rules from backups and other installations: range patterns, post-data templates with
// their tokens and form values, and page URLs made of both. The input is UTF-8 text, split at
// its first zero byte into a template and a page.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "OrvoCmnDll/markup/OXURL.h"
#include "OrvoPlatform/core/CodePage.h"
#include "OvSpiderMod/engine/OvSpiderHelper.h"

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096)
        return 0;
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const size_t split = bytes.find('\0');
    CString tmpl(Utf8ToWide(bytes.substr(0, split)));
    CString page(split == std::string_view::npos ? std::wstring() : Utf8ToWide(bytes.substr(split + 1)));
    page.Replace(L'\0', L' ');  // text never holds a terminator

    CStringArray variants;
    Check(COvSpiderHelper::GetVarListFromString(tmpl, variants) == 1);
    Check(variants.GetSize() >= 1 && variants.GetSize() <= 10000);
    // Without a valid pattern the text comes back as it is.
    if (tmpl.Find(L'{') < 0)
        Check(variants.GetSize() == 1 && variants[0] == tmpl);

    CMapStringToString fields;
    Check(COvSpiderHelper::GetPostDataFieldValue(tmpl, fields) == 1);
    const int needsPage = COvSpiderHelper::IsNeedPreGetPostDataAtHtml(tmpl);
    Check(needsPage == 0 || needsPage == 1);
    CString withPage(tmpl);
    COvSpiderHelper::GetRealPostData(withPage, page);
    CString withoutPage(tmpl);
    COvSpiderHelper::GetRealPostData(withoutPage, L"");

    COXURLArray urls;
    Check(COvSpiderHelper::DoGeneraterSpiderPageURL(tmpl, L"", page, 1, urls) == 1);
    Check(urls.GetSize() <= 10000);
    for (INT_PTR i = 0; i < urls.GetSize(); ++i)
        Check(urls[i]->m_strTitle.Left(8) == L"Page No:" && urls[i]->m_nPort == 1);
    return 0;
}
