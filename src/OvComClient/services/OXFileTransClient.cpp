// The file-transfer client.
#include "OvComClient/services/OXFileTransClient.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoCmnDll/foundation/OXRemoteInvoke.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/foundation/ZipFile.h"
#include "OrvoCmnDll/markup/OXXMLParam.h"
#include "OrvoCmnDll/markup/OXXMLResult.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OrvoPlatform/core/Path.h"
#include "OrvoPlatform/core/Sync.h"
#include "OrvoPlatform/core/ThreadPriority.h"
#include "OvComClient/services/FileTransIo.h"
#include "OvComClient/services/ILanguagePackage.h"
#include "OvComServer/IFileTransServer.h"

using OvFileTrans::FileDescriptor;
using OvFileTrans::IsHexText;
using OvFileTrans::ReadSome;
using OvFileTrans::WriteAll;

namespace {

const wchar_t* const kService = L"GUID_FILETRANSICESVR";
// The texts of the transfers' failures, in the language the program runs in.
CString TransferText(const wchar_t* id, const wchar_t* defaultText) {
    return GetLanguageText(id, defaultText, L"APPCOMCLIENT");
}

// Hands back 0 so that a failing method can set its text and return in one statement; a null error
// pointer just drops the text.
int SetError(CString* error, const CString& text) {
    if (error)
        *error = text;
    return 0;
}

// A failure found on this side takes the form of a server's error answer, so ReadAnswer judges
// both by one path.
CString ErrorDoc(const CString& text) {
    return COXXMLReturnError(0, text.GetString()).GetDoc();
}

CString ResultDoc(const CString& value) {
    COXXMLResult document;
    document.AddRootParam(L"PAM_RESULT", value);
    return document.GetDoc();
}

// The answer judged: 1 and the loaded reply, or 0 (an error answer's text in *error).
int ReadAnswer(const CString& answer, COXXMLParam& reply, CString* error) {
    // An empty answer fails without a text: *error keeps what it had. A job leaves its answer
    // empty when its body ended in an exception before setting one; CallRecordAction fills in its
    // own text before it gets here.
    if (answer.IsEmpty())
        return 0;
    COXXMLReturnError status(answer.GetString());
    if (!status.IsSuccessed())
        return SetError(error, status.GetErrorString());
    if (!reply.InitFromXML(answer))
        return SetError(error, TransferText(L"ID_FILETRANS_BADANSWER", L"无效的应答"));
    return 1;
}

// The record action's answer judged as ReadAnswer does; a call the server did not answer says so.
int CallRecordAction(const wchar_t* action, const COXXMLParam& params, COXXMLParam& reply, CString* error) {
    CString answer = OXRemoteInvoke(kService, action, params.GetXML());
    if (answer.IsEmpty())
        return SetError(error, OXRemoteNoAnswerText());
    return ReadAnswer(answer, reply, error);
}

}  // namespace

// One remote transfer: made on the calling thread's stack, run on its own worker thread.
struct FILETRANSJOB {
    CString answer;
    // An upload reads PAM_LOCALFILEPATH, PAM_SERVERFILEPATH and PAM_FILENAME, a download
    // PAM_LOCALFILEPATH and PAM_REMOTFILEPATH. The spelling has to be the same where the job is
    // filled and where the body reads it.
    COXObject params;
    int context = 0;
    FILETRANSPROGRESS progress = nullptr;
    int direction = -1;  // 0 upload, 1 download
    Event progressEvent{false, false};
    Event doneEvent{false, false};

    // Called on the worker thread while the caller is blocked in Run, so a callback that waits for
    // the calling thread would hold up both for good. The second argument it gets is 1 for an
    // upload and 0 for a download, the reverse of direction.
    void Notify(int first, int second) {
        if (progress)
            progress(context, direction == 0 ? 1 : 0, first, second);
    }

    // Sends one packet and loads the answer into result; false with answer set when there is
    // none or it is an error.
    bool Exchange(const wchar_t* action, COXXMLParam& packet, COXXMLParam& result) {
        CString reply = OXRemoteInvoke(kService, action, packet.GetXML());
        if (reply.IsEmpty()) {
            answer = ErrorDoc(TransferText(L"ID_FILETRANS_NORESPONSE", L"服务器没有响应"));
            return false;
        }
        progressEvent.Set();
        COXXMLReturnError status(reply.GetString());
        if (!status.IsSuccessed()) {
            answer = reply;
            return false;
        }
        result.InitFromXML(reply);
        return true;
    }

    // Runs the body on a worker of lowest priority and waits until it is done.
    void Run() {
        progressEvent.Reset();
        doneEvent.Reset();
        std::thread worker([this] {
            SetThreadLowestPriority();
            // An exception that left the thread function would end the whole process through
            // std::terminate. Caught here, it leaves answer as it is, and the caller sees a
            // failure when that is still empty.
            try {
                if (direction == 0)
                    UploadBody();
                else
                    DownloadBody();
            } catch (...) {
                g_AppLogger.LogError(L"File transfer take place unknown error.");
            }
            doneEvent.Set();
        });
        for (;;) {
            // The result is the index in the list: 0 for progress, 1 for done. Progress and a wait
            // that ran out after 60000 ms both go round again, so the slices set no limit to the
            // transfer's length.
            int signalled = WaitAny({&progressEvent, &doneEvent}, 60000);
            if (signalled == 1)
                break;
        }
        // The worker uses this object, which lives on the caller's stack, so Run must not return
        // before the thread has ended. A std::thread destroyed while joinable would also terminate
        // the process.
        worker.join();
    }

    // Reads the file in pieces of at most kPacketSize and sends each as one packet. With full
    // reads a file of 250000 bytes goes as 102400, 102400 and 45200 bytes; the read after that
    // gives 0 and ends the loop. Every return leaves answer set, either here or in Exchange.
    void UploadBody() {
        CString local = params.GetValue(L"PAM_LOCALFILEPATH");
        if (local.IsEmpty()) {
            answer = ErrorDoc(TransferText(L"ID_FILETRANS_NOLOCALPATH", L"本地文件路径为空"));
            return;
        }
        FileDescriptor file(::open(ToFsPath(local).c_str(), O_RDONLY | O_CLOEXEC));
        struct stat info;
        // The check looks at the opened descriptor, so it judges the very file that is read. A
        // folder can be opened with O_RDONLY, and the S_ISREG test turns it away.
        if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
            answer = ErrorDoc(TransferText(L"ID_FILETRANS_NOLOCALFILE", L"本地文件不存在"));
            return;
        }
        progressEvent.Set();
        int total = static_cast<int>(info.st_size);
        CString serverPath = params.GetValue(L"PAM_SERVERFILEPATH");
        CString fileName = params.GetValue(L"PAM_FILENAME");
        if (fileName.IsEmpty())
            fileName = PathFileName(local);
        // Goes out as 1 with the first packet and as 0 with each later one, which marks where the
        // file starts.
        int first = 1;
        int sent = 0;
        std::vector<unsigned char> buffer(COXFileTransClient::kPacketSize);
        for (;;) {
            ssize_t got = ReadSome(file.get(), buffer.data(), buffer.size());
            if (got < 0) {
                answer = ErrorDoc(TransferText(L"ID_FILETRANS_NOLOCALFILE", L"本地文件不存在"));
                return;
            }
            if (got == 0) {
                answer = ResultDoc(serverPath);
                return;
            }
            COXXMLParam packet;
            packet.SetStringParam(L"CONTEXTDATA",
                                  COXStringHelper::toString(buffer.data(), static_cast<int>(got)));
            packet.SetStringParam(L"FILENAME", fileName);
            packet.SetStringParam(L"SVRFILEPATH", serverPath);
            packet.SetIntParam(L"FIRSTPACKET", first);
            progressEvent.Set();
            first = 0;
            COXXMLParam result;
            if (!Exchange(L"UploadFileToServer", packet, result))
                return;
            // The reply's path goes out with the next packet, so from the second packet on the
            // server gets back the path it named itself. The last one becomes the transfer's
            // result.
            serverPath = result.GetStringParam(L"SVRFILEPATH");
            sent += static_cast<int>(got);
            Notify(total, sent);
        }
    }

    // Asks for the file from offset 0 on and moves the offset by DOWNSIZE after each packet. With
    // TOTALSIZE 250000 and full packets the offset goes 102400, 204800, 250000, and the last one
    // ends the loop.
    void DownloadBody() {
        CString local = params.GetValue(L"PAM_LOCALFILEPATH");
        CString remote = params.GetValue(L"PAM_REMOTFILEPATH");
        if (local.IsEmpty()) {
            answer = ErrorDoc(TransferText(L"ID_FILETRANS_NOLOCALPATH", L"本地文件路径为空"));
            return;
        }
        if (remote.IsEmpty()) {
            answer = ErrorDoc(TransferText(L"ID_FILETRANS_NOREMOTEPATH", L"远程文件路径为空"));
            return;
        }
        // O_TRUNC empties an existing file before the first request, so after a failed transfer
        // the local file holds only the packets written so far.
        FileDescriptor file(::open(ToFsPath(local).c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
        if (file.get() < 0) {
            answer = ErrorDoc(TransferText(L"ID_FILETRANS_LOCALCREATEFAIL", L"创建本地文件失败"));
            return;
        }
        int offset = 0;
        for (;;) {
            COXXMLParam request;
            request.SetStringParam(L"SVRFILEPATH", remote);
            request.SetIntParam(L"CURRENT_OFFSET", offset);
            progressEvent.Set();
            COXXMLParam result;
            if (!Exchange(L"DownLoadFileFromServer", request, result))
                return;
            int total = result.GetIntParam(L"TOTALSIZE");
            int down = result.GetIntParam(L"DOWNSIZE");
            CString data = result.GetStringParam(L"CONTEXTDATA");
            // A reply without bytes ends the transfer as a success, not as an error.
            if (down < 1 || data.IsEmpty())
                break;
            // Each byte is two hex digits, so DOWNSIZE 3 goes with 6 characters of data. The test
            // comes before the decoding and before offset moves, so a refused packet never reaches
            // the file.
            if (!IsHexText(data) || data.GetLength() / 2 != down || down > COXFileTransClient::kPacketSize) {
                answer = ErrorDoc(TransferText(L"ID_FILETRANS_BADPACKET", L"无效的数据包"));
                return;
            }
            offset += down;
            progressEvent.Set();
            unsigned char* bytes = nullptr;
            int length = 0;
            COXStringHelper::ParseBYTES(data, &bytes, &length);
            // The array from ParseBYTES is released with delete[]; owning it here covers the
            // return after a failed write as well as each normal round.
            std::unique_ptr<unsigned char[]> owned(bytes);
            progressEvent.Set();
            if (!WriteAll(file.get(), bytes, static_cast<size_t>(length))) {
                answer = ErrorDoc(TransferText(L"ID_FILETRANS_LOCALCREATEFAIL", L"创建本地文件失败"));
                return;
            }
            // With a TOTALSIZE of 0 the first packet is taken as the whole file.
            if (total == 0 || offset >= total)
                break;
            Notify(offset, total);
        }
        answer = ResultDoc(L"1");
    }
};

int COXFileTransClient::GetConnMethod() {
    // -1 marks a method not read yet. Once another value is read it stays, so a later change of
    // the setting has no effect on this object.
    if (m_method == -1)
        m_method = GetAppUserParam(CString(L"AppDBConnMthd"), 0);
    return m_method;
}

// Does not ask for the connection method; the callers have ruled out 0 before. serverPath works
// both ways: its value goes along with the first packet, and on success it takes the path the
// server gave. On failure it keeps its old value.
int COXFileTransClient::Upload(const CString& localPath, const CString& fileName, CString* serverPath,
                               CString* error, int context, FILETRANSPROGRESS progress) {
    FILETRANSJOB job;
    job.params.SetAt(L"PAM_LOCALFILEPATH", localPath);
    job.params.SetAt(L"PAM_SERVERFILEPATH", serverPath ? *serverPath : CString());
    job.params.SetAt(L"PAM_FILENAME", fileName);
    job.context = context;
    job.progress = progress;
    job.direction = 0;
    job.Run();
    COXXMLParam reply;
    if (!ReadAnswer(job.answer, reply, error))
        return 0;
    if (serverPath)
        *serverPath = reply.GetStringParam(L"PAM_RESULT");
    return 1;
}

int COXFileTransClient::UploadFileToServer(const wchar_t* localPath, CString* serverPath, CString* error,
                                           int context, FILETRANSPROGRESS progress) {
    try {
        CString local(localPath ? localPath : L"");
        if (GetConnMethod() == 0) {
            // In process the service can be given the local path itself, so that path is handed
            // back as the server path and no bytes move; progress is not called.
            if (serverPath)
                *serverPath = local;
            return 1;
        }
        return Upload(local, CString(), serverPath, error, context, progress);
    } catch (...) {
        g_AppLogger.LogError(L"UploadFileToServer take place unknown error.");
        return 0;
    }
}

int COXFileTransClient::DownLoadFileFromServer(const wchar_t* localPath, const wchar_t* serverPath,
                                               CString* error, int context, FILETRANSPROGRESS progress) {
    try {
        // With the in-process method nothing is fetched and nothing is written to localPath; the
        // call just succeeds.
        if (GetConnMethod() == 0)
            return 1;
        FILETRANSJOB job;
        job.params.SetAt(L"PAM_LOCALFILEPATH", localPath ? localPath : L"");
        job.params.SetAt(L"PAM_REMOTFILEPATH", serverPath ? serverPath : L"");
        job.context = context;
        job.progress = progress;
        job.direction = 1;
        job.Run();
        COXXMLParam reply;
        if (!ReadAnswer(job.answer, reply, error))
            return 0;
        return reply.GetIntParam(L"PAM_RESULT") ? 1 : 0;
    } catch (...) {
        g_AppLogger.LogError(L"DownLoadFileFromServer take place unknown error.");
        return 0;
    }
}

namespace {

// The keys every record action sends first.
void AddRecordKeys(COXXMLParam& params, const FILETRANSINFO& item) {
    params.SetIntParam(L"PAM_BLOBRESID", item.ResID);
    params.SetIntParam(L"PAM_BLOBINSID", item.ResInstID);
    params.SetIntParam(L"PAM_SQLEXEPOS", item.SQLExePos);
    params.SetIntParam(L"PAM_RESATPOS", item.ResAtPos);
}

}  // namespace

int COXFileTransClient::SaveFileToDatabase(FILETRANSINFO* item, CString* error, int context,
                                           FILETRANSPROGRESS progress) {
    if (!item)
        return 0;
    // Declared outside the try so that the catch can delete the archive too. Empty means there is
    // nothing to delete.
    CString archive;
    try {
        // The path is swapped in this copy, so the caller's item keeps its own LocalPath.
        FILETRANSINFO stored = *item;
        if (item->SaveMode == 1 && item->CompactFlag) {
            CString folder = PathCombine(GetAppFolder(), L"apptmp");
            COXAppUtility::CreateDerectory(folder);
            CString title = PathRemoveExtension(
                PathFileName(item->FileName.IsEmpty() ? item->LocalPath : item->FileName));
            archive = PathCombine(folder, title + L".tmp");
            std::error_code code;
            // Takes away what an earlier save under the same title may have left: "report.docx"
            // and "report.pdf" both give apptmp/report.tmp. The error_code form keeps a failed
            // removal from throwing.
            std::filesystem::remove(ToFsPath(archive), code);
            if (CZipFile::ZipFile(item->LocalPath, archive, L"")) {
                stored.LocalPath = archive;
            } else {
                // A failed zip does not fail the save: the plain file is stored instead. The flag
                // is cleared in stored so that the record is saved as uncompressed, and in item so
                // that the caller learns of it.
                archive.Empty();
                item->CompactFlag = 0;
                stored.CompactFlag = 0;
            }
        }
        int result = 0;
        if (GetConnMethod() == 0) {
            IFileTransServer* service = GetFileTransServer();
            result = service ? service->SaveFileToDatabase(&stored, error) : 0;
        } else {
            CString serverPath;
            // The name comes from the caller's item, not from stored: after a zip stored.LocalPath
            // ends in .tmp, and the real file name would be lost.
            CString name = item->FileName.IsEmpty() ? PathFileName(item->LocalPath) : item->FileName;
            // The file goes up first, and the record action then gets only its server path in
            // PAM_BLOBFILEPATH. After a failed upload the record action is not sent.
            if (Upload(stored.LocalPath, name, &serverPath, error, context, progress)) {
                COXXMLParam params;
                AddRecordKeys(params, stored);
                params.SetIntParam(L"PAM_SAVETODBFLAG", stored.SaveMode);
                params.SetIntParam(L"PAM_COMPACTFLAG", stored.CompactFlag);
                params.SetStringParam(L"PAM_BLOBDATAFIELD", stored.BlobDataField);
                params.SetStringParam(L"PAM_SAVEPATHFIELD", stored.SavePathField);
                params.SetStringParam(L"PAM_FILENAMEFIELD", stored.FileNameField);
                params.SetStringParam(L"PAM_COMPACTFLAGFIELD", stored.CompactFlagField);
                params.SetStringParam(L"PAM_SAVEMODEFIELD", stored.SaveModeField);
                params.SetStringParam(L"PAM_BLOBFILEPATH", serverPath);
                COXXMLParam reply;
                if (CallRecordAction(L"SaveFileToDatabase", params, reply, error))
                    result = reply.GetIntParam(L"PAM_RESULT") ? 1 : 0;
            }
        }
        if (!archive.IsEmpty()) {
            std::error_code code;
            std::filesystem::remove(ToFsPath(archive), code);
        }
        return result;
    } catch (...) {
        if (!archive.IsEmpty()) {
            std::error_code code;
            std::filesystem::remove(ToFsPath(archive), code);
        }
        g_AppLogger.LogError(L"SaveFileToDatabase take place unknown error.");
        return 0;
    }
}

int COXFileTransClient::LoadFileFromDatabase(FILETRANSINFO* item, CString* error, int context,
                                             FILETRANSPROGRESS progress) {
    try {
        if (!item)
            return 0;
        if (GetConnMethod() == 0) {
            IFileTransServer* service = GetFileTransServer();
            return service ? service->LoadFileFromDatabase(item, error) : 0;
        }
        COXXMLParam params;
        AddRecordKeys(params, *item);
        params.SetIntParam(L"PAM_FILESAVEMODE", item->SaveMode);
        params.SetIntParam(L"PAM_COMPACTFLAG", item->CompactFlag);
        params.SetStringParam(L"PAM_BLOBDATAFIELD", item->BlobDataField);
        params.SetStringParam(L"PAM_SAVEPATHFIELD", item->SavePathField);
        params.SetStringParam(L"PAM_FILENAMEFIELD", item->FileNameField);
        params.SetStringParam(L"PAM_COMPACTFLAGFIELD", item->CompactFlagField);
        params.SetStringParam(L"PAM_SAVEMODEFIELD", item->SaveModeField);
        COXXMLParam reply;
        if (!CallRecordAction(L"LoadFileFromDatabase", params, reply, error))
            return 0;
        // A server that tells the record's file facts fills them as the service does in process.
        if (!reply.GetStringParam(L"PAM_FILESAVEMODE").IsEmpty()) {
            // When the server leaves the mode out, these three keep the values the caller put in,
            // and OpenDatabaseFile then chooses its branch by those.
            item->FileName = reply.GetStringParam(L"PAM_FILENAME");
            item->SaveMode = reply.GetIntParam(L"PAM_FILESAVEMODE");
            item->CompactFlag = reply.GetIntParam(L"PAM_COMPACTFLAG") ? 1 : 0;
        }
        // No destination named: a fetch file of its own in apptmp, as the service writes there.
        if (item->LocalPath.IsEmpty()) {
            CString folder = PathCombine(GetAppFolder(), L"apptmp");
            COXAppUtility::CreateDerectory(folder);
            CString name;
            // For ResID 12, ResInstID 345 and process 6789 the name is fetch_12_345_6789.part, so
            // processes sharing the folder do not write the same file.
            name.Format(L"fetch_%d_%d_%d.part", item->ResID, item->ResInstID, static_cast<int>(::getpid()));
            item->LocalPath = PathCombine(folder, name);
        }
        // Here PAM_RESULT is a path on the server, not a flag as in the save and delete replies:
        // the action names the file and this second step fetches its bytes.
        return DownLoadFileFromServer(item->LocalPath, reply.GetStringParam(L"PAM_RESULT"), error, context,
                                      progress);
    } catch (...) {
        g_AppLogger.LogError(L"LoadFileFromDatabase take place unknown error.");
        return 0;
    }
}

int COXFileTransClient::DeleteFileFromDatabase(FILETRANSINFO* item, CString* error) {
    try {
        if (!item)
            return 0;
        if (GetConnMethod() == 0) {
            IFileTransServer* service = GetFileTransServer();
            return service ? service->DeleteFileFromDatabase(item, error) : 0;
        }
        COXXMLParam params;
        AddRecordKeys(params, *item);
        params.SetStringParam(L"PAM_SAVEPATHFIELD", item->SavePathField);
        params.SetStringParam(L"PAM_FILENAMEFIELD", item->FileNameField);
        params.SetStringParam(L"PAM_SAVEMODEFIELD", item->SaveModeField);
        COXXMLParam reply;
        if (!CallRecordAction(L"DeleteFileFromDatabase", params, reply, error))
            return 0;
        return reply.GetIntParam(L"PAM_RESULT") ? 1 : 0;
    } catch (...) {
        g_AppLogger.LogError(L"DeleteFileFromDatabase take place unknown error.");
        return 0;
    }
}

// Fetches the record's file, then puts it into the folder in one of three ways: SaveMode 1 with
// CompactFlag unpacks an archive, SaveMode 1 without it moves the fetched file, and any other mode
// copies the file the path names and leaves the source in place. The flags are read after the
// load, as it may change them.
int COXFileTransClient::OpenDatabaseFile(FILETRANSINFO* item, const wchar_t* folder, CString* error) {
    try {
        if (!item)
            return 0;
        if (!LoadFileFromDatabase(item, error, 0, nullptr))
            return 0;
        if (item->LocalPath.IsEmpty())
            return SetError(error, TransferText(L"ID_FILETRANS_NOFILEPATH", L"文件路径为空"));
        CString target = CString(folder ? folder : L"");
        // "/tmp/out//" becomes "/tmp/out"; the length test keeps a lone "/" from being cut to
        // nothing.
        while (target.GetLength() > 1 && target[target.GetLength() - 1] == L'/')
            target = target.Left(target.GetLength() - 1);
        // The stored name comes from a record any writer filled: only its last piece, made a
        // valid file name, lands in the folder.
        CString name = COXStringHelper::MakeValidFileName(PathFileName(item->FileName));
        // "." and ".." would name folders, so such a record gets a name from its ResInstID, for
        // example attachment_345.
        if (name.IsEmpty() || name == L"." || name == L"..")
            name.Format(L"attachment_%d", item->ResInstID);
        CString destination = PathJoinInside(target, name);
        if (destination.IsEmpty())
            return SetError(error, TransferText(L"ID_FILETRANS_BADFILENAME", L"无效的文件名称"));
        std::error_code code;
        if (item->SaveMode == 1 && item->CompactFlag) {
            CString fetched = item->LocalPath;
            CString archive =
                PathCombine(PathFolder(fetched), PathRemoveExtension(PathFileName(fetched)) + L".tmp");
            if (archive != fetched)
                std::filesystem::rename(ToFsPath(fetched), ToFsPath(archive), code);
            if (code || !CZipFile::UnZipFile(archive, target, L"")) {
                // The path is chosen before remove overwrites code: after a failed rename the
                // bytes are still under the fetched name, otherwise under the archive's.
                std::filesystem::remove(ToFsPath(code ? fetched : archive), code);
                return SetError(error, TransferText(L"ID_FILETRANS_UNZIPFAIL", L"解压附件文件失败"));
            }
            std::filesystem::remove(ToFsPath(archive), code);
            item->LocalPath = destination;
            return 1;
        }
        if (item->SaveMode == 1) {
            // The transfer wrote the bytes into apptmp: moved into the folder under the name.
            CString fetched = item->LocalPath;
            if (fetched != destination) {
                // A rename cannot cross file systems, so when apptmp and the folder lie on
                // different ones it fails, and a copy followed by a delete takes over.
                std::filesystem::rename(ToFsPath(fetched), ToFsPath(destination), code);
                if (code) {
                    code.clear();
                    std::filesystem::copy_file(ToFsPath(fetched), ToFsPath(destination),
                                               std::filesystem::copy_options::overwrite_existing, code);
                    if (code)
                        return SetError(error, CString::FromUtf8(code.message()));
                    std::filesystem::remove(ToFsPath(fetched), code);
                }
            }
            item->LocalPath = destination;
            return 1;
        }
        // An address (http, https, ftp: a link-only attachment) is no file to copy.
        if (item->LocalPath.Find(L"://") >= 0)
            return 1;
        CString source = COXAppUtility::GetAbsoluteFilePath(item->LocalPath);
        // Copying a file onto itself is an error for copy_file, so a source that is already the
        // destination is left alone.
        if (source.CompareNoCase(destination) != 0) {
            std::filesystem::copy_file(ToFsPath(source), ToFsPath(destination),
                                       std::filesystem::copy_options::overwrite_existing, code);
            if (code)
                return SetError(error, CString::FromUtf8(code.message()));
            item->LocalPath = destination;
        }
        return 1;
    } catch (...) {
        g_AppLogger.LogError(L"OpenDatabaseFile take place unknown error.");
        return 0;
    }
}
