// IFileTransClient: the file-transfer client, registered under "GUID_FILETRANSCLIENT" and found by
// GetFileTransClient. The operations are in the interface's fixed order; every one has a neutral
// body (0), so a test double overrides only what it needs. All answer 1 on success and 0 with the
// reason in *error (may be null).
// The providing class derives from CObject and this interface, and registers its CObject face.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoPlatform/core/String.h"
#include "OvComClient/metadata/IComObjBase.h"
#include "OvComServer/FileTransInfo.h"

// Progress of a transfer: an upload calls it after each acknowledged packet with (context, 1,
// total size, bytes sent), a download after each written packet that does not finish the file
// with (context, 0, bytes received, total size). Called on the transfer's worker thread.
typedef void (*FILETRANSPROGRESS)(int context, int direction, int first, int second);

class IFileTransClient : public IComObjBase {
public:
    ~IFileTransClient() override;

    int InitProps(COXObject* row) override {
        (void)row;
        return 1;
    }
    // A module-global object: nothing.
    void Release() override {}
    CString GetProp(const wchar_t* name) override {
        (void)name;
        return CString();
    }
    void SetProp(const wchar_t* name, const wchar_t* value) override { (void)name, (void)value; }
    COXObject* GetProps() override { return nullptr; }

    // Deletes the record, and a file stored by path.
    virtual int DeleteFileFromDatabase(FILETRANSINFO* item, CString* error) {
        (void)item, (void)error;
        return 0;
    }
    // Fetches the record's file into the folder in its usable form (unpacked, copied).
    virtual int OpenDatabaseFile(FILETRANSINFO* item, const wchar_t* folder, CString* error) {
        (void)item, (void)folder, (void)error;
        return 0;
    }
    virtual int SaveFileToDatabase(FILETRANSINFO* item, CString* error, int context,
                                   FILETRANSPROGRESS progress) {
        (void)item, (void)error, (void)context, (void)progress;
        return 0;
    }
    // Remote: the item's local path names the destination (empty: a fetch file in apptmp); the
    // file name, save mode and compact flag are filled when the server tells them.
    virtual int LoadFileFromDatabase(FILETRANSINFO* item, CString* error, int context,
                                     FILETRANSPROGRESS progress) {
        (void)item, (void)error, (void)context, (void)progress;
        return 0;
    }
    // serverPath: the requested target in (may be empty), the actual one out.
    virtual int UploadFileToServer(const wchar_t* localPath, CString* serverPath, CString* error, int context,
                                   FILETRANSPROGRESS progress) {
        (void)localPath, (void)serverPath, (void)error, (void)context, (void)progress;
        return 0;
    }
    virtual int DownLoadFileFromServer(const wchar_t* localPath, const wchar_t* serverPath, CString* error,
                                       int context, FILETRANSPROGRESS progress) {
        (void)localPath, (void)serverPath, (void)error, (void)context, (void)progress;
        return 0;
    }
};
