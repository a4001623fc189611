/*
 * Appends log lines to a text file that is opened and closed again for each line, so a changed
 * folder, name or extension counts from the next line on. Text that passes the level gate reaches
 * LogNow, which under m_lock forms the path, purges old day files when the day has changed, and
 * writes. The purge also has a public entry that takes the same lock. ReadLogText stands apart and
 * turns stored log bytes back into text.
 */
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXLogText.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <unordered_set>

#include "OrvoCmnDll/foundation/OXStringEncoder.h"
#include "OrvoPlatform/core/OleDateTime.h"
#include "OrvoPlatform/core/Path.h"
#include "OrvoPlatform/core/Time.h"

COXAmLog g_AppLogger;
COXAmLog g_SQLLogger;

namespace {

// Day files older than this are purged whatever keep-days says.
constexpr int kMaxKeepDays = 36600;

CString Lower(CString text) {
    return text.MakeLower();
}

}  // namespace

COXAmLog::COXAmLog() : m_strFileExt(L".log"), m_nLogLevel(1), m_nDayLog(0), m_nKeepDays(0) {}

void COXAmLog::InitDefaultPath() {
    SetLogFilePath(GetAppFolder());
}

void COXAmLog::SetLogFileName(const CString& name) {
    ScopedLock lock(m_lock);
    m_strFileName = name;
}

void COXAmLog::SetLogFilePath(const CString& folder) {
    ScopedLock lock(m_lock);
    m_strFilePath = folder;
}

void COXAmLog::SetLogFileExt(const CString& extension) {
    ScopedLock lock(m_lock);
    m_strFileExt = extension;
}

void COXAmLog::SetLogLevel(int level) {
    // Relaxed order is enough, since no other data is published through the level; a thread
    // logging at the same moment may still use the old one.
    m_nLogLevel.store(level, std::memory_order_relaxed);
}

void COXAmLog::SetLogAsDayLog(int dayLog) {
    ScopedLock lock(m_lock);
    m_nDayLog = dayLog;
}

void COXAmLog::SetLogKeepDays(int keepDays) {
    ScopedLock lock(m_lock);
    m_nKeepDays = keepDays;
}

void COXAmLog::LogString(const wchar_t* text) {
    if (!text || !*text || !IsWritten(2))
        return;
    // Both arguments become CString objects before LogNow is entered, so an exception from that
    // conversion would miss LogNow's own handler.
    try {
        LogNow(L"INFO", text);
    } catch (const std::exception&) {
        // The line is lost; logging never fails its caller.
    }
}

void COXAmLog::ClearLog(int level) {
    ScopedLock lock(m_lock);
    // The path is the one LogNow formed last, so a name or folder set since then does not redirect
    // the deletion. The next line creates the file again through O_CREAT.
    if (!m_strCurrentFile.IsEmpty() && level == m_nLogLevel.load(std::memory_order_relaxed))
        unlink(ToFsPath(m_strCurrentFile).c_str());
}

int COXAmLog::IsExistLogFile(const wchar_t* path) const {
    return path && PathExists(path) ? 1 : 0;
}

void COXAmLog::DeleteOldLogFile() {
    try {
        ScopedLock lock(m_lock);
        DeleteOldLogFileLocked();
    } catch (const std::exception&) {
        // A purge that fails leaves the files; it is tried again with the next day file.
    }
}

// Works by names instead of parsing dates: it builds the names to keep, then removes the files
// that fit this logger's prefix and extension but are not among them. With keep-days 2 on 1 March
// 2024, the names for 20240301, 20240229 and 20240228 are kept.
void COXAmLog::DeleteOldLogFileLocked() {
    CTime now = CTime::GetCurrentTime();
    COleDateTime today(now.GetYear(), now.GetMonth(), now.GetDay(), 0, 0, 0);
    const CString prefix = Lower(m_strFileName + L"_");
    const CString extension = Lower(m_strFileExt);
    std::unordered_set<CString> kept;
    // The bound is inclusive because i = 0 is today; the cap limits the size of the set when
    // keep-days is huge.
    for (int i = 0, last = std::min(m_nKeepDays, kMaxKeepDays); i <= last; ++i) {
        COleDateTime day = today - COleDateTimeSpan(i, 0, 0, 0);
        kept.insert(Lower(prefix + day.Format(L"%Y%m%d") + extension));
    }

    // The error_code forms keep the file system calls from throwing: a folder that cannot be
    // opened sets ec and the loop never starts.
    std::error_code ec;
    std::filesystem::directory_iterator it(ToFsPath(m_strFilePath), ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        std::error_code typeError;
        if (it->is_directory(typeError))
            continue;
        CString name = Lower(FromFsPath(it->path().filename()));
        // The length test stops prefix and extension from matching the same characters: with "a_"
        // and "_b", the name "a_b" passes both text tests but has 3 characters, not 4.
        bool matches = name.GetLength() >= prefix.GetLength() + extension.GetLength() &&
                       name.view().starts_with(prefix.view()) && name.view().ends_with(extension.view());
        if (matches && !kept.contains(name)) {
            // A separate error code, so one file that cannot be removed does not end the walk.
            std::error_code removeError;
            std::filesystem::remove(it->path(), removeError);
        }
    }
}

void COXAmLog::LogNow(const CString& level, const CString& message) {
    try {
        ScopedLock lock(m_lock);
        if (m_strFilePath.IsEmpty())
            return;
        CTime now = CTime::GetCurrentTime();
        CString file;
        if (m_nDayLog) {
            CString today = now.Format(L"%Y%m%d");
            if (m_strCurrentDay.IsEmpty() || m_strCurrentDay != today) {
                // Stored before the purge, so a purge that throws is not repeated by every later
                // line of the day.
                m_strCurrentDay = today;
                if (m_nKeepDays > 0)
                    DeleteOldLogFileLocked();
            }
            file.Format(L"%s/%s_%s%s", m_strFilePath, m_strFileName, m_strCurrentDay, m_strFileExt);
        } else {
            file.Format(L"%s/%s%s", m_strFilePath, m_strFileName, m_strFileExt);
        }
        m_strCurrentFile = file;

        CString line;
        line.Format(L"%s\t%s\t%s", now.Format(L"%Y-%m-%d %H:%M:%S"), level, message);
        // Must come before the closing CR LF is added, or that would turn into a blank as well.
        ReplaceCRLF(line);
        line += L"\r\n";
        CStringA bytes = line.ToUtf8();

        // O_APPEND makes each write land at the file's current end, even when another process has
        // extended it.
        int fd = open(ToFsPath(file).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0)
            return;
        // One write per line, so lines of several writers never interleave.
        [[maybe_unused]] ssize_t written = write(fd, bytes.GetString(), bytes.GetLength());
        close(fd);
    } catch (const std::exception&) {
        // The line is lost; logging never fails its caller.
    }
}

CString COXAmLog::GetCurrentDateTime(const wchar_t* pattern) const {
    return CTime::GetCurrentTime().Format(pattern);
}

void COXAmLog::ReplaceCRLF(CString& text) {
    if (text.IsEmpty())
        return;
    // Pairs go first: removing LFs first would leave a stray CR from each pair. "a", CR LF, "b",
    // LF, "c" becomes "a bc".
    text.Replace(L"\r\n", L" ");
    text.Remove(L'\n');
}

CString ReadLogText(const CStringA& bytes) {
    // The bytes are judged as a whole, so one call decodes them all as UTF-8 or all as ANSI.
    if (bytes.IsEmpty() || COXStringEncoder::IsUTF8Encode(bytes))
        return CString::FromUtf8(bytes.view());
    return CString::FromAnsi(bytes.view());
}

CStringA COXAmLog::CStringToMbcs(const CString& text) {
    return text.ToAnsi();
}

CStringA COXAmLog::unicodeToMbcs(const CString& text) {
    return text.ToAnsi();
}
