// The facade's records, attachments, URL logs and X-log moves.
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXSiteFiles.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXXMLParam.h"
#include "OrvoPlatform/core/Format.h"
#include "OvComClient/services/IFileTransClient.h"
#include "OvComClient/services/IPowerClient.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/siterule/ISpiderAttachment.h"
#include "OvSpiderMod/siterule/WebSpiderObject.h"
#include "OvSpiderSvr/ISpiderServer.h"

namespace SpiderObjects {

namespace {

// Sent with each page request as PAGESIZE. The loop over later pages relies on the server's own
// PAM_PAGECOUNT, so the client does no arithmetic with this number.
const int kLogPageSize = 1000;

}  // namespace

// Both routes report through the same three channels: the return value, newId and entries written
// into record itself. In process the server works on the caller's record directly. Remotely it
// gets a text copy, so whatever the caller should find in record afterwards has to be written back
// here.
int CWebSpiderObject::AddNewSpiderRecord(int resId, int* newId, COXObject* record, int resPos,
                                         SNASHHTMLITEM* snap, CString* err) {
    try {
        int mode = ConnMode(err);
        if (mode < 0 || !record)
            return 0;
        // The caller's value seeds id because the in-process server takes it by address and may
        // read it as well as write it. The remote route does not send it.
        int id = newId ? *newId : 0;
        if (mode == 0) {
            ISpiderServer* server = Server(err);
            if (!server)
                return 0;
            int code = 0;
            int ok = server->AddNewSpiderRecord(resId, &id, record, resPos, LogonUserId(), snap, err, &code);
            // Copied back before ok is looked at, so on this route newId takes the server's value
            // after a failure too. The remote route leaves newId alone when the call fails.
            if (newId)
                *newId = id;
            // The return value can only say 0, so the reason travels in the record. A failure
            // without a code adds no entry, and a caller must allow for its absence.
            if (!ok && code)
                record->SetAt(L"PAM_RECORD_FAILCODE", TextOf(code));
            return ok ? 1 : 0;
        }
        COXXMLParam params;
        params.SetIntParam(L"PAM_RESID", resId);
        params.SetIntParam(L"PAM_RESPOSITION", resPos);
        params.SetStringParam(L"PAM_RESINSTPROPS", COXStringHelper::toString(record));
        // Without a snapshot all three parameters are left out of the request rather than sent
        // empty.
        if (snap) {
            params.SetIntParam(L"PAM_SAVEHTMLSNASH", snap->nSaveFlag);
            params.SetStringParam(L"PAM_SAVESNASHPATH", snap->strSnashPath);
            params.SetStringParam(L"PAM_SNASHHTMLS", snap->strSnashHtml);
        }
        int failCode = 0;
        // Runs only for a failure answer, and is the one place where its code becomes visible,
        // since RemoteResult returns just 0. The code is kept for the record in every case, but
        // code 1 is not written to the log as an error.
        auto log = [&failCode](const CString& text, int code) {
            failCode = code;
            if (code != 1)
                g_AppLogger.LogError(L"add new spider record error:%s", text);
        };
        // A call without an answer, or with a malformed one, also ends here with failCode still 0,
        // and then the record gets no PAM_RECORD_FAILCODE. That entry therefore means the server
        // itself refused the record.
        if (!RemoteResult(L"AddNewSpiderRecord", params, log, err, &id)) {
            if (failCode)
                record->SetAt(L"PAM_RECORD_FAILCODE", TextOf(failCode));
            return 0;
        }
        if (newId)
            *newId = id;
        // The server numbered its own copy of the record, so the id has to be put into the
        // caller's object here.
        record->SetAt(L"PAM_RESINSTID", TextOf(id));
        // A success answer whose result is 0 or negative still counts as failure, although newId
        // and PAM_RESINSTID have already been set to that value by then.
        return id > 0 ? 1 : 0;
    } catch (...) {
        SetErr(err, L"Spider client unknown error in:AddNewSpiderRecord");
        return 0;
    }
}

// In process the server is given the attachment's own property object. Remotely the properties go
// out as text and come back as a document, which is merged into the attachment.
int CWebSpiderObject::AddSpiderAttachment(ISpiderAttachment* att, CString* err) {
    try {
        int mode = ConnMode(err);
        if (mode < 0 || !att)
            return 0;
        if (mode == 0) {
            ISpiderServer* server = Server(err);
            return server ? server->AddSpiderAttachment(att->GetProps(), LogonUserId(), err) : 0;
        }
        COXXMLParam params;
        params.SetStringParam(L"PAM_ATTRECORD", COXStringHelper::toString(att->GetProps()));
        CString answer;
        if (!RemoteAnswer(L"AddSpiderAttachment", params, LogLine(L"add spider attachment error:%s"), err,
                          answer))
            return 0;
        COXObject values;
        if (!values.FromXML(answer)) {
            SetErr(err, L"malformed answer of AddSpiderAttachment");
            return 0;
        }
        // Merged key by key rather than replaced: a property the answer does not mention is not
        // touched. This must come before the GetAttID test below, which reads the id the merge may
        // just have delivered.
        values.ForEach([att](const CString& key, const CString& value) { att->SetProp(key, value); });
        return att->GetAttID() > 0 ? 1 : 0;
    } catch (...) {
        SetErr(err, L"Spider client unknown error in:AddSpiderAttachment");
        return 0;
    }
}

// Only the gathering server in process shares the records database's write unit; the remote
// route stores a record and its attachment rows by separate calls.
int CWebSpiderObject::BeginRecordUnit(int grouped, CString* err) {
    try {
        // 0 means that no unit was opened, which covers the remote mode and an unusable one. -1 is
        // kept for mode 0 when the server is missing or throws, so the result must not be tested
        // as a plain true or false.
        if (ConnMode(err) != 0)
            return 0;
        ISpiderServer* server = Server(err);
        return server ? server->BeginRecordUnit(grouped, err) : -1;
    } catch (...) {
        SetErr(err, L"Spider client unknown error in:BeginRecordUnit");
        return -1;
    }
}

int CWebSpiderObject::EndRecordUnit(int commit, CString* err) {
    try {
        // Server is asked for only in mode 0, the one mode in which BeginRecordUnit can have
        // opened a unit. Elsewhere there is nothing to end and the answer is 0, for a commit as
        // well as for a rollback.
        ISpiderServer* server = ConnMode(err) == 0 ? Server(err) : nullptr;
        return server ? server->EndRecordUnit(commit, err) : 0;
    } catch (...) {
        SetErr(err, L"Spider client unknown error in:EndRecordUnit");
        return 0;
    }
}

int CWebSpiderObject::PutSpiderAttachment(int attId, const wchar_t* localPath, int saveToDb, int compact,
                                          CString* err) {
    return Route(
        L"PutSpiderAttachment", err,
        [&](ISpiderServer& server) {
            return server.PutSpiderAttachment(attId, localPath, saveToDb, compact, LogonUserId(), err);
        },
        [&] {
            // A file kept where it was downloaded goes nowhere: only one stored in the database is
            // uploaded (a copy of every other one stayed in the server's storage folder for good).
            CString serverPath;
            // The upload has to precede the remote call, because it fills serverPath, which the
            // call then carries. If it fails, the server is not told about the attachment at all.
            // With saveToDb 0 the call still goes out, with an empty PAM_ATTFILEPATH.
            if (saveToDb) {
                IFileTransClient* files = GetFileTransClient();
                if (!files)
                    return 0;
                if (!files->UploadFileToServer(localPath, &serverPath, err, 0, nullptr))
                    return 0;
            }
            COXXMLParam params;
            params.SetIntParam(L"PAM_ATTINSID", attId);
            params.SetStringParam(L"PAM_ATTFILEPATH", serverPath);
            params.SetIntParam(L"PAM_SAVETODBFLAG", saveToDb);
            params.SetIntParam(L"PAM_COMPACTFLAG", compact);
            return RemoteValue(L"PutSpiderAttachment", params, LogLine(L"put spider attachment error:%s"),
                               err);
        });
}

int CWebSpiderObject::UpdateSpiderAttachment(int attId, COXObject* values, CString* err) {
    try {
        int mode = ConnMode(err);
        if (mode < 0)
            return 0;
        if (mode == 0) {
            ISpiderServer* server = Server(err);
            return server ? server->UpdateSpiderAttachment(attId, values, err) : 0;
        }
        COXXMLParam params;
        params.SetIntParam(L"PAM_ATTINSID", attId);
        params.SetStringParam(L"PAM_ATTPROPS", COXStringHelper::toString(values));
        CString answer, failure;
        // CallRemote answers -1 for a failure answer, which a plain truth test would take for
        // success. Hence the comparison with 0, which folds both "no answer" and "refused" into 0.
        return CallRemote(L"UpdateSpiderAttachment", params, answer, failure) > 0 ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int CWebSpiderObject::SetSpiderAttachmentFailed(int attId, CString* err) {
    try {
        int mode = ConnMode(err);
        if (mode < 0)
            return 0;
        if (mode == 0) {
            ISpiderServer* server = Server(err);
            return server ? server->SetSpiderAttachmentFailed(attId, nullptr) : 0;
        }
        COXXMLParam params;
        params.SetIntParam(L"PAM_ATTINSID", attId);
        CString answer, failure;
        // As in UpdateSpiderAttachment, only a positive state counts, since -1 stands for a
        // refusal by the server.
        return CallRemote(L"SetSpiderAttachmentFailed", params, answer, failure) > 0 ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int CWebSpiderObject::ReadSpiderPendingAttachments(int siteId, int sheetId, int sheetPos, int maxFailures,
                                                   COXRecordSet* rows, CString* err) {
    if (!rows)
        return 0;
    return Route(
        L"ReadSpiderPendingAttachments", err,
        [&](ISpiderServer& server) {
            return server.ReadSpiderPendingAttachments(siteId, sheetId, sheetPos, maxFailures, rows, err);
        },
        [&] {
            COXXMLParam params;
            params.SetIntParam(L"PAM_SITEID", siteId);
            params.SetIntParam(L"PAM_RESID", sheetId);
            params.SetIntParam(L"PAM_RESPOSITION", sheetPos);
            params.SetIntParam(L"PAM_MAXFAILED", maxFailures);
            CString answer;
            if (!RemoteAnswer(L"ReadSpiderPendingAttachments", params,
                              LogLine(L"read pending spider attachments error:%s"), err, answer))
                return 0;
            COXObject values;
            if (!values.FromXML(answer)) {
                SetErr(err, L"malformed answer of ReadSpiderPendingAttachments");
                return 0;
            }
            COXRecordSet found;
            CString text = values.GetValue(L"PAM_ATTROWS");
            // No pending attachments is a normal outcome: with an empty PAM_ATTROWS the loop has
            // nothing to do and the method answers 1. Rows the caller's set already held stay in
            // it, as the remote route only adds.
            if (!text.IsEmpty())
                found.RecordsFormXML(text);
            for (int i = 0; i < found.GetCount(); ++i) {
                // Each row is copied into a new object because found, which holds the parsed ones,
                // ends with this lambda. After Add the object belongs to the caller's record set;
                // nothing here deletes it.
                auto* row = new COXObject;
                row->Append(found.GetAt(i));
                rows->Add(row);
            }
            return 1;
        });
}

// The three paging parameters are unnamed because they are ignored: the caller gets the whole log
// in one call. In process the server fills hashes at once; remotely the pages are fetched one
// after another and joined.
int CWebSpiderObject::OpenSpiderSiteLog(const wchar_t* siteCode, CStringArray& hashes, CString* err, int,
                                        int*, int*) {
    try {
        int mode = ConnMode(err);
        if (mode < 0)
            return 0;
        CString code = siteCode ? siteCode : L"";
        if (mode == 0) {
            ISpiderServer* server = Server(err);
            return server ? server->OpenSpiderSiteLog(code, hashes, err, 0, nullptr, nullptr) : 0;
        }
        // Shared by page 1 and the later pages, so that they differ only in PAGENO. It returns
        // CallRemote's state: 1 for an answer, 0 for none, -1 for a refusal with its text in
        // failure.
        auto ask = [&code](int page, CString& answer, CString& failure) {
            COXXMLParam params;
            params.SetStringParam(L"SITECODE", code);
            params.SetIntParam(L"PAGENO", page);
            params.SetIntParam(L"PAGESIZE", kLogPageSize);
            return CallRemote(L"OpenSpiderSiteLog", params, answer, failure);
        };
        CString answer, failure;
        int state = ask(1, answer, failure);
        // Page 1 decides the whole call, as it also brings the page count. Only a refusal has a
        // text to hand to err; an unanswered call returns 0 with err unchanged.
        if (state < 0)
            SetErr(err, failure);
        if (state <= 0)
            return 0;
        COXObject first;
        if (!first.FromXML(answer)) {
            SetErr(err, L"malformed answer of OpenSpiderSiteLog");
            return 0;
        }
        CString text = first.GetValue(L"PAM_URLHASHS");
        int pageCount = COXStringHelper::ParseINT(first.GetValue(L"PAM_PAGECOUNT"));
        // The caller's array is emptied only once page 1 has brought hashes. When that page is
        // empty, the earlier entries stay.
        if (!text.IsEmpty()) {
            hashes.RemoveAll();
            COXStringHelper::Split(text, L",", hashes);
        }
        // Page 1 is already in hashes, so a PAM_PAGECOUNT of 3 leads to two more requests, for
        // pages 2 and 3, and a count of 0 or 1 to none.
        for (int page = 2; page <= pageCount; ++page) {
            state = ask(page, answer, failure);
            if (state == 0) {
                g_AppLogger.LogError(L"===CWebSpiderObject::OpenSpiderSiteLog===Read log:%s page:%d 没有响应",
                                     code, page);
                continue;
            }
            COXObject more;
            // The order matters: a refused call is not parsed, and the log line below can tell the
            // two cases apart by state alone, with state above 0 meaning a malformed answer.
            if (state < 0 || !more.FromXML(answer)) {
                g_AppLogger.LogError(L"===CWebSpiderObject::OpenSpiderSiteLog===Read log:%s page:%d 错误:%s",
                                     code, page, state < 0 ? failure : CString(L"malformed answer"));
                continue;
            }
            CStringArray pageHashes;
            COXStringHelper::Split(more.GetValue(L"PAM_URLHASHS"), L",", pageHashes);
            g_AppLogger.LogTrace(
                L"===CWebSpiderObject::OpenSpiderSiteLog===Read log:%s page:%d 读取记录数:%d", code, page,
                static_cast<int>(pageHashes.GetSize()));
            hashes.Append(pageHashes);
        }
        // Promises page 1 only. Later pages that failed show up in the log but not in err, so
        // hashes may be shorter than the server's list.
        return 1;
    } catch (...) {
        SetErr(err, L"Spider client unknown error in:OpenSpiderSiteLog");
        return 0;
    }
}

int CWebSpiderObject::CloseSpiderSiteLog(const wchar_t* siteCode, CString* err) {
    return Route(
        L"CloseSpiderSiteLog", err,
        [&](ISpiderServer& server) { return server.CloseSpiderSiteLog(siteCode, err); },
        [&] {
            COXXMLParam params;
            params.SetStringParam(L"SITECODE", siteCode ? siteCode : L"");
            // The null log means that a refusal is passed on through err without an ERROR line
            // here. SaveSpiderSiteURLLog does the same.
            return RemoteValue(L"CloseSpiderSiteLog", params, nullptr, err);
        });
}

int CWebSpiderObject::SaveSpiderSiteURLLog(const wchar_t* siteCode, COXObject* row, CString* err) {
    try {
        int mode = ConnMode(err);
        if (mode < 0 || !row)
            return 0;
        if (mode == 0) {
            ISpiderServer* server = Server(err);
            return server ? server->SaveSpiderSiteURLLog(siteCode, row, err) : 0;
        }
        COXXMLParam params;
        params.SetStringParam(L"SITECODE", siteCode ? siteCode : L"");
        params.SetStringParam(L"URLLOG", row->ToXML());
        return RemoteValue(L"SaveSpiderSiteURLLog", params, nullptr, err);
    } catch (...) {
        SetErr(err, L"Spider client unknown error in:SaveSpiderSiteURLLog");
        return 0;
    }
}

int CWebSpiderObject::SaveSpiderSiteURLOutcome(const wchar_t* siteCode, const SPIDERURLOUTCOME& outcome,
                                               CString* err) {
    try {
        int mode = ConnMode(err);
        if (mode < 0)
            return 0;
        if (mode == 0) {
            ISpiderServer* server = Server(err);
            return server ? server->SaveSpiderSiteURLOutcome(siteCode, outcome, err) : 0;
        }
        // The qualified name selects the base class's version. Without it the call would come back
        // to this override and, in mode 1, recurse without end.
        return ISpiderObject::SaveSpiderSiteURLOutcome(siteCode, outcome, err);
    } catch (...) {
        SetErr(err, L"Spider client unknown error in:SaveSpiderSiteURLLog");
        return 0;
    }
}

CString CWebSpiderObject::ServerXLogPath(const CString& siteCode) {
    // Checked before anything is built, because the code becomes part of a file name on the
    // server. Both X-log moves rely on the empty result to stop.
    if (!IsSiteFileCode(siteCode))
        return CString();
    CString folder = GetAppSysParam(CString(L"FILETRANSFOLDER"), L"apptmp");
    // The default above does not cover a parameter that is present but empty, which would
    // otherwise give a path starting at the root.
    if (folder.IsEmpty())
        folder = L"apptmp";
    // Strips all trailing slashes but keeps a folder that is just "/". For example, "data//"
    // becomes "data", and an accepted code A1 then gives "data/xlog/site_A1.dax".
    while (folder.GetLength() > 1 && folder[folder.GetLength() - 1] == L'/')
        folder = folder.Left(folder.GetLength() - 1);
    return FormatText(L"%s/xlog/site_%s.dax", folder, siteCode).c_str();
}

int CWebSpiderObject::DownloadSiteXLogFile(const wchar_t* siteCode, const wchar_t* localPath) {
    try {
        CString serverPath = ServerXLogPath(siteCode ? siteCode : L"");
        if (serverPath.IsEmpty())
            return 0;
        // Asked after the path check, so a refused code answers 0 even in mode 0, where no file
        // would move. An unusable mode falls through to a null client and answers 0 as well.
        int mode = ConnMode(nullptr);
        if (mode == 0)
            return 1;
        IFileTransClient* files = mode == 1 ? GetFileTransClient() : nullptr;
        return files ? files->DownLoadFileFromServer(localPath, serverPath, nullptr, 0, nullptr) : 0;
    } catch (...) {
        return 0;
    }
}

int CWebSpiderObject::UploadSiteXLogFile(const wchar_t* siteCode, const wchar_t* localPath) {
    try {
        CString serverPath = ServerXLogPath(siteCode ? siteCode : L"");
        if (serverPath.IsEmpty())
            return 0;
        int mode = ConnMode(nullptr);
        if (mode == 0)
            return 1;
        IFileTransClient* files = mode == 1 ? GetFileTransClient() : nullptr;
        // Unlike in PutSpiderAttachment, serverPath goes in already filled, naming the target that
        // DownloadSiteXLogFile later reads from. It is a local copy, so anything the client writes
        // into it is dropped.
        return files ? files->UploadFileToServer(localPath, &serverPath, nullptr, 0, nullptr) : 0;
    } catch (...) {
        return 0;
    }
}

}  // namespace SpiderObjects
