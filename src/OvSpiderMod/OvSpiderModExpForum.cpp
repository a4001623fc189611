// The forum actions: forum templates added, edited and deleted, and the boards of a forum
// subscribed as gathering sites.
#include "OvSpiderMod/OvSpiderModExp.h"

#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoNetLib/HttpClient.h"
#include "OrvoPlatform/core/Format.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysActInstContext.h"
#include "OvComClient/metadata/ISysTableDict.h"
#include "OvComClient/services/ILanguagePackage.h"
#include "OvComClient/services/ISQLClient.h"
#include "OvSpiderMod/OvSpiderModExpSupport.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISpiderObject.h"
#include "OvSpiderMod/siterule/OXBBSTempl.h"
#include "OvSpiderMod/siterule/SiteReset.h"

using namespace spidermod_exp;
using SpiderObjects::COXBBSTempl;

namespace {

// Maintains forum templates, each a SYSBBSTEMPL row whose SITEID names the site with its gathering
// rules, and turns chosen boards into sites of their own. Adding and editing let the wizard change
// a site and a template in memory, then store the site before the row. Subscribing downloads the
// forum page, has the helper fill in the template and the boards, and stores for each chosen board
// a forum record and a site that refers to the template's site. Site objects are held by SitePtr,
// so each return path releases them.
struct SiteRelease {
    void operator()(IOXSpiderSite* site) const {
        if (site)
            site->Release();
    }
};
using SitePtr = std::unique_ptr<IOXSpiderSite, SiteRelease>;

// A client for the board page alone: the crawler's client stays free for its run.
class ForumClient : public CHttpClient {
public:
    // Leaving the block that holds the client shuts it down, on the early return after a failed
    // download too.
    ~ForumClient() override { ShutdownHttpClient(); }
};

// The template row of the id at position 0; false when there is none.
bool ReadTemplateRow(int templId, COXObject& row) {
    ISQLClient* sql = GetSQLClient();
    CString error;
    // A missing SQL client, a failed read and an empty row all give false; the error text is
    // dropped, so callers cannot tell them apart.
    return sql &&
           sql->ReadQueryRecord(CString(FormatText(L"SELECT * FROM SYSBBSTEMPL WHERE TEMPLID=%d", templId)),
                                &row, 0, &error) &&
           !row.IsEmpty();
}

// The default link rule of a new template's site: thread links of the forum software's lists.
void SetDefaultLinkRule(IOXSpiderSite* site) {
    // The literals describe a link inside an h3 heading whose address contains "read.php?tid-".
    // Only a template made from scratch gets them; a copied one goes without this call.
    site->SetExtractHrefBlockPreFix(L"<h3><a");
    site->SetExtractHrefBlockSubFix(L"</a>");
    site->SetExtractHrefBlockKeyword(L"read.php?tid-");
    site->SetExtractHrefURLPreFix(L"href=\"");
    site->SetExtractHrefURLSubFix(L"\"");
    site->SetExtractHrefTitlePreFix(L"<a");
    site->SetExtractHrefTitleSubFix(L"</a>");
    site->SetIncludeHrefTitlePreFix(1);
}

// The failure text of a subscription: the error document when silent, else an error box and
// empty text.
CString SubscribeFailure(ISysActInstContext& context, int silent, const CString& text) {
    // Either way the action ends with this value: a silent caller receives the text in the
    // document, while an interactive one has already seen it in the box.
    if (silent)
        return ErrorDoc(text);
    ShowError(context.GetCurWnd(), text);
    return CString();
}

// Whether a forum board site of the address and post data is stored already (the sites of
// position 1): subscribing its board again would gather the same pages twice.
bool BoardSiteStored(ISQLClient& sql, ISpiderObject& facade, const CString& url, const CString& post) {
    CStringArray values;
    values.Add(url);
    COXRecordSet rows;
    CString error;
    // A failed read counts as not stored, so a database error here lets the subscription of the
    // board go on.
    if (!sql.ReadQueryRecords(L"SELECT SITEID FROM SYSSPIDERSITE WHERE SITEURL=?", values, &rows, 1, &error))
        return false;
    for (int r = 0; r < rows.GetCount(); ++r) {
        // The query matches the address only, so the whole site is read to compare its type and
        // post data. Two boards at one address with the post data "fid=1" and "fid=2" are
        // different boards.
        SitePtr site(facade.ReadSpiderSiteInfo(rows.GetAt(r)->GetIntValue(L"SITEID", 0), 1, nullptr));
        if (site && site->GetSiteType() == 2 && site->GetPostData() == post)
            return true;
    }
    return false;
}

}  // namespace

CString COvSpiderModExp::CallAddNewBBSForumTempl(const wchar_t* paramsXml) {
    return RunActionFrame(paramsXml, [](ISysActInstContext& context) -> CString {
        IResObject* templates = ResourceByCode(L"RES_SYSBBSTEMPL");
        ISpiderObject* facade = GetWebSpiderObject();
        ISQLClient* sql = GetSQLClient();
        // Checked before the wizard opens, so the user does not fill in pages that could not be
        // stored.
        if (!templates || !facade || !sql)
            return CString();
        const int resAtPos = context.GetIntParam(L"PAM_RESATPOS", 1);
        COXBBSTempl templ;
        SitePtr site;
        bool copied = false;
        const int refTemplId = context.GetIntParam(L"PAM_REFTEMPLID", 1);
        COXObject row;
        if (refTemplId > 0 && ReadTemplateRow(refTemplId, row)) {
            // The copy must become a record of its own, so the key of the referenced row is taken
            // out before the template is filled from it.
            if (ISysTableDict* dict = templates->GetTableDict())
                row.RemoveKey(dict->GetKeyFieldName());
            templ.Init(&row);
            copied = true;
            site.reset(facade->ReadSpiderSiteInfo(templ.GetSiteID(), 0, nullptr));
        }
        // Reached without a reference template, and also when the site of the reference could not
        // be read.
        if (!site)
            site.reset(NewSiteRule());
        if (!site)
            return CString();
        // The defaults come first and the act's values are laid over them; in the other order the
        // defaults could overwrite what the act asked for.
        COvSpiderHelper::InitSpiderSiteDefault(site.get());
        site->SetSYSRESID(context.GetIntParam(L"PAM_SPIDERRESID", 1));
        site->SetResAtPos(resAtPos);
        site->SetNeedLogin(1);
        site->SetEnableFlag(1);
        site->SetSubSheetID(context.GetIntParam(L"PAM_SUBSHEETID", 1));
        site->SetExtractSpecialURL(1);
        site->SetSpiderOnlyExtrURL(1);
        site->SetSiteType(2);
        if (!copied)
            SetDefaultLinkRule(site.get());
        IGuiHost* host = GuiHost();
        // The wizard works on the site and the template in place. Any answer but 1 ends the action
        // with nothing stored, and both objects are dropped.
        if (!host || host->RunSiteWizard(site.get(), &templ, 2, resAtPos, 0, L"", L"", 0, 0) != 1)
            return CString();
        // A site read for a copy still stands for the referenced template's site, so it is reset
        // before the save, which is meant to add a site and not to change that one.
        ResetAsNewSite(site.get());
        // Set once more after the wizard and the reset, so that the stored site has the act's
        // position whatever those two left in it.
        site->SetResAtPos(resAtPos);
        CString error;
        if (!facade->SaveSpiderSiteInfo(site.get(), context.GetIntParam(L"PAM_SITEATPOS", 1), &error))
            return ErrorDoc(error);
        templ.SaveToXML();
        // Must follow the save of the site, so that the row gets the id the site is stored under.
        // Until here a copied template still carries the SITEID of its reference.
        templ.SetSiteID(site->GetSiteID());
        int newId = 0;
        if (!sql->AddNewResTableRecord(templates->GetSYSRESID(), &newId, templ.GetProperties(), 0, 0, &error,
                                       nullptr))
            return ErrorDoc(error);
        // The follow-up actions receive the template resource, the id of the new row and its
        // values; they run only after both the site and the row are stored.
        COXObject args;
        RecordArgs(args, templates->GetSYSRESID(), newId, templ.GetProperties());
        RunAfterActions(context.GetParam(L"PAM_AFTERADDACTINSIDS", 1), args, &context);
        return CString();
    });
}

CString COvSpiderModExp::CallModifyBBSForumTempl(const wchar_t* paramsXml) {
    return RunActionFrame(paramsXml, [](ISysActInstContext& context) -> CString {
        const int templId = context.GetIntParam(L"PAM_BBSTEMPLID", 1);
        ISpiderObject* facade = GetWebSpiderObject();
        COXObject row;
        // An id of 0 or less, or one without a row, ends the action quietly before a window is
        // shown.
        if (templId <= 0 || !facade || !ReadTemplateRow(templId, row))
            return CString();
        COXBBSTempl templ;
        templ.Init(&row);
        SitePtr site(facade->ReadSpiderSiteInfo(templ.GetSiteID(), 0, nullptr));
        if (!site) {
            g_AppLogger.LogError(L"There is no spider site in database.");
            return CString();
        }
        // Set before the wizard runs, so that it opens on a forum site with the act's sub-sheet
        // even if the stored site says otherwise.
        site->SetSiteType(2);
        site->SetSubSheetID(context.GetIntParam(L"PAM_SUBSHEETID", 1));
        IGuiHost* host = GuiHost();
        if (!host || host->RunSiteWizard(site.get(), &templ, 2, 0, 0, L"", L"", 0, 0) != 1)
            return CString();
        CString error;
        // The site is written first; if that fails, the template row keeps its old values and the
        // caller gets the error.
        if (!facade->SaveSpiderSiteInfo(site.get(), 0, &error))
            return ErrorDoc(error);
        templ.SaveToXML();
        IResObject* templates = ResourceByCode(L"RES_SYSBBSTEMPL");
        ISQLClient* sql = GetSQLClient();
        if (!templates || !sql)
            return CString();
        // Updates the row the action was called for; the template's id and its SITEID link are not
        // reassigned in this action.
        if (!sql->UpdateResTableRecord(templates->GetSYSRESID(), templId, templ.GetProperties(), 0, 0, &error,
                                       nullptr))
            return ErrorDoc(error);
        COXObject args;
        RecordArgs(args, templates->GetSYSRESID(), templId, templ.GetProperties());
        RunAfterActions(context.GetParam(L"PAM_AFTERADDACTINSIDS", 1), args, &context);
        return CString();
    });
}

CString COvSpiderModExp::CallDeleteBBSForumTempl(const wchar_t* paramsXml) {
    return RunActionFrame(paramsXml, [](ISysActInstContext& context) -> CString {
        // Asked before the id is read or a service is fetched, so any answer but yes leaves
        // everything as it was.
        if (!AskYes(context.GetCurWnd(),
                    ClientText(L"ID_SPIDERICECLEINT_DELETEBBSTEMPL", L"您确实想要删除选中的模板吗?")))
            return CString();
        const int templId = context.GetIntParam(L"PAM_BBSTEMPLID", 1);
        ISQLClient* sql = GetSQLClient();
        ISpiderObject* facade = GetWebSpiderObject();
        if (!sql || !facade)
            return CString();
        CString error;
        const int siteId = sql->ReadIntegerField(
            CString(FormatText(L"SELECT SITEID FROM SYSBBSTEMPL WHERE TEMPLID=%d", templId)), L"SITEID", 0,
            &error);
        // Only the template's own forum site goes: an id that names another site at position 0
        // (the template's site saved elsewhere) leaves that site alone.
        SitePtr site(siteId > 0 ? facade->ReadSpiderSiteInfo(siteId, 0, nullptr) : nullptr);
        if (site && site->GetSiteType() == 2) {
            // The site goes before the row. If its deletion fails, the row and its SITEID remain,
            // and the action can be repeated.
            if (!facade->DeleteSpiderWebSite(COXStringHelper::toString(siteId), 0, &error))
                return ErrorDoc(error);
        } else if (siteId > 0) {
            g_AppLogger.LogWarn(
                L"CallDeleteBBSForumTempl: site %d is no forum site of template %d; it is kept", siteId,
                templId);
        }
        // The row is deleted also when its site was kept or could not be found, so a broken link
        // does not make a template undeletable.
        if (!sql->ExecuteSQL(CString(FormatText(L"DELETE FROM SYSBBSTEMPL WHERE TEMPLID=%d", templId)), 0,
                             &error, nullptr))
            return ErrorDoc(error);
        return CString();
    });
}

CString COvSpiderModExp::CallRetrieveBBSForumItems(const wchar_t* paramsXml) {
    return RunActionFrame(paramsXml, [](ISysActInstContext& context) -> CString {
        // Trimmed before the test, so an address of blanks only is answered like a missing one.
        CString url = context.GetParam(L"PAM_BBSFORUMURL", 1);
        url.Trim();
        const int silent = context.GetIntParam(L"PAM_SILENCE", 1);
        if (url.IsEmpty())
            return SubscribeFailure(context, silent,
                                    ClientText(L"ID_SPIDERICECLEINT_INPUTBBSURL", L"请输入订阅的论坛地址"));
        // Boards are stored through these two templates: without them the user is told before
        // picking boards that would be dropped.
        IResObject* forums = ResourceByCode(L"RES_SYSBBSFORUM");
        IResObject* threads = ResourceByCode(L"RES_SYSBBSTHREAD");
        if (!forums || !threads)
            return SubscribeFailure(context, silent,
                                    ClientText(L"ID_SPIDERICECLEINT_NOBBSFORUMSHEET",
                                               L"系统中未配置论坛版块和贴子表单,订阅的版块无法保存"));
        // Parsed once and shared by all boards: each forum record starts as a copy of it, and each
        // site keeps it as XML.
        COXObject preset;
        ParsePresetValues(context.GetParam(L"PAM_PRESETVALUE", 1), preset);
        CString page;
        {
            // The block ends the client before the selection window opens, so it is not held while
            // the user decides.
            ForumClient client;
            // The client gets a copy, so the address used below to read the boards stays the one
            // the user gave.
            CString address = url;
            if (!client.GetHtmlFromUrl(address, page) || page.IsEmpty())
                return SubscribeFailure(
                    context, silent, ClientText(L"ID_SPIDERICECLEINT_GETBBSHTMLFAILED", L"读取论坛源码失败"));
        }
        COXBBSTempl templ;
        COXRecordSet rows;
        CString error;
        // Fills the template that the page was matched to and one row for each board; both are
        // used for every site stored below.
        if (!COvSpiderHelper::ReadBBSForumItems(url, page, templ, rows, &error))
            return SubscribeFailure(context, silent, error);
        IGuiHost* host = GuiHost();
        // The selection comes back in the rows themselves, as the SELECTED value tested in the
        // loop. Any answer but 1 ends the action before anything is stored.
        if (!host || host->SelectForumBoards(&rows) != 1)
            return CString();
        ISQLClient* sql = GetSQLClient();
        ISpiderObject* facade = GetWebSpiderObject();
        if (!sql || !facade)
            return CString();
        // The board sites take their rules from the template's site; its kind and sub-sheet are
        // written into each board site too, so that the board's own saved settings never hide
        // them.
        SitePtr rules(facade->ReadSpiderSiteInfo(templ.GetSiteID(), 0, nullptr));
        // Without a readable template site the sub-sheet is 0, and the boards are still stored.
        const int subSheet = rules ? rules->GetSubSheetID() : 0;
        CString subscribed;  // the boards passed over, one a line
        for (int r = 0; r < rows.GetCount(); ++r) {
            COXObject* board = rows.GetAt(r);
            if (!COXStringHelper::ParseBOOL(board->GetValue(L"SELECTED")))
                continue;
            // Asked anew for each row, after the earlier boards were saved, so a board listed
            // twice in one selection is found the second time and passed over.
            if (BoardSiteStored(*sql, *facade, board->GetValue(L"FORUMURL"),
                                board->GetValue(L"URLPOSTDATA"))) {
                subscribed += (subscribed.IsEmpty() ? L"" : L"\r\n") + board->GetValue(L"FORUMNAME");
                continue;
            }
            COXObject record(preset);
            // Written after the preset values were copied, so the board's own name wins over a
            // FORUMNAME among them.
            record.SetAt(L"FORUMNAME", board->GetValue(L"FORUMNAME"));
            int boardId = 0;
            // One board that cannot be stored is logged and skipped; the remaining ones are still
            // tried. No site is made for it, as the site needs the id of this record.
            if (!sql->AddNewResTableRecord(forums->GetSYSRESID(), &boardId, &record, 1, 0, &error, nullptr)) {
                g_AppLogger.LogError(L"CallRetrieveBBSForumItems: board %s not stored: %s",
                                     board->GetValue(L"FORUMNAME"), error);
                continue;
            }
            SitePtr site(NewSiteRule());
            if (!site)
                continue;
            // No new-site defaults: the board's settings are laid over the template's rule when
            // it is read, so a default stored here (a manual log-on, the depth, the cycle) would
            // hide what the template chose.
            site->SetSYSRESID(threads->GetSYSRESID());
            site->SetResAtPos(0);
            // Points the board's site at the template's site, read at position 0, from which it
            // takes its rules. The board's site itself is saved at position 1.
            site->SetRefSiteID(templ.GetSiteID());
            site->SetRefSiteAtPos(0);
            site->SetSiteType(2);
            site->SetSubSheetID(subSheet);
            site->SetEnableFlag(1);
            if (!preset.IsEmpty()) {
                // Kept with the rule, so that every thread of the board carries them.
                site->GetProps()->SetAt(L"PAM_PRESETVALUES", preset.ToXML());
                site->LoadPresetValues(preset.ToXML());
            }
            site->SetSiteName(board->GetValue(L"FORUMNAME"));
            site->SetSiteURL(board->GetValue(L"FORUMURL"));
            // Ties the site to the forum record added above for the same board.
            site->SetUSERITEMID(boardId);
            const CString request = board->GetValue(L"URLREQUEST");
            // The switch is set only together with a text, so a board without a request header
            // leaves this setting to the template's rule.
            if (!request.IsEmpty()) {
                site->SetUseReqHeader(1);
                site->SetRequestHeader(request);
            }
            const CString post = board->GetValue(L"URLPOSTDATA");
            if (!post.IsEmpty()) {
                site->SetNeedPostData(1);
                // BoardSiteStored compares this text later, so it must be kept exactly as the
                // board row gives it.
                site->SetPostData(post);
            }
            // Saved at position 1, where BoardSiteStored looks; at another position a repeated
            // subscription would not find the board. A failure is logged and the loop goes on.
            if (!facade->SaveSpiderSiteInfo(site.get(), 1, &error))
                g_AppLogger.LogError(L"CallRetrieveBBSForumItems: board site %s not stored: %s",
                                     board->GetValue(L"FORUMURL"), error);
        }
        // Boards passed over are reported once after the loop, one name a line: in the log for a
        // silent call, otherwise in a message box.
        if (!subscribed.IsEmpty()) {
            const CString text(FormatText(ClientText(L"ID_SPIDERICECLEINT_BOARDSSUBSCRIBED",
                                                     L"以下版块已经订阅，没有再次添加：\r\n%s")
                                              .GetString(),
                                          subscribed)
                                   .c_str());
            if (silent)
                g_AppLogger.LogInfo(L"%s", text);
            else if (ILanguagePackage* language = GetLanguagePackage())
                language->ShowMessageBox(context.GetCurWnd(), L"%s", text);
        }
        return CString();
    });
}
