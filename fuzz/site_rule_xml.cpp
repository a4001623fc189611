// A stored site rule from outside, on any input: the text read into a new rule, written and read
// into a second rule. The input is UTF-8 text (zero units made spaces). What the first rule holds
// comes back in the second: the same bag and the same number of items in every list.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "OrvoAppLib/OXAppBase.h"
#include "OrvoPlatform/core/CodePage.h"
#include "OvSpiderMod/OvSpiderMod.h"
#include "OvSpiderMod/siterule/ISpiderProxies.h"
#include "OvSpiderMod/siterule/ISpiderSiteField.h"
#include "OvSpiderMod/siterule/WebSpiderSiteInfo.h"

#include "FuzzSupport.h"

namespace {

// The items are made by class id through an application object.
COXAppBase& App() {
    static COXAppBase* app = [] {
        auto* made = new COXAppBase;
        InitApplicationModule(made, 0);
        return made;
    }();
    return *app;
}

struct Counts {
    INT_PTR fields, words, replaces, lists, proxies;
    bool operator==(const Counts&) const = default;
};

Counts CountsOf(SpiderObjects::CWebSpiderSiteInfo& site) {
    Counts counts{site.GetSiteFields().GetSize(), 0, 0, 0, site.GetSiteProxies()->GetProxies().GetSize()};
    for (ISpiderSiteField* field : site.GetSiteFields()) {
        counts.words += field->GetLabelWords().GetSize();
        counts.replaces += field->GetFindReplaceItems().GetSize();
    }
    counts.lists = site.GetSiteSearchParams().GetSize() + site.GetURLFilters().GetSize() +
                   site.GetSitePages().GetSize() + site.GetExtrURLParams().GetSize() +
                   site.GetExtrPageParams().GetSize() + site.GetExtrListParams().GetSize() +
                   site.GetRecdFieldFilters().GetSize() + site.GetExtrLogonParams().GetSize();
    return counts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 65536)
        return 0;
    App();
    CString text(Utf8ToWide(std::string_view(reinterpret_cast<const char*>(data), size)));
    text.Replace(L'\0', L' ');  // text never holds a terminator

    SpiderObjects::CWebSpiderSiteInfo site;
    if (!site.LoadFromXML(text)) {
        Check(CountsOf(site) == Counts{});
        return 0;
    }
    CString xml = site.SaveToXML();
    SpiderObjects::CWebSpiderSiteInfo again;
    Check(again.LoadFromXML(xml) == 1);
    Check(CountsOf(again) == CountsOf(site));
    return 0;
}
