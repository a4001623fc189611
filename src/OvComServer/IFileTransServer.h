// IFileTransServer: the file-transfer service, registered under "GUID_FILETRANSSERVER" and found by
// GetFileTransServer. The operations are in the interface's fixed order; every one has a neutral
// body (0, empty text), so a test double overrides only what it needs.
// The providing class derives from CObject and this interface, and registers its CObject face.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoPlatform/core/String.h"
#include "OvComClient/metadata/IComObjBase.h"
#include "OvComServer/FileTransInfo.h"

class IFileTransServer : public IComObjBase {
public:
    ~IFileTransServer() override;

    // The service's own bag. Neutral: none.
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

    // The record operations: 1 on success, 0 with the reason in *error (may be null).
    // Deletes the record, and a file stored by path.
    virtual int DeleteFileFromDatabase(FILETRANSINFO* item, CString* error) {
        (void)item, (void)error;
        return 0;
    }
    // Stores the local file in the record (save mode 1 its bytes, 0 its path).
    virtual int SaveFileToDatabase(FILETRANSINFO* item, CString* error) {
        (void)item, (void)error;
        return 0;
    }
    // Fetches the record's file; fills the file name, save mode, compact flag and local path.
    virtual int LoadFileFromDatabase(FILETRANSINFO* item, CString* error) {
        (void)item, (void)error;
        return 0;
    }
    // The packet operations of remote clients: the parameter document in, an answer document out;
    // the two integers are not used.
    virtual CString UploadFileToServer(const wchar_t* params, int, int) {
        (void)params;
        return CString();
    }
    virtual CString DownLoadFileFromServer(const wchar_t* params, int, int) {
        (void)params;
        return CString();
    }
};
