// The URL parameter dialog's list ("动态参数"): edits a copy of an opener's list of URL
// parameters (class 6005). Apply writes the rows into the opener's list (adds, deletes and
// edits); Cancel leaves that list as it was and releases the parameters added meanwhile; the
// destructor cancels what was not applied. Headless; GUI thread only.
#pragma once

#include <vector>

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

class IExtractURLParam;

namespace SpiderRuleCfg {

// A text of section "SPIDERCLIENT_SITEURLPARAM" ("ID_SITEURLPARAM_<key>").
CString SiteUrlParamText(const wchar_t* key, const wchar_t* defaultText);

struct UrlParamRow {
    IExtractURLParam* param = nullptr;  // the listed or the added object
    bool added = false;                 // made in this dialog
    CString name;
    int source = 0;
    CString preFix;
    int includePreFix = 0;
    CString subFix;
    int includeSubFix = 0;
};

class CWebSiteUrlParamDlgModel {
public:
    // The value sources in stored order (index = "ValueSource").
    static constexpr int kSourceCount = 4;

    // list: the opener's list (owned by the site rule; may be null: nothing to edit).
    explicit CWebSiteUrlParamDlgModel(CArray<IExtractURLParam*>* list);
    ~CWebSiteUrlParamDlgModel();
    CWebSiteUrlParamDlgModel(const CWebSiteUrlParamDlgModel&) = delete;
    CWebSiteUrlParamDlgModel& operator=(const CWebSiteUrlParamDlgModel&) = delete;

    // The label of a value source; empty outside 0-3.
    static CString SourceText(int source);
    // The include column's text: "包含" when nonzero, else "不包含".
    static CString IncludeText(int include);
    // The column texts of a row (name, source, prefix, include, suffix, include).
    static CString CellText(const UrlParamRow& row, int column);

    // Adds a parameter made from the values (an empty name is accepted); FALSE without a list or
    // when the object cannot be made.
    BOOL Add(const CString& name, int source, const CString& preFix, int includePreFix, const CString& subFix,
             int includeSubFix);
    // Drops the row (its parameter is released at Apply, or at once when it was added here).
    void Delete(int row);
    // OK: the opener's list becomes the rows' parameters in row order, each with the row's
    // values; the deleted ones are released.
    void Apply();
    // Cancel: the opener's list stays as it was; the added parameters are released.
    void Cancel();

    std::vector<UrlParamRow> rows;

private:
    CArray<IExtractURLParam*>* m_list;
    std::vector<IExtractURLParam*> m_deleted;
    bool m_done = false;
};

}  // namespace SpiderRuleCfg
