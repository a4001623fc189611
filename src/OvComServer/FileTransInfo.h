// FILETRANSINFO: one file kept in a record of the application database, shared by the
// file-transfer service and its client.
#pragma once

#include "OrvoPlatform/core/String.h"

struct FILETRANSINFO {
    int ResID = 0;      // the resource template of the record
    int ResInstID = 0;  // the record's key
    int SQLExePos = 1;  // the execute position of the statements
    int ResAtPos = 0;   // the position the template is read from
    CString BlobDataField;
    CString SavePathField;
    CString FileNameField;
    CString SaveModeField;
    CString CompactFlagField;
    int SaveMode = 0;     // 1 the bytes in the BLOB column, 0 only the path
    int CompactFlag = 0;  // nonzero: the stored file is a zip archive of the user's file
    CString LocalPath;    // the file on this machine
    CString FileName;     // its name without folder

    // The file of an attachment row (the columns of SYSATTACHMENT) of template resId.
    static FILETRANSINFO OfAttachment(int resId, int attId, const CString& blobField) {
        FILETRANSINFO item;
        item.ResID = resId;
        item.ResInstID = attId;
        item.BlobDataField = blobField;
        item.SavePathField = L"SAVEPATH";
        item.FileNameField = L"FILENAME";
        item.SaveModeField = L"SAVEMODE";
        item.CompactFlagField = L"COMPACTFLAG";
        return item;
    }
};
