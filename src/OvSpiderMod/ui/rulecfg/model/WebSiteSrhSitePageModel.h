// The search-engine site page's values (key 1 of the site-rule wizard, "SRCHSITECFG"): name,
// engine address, query template, request header, record and reply sheets, switches, and the
// site's search parameters (class 6013), added and deleted in the site's list at once, each shown
// with its test data encoded by its method. The fields reach the site only through Save.
// Headless; GUI thread only.
#pragma once

#include <vector>

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"
#include "OvSpiderMod/ui/rulecfg/model/WebSiteInfoWizPageModel.h"

class IOXSpiderSite;
class ISiteSearchParam;

namespace SpiderRuleCfg {

// A text of section "SPIDERCLIENT_SRCHSITECFG" ("ID_SRCHSITECFG_<key>").
CString SrchSiteText(const wchar_t* key, const wchar_t* defaultText);

class CWebSiteSrhSitePageModel {
public:
    // The encoding methods 0-6 (their number is their index).
    static constexpr int kEncodeMethods = 7;
    // The columns of a parameter row.
    enum { kColName, kColMethod, kColTestData, kColEncoded, kColOptions, kColumns };

    // Fills the method and option-use lists and reads "PAM_SPIDER_ENABLESUBSHEET".
    CWebSiteSrhSitePageModel();

    // The query listing the record sheets ("PAM_RECORDID", "PAM_SHOWNAME") and its position;
    // the lists are filled at the next Load.
    void SetSheetQuery(const CString& sql, int position);
    // The sheet a new site starts with (0: none).
    void SetPresetSheetID(int sheetId) { m_presetSheet = sheetId; }

    // Reads the site (kept, not owned; null is ignored): the sheet lists, the fields and the
    // parameter rows; the site's type is remembered as the loaded type.
    void Load(IOXSpiderSite* site);
    // The content list and the reply list ("无" with value 0 first), selected by the site.
    void FillSheetLists();
    // A name, an engine address and a content sheet.
    BOOL IsComplete() const;
    // The three checks in order (errorId and errorText of the first that fails, nothing stored:
    // 0), then the fields; 1. A reply sheet above 0 makes the site a forum-like site (type 2),
    // "无" gives back the loaded type.
    int Save();

    // A parameter from the entry fields (newName, newMethod, newOptions, newSelectOption) with
    // the test data "测试", appended to the site's list and to the rows; newName is emptied.
    // Null, nothing changed, for an empty name, a method outside 0-6 or without a site.
    ISiteSearchParam* AddParam();
    // Removes the row's parameter from the site's list and releases it; FALSE for a bad row.
    BOOL DeleteParam(int row);
    // An edit of a row's cell: the name, the method (its text or number) or the test data.
    BOOL SetParamCell(int row, int column, const CString& text);
    // The text of a row's cell; kColEncoded is the test data encoded by the method.
    CString CellText(int row, int column) const;
    int RowCount() const { return static_cast<int>(m_rows.size()); }
    ISiteSearchParam* RowParam(int row) const;

    // The text of a method, empty outside 0-6.
    CString MethodText(int method) const;
    // The method of a text (or a decimal number), -1 when it is neither.
    int MethodOf(const CString& text) const;

    // Lists.
    CArray<WizListEntry> sheets;
    CArray<WizListEntry> replySheets;
    CArray<CString> methods;
    CArray<CString> optionUses;
    // Control values.
    CString siteName;
    CString engineURL;
    CString queryTemplate;
    CString requestHeader;
    int sheetIndex = -1;
    int replyIndex = -1;
    int needLogin = 0;
    int needScript = 0;
    int delayGather = 0;
    int delaySeconds = 0;
    int needPostData = 0;
    // The entry of a new parameter.
    CString newName;
    int newMethod = 0;
    CString newOptions;
    int newSelectOption = 0;
    // The switch that shows the reply list.
    int hasSubSheet = 0;
    int loadedSiteType = 0;

    CString errorId;
    CString errorText;

private:
    void AppendRow(ISiteSearchParam* param);

    IOXSpiderSite* m_site = nullptr;
    CString m_sheetSql;
    int m_sqlPos = 1;
    int m_presetSheet = 0;
    std::vector<ISiteSearchParam*> m_rows;  // owned by the site's list
};

}  // namespace SpiderRuleCfg
