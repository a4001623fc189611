/*
 * Ages out a file of lines by use: loading starts new lines at zero, each successful lookup or add
 * raises a count, and saving keeps only raised ones. Load therefore comes first, since it discards
 * entries already held.
 */
#include "OvSpiderMod/siterule/OXSpiderXLog.h"

#include "OrvoCmnDll/foundation/OXAppUtility.h"

namespace SpiderObjects {

COXSpiderXLog::~COXSpiderXLog() {
    ClearSpiderXLog();
}

int COXSpiderXLog::LoadSpiderXLog(const wchar_t* path) {
    ScopedLock<CCriticalSection> hold(m_lock);
    RemoveAll();
    CStringArray lines;
    COXAppUtility::ReadLineFromFile(COXAppUtility::GetAbsoluteFilePath(CString(path ? path : L"")), lines);
    for (const CString& line : lines) {
        // A line found three times ends at 2, so a repeated line is saved even without a lookup.
        if (int* count = PLookup(line))
            ++*count;
        else
            SetAt(line, 0);
    }
    return static_cast<int>(GetCount());
}

int COXSpiderXLog::SaveSpiderXLog(const wchar_t* path) {
    CStringArray lines;
    {
        // The lock covers only the copying into lines; the file is written after its release.
        ScopedLock<CCriticalSection> hold(m_lock);
        if (IsEmpty())
            return 0;
        POSITION pos = GetStartPosition();
        while (pos) {
            CString entry;
            int count = 0;
            GetNextAssoc(pos, entry, count);
            if (count > 0)
                lines.Add(entry);
        }
    }
    COXAppUtility::WriteLineToFile(COXAppUtility::GetAbsoluteFilePath(CString(path ? path : L"")), lines);
    return static_cast<int>(lines.GetSize());
}

int COXSpiderXLog::IsHasSpiderXLog(const wchar_t* text) {
    ScopedLock<CCriticalSection> hold(m_lock);
    int* count = PLookup(text ? text : L"");
    if (!count)
        return 0;
    ++*count;
    return 1;
}

int COXSpiderXLog::AddSpiderXLog(const wchar_t* text) {
    ScopedLock<CCriticalSection> hold(m_lock);
    // Takes m_lock a second time on this thread, which works only because the lock is re-entrant.
    if (IsHasSpiderXLog(text))
        return 0;
    SetAt(text ? text : L"", 1);
    return 1;
}

void COXSpiderXLog::ClearSpiderXLog() {
    ScopedLock<CCriticalSection> hold(m_lock);
    RemoveAll();
}

}  // namespace SpiderObjects
