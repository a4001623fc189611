// A site rule of the window tests as the wizard saves one: the default news sheet, only links
// holding "article" followed, the title and body between markers.
#pragma once

#include <tuple>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISpiderSiteField.h"
#include "OvSpiderMod/siterule/WebSpiderURLFilter.h"

inline void FillMarkerSiteRule(IOXSpiderSite& rule, const wchar_t* code, const wchar_t* name,
                               const CString& url) {
    rule.SetSiteCode(code);
    rule.SetSiteName(name);
    rule.SetSiteURL(url);
    rule.SetSYSRESID(3001);
    rule.SetEnableFlag(1);
    rule.SetResAtPos(1);
    rule.SetProp(L"UnmatchURLFilterAction", L"1");
    auto* filter = new SpiderObjects::CWebSpiderURLFilter;
    COXObject filterRow;
    filterRow.SetAt(L"FilterPosition", L"0");
    filterRow.SetAt(L"FilterOperater", L"0");
    filterRow.SetAt(L"FilterKeywords", L"article");
    filterRow.SetAt(L"FilterAction", L"2");
    filter->InitProps(&filterRow);
    rule.GetURLFilters().Add(filter);
    for (auto [field, prefix, suffix] : {std::tuple{L"NEWSTITLE", L"<h1>", L"</h1>"},
                                         std::tuple{L"NEWSCONTENT", L"<div class=\"body\">", L"</div>"}}) {
        ISpiderSiteField* added = rule.AddSiteField(field, 0, rule.GetSYSRESID());
        added->SetExtractFieldMethod(2);
        added->SetExtractParam1(prefix);
        added->SetExtractParam2(suffix);
    }
}
