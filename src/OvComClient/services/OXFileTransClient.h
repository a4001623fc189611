// COXFileTransClient: stores files in records of the application database, fetches and deletes
// them, and moves files to and from the server. "AppDBConnMthd" (read once) 0 calls the
// file-transfer service in process; any other value works through the remote dispatcher
// "GUID_FILETRANSICESVR" (OXRemoteInvoke), files travelling in packets of 102400 bytes.
//
// A remote transfer is one FILETRANSJOB run on a worker thread at nice 19; the calling thread
// waits on the job's two events in slices of 60000 ms until the worker is done. A compressed save
// zips the file into "apptmp/<title>.tmp" and stores that archive; the user's file is never
// moved, and the archive is deleted after the save. No state besides the method; any thread.
#pragma once

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/core/Object.h"
#include "OvComClient/services/IFileTransClient.h"

class COXFileTransClient : public CObject, public IFileTransClient {
public:
    static constexpr int kPacketSize = 102400;

    int DeleteFileFromDatabase(FILETRANSINFO* item, CString* error) override;
    // The file lands in the folder under the last piece of the stored name, made a valid file
    // name ("attachment_<record id>" for an empty, "." or ".." name), never outside the folder;
    // item->LocalPath names it (a web address stored by path stays as it is).
    int OpenDatabaseFile(FILETRANSINFO* item, const wchar_t* folder, CString* error) override;
    int SaveFileToDatabase(FILETRANSINFO* item, CString* error, int context,
                           FILETRANSPROGRESS progress) override;
    int LoadFileFromDatabase(FILETRANSINFO* item, CString* error, int context,
                             FILETRANSPROGRESS progress) override;
    int UploadFileToServer(const wchar_t* localPath, CString* serverPath, CString* error, int context,
                           FILETRANSPROGRESS progress) override;
    int DownLoadFileFromServer(const wchar_t* localPath, const wchar_t* serverPath, CString* error,
                               int context, FILETRANSPROGRESS progress) override;

    // The connection method, read from "AppDBConnMthd" the first time.
    int GetConnMethod();

private:
    // The remote upload of the file; fileName names it on the server (empty: the file's own name).
    int Upload(const CString& localPath, const CString& fileName, CString* serverPath, CString* error,
               int context, FILETRANSPROGRESS progress);

    int m_method = -1;
};
