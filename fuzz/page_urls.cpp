// Page-URL rules from backups and other installations: range patterns, post-data templates with
// their tokens and form values, and page URLs made of both. The input is UTF-8 text, split at
// its first zero byte into a template and a page. A user bound of 64 page URLs ("MAXSITEPAGEURLS",
// and as many variants) keeps each input quick, so that the fuzzer explores instead of expanding
// ranges.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/markup/OXURL.h"
#include "OrvoPlatform/core/CodePage.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "common/FakeWinApp.h"

#include "FuzzSupport.h"

namespace {

constexpr int kBound = 64;

// An application object with the small bound for one input, unless the process has one already.
class SmallBoundApp {
public:
    SmallBoundApp() {
        m_app.SetAppUserParam(L"MAXSITEPAGEURLS", std::to_wstring(kBound).c_str());
        IOXWinApp* none = nullptr;
        m_installed = gOXWinApp.compare_exchange_strong(none, &m_app);
    }
    ~SmallBoundApp() {
        IOXWinApp* self = &m_app;
        if (m_installed)
            gOXWinApp.compare_exchange_strong(self, nullptr);
    }
    SmallBoundApp(const SmallBoundApp&) = delete;
    SmallBoundApp& operator=(const SmallBoundApp&) = delete;

private:
    FakeWinApp m_app;
    bool m_installed = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096)
        return 0;
    SmallBoundApp app;
    const int bound = GetAppUserParam(L"MAXSITEPAGEURLS", 10000);
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const size_t split = bytes.find('\0');
    CString tmpl(Utf8ToWide(bytes.substr(0, split)));
    CString page(split == std::string_view::npos ? std::wstring() : Utf8ToWide(bytes.substr(split + 1)));
    page.Replace(L'\0', L' ');  // text never holds a terminator

    CStringArray variants;
    Check(COvSpiderHelper::GetVarListFromString(tmpl, variants, kBound) == 1);
    Check(variants.GetSize() >= 1 && variants.GetSize() <= kBound);
    // Without a valid pattern the text comes back as it is.
    if (tmpl.Find(L'{') < 0)
        Check(variants.GetSize() == 1 && variants[0] == tmpl);

    COvSpiderHelper::PostFields fields;
    Check(COvSpiderHelper::GetPostDataFieldValue(tmpl, fields) == 1);
    const int needsPage = COvSpiderHelper::IsNeedPreGetPostDataAtHtml(tmpl);
    Check(needsPage == 0 || needsPage == 1);
    CString withPage(tmpl);
    COvSpiderHelper::GetRealPostData(withPage, page);
    CString withoutPage(tmpl);
    COvSpiderHelper::GetRealPostData(withoutPage, L"");

    COXURLArray urls;
    Check(COvSpiderHelper::DoGeneraterSpiderPageURL(tmpl, L"", page, 1, urls) == 1);
    Check(urls.GetSize() <= bound);
    for (INT_PTR i = 0; i < urls.GetSize(); ++i)
        Check(urls[i]->m_strTitle.Left(8) == L"Page No:" && urls[i]->m_nPort == 1);
    return 0;
}
