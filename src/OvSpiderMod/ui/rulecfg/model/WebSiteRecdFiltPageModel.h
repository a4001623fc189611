// The record filter page's values (key 16 of the site-rule wizard, "RECORDFILTER"): the site's
// record filters (class 6007) on fields of the sheet, changed at once by Add and Delete, and the
// site keys of the unmatched action, the attachment limit and the snapshots. A filter on a field
// not in the sheet, or with empty keywords, stays in the rule without a row. An unmatched action
// outside 0-1 loads without a selection (-1) and is stored as shown. Headless; GUI thread.
#pragma once

#include <vector>

#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

class IOXSpiderSite;
class IResObject;
class ISpiderFieldFilter;
class ISysTableField;

namespace SpiderRuleCfg {

// A text of section "SPIDERCLIENT_RECORDFILTER" ("ID_RECORDFILTER_<key>").
CString RecordFilterText(const wchar_t* key, const wchar_t* defaultText);
// The field's caption ("FieldChnName"), its name when it has none.
CString FieldCaption(ISysTableField* field);

struct RecordFilterRow {
    ISpiderFieldFilter* filter = nullptr;  // owned by the site's list
    CString texts[4];                      // field caption, operator, keywords, save action
};

class CWebSiteRecdFiltPageModel {
public:
    // The sheet whose "SPIDERFLAG" fields may be filtered (not owned; may be null).
    void SetResObject(IResObject* sheet) { m_sheet = sheet; }
    // Reads the site (kept, not owned; null is ignored) and lists the fields and filter rows.
    void Load(IOXSpiderSite* site);
    // Stores the site keys; 1, 0 without a site.
    int Save();
    BOOL IsComplete() const { return TRUE; }

    // Appends a filter on fields[fieldIndex] (operator 0 contains, 1 not; action 0 save, 1 not);
    // null without a site, a field or keywords.
    ISpiderFieldFilter* Add(int fieldIndex, int filterOperator, const CString& keywords, int saveAction);
    // Removes the filter from the site's list and releases it; FALSE when it is not listed.
    BOOL Delete(ISpiderFieldFilter* filter);

    std::vector<ISysTableField*> fields;  // owned by the sheet
    std::vector<RecordFilterRow> rows;
    int useFilter = 0;
    int unmatchedAction = 0;  // -1: the stored value was outside 0-1
    int attCountLimit = 0;
    int limitAttCount = 0;
    int saveSnapshot = 0;
    CString snapshotFolder;

private:
    void FillRows();

    IOXSpiderSite* m_site = nullptr;
    IResObject* m_sheet = nullptr;
};

}  // namespace SpiderRuleCfg
