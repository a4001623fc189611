// A remote web database for tests: a cpp-httplib server on 127.0.0.1 (a free port) that answers
// the nine form-post functions of the web-database client from a SQLite file, and records every
// request body. A test may set the answer of one function (canned, with its HTTP status and
// content type) to try the client's reading of odd answers, and the engine kind TESTDBCONN
// reports. Values arrive URL-encoded in the ANSI
// code page. Thread-safe.
#pragma once

#include <httplib.h>
#include <sqlite3.h>

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OrvoPlatform/core/String.h"

// Answers each form post from a SQLite connection or from a canned reply, and keeps the request
// bodies for the test to read. The constructor opens the database and starts a listening thread;
// the handler then looks for a canned reply and otherwise calls Answer, which runs SQL through
// Query, Run or SetBlob and wraps the result with Ok or Error. The test's thread and the handler
// share the connection, the canned replies, the kind and the bodies, all under m_lock. The private
// helpers take no lock and count on the handler holding it.
class WebDatabaseServer {
public:
    explicit WebDatabaseServer(const CString& databaseFile) {
        sqlite3_open(databaseFile.ToUtf8().GetString(), &m_db);
        m_server.Post("/db", [this](const httplib::Request& request, httplib::Response& response) {
            // Held for the whole request, SQL included, so requests are answered one at a time and
            // Error reads the message of its own request's statement. The mutex is not recursive:
            // nothing called from here may use Exec, Can, SetKind or Bodies.
            std::lock_guard<std::mutex> lock(m_lock);
            // Recorded before the function is looked up, so canned and unknown functions leave
            // their bodies too.
            m_bodies.push_back(request.body);
            std::map<std::string, CString> params;
            for (const auto& [key, value] : request.params)
                params[key] = CString::FromAnsi(value);
            CString function = params["FUNCNAME"];
            auto canned = m_canned.find(function);
            if (canned != m_canned.end()) {
                response.status = canned->second.status;
                // The text goes out as UTF-8 whatever charset the type names; the type only sets
                // the header.
                response.set_content(canned->second.answer.ToUtf8().GetString(), canned->second.type);
                return;
            }
            std::wstring answer = Answer(function, params);
            response.set_content(CString(answer).ToUtf8().GetString(), "text/xml; charset=utf-8");
        });
        // The port is known before the thread starts and does not change afterwards, so Url reads
        // it without the lock.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // The constructor returns only once the server runs, so a test can post at once and an
        // early destructor has a running server to stop.
        while (!m_server.is_running())
            std::this_thread::yield();
    }
    ~WebDatabaseServer() {
        // The order matters: stop ends the listening call, join waits for it to return, and only
        // then can the connection close with no handler using it.
        m_server.stop();
        m_thread.join();
        sqlite3_close(m_db);
    }
    WebDatabaseServer(const WebDatabaseServer&) = delete;
    WebDatabaseServer& operator=(const WebDatabaseServer&) = delete;

    CString Url() const {
        CString url;
        url.Format(L"http://127.0.0.1:%d/db", m_port);
        return url;
    }
    // The answer of function (its FUNCNAME) from now on, with that HTTP status and content type.
    void Can(const wchar_t* function, const CString& answer, int status = 200,
             const char* type = "text/xml; charset=utf-8") {
        std::lock_guard<std::mutex> lock(m_lock);
        // Replaces an earlier reply for the same function. Nothing removes one, so it holds for
        // the life of the server.
        m_canned[function] = Canned{answer, status, type};
    }
    void SetKind(int kind) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_kind = kind;
    }
    std::vector<std::string> Bodies() const {
        // The copy is made under the lock, so the caller can walk it while new requests add
        // bodies.
        std::lock_guard<std::mutex> lock(m_lock);
        return m_bodies;
    }
    // Runs a statement on the server's file.
    bool Exec(const char* sql) {
        // Keeps the statement out of a batch, which holds the lock from BEGIN to COMMIT or
        // ROLLBACK.
        std::lock_guard<std::mutex> lock(m_lock);
        return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }

private:
    static std::wstring Escape(const CString& text) {
        std::wstring out;
        for (wchar_t c : text.str()) {
            if (c == L'<')
                out += L"&lt;";
            else if (c == L'>')
                out += L"&gt;";
            else if (c == L'&')
                out += L"&amp;";
            else
                out += c;
        }
        return out;
    }
    // Only the value is escaped. The name is written as it stands, so a queried column needs a
    // name valid in XML; give an expression such as count(*) an alias.
    static std::wstring Element(const wchar_t* name, const CString& value) {
        return std::wstring(L"<") + name + L">" + Escape(value) + L"</" + name + L">";
    }
    static std::wstring Ok(const std::wstring& children) {
        return L"<ROOT><RESPONSE_OKFLAG>1</RESPONSE_OKFLAG>" + children + L"</ROOT>";
    }
    // Call it before any further statement on the connection, which would replace the message.
    std::wstring Error() {
        return COXXMLReturnError(1, CString::FromUtf8(sqlite3_errmsg(m_db))).GetDoc().str();
    }

    // The rows of a query: names and values as text (null: empty).
    bool Query(const CString& sql, std::vector<CString>& names, std::vector<std::vector<CString>>& rows) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.ToUtf8().GetString(), -1, &statement, nullptr) != SQLITE_OK)
            return false;
        int count = sqlite3_column_count(statement);
        // Filled before stepping, so a query without rows still reports its columns.
        for (int i = 0; i < count; ++i)
            names.push_back(CString::FromUtf8(sqlite3_column_name(statement, i)));
        int rc;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            rows.emplace_back();
            for (int i = 0; i < count; ++i) {
                // SQLite converts numbers to text here. NULL gives a null pointer and ends as an
                // empty string, the same as stored empty text.
                const unsigned char* text = sqlite3_column_text(statement, i);
                rows.back().push_back(text ? CString::FromUtf8(reinterpret_cast<const char*>(text))
                                           : CString());
            }
        }
        sqlite3_finalize(statement);
        // A failure midway also ends the loop, so rows may be partly filled when this is false.
        return rc == SQLITE_DONE;
    }
    bool Run(const CString& sql) {
        return sqlite3_exec(m_db, sql.ToUtf8().GetString(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    bool SetBlob(const CString& table, const CString& field, const CString& where, const std::string& bytes) {
        // Names and conditions cannot be bound as parameters, so they are joined as text; only the
        // bytes are bound. A condition that matches no row still counts as success.
        CString sql = L"UPDATE " + table + L" SET " + field + L"=? WHERE " + where;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.ToUtf8().GetString(), -1, &statement, nullptr) != SQLITE_OK)
            return false;
        sqlite3_bind_blob(statement, 1, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        bool ok = sqlite3_step(statement) == SQLITE_DONE;
        sqlite3_finalize(statement);
        return ok;
    }
    static std::string FromHex(const CString& hex) {
        std::string bytes;
        // Two digits make one byte: "4A6F" gives 0x4A and 0x6F. An odd last digit is dropped, and
        // stoi throws on a pair such as "zz".
        for (int i = 0; i + 1 < hex.GetLength(); i += 2)
            bytes.push_back(static_cast<char>(std::stoi(hex.Mid(i, 2).ToUtf8().GetString(), nullptr, 16)));
        return bytes;
    }

    // The map is not const because operator[] adds an empty value for a missing parameter, so
    // missing and empty read alike.
    std::wstring Answer(const CString& function, std::map<std::string, CString>& p) {
        if (function == L"TESTDBCONN")
            return Ok(Element(L"DATABASE_TYPE", CString(std::to_wstring(m_kind))));
        if (function == L"EXECUTESQL") {
            if (!Run(p["SQL"]))
                return Error();
            return Ok(Element(L"RECORDS_AFFECTED", CString(std::to_wstring(sqlite3_changes(m_db)))));
        }
        if (function == L"READRECORDS") {
            CString sql = p["SQL"];
            // stoi throws on empty text, hence the "0" for a missing number.
            int page = std::stoi(p["PAGENO"].IsEmpty() ? "0" : p["PAGENO"].ToUtf8().GetString());
            int size = std::stoi(p["PAGESIZE"].IsEmpty() ? "0" : p["PAGESIZE"].ToUtf8().GetString());
            // Pages count from 1: page 3 of size 20 appends LIMIT 40,20, skipping 40 rows. If
            // either number is 0 the whole result is returned.
            if (page > 0 && size > 0)
                sql.AppendFormat(L" LIMIT %d,%d", (page - 1) * size, size);
            std::vector<CString> names;
            std::vector<std::vector<CString>> rows;
            if (!Query(sql, names, rows))
                return Error();
            std::wstring fields, records;
            for (const CString& name : names)
                fields += L"<FIELD_ITEM>" + Element(L"FIELDNAME", name) + L"</FIELD_ITEM>";
            for (const auto& row : rows) {
                records += L"<RECORD_ITEM>";
                for (size_t i = 0; i < names.size(); ++i)
                    records += Element(names[i], row[i]);
                records += L"</RECORD_ITEM>";
            }
            return Ok(L"<FIELD>" + fields + L"</FIELD><RECORD>" + records + L"</RECORD>");
        }
        if (function == L"SETDBBLOB")
            return SetBlob(p["TABLENAME"], p["FIELDNAME"], p["WHERE"], FromHex(p["LONGTEXT"])) ? Ok(L"")
                                                                                               : Error();
        if (function == L"GETDBBLOB") {
            CString sql =
                L"SELECT hex(" + p["FIELDNAME"] + L") FROM " + p["TABLENAME"] + L" WHERE " + p["WHERE"];
            std::vector<CString> names;
            std::vector<std::vector<CString>> rows;
            if (!Query(sql, names, rows))
                return Error();
            // No matching row and a NULL field both give an empty BLOBDATA with the success flag.
            return Ok(Element(L"BLOBDATA", rows.empty() ? CString() : rows[0][0]));
        }
        if (function == L"EXEBATCHSQL" || function == L"READRECORD") {
            int count = std::stoi(p["SQLCOUNT"].IsEmpty() ? "0" : p["SQLCOUNT"].ToUtf8().GetString());
            std::wstring record;
            // One transaction spans the batch, so a failing statement undoes those before it.
            Run(L"BEGIN");
            for (int n = 1; n <= count; ++n) {
                // Parameters are numbered from 1, as in SQL1 and SQL1_TYPE. In a batch, type 0
                // carries a whole statement and type 1 builds an update from its parts; READRECORD
                // runs type 0 only, and other types are passed over.
                std::string i = std::to_string(n);
                int type = std::stoi(
                    p["SQL" + i + "_TYPE"].IsEmpty() ? "0" : p["SQL" + i + "_TYPE"].ToUtf8().GetString());
                bool ok = true;
                if (function == L"EXEBATCHSQL" && type == 0) {
                    ok = Run(p["SQL" + i]);
                } else if (function == L"EXEBATCHSQL" && type == 1) {
                    ok = Run(L"UPDATE " + p["TABLENAME" + i] + L" SET " + p["FIELDNAME" + i] + L"='" +
                             p["LONGTEXT" + i] + L"' WHERE " + p["WHERE" + i]);
                } else if (type == 0) {
                    std::vector<CString> names;
                    std::vector<std::vector<CString>> rows;
                    ok = Query(p["SQL" + i], names, rows);
                    // Only the first row counts, and the columns of successive queries gather in
                    // one RECORD.
                    for (size_t c = 0; ok && !rows.empty() && c < names.size(); ++c)
                        record += Element(names[c], rows[0][c]);
                }
                if (!ok) {
                    // Taken before the rollback, which would overwrite SQLite's message.
                    std::wstring error = Error();
                    Run(L"ROLLBACK");
                    return error;
                }
            }
            Run(L"COMMIT");
            return function == L"READRECORD" ? Ok(L"<RECORD>" + record + L"</RECORD>") : Ok(L"");
        }
        if (function == L"GETDBSCHEMA") {
            std::vector<CString> names;
            std::vector<std::vector<CString>> rows;
            Query(L"SELECT name FROM sqlite_master WHERE type='table'", names, rows);
            std::wstring list;
            for (const auto& row : rows)
                list +=
                    L"<ROW>" + Element(L"TABLENAME", row[0]) + Element(L"TABLETYPE", L"table") + L"</ROW>";
            return Ok(L"<RECORD>" + list + L"</RECORD>");
        }
        if (function == L"TABLEFIELDS") {
            std::vector<CString> names;
            std::vector<std::vector<CString>> rows;
            if (!Query(L"PRAGMA table_info(" + p["TABLENAME"] + L")", names, rows))
                return Error();
            std::wstring list;
            // In table_info, column 1 is the name and column 2 the declared type: INTEGER or
            // BIGINT gives 2, TEXT gives 0. An unknown table has no rows, so the list is empty
            // rather than an error.
            for (const auto& row : rows)
                list += L"<ROW>" + Element(L"FIELDNAME", row[1]) +
                        Element(L"FIELDTYPE", row[2].Find(L"INT") >= 0 ? L"2" : L"0") + L"</ROW>";
            return Ok(L"<RECORD>" + list + L"</RECORD>");
        }
        return COXXMLReturnError(1, L"unknown function").GetDoc().str();
    }

    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    // Mutable so that the const Bodies can lock it.
    mutable std::mutex m_lock;
    sqlite3* m_db = nullptr;
    int m_kind = 4;
    struct Canned {
        CString answer;
        int status = 200;
        std::string type;
    };
    std::map<CString, Canned> m_canned;
    std::vector<std::string> m_bodies;
};
