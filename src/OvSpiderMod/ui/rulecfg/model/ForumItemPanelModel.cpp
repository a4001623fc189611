/*
 * Finds the boards of a forum address, holds the user's ticks on them and turns the ticked boards
 * into the value the hosting card reads. The static calls fetch and parse on a worker thread and
 * touch no member; they hand back a result struct. The Begin calls decide beforehand whether a
 * fetch may start, and the matching End calls copy the result into the members. On success
 * templSiteId and boards are taken from the same lookup, because each ticked board is written out
 * with that site id. The picker model at the end works straight on the caller's records.
 */
#include "OvSpiderMod/ui/rulecfg/model/ForumItemPanelModel.h"

#include <memory>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvComClient/services/ISQLClient.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISpiderObject.h"
#include "OvSpiderMod/siterule/OXBBSTempl.h"

namespace SpiderRuleCfg {

using SpiderObjects::COXBBSTempl;

namespace {

// Makes unique_ptr call Release() rather than delete, so each way out of TestLogon lets go of the
// site it read.
struct SiteRelease {
    void operator()(IOXSpiderSite* site) const {
        if (site)
            site->Release();
    }
};

CString FetchFailedText() {
    return BBSSiteForumText(L"GETBBSHTMLFAILED", L"读取论坛源码失败");
}

}  // namespace

CString BBSSiteForumText(const wchar_t* key, const wchar_t* defaultText) {
    return ForumPageText(L"BBSSITEFORUM", key, defaultText);
}

CForumItemPanelModel::CForumItemPanelModel() {
    // The unknown entry's id keeps the word the package has always used for it.
    CString id;
    id.Format(L"ID_%s_%s", L"BBSITEMFORUM", L"BBSITEMUNKNOWN");
    templates.Add(WizListEntry{LookupLanguageText(id, L"未知类型", L"SPIDERCLIENT_BBSSITEFORUM"), 0});
}

void CForumItemPanelModel::LoadTemplates() {
    // Cuts the list back to the unknown entry added by the constructor, so a second load does not
    // list the templates twice. Without a client, or when the query fails, entry 0 alone remains
    // and is selected.
    templates.SetSize(1);
    templIndex = 0;
    ISQLClient* client = GetSQLClient();
    COXRecordSet rows;
    if (!client || !client->ReadQueryRecords(L"SELECT TEMPLID,TEMPLNAME FROM SYSBBSTEMPL ORDER BY TEMPLORDER",
                                             &rows, 0, nullptr))
        return;
    for (int r = 0; r < rows.GetCount(); ++r)
        templates.Add(WizListEntry{rows.GetAt(r)->GetValue(L"TEMPLNAME"),
                                   COXStringHelper::ParseINT(rows.GetAt(r)->GetValue(L"TEMPLID"))});
}

ForumLookup CForumItemPanelModel::Recognise(const CString& address) {
    ForumLookup lookup;
    ForumPage page = FetchForumPage(address);
    if (!page.ok) {
        lookup.errorText = FetchFailedText();
        return lookup;
    }
    lookup.fetched = TRUE;
    COXBBSTempl templ;
    COXRecordSet records;
    if (!COvSpiderHelper::ReadBBSForumItems(page.address, page.text, templ, records, &lookup.errorText)) {
        // A text set by the reader itself is kept; the general one only fills the gap, so a failed
        // recognition still has something to show.
        if (lookup.errorText.IsEmpty())
            lookup.errorText = LookupLanguageText(L"ID_SPIDEHTTPCLIENT_NOBBSTEMPL", L"未找到论坛匹配模板",
                                                  L"SPIDERCLIENT_SPIDEHTTPCLIENT");
        return lookup;
    }
    lookup.found = TRUE;
    lookup.templId = templ.GetTemplID();
    lookup.siteId = templ.GetSiteID();
    lookup.boards = BoardsOf(records);
    return lookup;
}

ForumLookup CForumItemPanelModel::ApplyTemplate(const CString& address, int templId) {
    ForumLookup lookup;
    ForumPage page = FetchForumPage(address);
    if (!page.ok) {
        lookup.errorText = FetchFailedText();
        return lookup;
    }
    // Set before the template is read: from here on a failure returns fetched TRUE, found FALSE
    // and no text, which EndApply tells apart from a failed fetch.
    lookup.fetched = TRUE;
    ISQLClient* client = GetSQLClient();
    COXObject row;
    CStringArray values;
    values.Add(COXStringHelper::toString(templId));
    if (!client ||
        !client->ReadQueryRecord(L"SELECT * FROM SYSBBSTEMPL WHERE TEMPLID=?", values, &row, 0, nullptr) ||
        row.IsEmpty())
        return lookup;
    COXBBSTempl templ;
    templ.Init(&row);
    COXRecordSet records;
    // Only the chosen template is tried here, while Recognise leaves it to the reader to pick one
    // and then asks the match for its id.
    if (!COvSpiderHelper::ExtractBBSForumItems(page.address, page.text, &templ, records, nullptr))
        return lookup;
    lookup.found = TRUE;
    lookup.templId = templId;
    lookup.siteId = templ.GetSiteID();
    lookup.boards = BoardsOf(records);
    return lookup;
}

ForumLogonTest CForumItemPanelModel::TestLogon(const CString& address, int siteId, const CString& user,
                                               const CString& password) {
    ForumLogonTest test;
    test.siteId = siteId;
    // A known site id saves the extra fetch. With siteId 0 and a lookup that found site 57,
    // test.siteId becomes 57 and the test goes on; the lookup is returned either way, so the
    // caller can still apply it.
    if (siteId <= 0) {
        test.recognised = TRUE;
        test.lookup = Recognise(address);
        test.siteId = test.lookup.found ? test.lookup.siteId : 0;
        if (test.siteId <= 0) {
            test.errorText = BBSSiteForumText(L"NOFORUMTEMPL", L"没有相应的论坛模板");
            return test;
        }
    }
    if (address.IsEmpty()) {
        test.errorText = BBSSiteForumText(L"NOFORUMURL", L"请输入的论坛首页地址");
        return test;
    }
    if (user.IsEmpty() || password.IsEmpty()) {
        test.errorText = BBSSiteForumText(L"NOFORUMLOGONINFO", L"输入的登录信息不完整");
        return test;
    }
    ISpiderObject* facade = GetWebSpiderObject();
    CString error;
    std::unique_ptr<IOXSpiderSite, SiteRelease> site(
        facade ? facade->ReadSpiderSiteInfo(test.siteId, 0, &error) : nullptr);
    if (!site) {
        test.errorText = error;
        return test;
    }
    // DoLogonWebSite is handed only the site, so the typed address and account must be on it
    // before the call.
    site->SetSiteURL(address);
    site->SetLogonUser(user);
    site->SetLogonPswd(password);
    CString response;
    // With ok FALSE this tells the cases apart: tried FALSE means a check or the site read stopped
    // the test, tried TRUE means the log-on itself failed.
    test.tried = TRUE;
    test.ok = COvSpiderHelper::DoLogonWebSite(site.get(), response) ? TRUE : FALSE;
    return test;
}

CString CForumItemPanelModel::BeginRecognise() {
    // Cleared before the address check, so the old id is gone on both ways out. With an address
    // the old boards stay until EndRecognise replaces or empties them.
    templSiteId = 0;
    if (!address.IsEmpty())
        return CString();
    boards.clear();
    return BBSSiteForumText(L"INPUTBBSURL", L"请输入订阅的论坛地址");
}

CString CForumItemPanelModel::EndRecognise(const ForumLookup& lookup) {
    templSiteId = 0;
    if (!lookup.found) {
        // No board stays without a template's site to refer to.
        boards.clear();
        templIndex = 0;
        return lookup.errorText;
    }
    const int chosen = CWebSiteInfoWizPageModel::IndexOf(templates, lookup.templId);
    // A negative index leaves the selection alone, yet the site id and boards are still taken, as
    // they come from the lookup and not from the list.
    if (chosen >= 0)
        templIndex = chosen;
    templSiteId = lookup.siteId;
    boards = lookup.boards;
    return CString();
}

BOOL CForumItemPanelModel::BeginApply(CString& errorText) {
    errorText.Empty();
    // Entry 0 fails both tests; the second also stops a stored template whose id was read as 0 or
    // less. errorText stays empty here, so the caller has nothing to report.
    if (templIndex <= 0 || SelectedTemplId() <= 0) {
        boards.clear();
        return FALSE;
    }
    if (address.IsEmpty()) {
        errorText = BBSSiteForumText(L"INPUTBBSURL", L"请输入订阅的论坛地址");
        return FALSE;
    }
    return TRUE;
}

CString CForumItemPanelModel::EndApply(const ForumLookup& lookup) {
    // A failed fetch only reports and keeps the present boards and site id. A page that gave no
    // boards for the template empties the list without a text.
    if (!lookup.fetched)
        return lookup.errorText;
    if (!lookup.found) {
        boards.clear();
        return CString();
    }
    templSiteId = lookup.siteId;
    boards = lookup.boards;
    return CString();
}

void CForumItemPanelModel::TickAll(BOOL ticked) {
    for (ForumBoard& board : boards)
        board.ticked = ticked;
}

CString CForumItemPanelModel::GetPanelValue() const {
    COXRecordSet items;
    for (const ForumBoard& board : boards) {
        if (!board.ticked)
            continue;
        auto* item = new COXObject;
        item->SetValue(L"PAM_SITEURL", board.url);
        item->SetValue(L"PAM_SITENAME", board.name);
        item->SetParamValue(L"PAM_REFSITEID", templSiteId);
        items.Add(item);
    }
    COXObject value;
    // The flag says whether a board list follows. With two of three boards ticked it is "1" and
    // the list holds two records as XML inside this value; with none ticked it is "0" and no list
    // is written.
    if (items.GetCount() == 0) {
        value.SetValue(L"PAM_RETURNMULTIITEM", L"0");
    } else {
        value.SetValue(L"PAM_RETURNMULTIITEM", L"1");
        value.SetValue(L"PAM_FORUMNBBSITEM", items.RecordsToXML());
    }
    value.SetValue(L"PAM_BBSURL", address);
    value.SetParamValue(L"PAM_FORUMNEEDLOGON", needLogon ? 1 : 0);
    // The account needs both conditions: with needLogon 1 but templSiteId 0, the switch is still
    // written as 1 while user and password are left out.
    if (templSiteId > 0 && needLogon) {
        value.SetValue(L"PAM_FORUMLOGONUSER", user);
        value.SetValue(L"PAM_FORUMLOGONPSWD", password);
    }
    return COXStringHelper::toString(&value);
}

// Rows keep bare pointers into the caller's set, so its records must outlive this model's use of
// them, up to and including MarkSelected. The old rows go first, so a null set leaves an empty
// list.
void CSelectBBSForumModel::Load(COXRecordSet* records) {
    rows.clear();
    if (!records)
        return;
    for (int r = 0; r < records->GetCount(); ++r) {
        COXObject* record = records->GetAt(r);
        if (record && !record->GetValue(L"FORUMURL").IsEmpty() && !record->GetValue(L"FORUMNAME").IsEmpty())
            rows.push_back(Row{record, TRUE});
    }
}

void CSelectBBSForumModel::TickAll(BOOL ticked) {
    for (Row& row : rows)
        row.ticked = ticked;
}

void CSelectBBSForumModel::MarkSelected() {
    // Load adds no null record, but rows is public and a Row starts with a null one, hence the
    // second check.
    for (Row& row : rows)
        if (row.ticked && row.record)
            row.record->SetValue(L"SELECTED", L"1");
}

}  // namespace SpiderRuleCfg
