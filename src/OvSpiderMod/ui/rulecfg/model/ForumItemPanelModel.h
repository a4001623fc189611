// The forum subscription panel's values ("BBSSITEFORUM"): the forum address, the stored templates
// (entry 0 "未知类型"), the template site id of the last recognition or application, the boards
// with their ticks and the forum account; the recognition, application and log-on test as
// worker-thread calls whose results the GUI thread applies; and the value the hosting card asks
// for. A recognition that finds no template empties the boards, so that no board is ever
// answered without its template's site.
//
// The board picker's rows ("SELECTBBSITEM"): the records of the caller's set that have a name and
// an address, all ticked at first; OK marks the ticked ones "SELECTED" "1".
// Headless; GUI thread unless a call says otherwise.
#pragma once

#include <vector>

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"
#include "OvSpiderMod/ui/rulecfg/model/BBSTemplMatchRuleModel.h"
#include "OvSpiderMod/ui/rulecfg/model/WebSiteInfoWizPageModel.h"

class COXObject;
class COXRecordSet;

namespace SpiderRuleCfg {

// A text of section "SPIDERCLIENT_BBSSITEFORUM" ("ID_BBSSITEFORUM_<key>").
CString BBSSiteForumText(const wchar_t* key, const wchar_t* defaultText);

// What a recognition or an application found (worker thread).
struct ForumLookup {
    BOOL fetched = FALSE;
    BOOL found = FALSE;
    int templId = 0;
    int siteId = 0;
    std::vector<ForumBoard> boards;
    CString errorText;
};

// What a log-on test found (worker thread).
struct ForumLogonTest {
    BOOL recognised = FALSE;  // a recognition ran first
    ForumLookup lookup;
    int siteId = 0;
    BOOL tried = FALSE;  // the log-on was tried
    BOOL ok = FALSE;
    CString errorText;
};

class CForumItemPanelModel {
public:
    // Entry 0 "未知类型" (value 0) selected; the stored templates come with LoadTemplates.
    CForumItemPanelModel();

    // Entry 0, then each stored template ("TEMPLNAME", "TEMPLID") in "TEMPLORDER" order from the
    // configuration database; entry 0 selected.
    void LoadTemplates();
    int SelectedTemplId() const { return CWebSiteInfoWizPageModel::ValueAt(templates, templIndex); }

    // The fetch and the stored templates tried in order. Worker thread.
    static ForumLookup Recognise(const CString& address);
    // The fetch and the boards of the stored template of the id. Worker thread.
    static ForumLookup ApplyTemplate(const CString& address, int templId);
    // A recognition first when siteId is not above 0 (the caller has begun it), then the checks
    // of the address and the account and the log-on on a copy of the template's site with them
    // (the copy is never stored). Worker thread.
    static ForumLogonTest TestLogon(const CString& address, int siteId, const CString& user,
                                    const CString& password);

    // Starts a recognition: the template site id is 0 again. The error text when it cannot start
    // (no address; the boards then emptied), else empty.
    CString BeginRecognise();
    // A recognition's result: the template chosen, its site id and boards; the error text to
    // show (empty on success; the boards emptied and entry 0 chosen on failure).
    CString EndRecognise(const ForumLookup& lookup);
    // Entry 0 or no entry: the boards emptied and FALSE (nothing to fetch). An empty address:
    // errorText, FALSE. Else TRUE: the application may start.
    BOOL BeginApply(CString& errorText);
    // An application's result: the site id and boards; the boards emptied on failure. The error
    // text to show (empty: none).
    CString EndApply(const ForumLookup& lookup);

    void TickAll(BOOL ticked);
    // The card's value: the result bag's XML with the ticked boards, the address, the log-on
    // switch and, with a template and the switch, the account.
    CString GetPanelValue() const;

    CArray<WizListEntry> templates;
    int templIndex = 0;
    CString address;
    int needLogon = 0;
    CString user;
    CString password;
    int templSiteId = 0;
    std::vector<ForumBoard> boards;
};

class CSelectBBSForumModel {
public:
    struct Row {
        COXObject* record = nullptr;  // the caller's
        BOOL ticked = TRUE;
    };

    // The rows of the records with a name and an address, ticked; none for a null set.
    void Load(COXRecordSet* records);
    void TickAll(BOOL ticked);
    // "SELECTED" "1" on the record of every ticked row; the others are left as they were.
    void MarkSelected();

    std::vector<Row> rows;
};

}  // namespace SpiderRuleCfg
