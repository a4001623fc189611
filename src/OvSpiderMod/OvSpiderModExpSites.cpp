// The site actions: the wizard's new and edited sites, a site from a record, delete, reset,
// enable and clear, attachments fetched again, the extraction test and the log-on dialogs.
#include "OvSpiderMod/OvSpiderModExp.h"

#include <map>
#include <set>
#include <vector>

#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoNetLib/URLItem.h"
#include "OrvoPlatform/core/Format.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysActInstContext.h"
#include "OvComClient/metadata/ISysTableDict.h"
#include "OvComClient/services/ISQLClient.h"
#include "OvSpiderMod/OvSpiderModExpSupport.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/engine/crawl/ISpiderClient.h"
#include "OvSpiderMod/engine/download/OvWebDownloader.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISiteSearchParam.h"
#include "OvSpiderMod/siterule/ISpiderObject.h"
#include "OvSpiderMod/siterule/SiteReset.h"
#include "OvSpiderMod/siterule/SpiderAttachment.h"

using namespace spidermod_exp;

namespace {

struct SiteRelease {
    void operator()(IOXSpiderSite* site) const {
        if (site)
            site->Release();
    }
};
using SitePtr = std::unique_ptr<IOXSpiderSite, SiteRelease>;

// The ids of an action: PAM_SPIDERSITEIDS for method 0, the SITEID column of the statement of
// sqlParam (position 1) for method 1, none for other methods. 0 with the error on a failing read.
int ActionSiteIds(ISysActInstContext& context, int method, const wchar_t* sqlParam, const wchar_t* action,
                  CString& ids, CString& error) {
    if (method == 0) {
        ids = CleanIdList(context.GetParam(L"PAM_SPIDERSITEIDS", 1), action);
    } else if (method == 1) {
        CStringArray values;
        if (!ReadStatementColumn(context, sqlParam, L"SITEID", 1, values, error))
            return 0;
        ids = CleanIdList(COXStringHelper::Union(L",", values), action);
    }
    // An unknown method also ends here, with success and no ids. Callers thus treat it as an empty
    // choice and not as a failing read.
    return 1;
}

// A site of a search engine's template saved as a site of its own: its search parameters
// filled into its address, post data and parameters, the reference and the engine mark dropped.
void MakeSearchSiteReal(IOXSpiderSite* site) {
    // A site without a reference is left as it is. The end of the function sets the reference to
    // -1, so a second call on the same site changes nothing; the wizard can call its save again
    // after a refusal and relies on that.
    if (site->GetRefSiteID() <= 0)
        return;
    CString text = site->GetSiteURL();
    COvSpiderHelper::ReplaceStringBySearchParam(site, text);
    site->SetSiteURL(text);
    text = site->GetPostData();
    COvSpiderHelper::ReplaceStringBySearchParam(site, text);
    site->SetPostData(text);
    // A reference to the site's own array, so the new names and options are set on the site itself
    // and there is nothing to write back.
    CArray<ISiteSearchParam*>& params = site->GetSiteSearchParams();
    for (INT_PTR p = 0; p < params.GetSize(); ++p) {
        if (!params[p])
            continue;
        text = params[p]->GetParamName();
        COvSpiderHelper::ReplaceStringBySearchParam(site, text);
        params[p]->SetParamName(text);
        text = params[p]->GetParamOptions();
        COvSpiderHelper::ReplaceStringBySearchParam(site, text);
        params[p]->SetParamOptions(text);
    }
    // Comes last, once all texts are filled in, because the guard at the top takes a site without
    // a reference as one already done.
    site->SetRefSiteID(-1);
    site->SetEngineFlag(0);
}

}  // namespace

CString COvSpiderModExp::CallAddNewSpiderSite(const wchar_t* paramsXml) {
    // Builds the new rule in layers: the defaults, then the reference site if there is one, then
    // the values of the action, then the presets. Each layer may write over the one before, so the
    // order decides which value wins.
    return RunActionFrame(paramsXml, [](ISysActInstContext& context) -> CString {
        IResObject* sites = ResourceByCode(L"RES_SYSSPIDERSITE");
        ISpiderObject* facade = GetWebSpiderObject();
        if (!sites || !facade)
            return CString();
        const int resPosition = context.GetIntParam(L"PAM_RESPOSITION", 1);
        const int siteAtPos = context.GetIntParam(L"PAM_SITEATPOS", 1);
        const int engineFlag = context.GetIntParam(L"PAM_ENGINEFLAG", 1);
        SitePtr reference;
        const int refId = context.GetIntParam(L"PAM_REFSPIDERSITEID", 1);
        // An id below 1 means no reference. A reference that cannot be read gives no error either,
        // and the wizard then starts from the plain defaults.
        if (refId >= 1)
            reference.reset(facade->ReadSpiderSiteInfo(
                refId, context.GetIntParam(L"PAM_REFSPIDERSITEATPOS", 1), nullptr));
        SitePtr site(NewSiteRule());
        if (!site)
            return CString();
        COvSpiderHelper::InitSpiderSiteDefault(site.get());
        // Copies the reference by way of its XML text, so the new site is an object of its own and
        // the edits in the wizard do not reach the reference.
        if (reference)
            site->LoadFromXML(reference->SaveToXML());
        // Set after the load, which could otherwise bring in the position, flag and type of the
        // reference site.
        site->SetResAtPos(resPosition);
        site->SetEngineFlag(engineFlag);
        site->SetSiteType(context.GetIntParam(L"PAM_CONFIGSITETYPE", 1));
        COXObject preset;
        ParsePresetValues(context.GetParam(L"PAM_PRESETVALUE", 1), preset);
        site->GetProps()->Append(preset);
        // Saved before the wizard closes: a refusal (a channel another user deleted meanwhile)
        // leaves it open with what was typed.
        auto save = [&](CString& refusal) {
            // Runs at each attempt to save, not just once. The position is set again after the
            // reset, so the stored value is the one of the action whatever the reset does to it.
            ResetAsNewSite(site.get());
            site->SetResAtPos(resPosition);
            return facade->SaveSpiderSiteInfo(site.get(), siteAtPos, &refusal);
        };
        IGuiHost* host = GuiHost();
        CString error;
        if (!host ||
            host->RunSiteWizardSaving(
                site.get(), nullptr, engineFlag != 0 ? 1 : 0, resPosition,
                context.GetIntParam(L"PAM_SQLEXEPOS", 1), context.GetParam(L"PAM_LISTTABLESQL", 1),
                context.GetParam(L"PAM_LISTITEMSQL", 1), context.GetIntParam(L"PAM_PRESETSHEETID", 1),
                context.GetIntParam(L"PAM_PRESETITEMID", 1), save, &error) != 1) {
            // A result other than 1 covers both a closed wizard and a failure. Only a failure
            // brings a text, so a user who simply cancels sees no message.
            if (!error.IsEmpty())
                ShowError(context.GetCurWnd(), error);
            return CString();
        }
        // Filled only after the wizard has returned 1, so the id and the properties are read from
        // the site as its save left them.
        COXObject args;
        RecordArgs(args, sites->GetSYSRESID(), site->GetSiteID(), site->GetProps());
        RunAfterActions(context.GetParam(L"PAM_AFTERADDACTINSIDS", 1), args, &context);
        return site->SaveToXML();
    });
}

CString COvSpiderModExp::CallModifySpiderSite(const wchar_t* paramsXml) {
    return RunActionFrame(paramsXml, [](ISysActInstContext& context) -> CString {
        IResObject* sites = ResourceByCode(L"RES_SYSSPIDERSITE");
        ISpiderObject* facade = GetWebSpiderObject();
        const int siteId = context.GetIntParam(L"PAM_SITEID", 1);
        if (!sites || !facade || siteId < 1)
            return CString();
        const int siteAtPos = context.GetIntParam(L"PAM_SITEATPOS", 1);
        CString error;
        SitePtr site(facade->ReadSpiderSiteInfo(siteId, siteAtPos, &error));
        if (!site) {
            g_AppLogger.LogError(L"There is no spider site in database.");
            return ErrorDoc(error);
        }
        // The stored position is the default; the one of the action replaces it only when the
        // method is 1.
        int resPosition = site->GetResAtPos();
        if (context.GetIntParam(L"PAM_GETRESPOSMETHOD", 1) == 1)
            resPosition = context.GetIntParam(L"PAM_RESPOSITION", 1);
        // The mode passed to the wizard. It is 1 only for a site with an engine flag and no
        // reference. A flagged site that refers to another is edited in mode 0, like a site
        // without the flag.
        int mode = 0;
        if (site->GetEngineFlag() != 0) {
            if (site->GetRefSiteID() > 0) {
                // The address, headers and post data are worked out before the wizard opens, so
                // the user edits the real request and not the template text with its placeholders.
                CURLItem request;
                COvSpiderHelper::MakeRealSiteURL(site.get(), request);
                site->SetSiteURL(request.m_strURL);
                site->SetRequestHeader(request.m_strReqHeaders);
                site->SetPostData(request.m_strPostData);
            } else {
                mode = 1;
            }
        }
        // Saved before the wizard closes: a refusal (another user changed the site since it was
        // read) leaves it open with what was typed, and nothing is stored.
        auto save = [&](CString& refusal) {
            // The reference and the engine flag are dropped at the save and not before the wizard
            // opens, so cancelling changes nothing in the database.
            MakeSearchSiteReal(site.get());
            return facade->SaveSpiderSiteInfo(site.get(), siteAtPos, &refusal);
        };
        IGuiHost* host = GuiHost();
        // The same variable served the read above. An old text left in it would turn a cancelled
        // wizard into an error answer below.
        error.Empty();
        if (!host || host->RunSiteWizardSaving(
                         site.get(), nullptr, mode, resPosition, context.GetIntParam(L"PAM_SQLEXEPOS", 1),
                         context.GetParam(L"PAM_LISTTABLESQL", 1), context.GetParam(L"PAM_LISTITEMSQL", 1), 0,
                         0, save, &error) != 1)
            return error.IsEmpty() ? CString() : ErrorDoc(error);
        const CString after = context.GetParam(L"PAM_AFTEREDITACTINSIDS", 1);
        if (!after.IsEmpty()) {
            // Added to the properties after the save, so these two values reach the after actions
            // without being part of what that save stored.
            site->GetProps()->SetParamValue(L"PAM_RESID", sites->GetSYSRESID());
            site->GetProps()->SetParamValue(L"PAM_RESINSTID", site->GetSiteID());
            COXObject args;
            RecordArgs(args, sites->GetSYSRESID(), site->GetSiteID(), site->GetProps());
            RunAfterActions(after, args, &context);
        }
        return CString();
    });
}

CString COvSpiderModExp::CallCreateSiteFromRecord(const wchar_t* paramsXml) {
    return RunActionFrame(paramsXml, [](ISysActInstContext& context) -> CString {
        // The properties come as one text and are needed twice: parsed for the new site, and
        // unchanged in the answer. The caller therefore gets back what it sent, with the new id
        // beside it.
        const CString props = context.GetParam(L"PAM_SITEPROP", 1);
        ISpiderObject* facade = GetWebSpiderObject();
        if (props.IsEmpty() || !facade)
            return CString();
        COXObject bag;
        COXStringHelper::ParseProperty(props, &bag, 0);
        int newId = 0;
        CString error;
        if (!facade->AddNewSpiderWebSite(&newId, &bag, 1, &error))
            return ErrorDoc(error);
        COXObject answer;
        answer.SetParamValue(L"PAM_RESINSTID", newId);
        answer.SetAt(L"PAM_RESINSTPROPS", props);
        return answer.ToXML();
    });
}

// The order of the steps matters: ask, take the sites out of the crawler, read their waiting rows,
// delete, and only then clear the downloader of the sites that are really gone. An error of the
// delete is answered last, so the clearing also happens after a partial delete.
CString COvSpiderModExp::CallDeleteSpiderSite(const wchar_t* paramsXml) {
    return RunActionFrame(paramsXml, [](ISysActInstContext& context) -> CString {
        const CString ids = CleanIdList(context.GetParam(L"PAM_SPIDERSITEIDS", 1), L"CallDeleteSpiderSite");
        if (ids.IsEmpty())
            return CString();
        if (!AskYes(context.GetCurWnd(),
                    ClientText(L"ID_SPIDERICECLEINT_DELETESITE", L"您确实想要删除所有选中的站点吗？")))
            return RefusedDoc();
        const int position = context.GetIntParam(L"PAM_SPIDERSITEATPOS", 1);
        CUIntArray numbers;
        COXStringHelper::Split(ids, L",", numbers);
        // The set drops ids given twice, so "5,5,7" is handled as 5 and 7 in the loops below. The
        // delete itself still gets the list text.
        std::set<int> deleted;
        for (INT_PTR i = 0; i < numbers.GetSize(); ++i)
            deleted.insert(static_cast<int>(numbers[i]));
        ISpiderObject* facade = GetWebSpiderObject();
        // The crawler and the downloader know the sites of the application database only.
        COvWebDownloader* downloader = position == 1 ? GetWebDownloader() : nullptr;
        // Out of the run before they go, so nothing of them is written after their delete.
        if (ISpiderClient* crawler = position == 1 ? GetSpiderClient() : nullptr)
            crawler->DropDeletedSites(deleted);
        // The rows their records have still to fetch, read while the sites are there to name them.
        std::map<int, std::vector<int>> pending;
        if (downloader && facade)
            for (const int id : deleted) {
                // Reads with position 1 as a constant, which fits because the downloader is set
                // only when the action's position is 1.
                CString readError;
                if (IOXSpiderSite* site = facade->ReadSpiderSiteInfo(id, 1, &readError)) {
                    downloader->ReadSitePendingRows(id, site->GetSYSRESID(), site->GetResAtPos(),
                                                    pending[id]);
                    site->Release();
                }
            }
        CString error;
        const bool done = facade && facade->DeleteSpiderWebSite(ids, position, &error);
        if (downloader && facade) {
            // A delete failing part-way has taken some: those no longer read are gone.
            std::set<int> gone;
            // After a full success all ids count as gone without another read. After a failure
            // each is read again: if 5, 7 and 9 were asked for and only 5 was deleted, the set
            // holds 5 alone, and the downloads of 7 and 9 are left to go on.
            for (const int id : deleted) {
                CString readError;
                IOXSpiderSite* site = done ? nullptr : facade->ReadSpiderSiteInfo(id, 1, &readError);
                if (site)
                    site->Release();
                else
                    gone.insert(id);
            }
            downloader->DropSiteDownloads(gone);
            std::vector<int> rows;
            // A site that could not be read earlier has no entry in the map. The index operator
            // then adds an empty list, so it brings no rows.
            for (const int id : gone)
                rows.insert(rows.end(), pending[id].begin(), pending[id].end());
            downloader->GiveUpPendingRows(rows);
        }
        if (!done)
            return ErrorDoc(error);
        return CString();
    });
}

CString COvSpiderModExp::CallResetSpiderSite(const wchar_t* paramsXml) {
    return RunActionFrame(paramsXml, [](ISysActInstContext& context) -> CString {
        CString ids, error;
        if (!ActionSiteIds(context, context.GetIntParam(L"PAM_RESETMETHOD", 1), L"PAM_RESETSQL",
                           L"CallResetSpiderSite", ids, error))
            return ErrorDoc(error);
        // No ids is answered as a refusal here, where the delete answers empty. A caller can thus
        // tell that nothing was reset.
        if (ids.IsEmpty())
            return RefusedDoc();
        // The question comes up only when PAM_SHOWMESSAGE is not 0, so the action can also run
        // unattended. The ids are read before it, so the user is not asked about an empty choice.
        if (context.GetIntParam(L"PAM_SHOWMESSAGE", 1) &&
            !AskYes(context.GetCurWnd(),
                    ClientText(L"ID_SPIDERICECLEINT_RESETSITE", L"您确实想要重置所有选中的站点吗？")))
            return RefusedDoc();
        ISpiderObject* facade = GetWebSpiderObject();
        if (!facade || !facade->ResetSpiderWebSite(ids, &error))
            return ErrorDoc(error);
        return CString();
    });
}

// Takes its ids like the reset, from the list or from a statement, but asks no question. One
// action serves both directions, as PAM_ENABLEORDISABLE is handed on to the facade.
CString COvSpiderModExp::CallEnableSpiderSite(const wchar_t* paramsXml) {
    return RunActionFrame(paramsXml, [](ISysActInstContext& context) -> CString {
        CString ids, error;
        if (!ActionSiteIds(context, context.GetIntParam(L"PAM_ENABLEMETHOD", 1), L"PAM_ENABLESQL",
                           L"CallEnableSpiderSite", ids, error))
            return ErrorDoc(error);
        if (ids.IsEmpty())
            return RefusedDoc();
        ISpiderObject* facade = GetWebSpiderObject();
        if (!facade ||
            !facade->EnableSpiderWebSite(ids, context.GetIntParam(L"PAM_ENABLEORDISABLE", 1), &error))
            return ErrorDoc(error);
        return CString();
    });
}

// Has no statement method: the ids come from the parameter list alone. Otherwise it follows the
// reset, with the refusal for an empty choice and the optional question.
CString COvSpiderModExp::CallClearSpiderSite(const wchar_t* paramsXml) {
    return RunActionFrame(paramsXml, [](ISysActInstContext& context) -> CString {
        const CString ids = CleanIdList(context.GetParam(L"PAM_SPIDERSITEIDS", 1), L"CallClearSpiderSite");
        if (ids.IsEmpty())
            return RefusedDoc();
        if (context.GetIntParam(L"PAM_SHOWMESSAGE", 1) &&
            !AskYes(context.GetCurWnd(),
                    ClientText(L"ID_SPIDERICECLEINT_CLEARSITE", L"您确实想要清除所有选中站点的采集日志吗？")))
            return RefusedDoc();
        ISpiderObject* facade = GetWebSpiderObject();
        CString error;
        if (!facade || !facade->ClearSpiderSiteLog(ids, &error))
            return ErrorDoc(error);
        return CString();
    });
}

// Rebuilds an attachment from its stored row, then follows the sheet id in that row to the sheet's
// table to fetch the code of the record it belongs to. The caller owns the result. Null stands for
// each step that fails, and a half-filled object is not handed out.
std::unique_ptr<SpiderObjects::CSpiderAttachment> spidermod_exp::ReadStoredAttachment(int attId,
                                                                                      const wchar_t* caller) {
    IResObject* attachments = ResourceByCode(L"RES_SYSATTACHMENT");
    ISQLClient* sql = GetSQLClient();
    IComClientObject* metadata = GetClientObject();
    if (attId <= 0 || !attachments || !sql || !metadata)
        return nullptr;
    COXObject row;
    CString error;
    if (!sql->ReadResTableRecord(attachments->GetSYSRESID(), attId, 1, 0, &row, &error))
        return nullptr;
    auto attachment = std::make_unique<SpiderObjects::CSpiderAttachment>();
    // Has to come before the sheet lookup, since the sheet id and the record id are taken from the
    // row loaded here.
    attachment->InitProps(&row);
    IResObject* sheet = metadata->GetResObject(attachment->GetSheetID(), 0, nullptr);
    ISysTableDict* dict = sheet ? sheet->GetTableDict() : nullptr;
    if (!dict)
        return nullptr;
    attachment->SetSheetTitle(sheet->GetSysResName());
    const CString code = dict->GetCodeFieldName(), table = dict->GetTableName(),
                  key = dict->GetKeyFieldName();
    // Table and column names cannot be bound as values in SQL, so they go into the statement as
    // text. Each is checked to be a plain name first, and one that fails ends the read before a
    // statement is built.
    if (!COXStringHelper::IsSQLName(code) || !COXStringHelper::IsSQLName(table) ||
        !COXStringHelper::IsSQLName(key)) {
        g_AppLogger.LogError(L"%s: the sheet of attachment %d names no valid code, table or key column",
                             caller, attId);
        return nullptr;
    }
    // With code column CODE, table NEWS, key ID and record 12 this gives SELECT CODE FROM NEWS
    // WHERE ID=12.
    CString select(FormatText(L"SELECT %s FROM %s WHERE %s=%d", code, table, key, attachment->GetRecordID()));
    attachment->SetRecordCode(sql->ReadStringField(select, code, 1, &error));
    attachment->SetSaveMethod(1);
    return attachment;
}

CString COvSpiderModExp::CallRedownloadAttFile(const wchar_t* paramsXml) {
    return RunActionFrame(paramsXml, [this](ISysActInstContext& context) -> CString {
        CStringArray ids;
        // Method 0 splits the list in the parameters. Any other value runs a statement, whose
        // column and database position are parameters as well.
        if (context.GetIntParam(L"PAM_READATTIDMETHOD", 1) == 0) {
            COXStringHelper::Split(context.GetParam(L"PAM_ATTFILEIDS", 1), L",", ids);
        } else {
            CString error;
            if (!ReadStatementColumn(context, L"PAM_READATTIDSQL", context.GetParam(L"PAM_ATTIDFIELDNAME", 1),
                                     context.GetIntParam(L"PAM_READATTIDSQLPOS", 1), ids, error))
                g_AppLogger.LogError(L"CallRedownloadAttFile: %s", error);
        }
        for (INT_PTR i = 0; i < ids.GetSize(); ++i) {
            // An id that parses to 0 or below, or whose attachment cannot be rebuilt, gives null
            // and is skipped, so one bad entry does not hold up the others. The object is
            // destroyed at the end of each round, so QueueAttachment has to take what it needs
            // during the call.
            std::unique_ptr<SpiderObjects::CSpiderAttachment> attachment =
                ReadStoredAttachment(COXStringHelper::ParseINT(ids[i]), L"CallRedownloadAttFile");
            if (attachment)
                QueueAttachment(attachment.get());
        }
        return CString();
    });
}

CString COvSpiderModExp::CallTestExtractWebPageValue(const wchar_t* paramsXml) {
    // The dialog does its work by itself. The answer is empty whether or not there was a host to
    // show it.
    return RunActionFrame(paramsXml, [](ISysActInstContext&) {
        if (IGuiHost* host = GuiHost())
            host->RunExtractTestDialog();
        return CString();
    });
}

CString COvSpiderModExp::CallShowWebLogonDialog(const wchar_t* paramsXml) {
    return RunActionFrame(paramsXml, [](ISysActInstContext& context) -> CString {
        IGuiHost* host = GuiHost();
        if (!host)
            return CString();
        const CString imageURL = context.GetParam(L"PAM_IMAGEFILEURL", 1);
        // Two kinds of log-on share the action. The manual one only waits for the user's
        // confirmation and answers empty; the other asks for a check code and answers a document
        // that holds it.
        if (context.GetIntParam(L"PAM_MANUALLOGON", 1)) {
            host->ConfirmManualLogon(imageURL);
            return CString();
        }
        CString code;
        // A result other than 1 gives an empty answer, so a caller can tell a dialog given up from
        // one confirmed with an empty code, which still answers a document.
        if (host->AskCheckCode(imageURL, context.GetParam(L"PAM_IMAGEFILEPATH", 1),
                               context.GetParam(L"PAM_URLREQUEST", 1),
                               context.GetParam(L"PAM_URLPOSTDATA", 1), code) != 1)
            return CString();
        COXObject answer;
        answer.SetAt(L"PAM_CHECKCODE", code);
        return answer.ToXML();
    });
}
