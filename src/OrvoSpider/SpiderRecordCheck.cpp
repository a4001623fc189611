// The record check by the sheet's script "<application folder>/script/<table name>.lua".
#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OrvoPlatform/core/Path.h"
#include "OrvoSpider/SpiderClientExp.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvSpiderMod/siterule/ISpiderAttachmentArray.h"

namespace SpiderClient {

namespace {

// A table name that can stand as a file name of the script folder: not empty, no separator or
// zero character, not "." or "..".
bool IsPlainFileName(const CString& name) {
    if (name.IsEmpty() || name == L"." || name == L"..")
        return false;
    for (int i = 0; i < name.GetLength(); ++i) {
        wchar_t c = name[i];
        if (c == L'/' || c == L'\\' || c == L'\0')
            return false;
    }
    return true;
}

// The script file of the table in the folder: the exact name, else the first name (in sorted
// order) that differs from it only in letter case; empty when there is none.
CString FindScriptFile(const CString& folder, const CString& fileName) {
    CString exact = PathCombine(folder, fileName);
    if (COXAppUtility::IsExistFile(exact))
        return exact;
    std::error_code error;
    std::vector<CString> matches;
    for (const auto& entry : std::filesystem::directory_iterator(ToFsPath(folder), error)) {
        CString name = FromFsPath(entry.path().filename());
        if (name.CompareNoCase(fileName) == 0 && entry.is_regular_file(error))
            matches.push_back(name);
    }
    if (matches.empty())
        return CString();
    std::sort(matches.begin(), matches.end());
    return PathCombine(folder, matches.front());
}

}  // namespace

int CSpiderClientExp::CheckSpiderRecordByScript(IOXSpiderSite*, COXObject* record,
                                                ISpiderAttachmentArray* attachments, CString text,
                                                CString& reason) {
    if (!record)
        return 0;
    int sheetId = COXStringHelper::ParseINT(record->GetValue(L"PAM_RECORD_SHEETID"));
    if (sheetId <= 0)
        return 0;
    IComClientObject* metadata = GetClientObject();
    IResObject* sheet = metadata ? metadata->GetResObject(sheetId, 1, &reason) : nullptr;
    if (!sheet)
        return 0;

    CString script;
    int found = LookupSheetScript(sheet->GetSYSRESID(), sheet->GetTableName(), script);
    if (found <= 0)
        return found < 0 ? 0 : 1;
    if (script.IsEmpty()) {
        g_AppLogger.LogDebug(L"采集表单的定制处理脚本内容为空");
        return 1;
    }

    COXObject input;
    input.SetAt(L"PAM_RECORDVAL", record->ToXML());
    input.SetAt(L"PAM_RECORDHTML", text);
    if (attachments && attachments->GetCount() > 0)
        input.SetAt(L"PAM_RECORDATT", attachments->AttachmentsToXML());
    CString reply = metadata->RunScript(script, L"main", input.ToXML());
    if (reply.IsEmpty()) {
        g_AppLogger.LogDebug(L"采集表单的定制处理脚本文件返回结果为空");
        return 1;
    }
    COXXMLReturnError judged(reply.GetString());
    if (!judged.IsSuccessed()) {
        reason = judged.GetErrorString();
        return 0;
    }
    COXObject answer;
    if (!answer.FromXML(reply))
        return 1;
    COXObject values;
    if (values.FromXML(answer.GetValue(L"PAM_RECORDVAL")))
        record->Append(values);
    // The reply names the attachments to keep: without any, none is kept.
    if (attachments) {
        attachments->AttachmentsFromXML(answer.GetValue(L"PAM_RECORDATT"));
        record->SetAt(L"PAM_RECORD_ATTFILECOUNT",
                      COXStringHelper::toString(static_cast<int>(attachments->GetCount())));
    }
    return 1;
}

// 1 with the cached or newly read script (empty: the sheet has none); 0 when the sheet was met
// for the first time without a script (accepted); -1 when it cannot be judged now (refused,
// nothing cached).
int CSpiderClientExp::LookupSheetScript(int sheetId, const CString& tableName, CString& script) {
    {
        ScopedLock<CMutex> lock(m_scriptLock);
        if (auto it = m_scripts.find(sheetId); it != m_scripts.end()) {
            script = it->second;
            return 1;
        }
    }
    if (tableName.IsEmpty()) {
        g_AppLogger.LogError(L"采集表单的名称为空");
        return -1;
    }
    // Two threads meeting a sheet first may both read its file; the first text stored is kept.
    auto store = [this, sheetId](const CString& text, CString& kept) {
        ScopedLock<CMutex> lock(m_scriptLock);
        auto [it, inserted] = m_scripts.emplace(sheetId, text);
        kept = it->second;
        return inserted;
    };
    if (!IsPlainFileName(tableName)) {
        if (store(CString(), script))
            g_AppLogger.LogWarn(
                L"The sheet table name \"%s\" is no plain file name; the sheet has no record-check script",
                tableName);
        return 0;
    }
    CString folder = PathCombine(COXAppUtility::GetAppFilePath(), L"script");
    CString path = FindScriptFile(folder, tableName + L".lua");
    if (path.IsEmpty()) {
        if (store(CString(), script))
            g_AppLogger.LogDebug(L"不存在采集表单的定制处理脚本文件:%s",
                                 PathCombine(folder, tableName + L".lua"));
        return 0;
    }
    CString text;
    COXAppUtility::ReadFromFile(path, text);
    store(text, script);
    return 1;
}

}  // namespace SpiderClient
