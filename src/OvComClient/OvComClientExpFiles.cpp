// The action object's file actions: facts about a path, the picture test, and attachments stored
// in, fetched from and deleted from records through the file-transfer client.
#include <filesystem>
#include <string>
#include <vector>

#include "OrvoAppLib/IGuiHost.h"
#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoPlatform/core/Path.h"
#include "OvComClient/OvComClientExp.h"
#include "OvComClient/OvComClientExpSupport.h"
#include "OvComClient/services/IFileTransClient.h"
#include "OvComClient/services/ISQLClient.h"
#include "OvComServer/FileTransInfo.h"

using namespace comclient_exp;

namespace {

// The extensions of pictures, each between "." and ";".
const wchar_t kPictureExtensions[] = L".gif;.jpg;.jpeg;.bmp;.gif;.png;";

// The record keys of a file-transfer item from the parameters.
FILETRANSINFO ItemOf(ISysActInstContext& context, const wchar_t* pathField) {
    // Fills the record keys and column names only. Local path, file name, save mode and compact
    // flag are left to the caller, and the load and delete actions replace ResInstID for each id.
    FILETRANSINFO item;
    item.ResID = context.GetIntParam(L"PAM_RESID", 1);
    item.ResInstID = context.GetIntParam(L"PAM_RESINSTID", 1);
    item.SQLExePos = context.GetIntParam(L"PAM_SQLEXEPOS", 1);
    item.ResAtPos = context.GetIntParam(L"PAM_RESPOSITION", 1);
    item.BlobDataField = context.GetParam(L"PAM_BLOBFIELDNAME", 1);
    // The parameter that names the path column differs by action: PAM_PATHSAVEFIELD for saving and
    // deleting, PAM_SAVEPATHFIELD for loading.
    item.SavePathField = context.GetParam(pathField, 1);
    item.FileNameField = context.GetParam(L"PAM_FILENAMEFIELD", 1);
    item.SaveModeField = context.GetParam(L"PAM_SAVEMODEFIELD", 1);
    item.CompactFlagField = context.GetParam(L"PAM_COMPACTFLAGFIELD", 1);
    return item;
}

// The integers of a comma list, in order (empty pieces skipped).
std::vector<int> SplitIds(const CString& text) {
    std::vector<int> ids;
    CStringArray pieces;
    if (!text.IsEmpty())
        COXStringHelper::Split(text, L",", pieces);
    for (INT_PTR i = 0; i < pieces.GetSize(); ++i) {
        CString piece = pieces[i];
        // Trimmed before the empty test, so a blank piece is dropped instead of being parsed as a
        // number: "3, ,5" gives 3 and 5.
        piece.Trim();
        if (!piece.IsEmpty())
            ids.push_back(COXStringHelper::ParseINT(piece));
    }
    // Duplicates, zero and negative numbers stay in the list; a caller that cannot use them has to
    // skip them itself.
    return ids;
}

}  // namespace

// An empty path or an unlisted PAM_GETINFOTYPE is no error: the result document still comes back,
// with an empty value.
CString COvComClientExp::CallGetFileInfoFormFilePath(const wchar_t* xml) {
    ContextPtr context = ReadContext(xml);
    if (!context)
        return CString();
    CString path = context->GetParam(L"PAM_FILEPATH", 1);
    CString value;
    if (!path.IsEmpty()) {
        switch (context->GetIntParam(L"PAM_GETINFOTYPE", 1)) {
            case 0:
                value = COXAppUtility::GetFileDirectoryFromPath(path);
                break;
            case 1:
                value = COXAppUtility::GetFileTitleFromFilePath(path);
                break;
            case 2:
                value = COXAppUtility::GetFileNameFromFilePath(path);
                break;
            case 3:
                value = COXAppUtility::GetFileExtFromFilePath(path);
                break;
            case 4:
                // The result document carries text, so the length is written as decimal digits.
                value = CString(std::to_wstring(COXAppUtility::GetFileLength(path)).c_str());
                break;
            case 5:
                value = COXAppUtility::GetAbsoluteFilePath(path);
                break;
            case 6:
                value = COXAppUtility::GetRelativeFilePath(path);
                break;
            default:
                break;
        }
    }
    return ResultDocument(L"PAM_RETURNVALUE", value);
}

CString COvComClientExp::CallGetRecordAttFileType(const wchar_t* xml) {
    ContextPtr context = ReadContext(xml);
    if (!context)
        return CString();
    CString path = context->GetParam(L"PAM_ATTFILEPATH", 1);
    // For "JPG" the text looked up is ".jpg;", which is in the list; for "pn" it is ".pn;", which
    // is not. The dot and semicolon pin both ends, so each new entry in the list needs them too.
    CString extension = path.IsEmpty() ? CString() : COXAppUtility::GetFileExtFromFilePath(path);
    // The whole extension must be listed: "p" or "pn" is no picture.
    bool picture =
        !extension.IsEmpty() &&
        CString(kPictureExtensions).Find(CString(L"." + COXStringHelper::MakeLower(extension) + L";")) >= 0;
    return ResultDocument(L"PAM_RETURNVALUE", picture ? L"1" : L"0");
}

CString COvComClientExp::CallSaveAttFileToDatabase(const wchar_t* xml) {
    ContextPtr context = ReadContext(xml);
    if (!context)
        return CString();
    CString path = context->GetParam(L"PAM_ATTFILEPATH", 1);
    int deleteOriginal = context->GetIntParam(L"PAM_DELETEORGFILE", 1);
    if (path.IsEmpty())
        return ErrorDocument(LanguageText(L"ID_OVCOMCLIENT_NOIMPORTFILEPATH", L"导入附件文件路径为空"));
    FILETRANSINFO item = ItemOf(*context, L"PAM_PATHSAVEFIELD");
    // Worked out once and used for both the save and the later removal, so the two act on the same
    // path.
    CString absolute = COXAppUtility::GetAbsoluteFilePath(path);
    item.LocalPath = absolute;
    item.FileName = COXAppUtility::GetFileNameFromFilePath(path);
    item.SaveMode = context->GetIntParam(L"PAM_FILESAVEMODE", 1);
    item.CompactFlag = context->GetIntParam(L"PAM_COMPACTFLAG", 1);
    IFileTransClient* files = GetFileTransClient();
    if (!files)
        return ErrorDocument(L"no file-transfer client");
    CString error;
    if (!files->SaveFileToDatabase(&item, &error, 0, nullptr))
        return ErrorDocument(error);
    if (deleteOriginal) {
        // Runs only after a successful save. The error code overload keeps a failed removal from
        // throwing, and the code is not looked at: the attachment is already stored, so the action
        // still answers success.
        std::error_code code;
        std::filesystem::remove(ToFsPath(absolute), code);
    }
    return CString();
}

// Works in three steps: settle the target folder, collect the record ids, fetch one file per id.
// An empty folder or an empty id list ends it with empty text, not an error.
CString COvComClientExp::CallLoadAttFileFromDatabase(const wchar_t* xml) {
    ContextPtr context = ReadContext(xml);
    if (!context)
        return CString();
    // With PAM_LOADONLYPICFILE set, only type 1 goes on, the value CallGetRecordAttFileType
    // answers for a picture.
    if (context->GetIntParam(L"PAM_LOADONLYPICFILE", 1) && context->GetIntParam(L"PAM_ATTFILETYPE", 1) != 1)
        return CString();
    CString folder;
    switch (context->GetIntParam(L"PAM_LOADPATHMETHOD", 1)) {
        case 0:
            folder = COXAppUtility::GetAppFilePath() + L"/apptmp";
            // Only this folder is created here; one given or chosen is used as it is.
            COXAppUtility::CreateDerectory(folder);
            break;
        case 1:
            folder = context->GetParam(L"PAM_LOADFOLDERPATH", 1);
            break;
        case 2:
            // Without an application or a GUI host the folder stays empty, and the action ends
            // just as when no folder is chosen.
            if (IGuiHost* host = GetAppInterface() ? GetAppInterface()->GetGuiHost() : nullptr)
                folder = host->ChooseFolder(context->GetCurWnd(),
                                            LanguageText(L"ID_OVAPPGUI_BROWSEFILEFOLDER", L"文件另存到..."));
            break;
        default:
            break;
    }
    if (folder.IsEmpty())
        return CString();

    std::vector<int> ids;
    // Non-zero takes the ids from a query, zero from the comma list in PAM_EXPORTATTINSIDS.
    if (context->GetIntParam(L"PAM_READATTINSMETHOD", 1)) {
        ISQLClient* client = GetSQLClient();
        if (!client)
            return ErrorDocument(L"no SQL client");
        CString sql = context->GetParam(L"PAM_READATTINSSQL", 1);
        int position = context->GetIntParam(L"PAM_READSQLEXEPOS", 1);
        // The instance's own statement with macros: its values are bound, never pasted.
        CStringArray values;
        BindOwnStatement(*context, L"PAM_READATTINSSQL", sql, values);
        CString error;
        // Either way the statement must return a PAM_RESINSTID column. With bound values whole
        // records are read and the column is parsed from its text; without them the integers are
        // read directly.
        if (values.GetSize() > 0) {
            COXRecordSet rows;
            if (!client->ReadQueryRecords(sql, values, &rows, position, &error))
                return ErrorDocument(error);
            for (int i = 0; i < rows.GetCount(); ++i)
                ids.push_back(COXStringHelper::ParseINT(rows.GetAt(i)->GetValue(L"PAM_RESINSTID")));
        } else {
            CUIntArray found;
            if (!client->ReadIntegerFields(sql, L"PAM_RESINSTID", position, &found, &error))
                return ErrorDocument(error);
            // The array is unsigned; a value beyond the range of int turns negative in the cast
            // and is skipped by the id test below.
            for (INT_PTR i = 0; i < found.GetSize(); ++i)
                ids.push_back(static_cast<int>(found[i]));
        }
    } else {
        ids = SplitIds(context->GetParam(L"PAM_EXPORTATTINSIDS", 1));
    }
    if (ids.empty())
        return CString();

    // One item serves all ids, so whatever changes from file to file must be set again inside the
    // loop.
    FILETRANSINFO item = ItemOf(*context, L"PAM_SAVEPATHFIELD");
    IFileTransClient* files = GetFileTransClient();
    if (!files)
        return ErrorDocument(L"no file-transfer client");
    CString written;
    for (int id : ids) {
        // If no id is above 0, nothing is fetched and the result carries an empty path.
        if (id <= 0)
            continue;
        item.ResInstID = id;
        // After a fetch this holds the path of the file just written; without clearing it the next
        // id would start with the previous file's path.
        item.LocalPath.Empty();
        CString error;
        // The first failure ends the action, and files fetched for earlier ids are not removed
        // here.
        if (!files->OpenDatabaseFile(&item, folder, &error))
            return ErrorDocument(error);
        written = item.LocalPath;
    }
    return ResultDocument(L"PAM_RETURNVALUE", written);
}

CString COvComClientExp::CallDeleteFileFromDatabase(const wchar_t* xml) {
    ContextPtr context = ReadContext(xml);
    if (!context)
        return CString();
    std::vector<int> ids = SplitIds(context->GetParam(L"PAM_BLOBINSIDS", 1));
    if (ids.empty())
        return CString();
    IFileTransClient* files = GetFileTransClient();
    if (!files)
        return ErrorDocument(L"no file-transfer client");
    for (int id : ids) {
        // Built anew for each id, so nothing the client may have written into the item reaches the
        // next deletion.
        FILETRANSINFO item = ItemOf(*context, L"PAM_PATHSAVEFIELD");
        item.ResInstID = id;
        // ItemOf has just filled both columns from the parameters, so they must be cleared after
        // it; the request then names only the path, file name and save mode columns.
        item.BlobDataField.Empty();
        item.CompactFlagField.Empty();
        CString error;
        // Stops at the first failure: with ids 4, 5 and 6 and an error at 5, the deletion of 4
        // stands and 6 is not tried.
        if (!files->DeleteFileFromDatabase(&item, &error))
            return ErrorDocument(error);
    }
    return CString();
}
