// The file-transfer service's remote actions.
#include "OvComServer/OvFTPICEServer.h"

#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXXMLParam.h"
#include "OrvoCmnDll/markup/OXXMLResult.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OrvoPlatform/core/Path.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComServer/FileTransServer.h"
#include "OvComServer/IFileTransServer.h"
#include "OvComServer/IPowerServer.h"
#include "OvComServer/OvComServer.h"

using OvServer::Gate;
using OvServer::RemoteCaller;

namespace {

CString Error(const CString& text) {
    return COXXMLReturnError(0, text).GetDoc();
}

CString NoService() {
    return Error(L"File transfer server is not registered");
}

CString ResultDoc(const CString& value) {
    COXXMLResult document;
    document.AddRootParam(L"PAM_RESULT", value);
    return document.GetDoc();
}

// The item of a record action. The statements run on the application database.
FILETRANSINFO ReadItem(COXXMLParam& params) {
    FILETRANSINFO item;
    item.ResID = params.GetIntParam(L"PAM_BLOBRESID");
    item.ResInstID = params.GetIntParam(L"PAM_BLOBINSID");
    item.SQLExePos = params.GetIntParam(L"PAM_SQLEXEPOS");
    // Position 3 passes through and every other value becomes 1: a caller sending 2 gets 1. A
    // remote caller can therefore choose only between these two positions.
    if (item.SQLExePos != 1 && item.SQLExePos != 3)
        item.SQLExePos = 1;
    item.ResAtPos = params.GetIntParam(L"PAM_RESATPOS");
    item.BlobDataField = params.GetStringParam(L"PAM_BLOBDATAFIELD");
    item.SavePathField = params.GetStringParam(L"PAM_SAVEPATHFIELD");
    item.FileNameField = params.GetStringParam(L"PAM_FILENAMEFIELD");
    item.CompactFlagField = params.GetStringParam(L"PAM_COMPACTFLAGFIELD");
    item.SaveModeField = params.GetStringParam(L"PAM_SAVEMODEFIELD");
    item.CompactFlag = params.GetIntParam(L"PAM_COMPACTFLAG");
    return item;
}

// TRUE when the session user may do the operation on the record (no permission service: TRUE).
BOOL MayUse(const FILETRANSINFO& item, const RemoteCaller& caller, int powerType) {
    // The template is looked up by ResID at the item's ResAtPos, so ReadItem must have filled both
    // before this runs. Without the metadata object the pointer stays null and takes the same path
    // as an unknown template.
    IPowerServer* power = GetPowerServer();
    if (!power)
        return TRUE;
    IComClientObject* metadata = GetClientObject();
    IResObject* res = metadata ? metadata->GetResObject(item.ResID, item.ResAtPos, nullptr) : nullptr;
    if (!res)
        return TRUE;  // the service refuses a missing template with its own message
    // The callers pass 1 to load, 3 to save and 4 to delete, the numbers
    // COvPowerServer::CheckResPower maps to the browse, modify and delete powers. ResInstID lets a
    // power set on the single record decide before the template's own.
    return power->CheckResPower(res, caller.userId, item.ResInstID, powerType, nullptr) ? TRUE : FALSE;
}

CString NoPower() {
    return Error(LoadModuleString(L"ID_FILETRANS_NOPOWER", L"您没有操作该附件的权限"));
}

// The result of a record operation: "PAM_RESULT" 1, or the error document of its text ("PAM_RESULT"
// 0 without one).
CString RecordAnswer(int ok, const CString& error) {
    // The flag decides alone: text left in error by a successful call is ignored.
    if (ok)
        return ResultDoc(L"1");
    return error.IsEmpty() ? ResultDoc(L"0") : Error(error);
}

}  // namespace

COvFTPICEServer::COvFTPICEServer() {
    // Each index is a slot of m_handlers and must be unique and from 0 to 9, because Add writes
    // the slot directly. A repeated index would replace the earlier handler while both names still
    // led to it.
    Add(L"UploadFileToServer", 0, &COvFTPICEServer::UploadFileToServer);
    Add(L"DownLoadFileFromServer", 1, &COvFTPICEServer::DownLoadFileFromServer);
    Add(L"SaveFileToDatabase", 2, &COvFTPICEServer::SaveFileToDatabase);
    Add(L"LoadFileFromDatabase", 3, &COvFTPICEServer::LoadFileFromDatabase);
    Add(L"DeleteFileFromDatabase", 4, &COvFTPICEServer::DeleteFileFromDatabase);
}

void COvFTPICEServer::Add(const wchar_t* name, int index, Handler handler) {
    m_names.Add(name, index);
    m_handlers[index] = handler;
}

void COvFTPICEServer::GetActionNames(CStringArray& names) {
    names.Append(m_names.Names());
}

CString COvFTPICEServer::ActInvoke(const wchar_t* function, const wchar_t* paramsXml) {
    try {
        // Slots 5 to 9 have no handler and stay null, so the slot is tested as well as the range
        // before the call through it.
        int index = m_names.Find(function);
        if (index < 0 || index >= 10 || !m_handlers[index])
            return CString();
        COXXMLParam params;
        RemoteCaller caller;
        // OpenCall fills params and caller for the handler and returns the refusal text, which is
        // empty when the call may go on. It has to come before the dispatch because the handlers
        // do not check the session themselves.
        CString refusal = OvServer::OpenCall(paramsXml, Gate::Session, params, caller);
        if (!refusal.IsEmpty())
            return refusal;
        // The handler gets the parsed parameters and the raw text: the packet actions forward the
        // text as it came, the record actions read the parameters.
        return (this->*m_handlers[index])(params, paramsXml, caller);
    } catch (...) {
        // After logging, a fault answers the same empty text as an unknown name, so no exception
        // leaves the remote call.
        OvServer::LogActionFault(L"COvFTPICEServer", function);
        return CString();
    }
}

CString COvFTPICEServer::UploadFileToServer(COXXMLParam&, const wchar_t* text, const RemoteCaller&) {
    IFileTransServer* service = GetFileTransServer();
    return service ? service->UploadFileToServer(text, -1, -1) : NoService();
}

CString COvFTPICEServer::DownLoadFileFromServer(COXXMLParam&, const wchar_t* text, const RemoteCaller&) {
    IFileTransServer* service = GetFileTransServer();
    return service ? service->DownLoadFileFromServer(text, -1, -1) : NoService();
}

CString COvFTPICEServer::SaveFileToDatabase(COXXMLParam& params, const wchar_t*, const RemoteCaller& caller) {
    IFileTransServer* service = GetFileTransServer();
    if (!service)
        return NoService();
    FILETRANSINFO item = ReadItem(params);
    item.SaveMode = params.GetIntParam(L"PAM_SAVETODBFLAG");
    // An empty result means the path was not accepted. It is tested before the service is called,
    // so a bad path changes no record.
    item.LocalPath = ConfineToFileTransStorage(params.GetStringParam(L"PAM_BLOBFILEPATH"));
    if (item.LocalPath.IsEmpty())
        return Error(LoadModuleString(L"ID_FILETRANS_BADFILENAME", L"无效的文件名称"));
    // The name stored with the record comes from the confined path, not from a separate parameter,
    // so the two cannot disagree.
    item.FileName = PathFileName(item.LocalPath);
    if (!MayUse(item, caller, 3))
        return NoPower();
    // Declared before the service call and alive until the method returns, so it is in force the
    // whole time the service works on the file.
    CFileTransConfined confined;
    CString error;
    // RecordAnswer takes error by reference, so it reads the text the service has just written,
    // whatever order the arguments are evaluated in.
    return RecordAnswer(service->SaveFileToDatabase(&item, &error), error);
}

CString COvFTPICEServer::LoadFileFromDatabase(COXXMLParam& params, const wchar_t*,
                                              const RemoteCaller& caller) {
    IFileTransServer* service = GetFileTransServer();
    if (!service)
        return NoService();
    FILETRANSINFO item = ReadItem(params);
    item.SaveMode = params.GetIntParam(L"PAM_FILESAVEMODE");
    if (!MayUse(item, caller, 1))
        return NoPower();
    CFileTransConfined confined;
    CString error;
    if (!service->LoadFileFromDatabase(&item, &error))
        return RecordAnswer(0, error);
    // The service fills the item from the record, so SaveMode now tells where the file is kept and
    // no longer what the caller sent. A value other than 1 answers an error even though the load
    // itself succeeded.
    if (item.SaveMode != 1)
        return Error(LoadModuleString(L"ID_FILETRANS_NOTINDATABASE", L"附件文件不在数据库中"));
    // LocalPath was set during the load, so it is confined here before it goes out to the client;
    // an empty result is refused like a bad name on saving.
    CString path = ConfineToFileTransStorage(item.LocalPath);
    if (path.IsEmpty())
        return Error(LoadModuleString(L"ID_FILETRANS_BADFILENAME", L"无效的文件名称"));
    // Beside the server path, what the record says of the file: a remote client cannot read
    // the item the service filled.
    COXXMLResult document;
    document.AddRootParam(L"PAM_RESULT", path);
    document.AddRootParam(L"PAM_FILENAME", item.FileName);
    document.AddRootParam(L"PAM_FILESAVEMODE", COXStringHelper::toString(item.SaveMode));
    document.AddRootParam(L"PAM_COMPACTFLAG", COXStringHelper::toString(item.CompactFlag));
    return document.GetDoc();
}

CString COvFTPICEServer::DeleteFileFromDatabase(COXXMLParam& params, const wchar_t*,
                                                const RemoteCaller& caller) {
    IFileTransServer* service = GetFileTransServer();
    if (!service)
        return NoService();
    FILETRANSINFO item = ReadItem(params);
    // The right is checked before the service runs, so a refusal leaves both the record and its
    // file as they were.
    if (!MayUse(item, caller, 4))
        return NoPower();
    CFileTransConfined confined;
    CString error;
    return RecordAnswer(service->DeleteFileFromDatabase(&item, &error), error);
}
