// CRemoteSessionStore: the open remote sessions kept in an SQLite file (mode 0600, WAL), one row
// per session: the SHA-256 of its token as hexadecimal digits (never the token), the user id, the
// session id, the admin flag, the time of last use (seconds since 1970) and whether its client
// beats (BEATS; a file of an earlier build gets the column, its rows counting as beating). Values
// are bound.
// Not thread-safe: the session table calls it under its lock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "OrvoPlatform/core/String.h"

struct sqlite3;

class CRemoteSessionStore {
public:
    struct Row {
        std::wstring tokenHash;
        int userId = 0;
        int sessionId = 0;
        bool admin = false;
        int64_t lastUsed = 0;
        bool beats = true;
    };

    CRemoteSessionStore() = default;
    CRemoteSessionStore(const CRemoteSessionStore&) = delete;
    CRemoteSessionStore& operator=(const CRemoteSessionStore&) = delete;
    ~CRemoteSessionStore();

    // Opens (or makes) the file and its table; true, or false with the cause in error.
    bool Open(const CString& path, CString& error);
    bool IsOpen() const { return m_db != nullptr; }
    void Close();

    // Every stored row; false when the read failed.
    bool LoadAll(std::vector<Row>& rows);
    // Each false when the write failed (logged).
    bool Put(const Row& row);
    bool Touch(const std::wstring& tokenHash, int64_t lastUsed);
    // The session's client beats.
    bool MarkBeating(const std::wstring& tokenHash);
    bool Remove(const std::wstring& tokenHash);
    // Removes the rows last used before the time.
    bool RemoveUnusedSince(int64_t time);

private:
    bool Run(const char* sql, const std::vector<std::string>& texts, const std::vector<int64_t>& numbers);

    sqlite3* m_db = nullptr;
};
