// The file-transfer service.
#include "OvComServer/FileTransServer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>
#include <vector>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXXMLParam.h"
#include "OrvoCmnDll/markup/OXXMLResult.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OrvoPlatform/core/Path.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysTableDict.h"
#include "OvComClient/services/FileTransIo.h"
#include "OvComClient/services/ISQLBuilder.h"
#include "OvComClient/services/ISQLClient.h"
#include "OvComServer/OvComServer.h"
#include "OvComServer/OvServerSupport.h"

using OvFileTrans::FileDescriptor;
using OvFileTrans::IsHexText;
using OvFileTrans::WriteAll;

namespace {

// The most file bytes that one download answer carries. It also sizes the read buffer allocated
// for each call.
constexpr int kPacketSize = 102400;

// Kept per thread, so a confined call on one thread does not change how DeleteFileFromDatabase
// treats stored paths on another.
thread_local bool t_confined = false;

int Fail(CString* error, const wchar_t* id, const wchar_t* text) {
    return OvServer::Fail(error, LoadModuleString(id, text));
}

CString ErrorDoc(const CString& text) {
    return COXXMLReturnError(0, text.GetString()).GetDoc();
}

CString BadNameText() {
    return LoadModuleString(L"ID_FILETRANS_BADFILENAME", L"无效的文件名称");
}

CString OpenFailedText() {
    return LoadModuleString(L"ID_FILETRANS_OPENFAILED", L"打开文件失败");
}

// An unexpected failure of the named call.
CString UnknownErrorDoc(const wchar_t* call) {
    CString text = LoadModuleString(L"ID_FILETRANS_UNKNOWNERROR", L"未知异常出现 %s");
    // The call's name is put in by plain replacement, so a module text without "%s" is shown
    // unchanged.
    text.Replace(L"%s", call);
    return ErrorDoc(text);
}

// The absolute, lexically normal form of path with the symbolic links of its existing part
// followed; empty on failure.
std::filesystem::path Resolve(const CString& path) {
    std::error_code code;
    // The weak form accepts a path whose last parts do not exist yet, which an upload to a new
    // file needs. The error_code overload reports a failure without throwing.
    std::filesystem::path resolved = std::filesystem::weakly_canonical(ToFsPath(path), code);
    if (code)
        return {};
    return resolved.lexically_normal();
}

// The last piece of a file name; empty for "", "." and "..".
CString LastPiece(const CString& name) {
    CString piece = PathFileName(name);
    // Joined to a folder, these two would name the folder itself or its parent instead of a file
    // in it.
    if (piece == L"." || piece == L"..")
        return CString();
    return piece;
}

// An empty file is read successfully and leaves bytes empty; false means that the file could not
// be opened or that reading broke off.
bool ReadWholeFile(const CString& path, std::vector<unsigned char>& bytes) {
    std::ifstream in(ToFsPath(path), std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

}  // namespace

// Gives the configured folder as an absolute path with links followed and no slash at the end.
// ConfineToFileTransStorage compares text, so both sides must go through Resolve: if the folder is
// a link to "/data/tmp", the answer is "/data/tmp".
CString GetFileTransStorageFolder() {
    CString folder = GetAppSysParam(CString(L"FILETRANSFOLDER"), L"apptmp");
    // The default given to GetAppSysParam may not cover a parameter that is set but empty, so that
    // case is handled here.
    if (folder.IsEmpty())
        folder = L"apptmp";
    folder = COXAppUtility::GetAbsoluteFilePath(folder);
    std::filesystem::path resolved = Resolve(folder);
    CString text = resolved.empty() ? folder : FromFsPath(resolved);
    // The length test keeps a lone "/" from being cut to nothing.
    while (text.GetLength() > 1 && text[text.GetLength() - 1] == L'/')
        text = text.Left(text.GetLength() - 1);
    return text;
}

// Gives the resolved path when it lies below the storage folder, else an empty text, which callers
// must treat as a refusal. The caller should go on with the returned path, not with the one it
// passed in.
CString ConfineToFileTransStorage(const CString& path) {
    if (path.IsEmpty())
        return CString();
    // A relative path is taken from the application folder, not from the storage folder or the
    // working directory.
    CString absolute = PathIsAbsolute(path) ? path : PathCombine(GetAppFolder(), path);
    std::filesystem::path resolved = Resolve(absolute);
    if (resolved.empty())
        return CString();
    CString text = FromFsPath(resolved);
    // The slash added at the end makes the prefix test compare whole folder names. With storage
    // "/data/tmp", "/data/tmp/a.txt" passes but "/data/tmp2/a.txt" does not, and "/data/tmp/../x"
    // has already become "/data/x" and fails.
    CString folder = GetFileTransStorageFolder() + L"/";
    // A root-like storage folder would take in the whole file system, so nothing is accepted then.
    // The length test refuses the folder itself.
    if (PathIsRootLike(folder) || text.GetLength() <= folder.GetLength() ||
        text.Left(folder.GetLength()) != folder)
        return CString();
    return text;
}

// The earlier value is kept so that guards can be nested: when an inner one ends, the outer one
// still holds. Destroy a guard on the thread that made it, as the flag belongs to that thread.
CFileTransConfined::CFileTransConfined() : m_previous(t_confined) {
    t_confined = true;
}

CFileTransConfined::~CFileTransConfined() {
    t_confined = m_previous;
}

bool CFileTransConfined::Active() {
    return t_confined;
}

int CFileTransServer::InitProps(COXObject* row) {
    m_props.ClearAll();
    if (row)
        m_props.Append(row);
    return 1;
}

CString CFileTransServer::GetProp(const wchar_t* name) {
    return m_props[name ? name : L""];
}

void CFileTransServer::SetProp(const wchar_t* name, const wchar_t* value) {
    m_props.SetAt(name ? name : L"", value ? value : L"");
}

// Runs the checks in a fixed order and reports the first that fails, returning null. A returned
// template has a table dictionary, which is why the callers use GetTableDict() without testing it
// again.
IResObject* CFileTransServer::CheckItem(FILETRANSINFO* item, CString* error, bool save) {
    if (!item) {
        Fail(error, L"ID_FILETRANS_BLOBRESISNULL", L"附件文件所属资源不存在");
        return nullptr;
    }
    // Only saving needs a local file beforehand; loading fills in LocalPath itself, and deleting
    // does not use it.
    if (save) {
        if (item->LocalPath.IsEmpty()) {
            Fail(error, L"ID_FILETRANS_BLOBFILEPATHISNULL", L"入库文件为空");
            return nullptr;
        }
        if (!COXAppUtility::IsExistFile(item->LocalPath)) {
            Fail(error, L"ID_FILETRANS_BLOBFILEPATHNOTEXIST", L"入库文件不存在");
            return nullptr;
        }
    }
    if (item->SavePathField.IsEmpty()) {
        Fail(error, L"ID_FILETRANS_NOFILEURIFIELDNAME", L"附件文件路径字段不允许为空");
        return nullptr;
    }
    if (item->FileNameField.IsEmpty()) {
        Fail(error, L"ID_FILETRANS_NOFILENAMEFIELDNAME", L"附件文件名称字段不允许为空");
        return nullptr;
    }
    if (item->ResID <= 0) {
        Fail(error, L"ID_FILETRANS_NOBLOBRESID", L"附件文件所属资源不允许为空");
        return nullptr;
    }
    // The id is written into the "key = id" conditions, so zero, the default of a fresh
    // FILETRANSINFO, is stopped here.
    if (item->ResInstID <= 0) {
        Fail(error, L"ID_FILETRANS_NOBLOBRESINSID", L"请选择一个附件文件编号");
        return nullptr;
    }
    IComClientObject* metadata = GetClientObject();
    IResObject* res = metadata ? metadata->GetResObject(item->ResID, item->ResAtPos, nullptr) : nullptr;
    if (!res || !res->GetTableDict()) {
        Fail(error, L"ID_FILETRANS_BLOBRESISNULL", L"附件文件所属资源不存在");
        return nullptr;
    }
    return res;
}

// Mode 1 writes the bytes to the BLOB column and then the descriptive columns; mode 0 writes only
// the columns. Returns 1 only when the final row update succeeds; exceptions are logged and become
// 0.
int CFileTransServer::SaveFileToDatabase(FILETRANSINFO* item, CString* error) {
    try {
        IResObject* res = CheckItem(item, error, true);
        if (!res)
            return 0;
        ISQLClient* client = GetSQLClient();
        if (!client)
            return OvServer::Fail(error, L"SQL client is not registered");
        COXObject bag;
        if (item->SaveMode == 1) {
            CString condition;
            condition.Format(L"%s = %d", res->GetTableDict()->GetKeyFieldName().GetString(), item->ResInstID);
            // The size is checked before the file is read into memory: a file over the system
            // parameter "DBFILEMAXSIZE" (bytes; at most, and by default, 2 GB less one byte) is
            // refused unread.
            std::error_code sizeError;
            const std::uintmax_t size = std::filesystem::file_size(ToFsPath(item->LocalPath), sizeError);
            if (sizeError)
                return Fail(error, L"ID_FILETRANS_OPENFILEFAILED", L"打开入库文件失败");
            // A parameter of zero or less means the default limit. The limit is never above
            // INT32_MAX, so the cast of the byte count to int below cannot overflow.
            int limit = GetAppSysParam(CString(L"DBFILEMAXSIZE"), INT32_MAX);
            if (limit <= 0)
                limit = INT32_MAX;
            if (size > static_cast<std::uintmax_t>(limit))
                return Fail(error, L"ID_FILETRANS_FILETOOLARGE", L"入库文件超过大小上限");
            std::vector<unsigned char> bytes;
            if (!ReadWholeFile(item->LocalPath, bytes))
                return Fail(error, L"ID_FILETRANS_OPENFILEFAILED", L"打开入库文件失败");
            // Checked again on the bytes really read, since the file may have grown after its size
            // was taken.
            if (bytes.size() > static_cast<size_t>(limit))
                return Fail(error, L"ID_FILETRANS_FILETOOLARGE", L"入库文件超过大小上限");
            // The bytes go first: when this fails, the row's path, name and mode are left as they
            // were.
            if (!client->SetDBBlob(res->GetTableDict()->GetTableName(), item->BlobDataField, condition,
                                   item->SQLExePos, bytes.data(), static_cast<int>(bytes.size()), 1, error))
                return 0;
            // In this mode the path is stored relative to the application folder, while mode 0
            // stores LocalPath as given.
            bag.SetAt(item->SavePathField, COXAppUtility::GetRelativeFilePath(item->LocalPath));
            bag.SetAt(item->FileNameField, item->FileName);
            // The compact flag and save mode columns are optional; an empty field name leaves the
            // column out of the update.
            if (!item->CompactFlagField.IsEmpty())
                bag.SetAt(item->CompactFlagField, COXStringHelper::toString(item->CompactFlag));
            if (!item->SaveModeField.IsEmpty())
                bag.SetAt(item->SaveModeField, L"1");
        } else if (item->SaveMode == 0) {
            bag.SetAt(item->SavePathField, item->LocalPath);
            bag.SetAt(item->FileNameField, item->FileName);
            // Mode 0 writes "0" here whatever item->CompactFlag says.
            if (!item->CompactFlagField.IsEmpty())
                bag.SetAt(item->CompactFlagField, L"0");
            if (!item->SaveModeField.IsEmpty())
                bag.SetAt(item->SaveModeField, L"0");
        } else {
            return 0;
        }
        return client->UpdateResTableRecord(item->ResID, item->ResInstID, &bag, item->SQLExePos,
                                            item->ResAtPos, error, nullptr)
                   ? 1
                   : 0;
    } catch (...) {
        g_AppLogger.LogError(L"SaveFileToDatabase take place unknown error.");
        return 0;
    }
}

// Reads the path, name, mode and compact flag columns of the item's row into fields. It also
// replaces item->SaveMode with the stored one, so the callers branch on what the row says and not
// on what they were given.
int CFileTransServer::ReadFileFields(IResObject* res, FILETRANSINFO* item, COXObject& fields,
                                     CString* error) {
    ISQLClient* client = GetSQLClient();
    ISQLBuilder* builder = GetSQLBuilder();
    if (!client || !builder)
        return OvServer::Fail(error, L"SQL client is not registered");
    CString condition;
    condition.Format(L" %s = %d", res->GetTableDict()->GetKeyFieldName().GetString(), item->ResInstID);
    // Only the columns that have a name are selected; CheckItem has already made sure of the first
    // two.
    CStringArray names;
    names.Add(item->SavePathField);
    names.Add(item->FileNameField);
    if (!item->SaveModeField.IsEmpty())
        names.Add(item->SaveModeField);
    if (!item->CompactFlagField.IsEmpty())
        names.Add(item->CompactFlagField);
    OvServer::ItemBatch batch;
    if (!builder->BuildSelectSQL(res, client->GetConnDatabaseType(1), item->SQLExePos, batch.get(), condition,
                                 &names))
        return 0;
    if (!client->ReadBatchQuery(batch.get(), &fields, item->SQLExePos, error))
        return 0;
    // A table without a mode column is treated as mode 0, where only the path is kept.
    item->SaveMode =
        item->SaveModeField.IsEmpty() ? 0 : COXStringHelper::ParseINT(fields[item->SaveModeField]);
    return 1;
}

// Tells whether another row of the same table still names this file, in which case
// DeleteFileFromDatabase must leave it on disk. The row being deleted is excluded by its key.
bool CFileTransServer::NamedByAnotherRecord(IResObject* res, FILETRANSINFO* item, const CString& stored,
                                            const CString& target) {
    ISQLClient* client = GetSQLClient();
    const CString table = res->GetTableDict()->GetTableName();
    const CString key = res->GetTableDict()->GetKeyFieldName();
    if (!client || !COXStringHelper::IsSQLName(table) || !COXStringHelper::IsSQLName(key) ||
        !COXStringHelper::IsSQLName(item->SavePathField))
        return false;
    // The path as this record and as another may hold it: as stored, absolute, or relative to the
    // application folder.
    CStringArray values;
    values.Add(stored);
    values.Add(target);
    values.Add(COXAppUtility::GetRelativeFilePath(target));
    CString sql;
    // Table and column names cannot be bound as parameters, so they are put into the text, after
    // the IsSQLName checks above. The three spellings of the path are bound to the question marks.
    sql.Format(L"SELECT COUNT(*) AS N FROM %s WHERE %s IN (?, ?, ?) AND %s <> %d", table.GetString(),
               item->SavePathField.GetString(), key.GetString(), item->ResInstID);
    CString error;
    // A failed query cannot be told from a count by the number alone, so the error text decides.
    const int others = client->ReadIntegerField(sql, values, L"N", item->SQLExePos, &error);
    if (!error.IsEmpty()) {
        // Not known: the file stays rather than go from under another record.
        g_AppLogger.LogWarn(L"DeleteFileFromDatabase kept %s: %s", target, error);
        return true;
    }
    return others > 0;
}

int CFileTransServer::DeleteFileFromDatabase(FILETRANSINFO* item, CString* error) {
    try {
        IResObject* res = CheckItem(item, error, false);
        if (!res)
            return 0;
        COXObject fields;
        // The row has to be read before it is deleted, because the path of the file is known only
        // from it.
        if (!ReadFileFields(res, item, fields, error))
            return 0;
        CString stored = fields[item->SavePathField];
        // Only mode 0 has a file of its own on disk; in mode 1 the bytes are in the row and go
        // with it.
        if (item->SaveMode == 0 && !stored.IsEmpty()) {
            // A relative path is the application folder's, as the downloader keeps it.
            CString target = CFileTransConfined::Active() ? ConfineToFileTransStorage(stored)
                             : PathIsAbsolute(stored)     ? stored
                                                          : PathCombine(GetAppFolder(), stored);
            // In a confined call a path outside the storage folder gives an empty target: the file
            // is left alone, but the row is still deleted.
            if (!target.IsEmpty() && !NamedByAnotherRecord(res, item, stored, target)) {
                std::error_code code;
                std::filesystem::remove(ToFsPath(target), code);  // a failure is of no account
            }
        }
        ISQLClient* client = GetSQLClient();
        return client && client->DeleteResTableRecord(res->GetSYSRESID(), item->ResInstID, item->SQLExePos,
                                                      item->ResAtPos, error)
                   ? 1
                   : 0;
    } catch (...) {
        g_AppLogger.LogError(L"DeleteFileFromDatabase take place unknown error.");
        return 0;
    }
}

// For a path-only row it just hands back the stored path. For mode 1 it writes the BLOB to a file
// in "apptmp" under the application folder and gives that file's path.
int CFileTransServer::LoadFileFromDatabase(FILETRANSINFO* item, CString* error) {
    try {
        IResObject* res = CheckItem(item, error, false);
        if (!res)
            return 0;
        COXObject fields;
        if (!ReadFileFields(res, item, fields, error))
            return 0;
        item->FileName = fields[item->FileNameField];
        // Any text that ParseBOOL takes as true becomes 1, so the flag is always 0 or 1; without a
        // column it is 0.
        item->CompactFlag = item->CompactFlagField.IsEmpty()
                                ? 0
                                : (COXStringHelper::ParseBOOL(fields[item->CompactFlagField]) ? 1 : 0);
        if (item->SaveMode != 1) {
            // Given as stored, so it may be relative; whether the file exists is not checked here.
            item->LocalPath = fields[item->SavePathField];
            return 1;
        }
        CString folder = PathCombine(GetAppFolder(), L"apptmp");
        COXAppUtility::CreateDerectory(folder);
        // The stored name may contain folders; only its last piece is used, so the file lands
        // directly in "apptmp".
        CString name = LastPiece(item->FileName);
        if (name.IsEmpty())
            return Fail(error, L"ID_FILETRANS_FILENAMEISNULL", L"附件文件名称为空");
        CString target = PathCombine(folder, name);
        FileDescriptor file(::open(ToFsPath(target).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        if (file.get() < 0)
            return Fail(error, L"ID_FILETRANS_CREATEFILEFAILED", L"附件文件创建失败");
        ISQLClient* client = GetSQLClient();
        if (!client)
            return OvServer::Fail(error, L"SQL client is not registered");
        BYTE* data = nullptr;
        int length = 0;
        CString condition;
        condition.Format(L"%s = %d", res->GetTableDict()->GetKeyFieldName().GetString(), item->ResInstID);
        int ok = client->GetDBBlob(res->GetTableDict()->GetTableName(), item->BlobDataField, condition,
                                   item->SQLExePos, &data, &length, error);
        // Takes over the buffer before ok is tested, so it is freed on the failure paths as well.
        std::unique_ptr<BYTE[]> owned(data);
        if (!ok)
            return 0;
        // A BLOB of no bytes skips the write; the call still succeeds and leaves an empty file.
        if (length > 0 && !WriteAll(file.get(), data, static_cast<size_t>(length)))
            return Fail(error, L"ID_FILETRANS_CREATEFILEFAILED", L"附件文件创建失败");
        // Set only after the bytes are written, so a failed load of a BLOB leaves the caller's
        // LocalPath unchanged.
        item->LocalPath = target;
        return 1;
    } catch (...) {
        g_AppLogger.LogError(L"LoadFileFromDatabase take place unknown error.");
        return 0;
    }
}

// Takes one packet of a file per call and answers with a document that holds the server path, or
// with an error document. No state is kept between calls: each request says where it writes and
// whether it is the first.
CString CFileTransServer::UploadFileToServer(const wchar_t* params, int, int) {
    try {
        COXXMLParam request;
        if (!request.InitFromXML(params ? params : L""))
            return UnknownErrorDoc(L"UploadFileToServer");
        CString data = request.GetStringParam(L"CONTEXTDATA");
        // Checked before any file is opened, so a malformed packet cannot create or empty one.
        if (!IsHexText(data))
            return UnknownErrorDoc(L"UploadFileToServer");
        CString target;
        CString requested = request.GetStringParam(L"SVRFILEPATH");
        // Without a server path the file gets the last piece of FILENAME, directly in the storage
        // folder. A later packet can name the file by the SVRFILEPATH of the answer.
        if (requested.IsEmpty()) {
            CString name = LastPiece(request.GetStringParam(L"FILENAME"));
            if (name.IsEmpty())
                return ErrorDoc(BadNameText());
            CString folder = GetFileTransStorageFolder();
            COXAppUtility::CreateDerectory(folder);
            // The joined path is confined as well, since a link of that name already in the folder
            // may lead out of it.
            target = ConfineToFileTransStorage(PathCombine(folder, name));
        } else {
            target = ConfineToFileTransStorage(requested);
        }
        if (target.IsEmpty())
            return ErrorDoc(BadNameText());
        COXAppUtility::CreateDerectory(PathFolder(target));
        // The first packet creates the file or empties an old one. Later packets append and do not
        // create, so one that names a missing file gets the open error. Packets must therefore
        // arrive in order, one after the other.
        int flags =
            request.GetIntParam(L"FIRSTPACKET") ? (O_WRONLY | O_CREAT | O_TRUNC) : (O_WRONLY | O_APPEND);
        // The target has its links resolved already, so a link found here as the last piece was
        // put there since, and O_NOFOLLOW makes the open fail.
        FileDescriptor file(::open(ToFsPath(target).c_str(), flags | O_CLOEXEC | O_NOFOLLOW, 0644));
        struct stat info;
        // Only a regular file is accepted; a folder or a device under that name gets the same
        // answer as a failed open.
        if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
            return ErrorDoc(OpenFailedText());
        // An empty packet is valid: sent as the first one, it leaves an empty file.
        if (!data.IsEmpty()) {
            unsigned char* bytes = nullptr;
            int length = 0;
            COXStringHelper::ParseBYTES(data, &bytes, &length);
            // Takes over the buffer that ParseBYTES made, so it is also freed when the write
            // fails.
            std::unique_ptr<unsigned char[]> owned(bytes);
            if (::lseek(file.get(), 0, SEEK_END) < 0 ||
                !WriteAll(file.get(), bytes, static_cast<size_t>(length)))
                return UnknownErrorDoc(L"UploadFileToServer");
        }
        COXXMLResult answer;
        // The resolved path is sent back, which may differ in form from the one requested.
        answer.AddRootParam(L"SVRFILEPATH", target);
        return answer.GetDoc();
    } catch (...) {
        return UnknownErrorDoc(L"UploadFileToServer");
    }
}

// Reads one piece per call, starting at CURRENT_OFFSET, with no state kept between calls. A file
// of 250000 bytes comes in three pieces: offsets 0 and 102400 give 102400 bytes each, and offset
// 204800 gives the last 45200.
CString CFileTransServer::DownLoadFileFromServer(const wchar_t* params, int, int) {
    try {
        COXXMLParam request;
        if (!request.InitFromXML(params ? params : L""))
            return UnknownErrorDoc(L"DownLoadFileFromServer");
        CString target = ConfineToFileTransStorage(request.GetStringParam(L"SVRFILEPATH"));
        if (target.IsEmpty())
            return ErrorDoc(BadNameText());
        FileDescriptor file(::open(ToFsPath(target).c_str(), O_RDONLY | O_CLOEXEC));
        struct stat info;
        if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
            return ErrorDoc(OpenFailedText());
        int offset = request.GetIntParam(L"CURRENT_OFFSET");
        if (offset < 0)
            return UnknownErrorDoc(L"DownLoadFileFromServer");
        std::vector<unsigned char> bytes(kPacketSize);
        ssize_t got = 0;
        // At or past the end nothing is read: the answer has DOWNSIZE 0 and no content but still
        // gives TOTALSIZE. An empty file is answered the same way and is not an error.
        if (offset < info.st_size) {
            do
                got = ::pread(file.get(), bytes.data(), bytes.size(), offset);
            while (got < 0 && errno == EINTR);
            if (got < 0)
                return UnknownErrorDoc(L"DownLoadFileFromServer");
        }
        COXXMLResult answer;
        answer.AddRootParam(L"TOTALSIZE", COXStringHelper::toString(static_cast<int>(info.st_size)));
        answer.AddRootParam(L"DOWNSIZE", COXStringHelper::toString(static_cast<int>(got)));
        // Only the bytes read are converted to text, not the whole buffer, whose rest is still
        // zero.
        answer.AddRootParam(L"CONTEXTDATA", COXStringHelper::toString(bytes.data(), static_cast<int>(got)));
        return answer.GetDoc();
    } catch (...) {
        // Exceptions become an error document, so the caller gets an answer in every case handled
        // here.
        return UnknownErrorDoc(L"DownLoadFileFromServer");
    }
}
