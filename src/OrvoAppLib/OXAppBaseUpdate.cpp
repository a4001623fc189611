// COXAppBase: the update check and the launch of the updater.
#include <errno.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "OrvoAppLib/OXAppBase.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXMarkup.h"
#include "OrvoNetLib/HttpClient.h"
#include "OrvoPlatform/core/Path.h"
#include "OvComClient/services/ILanguagePackage.h"

extern char** environ;

namespace {

const wchar_t kUpdateSection[] = L"APPLIVEUPDATE";
// Entries looked for at most; a larger count in a document is read as this bound.
constexpr int kMaxUpdateEntries = 10000;
// The updater program in the application folder.
const wchar_t kUpdaterName[] = L"OrvoRenew";

CString UpdateText(const wchar_t* id, const wchar_t* defaultText) {
    return GetLanguageText(id, defaultText, kUpdateSection);
}

bool StartsWithNoCase(const CString& text, const wchar_t* prefix) {
    CString start = text.Left(static_cast<int>(wcslen(prefix)));
    return start.CompareNoCase(prefix) == 0;
}

// An absolute https address with a host.
bool IsHttpsAddress(const CString& url) {
    if (!StartsWithNoCase(url, L"https://"))
        return false;
    CString rest = url.Mid(8);
    return !rest.IsEmpty() && rest[0] != L'/' && rest[0] != L'?' && rest[0] != L'#';
}

// True when the sub-folder, "\" read as "/", stays inside the application folder once "." and
// ".." are resolved.
bool DestStaysInside(CString dest) {
    dest.Replace(L"\\", L"/");
    if (dest.Left(1) == L"/")
        return false;
    int depth = 0;
    CStringArray parts;
    COXStringHelper::Split(dest, L"/", parts);
    for (INT_PTR i = 0; i < parts.GetSize(); ++i) {
        const CString& part = parts[i];
        if (part == L"..") {
            if (--depth < 0)
                return false;
        } else if (part != L".") {
            ++depth;
        }
    }
    return true;
}

bool HasControlCharacter(const CString& text) {
    for (int i = 0; i < text.GetLength(); ++i) {
        if (text[i] < 0x20 || text[i] == 0x7F)
            return true;
    }
    return false;
}

// True when the field would change the shape of the command text: a ";" ends a field of the
// line and a line break starts another key.
bool BreaksCommandLine(const CString& field) {
    return field.Find(L';') >= 0 || HasControlCharacter(field);
}

// True for 64 hexadecimal digits: a SHA-256 digest.
bool IsSha256Text(const CString& text) {
    if (text.GetLength() != 64)
        return false;
    for (int i = 0; i < text.GetLength(); ++i) {
        const wchar_t c = text[i];
        if (!((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F')))
            return false;
    }
    return true;
}

// Why the entry is refused; empty when it is kept.
CString RefusalOfEntry(const CString& filePath, const CString& fileSize, const CString& fileVersion,
                       const CString& destPath, const CString& digest) {
    if (!digest.IsEmpty() && !IsSha256Text(digest))
        return L"the SHA-256 digest is not 64 hexadecimal digits";
    for (const CString* field : {&filePath, &fileSize, &fileVersion, &destPath}) {
        if (BreaksCommandLine(*field))
            return L"a field holds a \";\" or a control character";
    }
    if (!IsHttpsAddress(filePath))
        return L"the file address is not an absolute https address";
    CString name = filePath.Mid(filePath.ReverseFind(L'/') + 1);
    if (name.IsEmpty() || name == L"." || name == L".." || name.Find(L'\\') >= 0)
        return L"the file name is not usable";
    if (!DestStaysInside(destPath))
        return L"the destination leaves the application folder";
    return CString();
}

// The text of the next element of the name at the current level, searched after the last one
// found; empty when there is none.
CString NextElemData(COXMarkup& xml, const wchar_t* name) {
    return xml.FindElem(name) ? xml.GetData() : CString();
}

// Appends the "UPDATEFILE=" line of every kept entry of the count, searched in order after the
// element found last.
void ReadUpdateEntries(COXMarkup& xml, int count, CStringArray& lines) {
    if (count > kMaxUpdateEntries) {
        g_AppLogger.LogWarn(L"Update file count %d read as %d", count, kMaxUpdateEntries);
        count = kMaxUpdateEntries;
    }
    for (int i = 1; i <= count; ++i) {
        if (!xml.FindElem(CString(FormatText(L"UPDATEFILE%d", i)))) {
            // Nothing after the last entry found: no later entry can be found either.
            xml.SavePos(L"entry");
            bool more = xml.FindElem();
            xml.RestorePos(L"entry");
            if (!more)
                break;
            continue;
        }
        xml.IntoElem();
        CString filePath = NextElemData(xml, L"FILEPATH");
        CString fileVersion = NextElemData(xml, L"FILEVERSION");
        CString fileSize = NextElemData(xml, L"FILESIZE");
        CString destPath = NextElemData(xml, L"DESTPATH");
        CString digest = NextElemData(xml, L"FILESHA256");
        xml.OutOfElem();
        CString refusal = RefusalOfEntry(filePath, fileSize, fileVersion, destPath, digest);
        if (!refusal.IsEmpty()) {
            g_AppLogger.LogWarn(L"Update file %s to '%s' dropped: %s", filePath, destPath, refusal);
            continue;
        }
        // The digest, when the document gives one, travels as a fifth field; an updater that
        // knows only four reads the line as before.
        if (digest.IsEmpty())
            lines.Add(CString(
                FormatText(L"UPDATEFILE=%s;%s;%s;%s;\r\n", filePath, fileSize, fileVersion, destPath)));
        else
            lines.Add(CString(FormatText(L"UPDATEFILE=%s;%s;%s;%s;%s;\r\n", filePath, fileSize, fileVersion,
                                         destPath, digest)));
    }
}

}  // namespace

int COXAppBase::CheckAppIsUpdated() {
    // A replacement stopped halfway is finished or undone by the updater before the
    // application runs on a mixed folder, whatever the switch says.
    struct stat journal {};
    if (stat(PathCombine(m_strAppPath, L"update/apply.journal").ToUtf8().GetString(), &journal) == 0)
        return 1;
    if (!COXStringHelper::ParseBOOL(GetAppSysParam(L"ENABLEUPDATE", L"1").GetString()))
        return 0;
    CStringArray lines;
    CString list = PathCombine(m_strAppPath, L"update/toupdatefiles.txt");
    return COXAppUtility::ReadLineFromFile(list, lines) && lines.GetSize() > 0 ? 1 : 0;
}

void COXAppBase::NotifyUpdateText(int notify, const wchar_t* id, const wchar_t* defaultText) {
    if (notify)
        ShowPopupMesage(UpdateText(id, defaultText).GetString());
}

int COXAppBase::FetchUpdateDocument(const CString& address, CString& page) {
    CString url = address;
    CString headers, extra;
    CHttpClient client;
    CString caFile = GetAppSysParam(L"UPDATECAFILE", L"");
    if (!caFile.IsEmpty())
        client.SetTrustedCAFile(
            (PathIsAbsolute(caFile) ? caFile : PathCombine(m_strAppPath, caFile)).GetString());
    {
        // Exit stops the download rather than waiting for the server.
        ScopedLock<CMutex> lock(m_taskLock);
        if (m_bExiting.load())
            return 0;
        m_updateClients.insert(&client);
    }
    int fetched = client.GetHtmlFromUrl(url, page, headers, extra, CString(), CString());
    {
        ScopedLock<CMutex> lock(m_taskLock);
        m_updateClients.erase(&client);
    }
    if (m_bExiting.load())
        return 0;
    if (!fetched)
        page.Empty();
    return 1;
}

int COXAppBase::DoCheckAppVersionUpdated(const wchar_t* paramsXml) {
    COXObject params;
    params.FromXML(paramsXml);
    int notify = COXStringHelper::ParseINT(params.GetValue(L"PAM_NOTIFYMSG").GetString());
    const wchar_t* failId = L"ID_OVAPPMODULE_CHECKUPDATEFAIL";
    const wchar_t* failText = L"检查更新失败，请稍后再试";
    const wchar_t* noNewId = L"ID_OVAPPMODULE_NONEWVERSION";
    const wchar_t* noNewText = L"未检测到新的版本可更新";

    CString url = GetAppUpdateURL();
    if (url.IsEmpty()) {
        NotifyUpdateText(notify, L"ID_OVAPPMODULE_NOUPDATEURL",
                         L"没有设置升级地址(系统参数 APPUPDATEURL)，无法检查更新");
        return 0;
    }
    // The document names programs to install: it is taken only from a checked HTTPS server.
    if (!StartsWithNoCase(url, L"https://")) {
        g_AppLogger.LogError(L"Check app version update error:%s", L"update address must use https");
        NotifyUpdateText(notify, failId, failText);
        return 0;
    }
    CString page;
    if (!FetchUpdateDocument(url, page))
        return 0;
    if (page.IsEmpty()) {
        NotifyUpdateText(notify, failId, failText);
        return 0;
    }
    COXMarkup xml;
    if (!xml.SetDoc(page)) {
        g_AppLogger.LogError(L"Check app version update error:%s", xml.GetError());
        NotifyUpdateText(notify, failId, failText);
        return 0;
    }
    xml.FindElem();
    xml.IntoElem();
    if (!xml.FindElem(L"CURVERSION"))
        return 0;
    CString newVersion = xml.GetData();
    if (HasControlCharacter(newVersion)) {
        // It would add lines to the updater's command text.
        g_AppLogger.LogError(L"Check app version update error:%s", L"the version holds a control character");
        NotifyUpdateText(notify, failId, failText);
        return 0;
    }
    if (newVersion.IsEmpty() ||
        GetAppSysParam(L"APPVERSION", L"").CompareNoCase(newVersion.GetString()) == 0) {
        NotifyUpdateText(notify, noNewId, noNewText);
        return 0;
    }
    if (!xml.FindElem(L"FILECOUNT"))
        return 0;
    CStringArray lines;
    ReadUpdateEntries(xml, COXStringHelper::ParseINT(xml.GetData().GetString()), lines);
    if (lines.IsEmpty())
        return 0;
    return DoAutoUpdateFile(BuildUpdateCommand(newVersion, lines).GetString());
}

CString COXAppBase::BuildUpdateCommand(const CString& newVersion, const CStringArray& fileLines) {
    ILanguagePackage* language = GetLanguagePackage();
    CString title = language ? language->GetAppTitle() : m_strAppName;
    CString command;
    command += FormatText(
        L"APPTITLE=%s\r\n",
        FormatText(UpdateText(L"ID_LIVEUPDATE_APPTITLIEFMT", L"《%s》升级向导").GetString(), title));
    command += FormatText(L"APPNAME=%s.exe\r\n", m_strAppName);
    command += FormatText(
        L"VERSIONINFO=%s\r\n",
        FormatText(UpdateText(L"ID_LIVEUPDATE_VERSIONINFO", L"当前版本:%s 最新版本:%s").GetString(),
                   GetAppSysParam(L"APPVERSION", L""), newVersion));
    for (INT_PTR i = 0; i < fileLines.GetSize(); ++i)
        command += fileLines[i];
    command += L"\r\n";
    struct Caption {
        const wchar_t* key;
        const wchar_t* id;
        const wchar_t* text;
    };
    static const Caption captions[] = {
        {L"FILENAME", L"ID_LIVEUPDATE_LISTFILENAME", L"文件名"},
        {L"FILESIZE", L"ID_LIVEUPDATE_LISTFILESIZE", L"大小"},
        {L"FILEVERSION", L"ID_LIVEUPDATE_LISTFILEVERSION", L"版本号"},
        {L"CANCELUPDATE", L"ID_LIVEUPDATE_CANCELUPDATE", L"取消"},
        {L"STOPUPDATE", L"ID_LIVEUPDATE_STOPUPDATE", L"终止"},
        {L"STARTUPDATE", L"ID_LIVEUPDATE_STARTUPDATE", L"开始"},
        {L"UPDATEFAIL", L"ID_LIVEUPDATE_UPDATEFAIL", L"软件升级失败，请稍候再重试"},
        {L"UPDATESUCCESS", L"ID_LIVEUPDATE_UPDATESUCCESS", L"软件升级文件更新成功，现在升级吗？"},
    };
    for (const Caption& caption : captions)
        command += FormatText(L"%s=%s\r\n", caption.key, UpdateText(caption.id, caption.text));
    return command;
}

int COXAppBase::DoAutoUpdateFile(const wchar_t* commandText) {
    CString path = PathCombine(m_strAppPath, kUpdaterName);
    CStringA file = path.ToUtf8();
    struct stat info {};
    if (stat(file.GetString(), &info) != 0) {
        g_AppLogger.LogError(L"Cannot find the updater %s", path);
        return 0;
    }
    if (!S_ISREG(info.st_mode) || access(file.GetString(), X_OK) != 0) {
        g_AppLogger.LogError(L"The updater %s is not an executable file", path);
        return 0;
    }
    CStringA argument = CString(commandText ? commandText : L"").ToUtf8();
    CStringA folder = m_strAppPath.ToUtf8();
    // The environment passes unchanged, but for the trust file of the update server, which the
    // updater takes from ORVO_UPDATE_CAFILE.
    std::vector<std::string> variables;
    CString caFile = GetAppSysParam(L"UPDATECAFILE", L"");
    if (!caFile.IsEmpty()) {
        CString absolute = PathIsAbsolute(caFile) ? caFile : PathCombine(m_strAppPath, caFile);
        variables.push_back(std::string("ORVO_UPDATE_CAFILE=") + absolute.ToUtf8().GetString());
    }
    for (char** each = environ; *each; ++each) {
        if (variables.empty() || std::strncmp(*each, "ORVO_UPDATE_CAFILE=", 19) != 0)
            variables.emplace_back(*each);
    }
    std::vector<char*> envp;
    for (std::string& variable : variables)
        envp.push_back(variable.data());
    envp.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_init(&attributes);
    posix_spawn_file_actions_init(&actions);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawn_file_actions_addchdir_np(&actions, folder.GetString());
    char* argv[] = {const_cast<char*>(file.GetString()), const_cast<char*>(argument.GetString()), nullptr};
    pid_t pid = 0;
    int error = posix_spawn(&pid, file.GetString(), &actions, &attributes, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        g_AppLogger.LogError(L"Start the updater %s failed: %s", path,
                             CString::FromUtf8(std::strerror(error)));
        return 0;
    }
    // The updater outlives the application; this thread only reaps it so that it never stays a
    // zombie while the application runs on. It touches no object.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    g_AppLogger.LogInfo(L"Updater %s started", path);
    return 1;
}
