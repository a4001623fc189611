// CFileTransServer: the file-transfer service: files kept in records of the application database
// (as bytes in a BLOB column or as a path) and the packets of remote uploads and downloads.
//
// The packet operations keep every target inside the storage folder (the system parameter
// "FILETRANSFOLDER", default "apptmp", relative to the application folder): "SVRFILEPATH" is made
// absolute from the application folder, "." and ".." resolved and the symbolic links of its
// existing part followed; only the last piece of "FILENAME" counts. A target outside answers the
// error document "无效的文件名称". The record operations keep the paths they are given; inside a
// CFileTransConfined scope (the remote dispatcher's) a file stored by path outside the storage
// folder is neither deleted nor handed out. No state of its own; any thread.
#pragma once

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/core/Object.h"
#include "OvComServer/IFileTransServer.h"

class IResObject;

class CFileTransServer : public CObject, public IFileTransServer {
public:
    int InitProps(COXObject* row) override;
    CString GetProp(const wchar_t* name) override;
    void SetProp(const wchar_t* name, const wchar_t* value) override;
    COXObject* GetProps() override { return &m_props; }

    int DeleteFileFromDatabase(FILETRANSINFO* item, CString* error) override;
    int SaveFileToDatabase(FILETRANSINFO* item, CString* error) override;
    int LoadFileFromDatabase(FILETRANSINFO* item, CString* error) override;
    CString UploadFileToServer(const wchar_t* params, int, int) override;
    CString DownLoadFileFromServer(const wchar_t* params, int, int) override;

private:
    // The checks before a record operation; the template, or null with the message in *error.
    IResObject* CheckItem(FILETRANSINFO* item, CString* error, bool save);
    // Reads the record's path, file name, save mode and compact flag; sets the item's save mode.
    int ReadFileFields(IResObject* res, FILETRANSINFO* item, COXObject& fields, CString* error);
    // Another record of the item's table names the file at target (stored: the path as the record
    // holds it): its deletion leaves the file. True as well when that cannot be read.
    bool NamedByAnotherRecord(IResObject* res, FILETRANSINFO* item, const CString& stored,
                              const CString& target);

    COXObject m_props;
};

// The storage folder of remote transfers: absolute, resolved, without a trailing '/'.
CString GetFileTransStorageFolder();
// The absolute, resolved form of path (relative paths from the application folder) when it lies
// inside the storage folder; empty text otherwise.
CString ConfineToFileTransStorage(const CString& path);

// While one lives on a thread, the record operations of that thread keep to the storage folder.
class CFileTransConfined {
public:
    CFileTransConfined();
    ~CFileTransConfined();
    CFileTransConfined(const CFileTransConfined&) = delete;
    CFileTransConfined& operator=(const CFileTransConfined&) = delete;
    static bool Active();

private:
    bool m_previous;
};
