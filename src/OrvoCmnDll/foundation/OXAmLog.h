// COXAmLog: one text log file written line by line behind a level gate. A line reads
// "YYYY-mm-dd HH:MM:SS<TAB>LEVEL<TAB>message" in local time, CR LF pairs inside it become one
// blank and other LFs are dropped; it ends in CR LF and is stored in UTF-8 (OXLogText.h reads
// older logs in the ANSI code page too). The file is "<folder>/<name><ext>", or
// "<folder>/<name>_YYYYmmdd<ext>" in day-file mode, where the first line of a new day may purge
// older day files. Nothing is written while the folder is empty.
//
// Thread-safe: any thread may log; writing, purging, clearing and the text setters are
// serialised by the logger's own lock, and the level may change at any time. Logging never
// throws: a line that cannot be formatted or written is lost.
#pragma once

#include <atomic>
#include <exception>
#include <string>

#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/Sync.h"

class COXAmLog {
public:
    // Level 1, extension ".log", one file for all lines, no purge; folder and name empty.
    COXAmLog();
    COXAmLog(const COXAmLog&) = delete;
    COXAmLog& operator=(const COXAmLog&) = delete;

    // Folder = the application folder: $ORVO_APP_DIR when set, else the program's folder.
    void InitDefaultPath();
    void SetLogFileName(const CString& name);
    void SetLogFilePath(const CString& folder);
    // The extension with its dot (".log").
    void SetLogFileExt(const CString& extension);
    // 1: errors; 2: errors and information; 3: also debug lines; 0 or any other value: nothing.
    void SetLogLevel(int level);
    // Nonzero: one file per calendar day.
    void SetLogAsDayLog(int dayLog);
    // How many past day files survive a purge besides today's; 0 or less: no purge.
    void SetLogKeepDays(int keepDays);

    // printf-style text (the platform formatter: "%s" takes wide text, CString included) as an
    // "ERROR" or "WARN" line at levels 1-3, an "INFO" line at levels 2-3, a "DEBUG" line at
    // level 3. The level is checked before anything is formatted.
    template <class... Args>
    void LogError(const wchar_t* format, const Args&... args) {
        if (IsWritten(1))
            FormatAndLog(L"ERROR", format, args...);
    }
    // A refusal the user should see (a path kept out, a setting ignored): a "WARN" line at
    // levels 1-3.
    template <class... Args>
    void LogWarn(const wchar_t* format, const Args&... args) {
        if (IsWritten(1))
            FormatAndLog(L"WARN", format, args...);
    }
    template <class... Args>
    void LogInfo(const wchar_t* format, const Args&... args) {
        if (IsWritten(2))
            FormatAndLog(L"INFO", format, args...);
    }
    template <class... Args>
    void LogDebug(const wchar_t* format, const Args&... args) {
        if (IsWritten(3))
            FormatAndLog(L"DEBUG", format, args...);
    }
    // True when a line of the level (1 error or warning, 2 information, 3 debug) is written, for a
    // caller that would build costly text for it.
    bool WritesLevel(int level) const { return IsWritten(level); }
    // text unformatted as an "INFO" line at levels 2-3; null or empty text writes nothing.
    void LogString(const wchar_t* text);
    // Does nothing.
    template <class... Args>
    void LogTrace(const wchar_t*, const Args&...) {}

    // Deletes the file written last when level equals the logger's level.
    void ClearLog(int level);
    // Nonzero when something exists at path.
    int IsExistLogFile(const wchar_t* path) const;
    // Deletes this logger's day files (any case of name and extension) other than today's and
    // the keep-days before it; folders and other files are not touched.
    void DeleteOldLogFile();

protected:
    // Writes one line under the lock; never throws.
    void LogNow(const CString& level, const CString& message);
    // The current local time (from the process clock) with the COleDateTime::Format codes.
    CString GetCurrentDateTime(const wchar_t* pattern) const;
    // In non-empty text: every CR LF pair becomes one blank, then every other LF goes.
    static void ReplaceCRLF(CString& text);
    // The text in the ANSI code page.
    static CStringA CStringToMbcs(const CString& text);
    static CStringA unicodeToMbcs(const CString& text);

private:
    bool IsWritten(int minimum) const {
        int level = m_nLogLevel.load(std::memory_order_relaxed);
        return level >= minimum && level <= 3;
    }
    template <class... Args>
    void FormatAndLog(const wchar_t* level, const wchar_t* format, const Args&... args) noexcept {
        try {
            LogNow(level, CString(FormatText(format, args...)));
        } catch (const std::exception&) {
            // The line is lost; logging never fails its caller.
        }
    }
    void DeleteOldLogFileLocked() REQUIRES(m_lock);

    CString m_strCurrentFile GUARDED_BY(m_lock);
    CCriticalSection m_lock;
    CString m_strFileName GUARDED_BY(m_lock);
    CString m_strFilePath GUARDED_BY(m_lock);
    CString m_strFileExt GUARDED_BY(m_lock);
    CString m_strCurrentDay GUARDED_BY(m_lock);
    std::atomic<int> m_nLogLevel;
    int m_nDayLog GUARDED_BY(m_lock);
    int m_nKeepDays GUARDED_BY(m_lock);
};

// The application log and the SQL log of the process, built when the library loads and
// destroyed when it unloads; other static objects of this library do not log while being built.
extern COXAmLog g_AppLogger;
extern COXAmLog g_SQLLogger;

// A module library's load and unload trace lines: one static object per module.
class COXModuleTrace {
public:
    explicit COXModuleTrace(const wchar_t* module) : m_module(module) {
        g_AppLogger.LogTrace(L"%s.DLL 正在初始化！\n", m_module);
    }
    ~COXModuleTrace() { g_AppLogger.LogTrace(L"%s.DLL 正在终止！\n", m_module); }
    COXModuleTrace(const COXModuleTrace&) = delete;
    COXModuleTrace& operator=(const COXModuleTrace&) = delete;

private:
    const wchar_t* m_module;
};
