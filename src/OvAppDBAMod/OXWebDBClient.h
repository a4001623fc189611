// COXWebDBClient: the remote web database (engine kind 6). Every operation is one HTTP POST of
// URL-encoded form fields (values in the ANSI code page) to the settings' address, with a
// request time-out of 30 s and the proxy when its host is set and its port is above 0; the
// answer is an "ERROR" document or a "ROOT" document whose "RESPONSE_OKFLAG" comes before the
// operation's own children. Each request uses a new HTTP client. The password travels as
// HANDKEY, which the peer requires; it is never logged, and a plain "http://" address whose host
// is not a loopback address gets one WARN line per client saying that it travels unencrypted.
// Held by value in the connection; used by one thread at a time.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "OrvoCmnDll/foundation/OXField.h"
#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"
#include "OvAppDBAMod/DBConnInfo.h"
#include "OvAppDBAMod/IDbConnection.h"

class COXObject;
class COXRecordSet;

class COXWebDBClient {
public:
    // The parameters of one request in the order they travel; keys are sent upper-cased.
    using Params = std::vector<std::pair<CString, CString>>;

    COXWebDBClient();

    void SetProxy(const wchar_t* host, int port, const wchar_t* user, const wchar_t* password);
    void Close() { m_connected = 0; }
    int IsConnected() const { return m_connected; }
    // The remote engine kind after a successful open; -1 before.
    int GetDBType() const { return m_info.DatabaseType; }

    int OpenDBConnection(const DBCONNINFO& settings, CString* error);
    int ExecuteSQL(const wchar_t* sql, CString* error, int* affected);
    // A new record set the caller owns, or null.
    COXRecordSet* ExecuteReader(const wchar_t* sql, CString* error, int page, int pageSize);
    int ExecuteBatchSQL(CArray<EXESQLITEM*>* items, CString* error);
    int ReadBatchSQLRecord(CArray<EXESQLITEM*>* items, COXObject* out, CString* error);
    int GetDataBaseTables(CStringArray* names, CString* error);
    // BLOBDATA as bytes into a new array the caller frees; empty BLOBDATA leaves both outputs
    // untouched, and digits that are not a whole number of hexadecimal pairs fail.
    int GetDBBlob(const wchar_t* table, const wchar_t* field, const wchar_t* where, char** data, int* size,
                  CString* error);
    int SetDBBlob(const wchar_t* table, const wchar_t* field, const wchar_t* where, const void* data,
                  int size, CString* error);
    int GetTableFields(const wchar_t* table, CArray<COXField*>* fields, CString* error);

    // The answer text of operation (its name as the connection calls it) for params; an unknown
    // operation answers empty text without a request. No response answers an error document
    // with code -1 and no text; a status other than 2xx or an empty body one with code -1 and a
    // text naming the HTTP status.
    CString CallWebFunction(const wchar_t* operation, const Params& params);

private:
    // Judges an answer: 1 when it is a ROOT document with a nonzero RESPONSE_OKFLAG (markup then
    // placed after that element, inside ROOT). Else 0, with the server's error string, or a text
    // that names the HTTP status of the last request and says what came: a refusal without a
    // text, an HTML page (its title), text that is not XML (its start), another document.
    template <class Markup>
    int ReadAnswer(const CString& answer, Markup& markup, CString* error) const;
    static void AddBatch(Params& params, CArray<EXESQLITEM*>& items);
    void WarnWhenUnencrypted();

    DBCONNINFO m_info;
    CString m_lastStatus;  // "HTTP 200 OK" of the last request; empty when no response came
    int m_connected = 0;
    bool m_warned = false;
    CString m_proxyHost;
    int m_proxyPort = 0;
    CString m_proxyUser;
    CString m_proxyPassword;
};
