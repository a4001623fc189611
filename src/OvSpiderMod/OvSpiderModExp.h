// COvSpiderModExp: the spider module's action object, registered under "GUID_OVSPIDERMODULE".
// ActInvoke maps one of 31 action names (any letter case) to an entry of a 50-entry table; a name
// outside the map, or one whose entry is empty ("CallCreateTrackerLogList"), answers empty text
// with the line "COvSpiderModExp::ActInvoke Not Found Function, FunName is:%s".
//
// Every action runs in one frame: an act context (class 1020) read from the caller-context
// document and released on every path; a document it cannot read answers empty text; an
// exception inside an action answers the error document (code 0) with its text, so none crosses
// ActInvoke. Answers: empty text, an error document, a result document with "PAM_RESULT" "0", or
// the value the action names.
//
// The actions that a gathering run uses are built here (module parameters, start and stop of a
// run, one file download, a script run, preset record values); the wizard, panel and dialog
// actions and those of site backup, restore and forum templates read their context and answer
// empty text until their windows exist.
//
// Thread safety: the name map and the table never change after construction; actions keep no
// state of their own and may run on any thread, as the services they call allow.
#pragma once

#include "OrvoAppLib/IActInvokeBase.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/core/Object.h"
#include "OvComClient/metadata/ActContextFrame.h"

#include <functional>

class ISpiderClient;
class ISysActInstContext;

class COvSpiderModExp : public CObject, public IActInvokeBase {
public:
    static constexpr int kTableSize = 50;

    COvSpiderModExp();
    ~COvSpiderModExp() override;
    COvSpiderModExp(const COvSpiderModExp&) = delete;
    COvSpiderModExp& operator=(const COvSpiderModExp&) = delete;

    CString ActInvoke(const wchar_t* function, const wchar_t* paramsXml) override;

    // The module parameters that CallInitializeSpiderMod stores, in their order (35 names).
    static const wchar_t* const kModuleParams[];
    static const int kModuleParamCount;

    // The actions, by table index.
    virtual CString CallAddNewSpiderSite(const wchar_t* paramsXml);            // 0
    virtual CString CallModifySpiderSite(const wchar_t* paramsXml);            // 1
    virtual CString CallStartSpiderWebSite(const wchar_t* paramsXml);          // 3
    virtual CString CallStopWebSiteSpider(const wchar_t* paramsXml);           // 4
    virtual CString CallCreateSpiderLogList(const wchar_t* paramsXml);         // 5
    virtual CString CallCreateSpiderTaskList(const wchar_t* paramsXml);        // 6
    virtual CString CallCreateDownloaderLogList(const wchar_t* paramsXml);     // 8
    virtual CString CallDownloadWebSiteFiles(const wchar_t* paramsXml);        // 9
    virtual CString CallExecuteSpiderScript(const wchar_t* paramsXml);         // 10
    virtual CString CallInitializeSpiderMod(const wchar_t* paramsXml);         // 11
    virtual CString CallCreateSiteFromRecord(const wchar_t* paramsXml);        // 12
    virtual CString CallDeleteSpiderSite(const wchar_t* paramsXml);            // 13
    virtual CString CallResetSpiderSite(const wchar_t* paramsXml);             // 14
    virtual CString CallEnableSpiderSite(const wchar_t* paramsXml);            // 15
    virtual CString CallClearSpiderSite(const wchar_t* paramsXml);             // 16
    virtual CString CallBackupSpiderSiteToXML(const wchar_t* paramsXml);       // 17
    virtual CString CallRestoreSpiderSiteFromXML(const wchar_t* paramsXml);    // 18
    virtual CString CallRetrieveBBSForumItems(const wchar_t* paramsXml);       // 19
    virtual CString CallAddNewBBSForumTempl(const wchar_t* paramsXml);         // 20
    virtual CString CallModifyBBSForumTempl(const wchar_t* paramsXml);         // 21
    virtual CString CallRunSpiderScript(const wchar_t* paramsXml);             // 22
    virtual CString CallRedownloadAttFile(const wchar_t* paramsXml);           // 23
    virtual CString CallTestExtractWebPageValue(const wchar_t* paramsXml);     // 24
    virtual CString CallSetSpiderRecordPresetValue(const wchar_t* paramsXml);  // 25
    virtual CString CallCreateWebSiteItemPanel(const wchar_t* paramsXml);      // 26
    virtual CString CallCreateWebForumItemPanel(const wchar_t* paramsXml);     // 27
    virtual CString CallSpiderModuleUnitTest(const wchar_t* paramsXml);        // 31
    virtual CString CallDeleteBBSForumTempl(const wchar_t* paramsXml);         // 32
    virtual CString CallShowWebLogonDialog(const wchar_t* paramsXml);          // 33
    virtual CString CallCreateSelectURLList(const wchar_t* paramsXml);         // 34

protected:
    using ActionBody = ActContextBody;
    // The action frame described above.
    CString RunActionFrame(const wchar_t* paramsXml, const ActionBody& body);
    // The frame of an action without its windows yet: reads the context, answers empty text.
    CString PendingAction(const wchar_t* paramsXml);

    // What the actions ask of the crawler and the downloader beyond ISpiderClient (virtual, so
    // that a test double can stand for them).
    // The number of sites still queued in the crawler's run; 0 for another client.
    virtual int GetQueuedSiteCount(ISpiderClient* crawler);
    // Appends the values to the crawler's run values, which every later record of the run
    // receives; 1, or 0 for another client.
    virtual int AppendSiteRunValues(ISpiderClient* crawler, COXObject& values);
    // Queues the download of one file to the path with the module's downloader; 1 when queued.
    virtual int DownloadWebFile(const CString& url, const CString& savePath);

private:
    using Action = CString (COvSpiderModExp::*)(const wchar_t* paramsXml);
    Action m_actions[kTableSize] = {};
    // Action name -> table index as decimal text.
    COXObject m_names;
};

// The module's action object (one static object of the module).
COvSpiderModExp* GetSpiderModExp();
