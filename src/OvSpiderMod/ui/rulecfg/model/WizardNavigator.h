// The page order of the site-rule wizard: which page Next and Back lead to for the site's
// settings, the wizard's mode and the record-filter and label-word switches, the walk over the
// gathered fields on the field page, and the store order of OK. Headless; the sheet asks it and
// does the stores and the sheet hand-outs itself. GUI thread only.
#pragma once

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"

class IOXSpiderSite;
class IResObject;

namespace SpiderRuleCfg {

// The wizard's modes.
enum { SITEWIZ_WEBSITE = 0, SITEWIZ_SEARCHSITE = 1, SITEWIZ_BBSTEMPL = 2 };
// Answers of NextKey and BackKey besides a page key: nothing happens; the wizard closes with OK.
enum { WIZNAV_STAY = -1, WIZNAV_FINISH = -2 };
// Page keys that the navigator names.
enum {
    WIZKEY_BASEINFO = 0,
    WIZKEY_SEARCHSITE = 1,
    WIZKEY_BBSTEMPL = 2,
    WIZKEY_BBSFORUM = 3,
    WIZKEY_PROXY = 4,
    WIZKEY_LOGON = 5,
    WIZKEY_POSTDATA = 6,
    WIZKEY_SPECIALURL = 7,
    WIZKEY_SITEURLS = 8,
    WIZKEY_URLFILTER = 9,
    WIZKEY_PAGEURLS = 10,
    WIZKEY_ATTACH = 11,
    WIZKEY_SPAN = 12,
    WIZKEY_NEXTPAGE = 13,
    WIZKEY_FIELD = 14,
    WIZKEY_TRIM = 15,
    WIZKEY_RECDFILT = 16,
    WIZKEY_LABELWORD = 17,
    WIZKEY_SCRIPT = 18,
    WIZKEY_END = 19,
    WIZKEY_COUNT = 20
};

// A gathered field: its name, the sheet it belongs to and its field type.
struct WizField {
    CString name;
    int sheetId = 0;
    int type = 0;
};

class CWizardNavigator {
public:
    // The site is not owned and must outlive the navigator; it is read on every question, so
    // the answers follow what the pages stored.
    CWizardNavigator(IOXSpiderSite* site, int mode, int hasRecordFilter, int hasLabelWords);

    // The gathered fields in walking order; no field is current afterwards.
    void SetFields(const CArray<WizField>& fields);
    // The fields of the record sheet whose "SPIDERFLAG" is non-zero, then, with "SubSheetID"
    // above 0 and "SiteType" 2, those of the reply sheet (either may be null).
    CArray<WizField> GatheredFields(IResObject* sheet, IResObject* replySheet);

    // The key Next or Back leads to from key, WIZNAV_STAY or WIZNAV_FINISH. On key 14 they answer
    // 14 while a field follows or precedes the current one; they never move the field walk.
    int NextKey(int key);
    int BackKey(int key);

    // Moves to the field after (before) the current one and gives it; FALSE at the end (start),
    // the current field unchanged. Without a current field NextField gives the first.
    BOOL NextField(WizField& field);
    BOOL PrevField(WizField& field);
    // Makes the field of that name and sheet current (no field current when it is not listed).
    void SetCurrentField(const WizField& field);
    // Forgets the current field (the walk starts again at the first field).
    void ResetFieldWalk() { m_current = -1; }
    BOOL HasCurrentField() const { return m_current >= 0; }

    // The keys in the store order of OK: the first page by mode, then the others.
    CArray<int> FinishOrder();

    // 0 in mode 0, 1 in mode 1, 3 in mode 2 (the page Back returns to).
    int FirstKey() const;
    // The page shown at start: 0 in mode 0, 1 in mode 1, 2 in mode 2.
    int StartKey() const;
    BOOL IsScripted();
    BOOL IsNewSite();
    int GetMode() const { return m_mode; }

private:
    // The key after the access pages (proxy, log-on, post data) by the site type and special links.
    int AfterAccessPages();
    // Back to the last access page that is on, else the key given.
    int BackToAccessPage(int fallback, bool postData, bool logon);
    int AfterTrim(int fromKey);

    IOXSpiderSite* m_site;
    int m_mode;
    int m_hasRecordFilter;
    int m_hasLabelWords;
    CArray<WizField> m_fields;
    int m_current = -1;
};

}  // namespace SpiderRuleCfg
