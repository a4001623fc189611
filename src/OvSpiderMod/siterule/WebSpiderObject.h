// CWebSpiderObject: the persistence facade of the gathering data (ISpiderObject), registered as
// "GUID_OVSPIDEROBJECT" (and, for which gathered values hold page markup, as IFieldMarkupRules
// under "GUID_FIELDMARKUPRULES"). The user parameter "AppDBConnMthd" (default "0") picks the route: 0 the
// gathering server in process (GetSpiderServer), 1 the server's remote dispatcher
// ("GUID_SPIDERICESERVER") through OXRemoteInvoke. Any other value fails every operation but the
// three sheet operations, which go through the SQL client and its own routing.
//
// No operation throws. A failure answers 0 (null for ReadSpiderSiteInfo) and, where the
// operation has an err, sets it; an unanswered remote call answers 0 without a text.
//
// Thread safety: no lock of its own; the mode is read on first use and kept once it is 0 or 1.
// Consistency comes from the server's locks and the database.
#pragma once

#include <atomic>
#include <functional>

#include "OrvoCmnDll/foundation/OXRecordMarkup.h"
#include "OrvoPlatform/core/RuntimeClass.h"
#include "OvSpiderMod/siterule/ISpiderObject.h"

class COXXMLParam;
class ISpiderServer;

namespace SpiderObjects {

class CWebSpiderObject : public ISpiderObject, public IFieldMarkupRules, public CObject {
    DECLARE_DYNCREATE(CWebSpiderObject)

public:
    CWebSpiderObject() = default;
    ~CWebSpiderObject() override;

    int AddNewSpiderWebSite(int* siteId, COXObject* values, int execPos, CString* err) override;
    int AddNewSpiderSheet(COXObject* values, int* sheetId, CString* err) override;
    int AddNewSheetField(COXObject* values, int sheetResId, int* fieldId, CString* err) override;
    int DeleteSpiderSheet(int sheetResId, CString* err) override;
    int DeleteSpiderWebSite(const wchar_t* ids, int resPos, CString* err) override;
    IOXSpiderSite* ReadSpiderSiteInfo(int siteId, int resPos, CString* err) override;
    // Prunes the rule's field rules to the gathering fields of its sheets (also when the save
    // then fails), sets its hash and rule document, saves it and sets its SiteID.
    int SaveSpiderSiteInfo(IOXSpiderSite* site, int execPos, CString* err) override;
    int UpdateSpiderAttachment(int attId, COXObject* values, CString* err) override;
    int SetSiteSpiderOnceDone(int siteId, COXObject* values, CString* err) override;
    int AddNewSpiderRecord(int resId, int* newId, COXObject* record, int resPos, SNASHHTMLITEM* snap,
                           CString* err) override;
    int AddSpiderAttachment(ISpiderAttachment* att, CString* err) override;
    int BeginRecordUnit(int grouped, CString* err) override;
    int EndRecordUnit(int commit, CString* err) override;
    // Remote: uploads the file first, then hands the server's path over.
    int PutSpiderAttachment(int attId, const wchar_t* localPath, int saveToDb, int compact,
                            CString* err) override;
    int SetSpiderAttachmentFailed(int attId, CString* err) override;
    int ClearSpiderSiteLog(const wchar_t* ids, CString* err) override;
    // Remote: pages of 1000 hashes; a failed later page is logged and skipped.
    int OpenSpiderSiteLog(const wchar_t* siteCode, CStringArray& hashes, CString* err, int pageNo,
                          int* pageSize, int* pageCount) override;
    int CloseSpiderSiteLog(const wchar_t* siteCode, CString* err) override;
    int SaveSpiderSiteURLLog(const wchar_t* siteCode, COXObject* row, CString* err) override;
    // Locally the outcome goes to the server as it is; remotely as the row that carries it.
    int SaveSpiderSiteURLOutcome(const wchar_t* siteCode, const SPIDERURLOUTCOME& outcome,
                                 CString* err) override;
    int ResetSpiderWebSite(const wchar_t* ids, CString* err) override;
    int EnableSpiderWebSite(const wchar_t* ids, int enable, CString* err) override;
    int SetSiteSpiderStatus(int siteId, int status, CString* err) override;
    // The site's field rules (position 1) of the sheet, as StoredMarkup reads each; rules of
    // several sheets that disagree on a field give -1.
    bool ReadFieldMarkup(int siteId, int sheetId, std::map<CString, int>& fields) override;
    // Remote: the rows travel in the answer's "PAM_ATTROWS" (record-set rows form).
    int ReadSpiderPendingAttachments(int siteId, int sheetId, int sheetPos, int maxFailures,
                                     COXRecordSet* rows, CString* err) override;

    // The site's X-log file between this machine and the server's copy
    // "<FILETRANSFOLDER>/xlog/site_<code>.dax": mode 0 answers 1 (nothing to move); mode 1 the
    // file-transfer client's answer; 0 for a code that is no plain name, without a client or in
    // another mode.
    int DownloadSiteXLogFile(const wchar_t* siteCode, const wchar_t* localPath);
    int UploadSiteXLogFile(const wchar_t* siteCode, const wchar_t* localPath);

    // The site's duplicate hash: MakeStringHash of "%s%d" (address without trailing "/", sheet
    // id) when the site's NeedPostData is set, else of "%s%d%s" (the same and its post data), as
    // stored sites and backups of the system hold it.
    static CString MakeSiteHash(IOXSpiderSite* site);
    // The hash earlier saves of this program stored, with the post data counted the other way
    // round; the same as MakeSiteHash when the post data is empty.
    static CString MakeEarlierSiteHash(IOXSpiderSite* site);
    // The server's path of the site's X-log copy; empty for a code IsSiteFileCode refuses.
    static CString ServerXLogPath(const CString& siteCode);

private:
    // Writes a failure answer of a remote call to the log: its error text and code.
    using RemoteFailureLog = std::function<void(const CString& text, int code)>;

    // 0 or 1; -1 for another value (err names it, one ERROR line per object).
    int ConnMode(CString* err);
    // The gathering server in process; null sets err and writes an ERROR line.
    ISpiderServer* Server(CString* err);
    // One operation by the mode: local with the gathering server (mode 0) or remote (mode 1);
    // 0 for a bad mode, a missing server or an exception (err naming the operation then).
    int Route(const wchar_t* operation, CString* err, const std::function<int(ISpiderServer&)>& local,
              const std::function<int()>& remote);
    // Sends the function with PAM_USERID added. 1: success, answer holds the text; 0: no answer;
    // -1: failure answer, failure holds its text and code its code.
    static int CallRemote(const wchar_t* function, COXXMLParam& params, CString& answer, CString& failure,
                          int* code = nullptr);
    // The success answer of a remote call in answer; false when none came, or for a failure
    // answer, which sets err and is written by log when it is set.
    static bool RemoteAnswer(const wchar_t* function, COXXMLParam& params, const RemoteFailureLog& log,
                             CString* err, CString& answer);
    // The success answer read as a parameter document, its "PAM_RESULT" in result; 0 as
    // RemoteAnswer fails, or with err naming a malformed answer.
    static int RemoteResult(const wchar_t* function, COXXMLParam& params, const RemoteFailureLog& log,
                            CString* err, int* result);
    // "PAM_RESULT" of the success answer; 0 on any failure, as RemoteResult.
    static int RemoteValue(const wchar_t* function, COXXMLParam& params, const RemoteFailureLog& log,
                           CString* err);
    // A log of one ERROR line (one %s: the error text).
    static RemoteFailureLog LogLine(const wchar_t* line);
    static int LogonUserId();
    static void SetErr(CString* err, const CString& text);
    static CString TextOf(int value);

    // -1 until read.
    std::atomic<int> m_nConnMode{-1};
    std::atomic<bool> m_badModeLogged{false};
};

}  // namespace SpiderObjects
