// The files of attachment rows kept in the database ("SAVEMODE" 1): the attachment template's BLOB
// column, and the fetch of one row's file through the file-transfer client. Header-only, for any
// module; call from one thread per folder.
#pragma once

#include <filesystem>
#include <system_error>

#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/core/Path.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvComClient/metadata/ISysTableFields.h"
#include "OvComClient/services/IFileTransClient.h"

// The column of the attachment template that holds a stored file: its first BLOB field (type 5)
// with a plain SQL name, else the fallback ("ATTBLOB" in the shipped table).
inline CString AttachmentBlobField(IResObject* attachments, const wchar_t* fallback = L"ATTBLOB") {
    ISysTableFields* fields = attachments ? attachments->GetTableFields() : nullptr;
    CArray<ISysTableField*>* list = fields ? fields->GetFields() : nullptr;
    for (INT_PTR i = 0; list && i < list->GetSize(); ++i) {
        ISysTableField* field = list->GetAt(i);
        if (field && field->GetFieldType() == 5 && COXStringHelper::IsSQLName(field->GetFieldName()))
            return field->GetFieldName();
    }
    return fallback;
}

// Fetches the stored file of the attachment row into the folder (made when missing): true with the
// file's path when it holds bytes; false with the reason in error otherwise (no attachment
// template "RES_SYSATTACHMENT" at position 0, no file-transfer client, a failed fetch), and a
// fetched empty file (a download that failed) is removed.
inline bool FetchStoredAttachment(int attId, const std::filesystem::path& folder, CString& path,
                                  CString& error) {
    IComClientObject* metadata = GetClientObject();
    IResObject* attachments =
        metadata ? metadata->GetResObjectByCode(L"RES_SYSATTACHMENT", 0, &error) : nullptr;
    IFileTransClient* files = GetFileTransClient();
    if (!attachments || !files) {
        if (error.IsEmpty())
            error = L"no attachment template or file-transfer client";
        return false;
    }
    std::error_code code;
    std::filesystem::create_directories(folder, code);
    if (code) {
        error = CString::FromUtf8(code.message());
        return false;
    }
    FILETRANSINFO item =
        FILETRANSINFO::OfAttachment(attachments->GetSYSRESID(), attId, AttachmentBlobField(attachments));
    if (!files->OpenDatabaseFile(&item, FromFsPath(folder), &error) || item.LocalPath.IsEmpty())
        return false;
    const std::filesystem::path fetched = ToFsPath(item.LocalPath);
    if (!std::filesystem::is_regular_file(fetched, code) || std::filesystem::file_size(fetched, code) == 0 ||
        code) {
        std::filesystem::remove(fetched, code);
        error = L"the stored file holds no bytes";
        return false;
    }
    path = item.LocalPath;
    return true;
}
