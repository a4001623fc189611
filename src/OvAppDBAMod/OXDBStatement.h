// COXDBStatement: the statement a connection keeps for its caller (IDbStatement). On SQLite it
// holds its own prepared statement, outside the connection's cache of statements found by text,
// and a run binds, steps and resets it in one short path; the connection finalises it before its
// database closes, and the next run prepares it again (through the connection's statement frame,
// which also connects on demand). The other engines run it through the bound ExecuteSQL and
// ExecuteReader by its text. Internal to the module; used by its connection's thread only.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "OrvoPlatform/core/String.h"
#include "OvAppDBAMod/IDbConnection.h"

class COXDBConnection;

class COXDBStatement final : public IDbStatement {
public:
    COXDBStatement(COXDBConnection& connection, const wchar_t* sql);
    COXDBStatement(const COXDBStatement&) = delete;
    COXDBStatement& operator=(const COXDBStatement&) = delete;
    ~COXDBStatement() override;

    void Release() override;
    int Execute(std::span<const std::wstring_view> values, CString* error, int* affected) override;
    int Execute(const CStringArray& values, CString* error, int* affected) override;
    int ReadInteger(std::span<const std::wstring_view> values, long long* value, CString* error) override;
    int ExecuteUtf8(std::span<const std::string_view> values, CString* error, int* affected,
                    std::uint64_t wholes) override;
    int ReadIntegerUtf8(std::span<const std::string_view> values, long long* value, CString* error) override;
    int ColumnTakesWholes(std::wstring_view table, std::wstring_view column) override;

    // Finalises the SQLite statement; before the connection's database closes.
    void Finalise();
    // The connection is gone: every later run fails.
    void Detach() {
        Finalise();
        m_connection = nullptr;
    }

private:
    // One run: values (a CStringArray or views) bound (those of wholes' bits as integers, as
    // ExecuteUtf8 tells), then run to its end (integer null) or its first row read into *integer.
    template <class Values>
    int Run(const Values& values, CString* error, int* affected, long long* integer,
            std::uint64_t wholes = 0);
    // The run on the prepared SQLite statement with its values in UTF-8 (m_parameters of them):
    // true, or false with the statement reset and its bindings cleared (EngineText tells why).
    // Inlined into each run, so that a run is one frame, as a caller's own loop over the engine.
    [[gnu::always_inline]] inline bool StepSQLite(const std::string_view* values, int* affected,
                                                  long long* integer, std::uint64_t wholes);
    // The engine's text of the last failure on the statement's database.
    [[gnu::cold, gnu::noinline]] CString EngineText() const;
    // A run that does not take the short path: not connected or not prepared yet, another engine,
    // or the values not as many as the placeholders; through the connection's statement frame.
    template <class Values>
    [[gnu::cold, gnu::noinline]] int RunFramed(const Values& values, CString* error, int* affected,
                                               long long* integer, std::uint64_t wholes);
    // The short path's failure reported and handed out.
    [[gnu::cold, gnu::noinline]] int Failed(CString& text, CString* error);

    // The last column answer, kept while the connection's schema epoch is the one it was asked
    // at; it is used only once a run after the ask found the statement not prepared again (so the
    // schema it was read from was the file's), and a run that prepares it again drops it.
    struct ColumnAnswer {
        std::wstring table;
        std::wstring column;
        std::uint64_t epoch = 0;  // 0: none kept
        int reprepares = 0;       // SQLite's count of the statement's preparations at the ask
        bool confirmed = false;
        int takesWholes = 0;
    };
    // Keeps or drops the answer after a successful step.
    void NoteRun();

    COXDBConnection* m_connection;
    CString m_sql;
    sqlite3_stmt* m_sqlite = nullptr;
    int m_parameters = 0;
    // Neither a query nor a row change by its first word: a run may change the schema.
    bool m_mayChangeSchema = false;
    ColumnAnswer m_answer;
};
