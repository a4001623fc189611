// COXWebDBClient: the requests and answers of the remote web database.
#include "OvAppDBAMod/OXWebDBClient.h"

#include <cwctype>
#include <memory>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringEncoder.h"
#include "OrvoCmnDll/markup/OXMarkup.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OrvoNetLib/HttpClient.h"
#include "OrvoPlatform/core/Format.h"
#include "OrvoPlatform/core/Number.h"
#include "OvAppDBAMod/OvAppDBAMod.h"

namespace {

// Pairs the operation the methods of this class ask for with the function name sent to the server.
struct Function {
    const wchar_t* operation;
    const wchar_t* name;
};

constexpr Function kFunctions[] = {
    {L"OpenDBConnection", L"TESTDBCONN"},   {L"ExecuteSQL", L"EXECUTESQL"},
    {L"ExecuteReader", L"READRECORDS"},     {L"SetDBBlob", L"SETDBBLOB"},
    {L"GetDBBlob", L"GETDBBLOB"},           {L"ExecuteBatchSQL", L"EXEBATCHSQL"},
    {L"ReadBatchSQLRecord", L"READRECORD"}, {L"GetDataBaseTables", L"GETDBSCHEMA"},
    {L"GetTableFields", L"TABLEFIELDS"},
};

CString IntText(long long value) {
    CString text;
    text.Format(L"%I64d", value);
    return text;
}

// The value of one hexadecimal digit in either case, or -1, which GetDBBlob uses to reject
// malformed data.
int HexDigit(wchar_t c) {
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

// Takes the host by value because it is lowered here. The bracketed form is listed since
// PlainHttpHost keeps the brackets of an IPv6 host.
bool IsLoopbackHost(CString host) {
    host.MakeLower();
    return host == L"localhost" || host == L"[::1]" || host == L"::1" || host.Left(4) == L"127.";
}

// The host of an "http://" address; empty for other schemes.
bool PlainHttpHost(const CString& url, CString& host) {
    CString lower = url;
    lower.Trim();
    if (lower.GetLength() < 7 || lower.Left(7).CompareNoCase(L"http://") != 0)
        return false;
    CString rest = lower.Mid(7);
    // The path is cut off before the search for "@", so that an "@" in a path or query is not
    // taken for the end of the user part. A rest of "name@db:8080/x" becomes "name@db:8080", then
    // "db:8080", then "db".
    int end = rest.FindOneOf(L"/?#");
    if (end >= 0)
        rest = rest.Left(end);
    int at = rest.ReverseFind(L'@');
    if (at >= 0)
        rest = rest.Mid(at + 1);
    // An IPv6 host holds colons itself, so it ends at its bracket and not at the first colon.
    if (rest.Left(1) == L"[") {
        int close = rest.Find(L']');
        host = close >= 0 ? rest.Left(close + 1) : rest;
    } else {
        int colon = rest.Find(L':');
        host = colon >= 0 ? rest.Left(colon) : rest;
    }
    return true;
}

// "HTTP 500 Internal Server Error" from the last status line of the response headers; empty
// when no response came.
CString StatusOfHeaders(const CString& headers) {
    CString status;
    int start = 0;
    while (start >= 0) {
        CString line = headers.Tokenize(L"\r\n", start);
        // Each status line replaces the one before, so after a redirect the final response counts.
        // "HTTP/1.1 404 Not Found" gives "HTTP 404 Not Found"; CallWebFunction relies on the code
        // starting at position 5.
        if (line.Left(5).CompareNoCase(L"HTTP/") == 0) {
            int blank = line.Find(L' ');
            status = blank > 0 ? L"HTTP " + line.Mid(blank + 1).Trim() : line;
        }
    }
    return status;
}

// What a person reads of a page that is not the answer: its title, else its text without tags,
// blanks folded, at most 200 characters.
CString Glimpse(const CString& page) {
    CString lower = page;
    lower.MakeLower();
    // Searched in the lowered copy but cut from the page itself, so the title keeps its case.
    // Without a complete title element end is not greater than close, and the whole page is used.
    int title = lower.Find(L"<title");
    int close = title >= 0 ? lower.Find(L'>', title) : -1;
    int end = close >= 0 ? lower.Find(L"</title", close) : -1;
    CString source = end > close ? page.Mid(close + 1, end - close - 1) : page;
    CString text;
    bool inTag = false;
    bool blank = false;
    for (int i = 0; i < source.GetLength() && text.GetLength() < 200; ++i) {
        wchar_t c = source[i];
        if (c == L'<')
            inTag = true;
        // A tag counts as a blank, so words parted only by tags do not run together:
        // "<b>Bad</b><i>gateway</i>" gives "Bad gateway".
        if (inTag) {
            inTag = c != L'>';
            blank = true;
            continue;
        }
        if (c == L' ' || c == L'\t' || c == L'\r' || c == L'\n') {
            blank = true;
            continue;
        }
        // The blank is written only when another character follows, which drops leading and
        // trailing ones and folds a run into one.
        if (blank && !text.IsEmpty())
            text += L' ';
        blank = false;
        text += c;
    }
    return text;
}

// Looks at the first 512 characters only, enough for a doctype or an opening tag without lowering
// a large answer.
bool LooksLikeHtml(const CString& answer) {
    CString start = answer.Left(512);
    start.MakeLower();
    return start.Find(L"<html") >= 0 || start.Find(L"<!doctype html") >= 0;
}

}  // namespace

COXWebDBClient::COXWebDBClient() {
    // No engine kind is known until OpenDBConnection has read one from the server.
    m_info.DatabaseType = -1;
}

// Null texts become empty ones. The proxy is used by later calls only when the host is not empty
// and the port is above 0.
void COXWebDBClient::SetProxy(const wchar_t* host, int port, const wchar_t* user, const wchar_t* password) {
    m_proxyHost = host ? host : L"";
    m_proxyPort = port;
    m_proxyUser = user ? user : L"";
    m_proxyPassword = password ? password : L"";
}

void COXWebDBClient::WarnWhenUnencrypted() {
    CString host;
    // Warns once, and not for https or the local machine. The flag is set only when a warning is
    // really given, so a later open with a plain http address still gets one.
    if (m_warned || !PlainHttpHost(m_info.DBConnectURL, host) || IsLoopbackHost(host))
        return;
    m_warned = true;
    g_AppLogger.LogWarn(L"The remote database password travels unencrypted to %s (plain http)", host);
}

// Posts one form request and returns the answer's text. Failures of the transfer come back as an
// error document in the same form as the server's own, so callers have one path for both. It also
// sets m_lastStatus, which ReadAnswer puts in its messages, so each answer must be read before the
// next call.
CString COXWebDBClient::CallWebFunction(const wchar_t* operation, const Params& params) {
    const wchar_t* name = nullptr;
    for (const Function& function : kFunctions)
        if (CString(operation ? operation : L"").CompareNoCase(function.operation) == 0)
            name = function.name;
    // An unknown operation sends nothing, gives empty text and leaves m_lastStatus as it was.
    if (!name)
        return CString();
    WarnWhenUnencrypted();
    CString body;
    // Builds KEY=value pairs joined by "&". Only the value is encoded, so keys must be plain
    // names; they are upper-cased, which makes "FuncName" go out as FUNCNAME. The key is taken by
    // value because MakeUpper changes it.
    auto add = [&body](CString key, const CString& value) {
        if (!body.IsEmpty())
            body += L"&";
        body += key.MakeUpper() + L"=" + COXStringEncoder::URLEncode(value);
    };
    for (const auto& [key, value] : params)
        add(key, value);
    // The password goes with every request, not only with the open.
    add(L"HANDKEY", m_info.DBUserPswd);
    add(L"FuncName", name);

    CHttpClient client;
    client.SetReqHtmlTimeOut(30000);
    if (!m_proxyHost.IsEmpty() && m_proxyPort > 0)
        client.SetHttpClientProxy(m_proxyHost, m_proxyPort, m_proxyUser, m_proxyPassword, CString());
    CString url = m_info.DBConnectURL;
    CString page;
    CString headers;
    CString extra;
    int ok = client.GetHtmlFromUrl(url, page, headers, extra, CString(), body);
    m_lastStatus = StatusOfHeaders(headers);
    // Code -1 with no text and an empty status together mean that no response came. ReadAnswer
    // knows this combination and names the address in its message.
    if (m_lastStatus.IsEmpty())
        return COXXMLReturnError(-1, CString()).GetDoc();  // no response
    // A failed call that still brought a page falls through, so that the server's own error text
    // can reach ReadAnswer.
    if (!ok && page.IsEmpty()) {
        // In "HTTP 200 OK" the character at position 5 is the first digit of the code; a "2" means
        // the server succeeded and only the reading of its answer failed.
        const bool success = m_lastStatus.Mid(5, 1) == L"2";
        return COXXMLReturnError(
                   -1, success ? L"The remote database's answer could not be read (" + m_lastStatus + L")"
                               : L"The remote database answered " + m_lastStatus)
            .GetDoc();
    }
    if (page.IsEmpty())
        return COXXMLReturnError(-1, L"The remote database gave an empty answer (" + m_lastStatus + L")")
            .GetDoc();
    return page;
}

template <class Markup>
int COXWebDBClient::ReadAnswer(const CString& answer, Markup& markup, CString* error) const {
    const CString status = m_lastStatus.IsEmpty() ? CString(L"no HTTP answer") : m_lastStatus;
    // Returns 0 so that each check can report and leave in one statement.
    auto fail = [error](const CString& text) {
        if (error)
            *error = text;
        return 0;
    };
    COXXMLReturnError judged(answer.GetString());
    if (!judged.IsSuccessed()) {
        CString text = judged.GetErrorString();
        if (!text.IsEmpty())
            return fail(text);
        if (judged.GetErrorCode() == -1 && m_lastStatus.IsEmpty())
            return fail(L"The remote database at " + m_info.DBConnectURL + L" did not answer");
        return fail(
            CString(FormatText(L"The remote database refused the request (code %d) without a text (%s)",
                               judged.GetErrorCode(), status)));
    }
    markup.SetDoc(answer);
    if (answer.IsEmpty())
        return fail(L"The remote database gave an empty answer (" + status + L")");
    const bool wellFormed = markup.IsWellFormed();
    CString root;
    if (wellFormed && markup.FindElem())
        root = markup.GetTagName();
    // Comes before the test for XML, because an HTML page may or may not be well-formed; both are
    // reported as a page with its title. The root name catches a page whose start does not show
    // the tag.
    if (LooksLikeHtml(answer) || root.CompareNoCase(L"html") == 0)
        return fail(L"The remote database answered with an HTML page, not its XML answer (" + status +
                    L"): " + Glimpse(answer));
    if (!wellFormed)
        return fail(L"The remote database's answer is not XML (" + status + L"): " + Glimpse(answer));
    // This comparison heeds case, unlike the one for html above.
    if (root != L"ROOT")
        return fail(L"The remote database gave an unexpected answer <" + root + L"> (" + status + L")");
    markup.IntoElem();
    if (!markup.FindElem(L"RESPONSE_OKFLAG"))
        return fail(L"The remote database's answer has no RESPONSE_OKFLAG (" + status + L")");
    if (TextToInt(markup.GetData()) == 0)
        return fail(L"The remote database refused the request without a text (" + status + L")");
    return 1;
}

int COXWebDBClient::OpenDBConnection(const DBCONNINFO& settings, CString* error) {
    m_connected = 0;
    // The kind comes from the server, not from the settings, so the known one is kept over the
    // copy. After a failed open it is still the previous kind, while m_connected is 0.
    int kind = m_info.DatabaseType;
    m_info = settings;
    m_info.DatabaseType = kind;
    if (m_info.DBConnectURL.IsEmpty()) {
        if (error)
            *error = GetAppDBModuleText(L"IDS_DBCONNECTURL_ISEMPTY", L"数据库连接地址为空");
        return 0;
    }
    CString answer = CallWebFunction(L"OpenDBConnection", {});
    // Judged here before ReadAnswer so that a failure without a text gets the module's own message
    // with the address. ReadAnswer then catches what is not a proper answer, such as an HTML page.
    COXXMLReturnError judged(answer.GetString());
    if (!judged.IsSuccessed()) {
        if (error) {
            CString message = judged.GetErrorString();
            if (message.IsEmpty())
                message.Format(GetAppDBModuleText(L"IDS_DBCONNECTURL_FAILED", L"连接远程数据库地址:%s失败"),
                               m_info.DBConnectURL);
            *error = message;
        }
        return 0;
    }
    COXMarkup markup;
    if (!ReadAnswer(answer, markup, error))
        return 0;
    CString type;
    if (markup.FindElem(L"DATABASE_TYPE"))
        type = markup.GetData();
    m_info.DatabaseType = TextToInt(type);
    m_connected = 1;
    // Kind 3 is MySQL. The quotes are doubled because the charset is put between quotes in the
    // statement: a'b becomes a''b.
    if (m_info.DatabaseType == 3 && !settings.DBCharset.IsEmpty()) {
        CString charset = settings.DBCharset;
        charset.Replace(L"'", L"''");
        CString sql;
        sql.Format(L"SET NAMES '%s'", charset);
        // When this fails, error may hold a text although the open returns 1, so callers go by the
        // return value.
        ExecuteSQL(sql, error, nullptr);  // its failure leaves the open successful
    }
    return 1;
}

int COXWebDBClient::ExecuteSQL(const wchar_t* sql, CString* error, int* affected) {
    CString answer = CallWebFunction(L"ExecuteSQL", {{L"SQL", sql ? sql : L""}});
    COXMarkup markup;
    if (!ReadAnswer(answer, markup, error))
        return 0;
    if (affected) {
        // Starts again at the first child of ROOT, so the count is found on either side of
        // RESPONSE_OKFLAG. Without the element affected keeps its value, so the caller should set
        // it beforehand.
        markup.ResetMainPos();
        if (markup.FindElem(L"RECORDS_AFFECTED"))
            *affected = TextToInt(markup.GetData());
    }
    return 1;
}

// The answer is parsed twice: by ReadAnswer for errors and by InitFromXML for the records. The
// caller owns the returned set; null means failure.
COXRecordSet* COXWebDBClient::ExecuteReader(const wchar_t* sql, CString* error, int page, int pageSize) {
    CString answer = CallWebFunction(
        L"ExecuteReader",
        {{L"SQL", sql ? sql : L""}, {L"PageNo", IntText(page)}, {L"PageSize", IntText(pageSize)}});
    COXMarkup markup;
    if (!ReadAnswer(answer, markup, error))
        return nullptr;
    auto records = std::make_unique<COXRecordSet>();
    if (!records->InitFromXML(answer, error))
        return nullptr;
    return records.release();
}

// Numbers the items from 1 and adds the number to each key: two items give SQLCOUNT=2, then
// SQL1_TYPE, SQL1, TABLENAME1 and so on, then the same with 2.
void COXWebDBClient::AddBatch(Params& params, CArray<EXESQLITEM*>& items) {
    params.emplace_back(L"SQLCOUNT", IntText(items.GetSize()));
    int n = 0;
    for (EXESQLITEM* item : items) {
        ++n;
        // A null item is sent with default values instead of being skipped, so the numbers run
        // without a gap up to SQLCOUNT.
        EXESQLITEM empty;
        const EXESQLITEM& it = item ? *item : empty;
        CString suffix = IntText(n);
        params.emplace_back(L"SQL" + suffix + L"_TYPE", IntText(it.SQLTYPE));
        params.emplace_back(L"SQL" + suffix, it.SQL);
        params.emplace_back(L"TABLENAME" + suffix, it.TABLENAME);
        params.emplace_back(L"FIELDNAME" + suffix, it.FIELDNAME);
        params.emplace_back(L"WHERE" + suffix, it.WHERE);
        params.emplace_back(L"LONGTEXT" + suffix, it.LONGTEXT);
    }
}

int COXWebDBClient::ExecuteBatchSQL(CArray<EXESQLITEM*>* items, CString* error) {
    // An empty batch returns 0 without a request and without a text in error.
    if (!items || items->IsEmpty())
        return 0;
    Params params;
    AddBatch(params, *items);
    COXMarkup markup;
    // The call is an argument, so it has finished and set m_lastStatus before ReadAnswer starts.
    return ReadAnswer(CallWebFunction(L"ExecuteBatchSQL", params), markup, error);
}

int COXWebDBClient::ReadBatchSQLRecord(CArray<EXESQLITEM*>* items, COXObject* out, CString* error) {
    if (!items || items->IsEmpty() || !out)
        return 0;
    Params params;
    AddBatch(params, *items);
    COXMarkup markup;
    if (!ReadAnswer(CallWebFunction(L"ReadBatchSQLRecord", params), markup, error))
        return 0;
    // Each child of RECORD becomes an entry of out under its tag name. An answer without RECORD
    // still returns 1 and adds nothing.
    if (markup.FindElem(L"RECORD")) {
        markup.IntoElem();
        while (markup.FindElem())
            out->SetAt(markup.GetTagName(), markup.GetData());
    }
    return 1;
}

int COXWebDBClient::GetDataBaseTables(CStringArray* names, CString* error) {
    if (!names)
        return 0;
    COXMarkup markup;
    if (!ReadAnswer(CallWebFunction(L"GetDataBaseTables", {}), markup, error))
        return 0;
    if (markup.FindElem(L"RECORD")) {
        markup.IntoElem();
        while (markup.FindElem()) {
            CString table;
            CString type;
            markup.IntoElem();
            if (markup.FindElem(L"TABLENAME"))
                table = markup.GetData();
            // Back to the first child, so that TABLENAME and TABLETYPE may come in either order.
            markup.ResetMainPos();
            if (markup.FindElem(L"TABLETYPE"))
                type = markup.GetData();
            // Must match the IntoElem above, or the outer loop would go on among the children of
            // this row instead of at the next row.
            markup.OutOfElem();
            // Other types, such as views, are left out. Names are added to what the list already
            // holds.
            if (!table.IsEmpty() && type.CompareNoCase(L"TABLE") == 0)
                names->Add(table);
        }
    }
    return 1;
}

int COXWebDBClient::GetTableFields(const wchar_t* table, CArray<COXField*>* fields, CString* error) {
    if (!fields)
        return 0;
    COXMarkup markup;
    if (!ReadAnswer(CallWebFunction(L"GetTableFields", {{L"TABLENAME", table ? table : L""}}), markup, error))
        return 0;
    if (markup.FindElem(L"RECORD")) {
        markup.IntoElem();
        while (markup.FindElem()) {
            auto field = std::make_unique<COXField>();
            markup.IntoElem();
            while (markup.FindElem())
                field->SetAt(markup.GetTagName(), markup.GetData());
            // Stands before the test for a name, so that a skipped row also leaves the markup at
            // the level of the rows.
            markup.OutOfElem();
            if (CString(field->GetFieldName()).IsEmpty())
                continue;  // a row without a name is skipped
            // The caller owns the fields from here on; a skipped one is freed by its unique_ptr.
            fields->Add(field.release());
        }
    }
    return 1;
}

int COXWebDBClient::GetDBBlob(const wchar_t* table, const wchar_t* field, const wchar_t* where, char** data,
                              int* size, CString* error) {
    COXMarkup markup;
    CString answer = CallWebFunction(L"GetDBBlob", {{L"TABLENAME", table ? table : L""},
                                                    {L"FIELDNAME", field ? field : L""},
                                                    {L"WHERE", where ? where : L""}});
    if (!ReadAnswer(answer, markup, error))
        return 0;
    CString hex;
    if (markup.FindElem(L"BLOBDATA"))
        hex = markup.GetData();
    hex.Trim();
    // No data counts as success, but data and size are not touched, so the caller must set them
    // before the call to tell this case.
    if (hex.IsEmpty())
        return 1;
    int length = hex.GetLength();
    // The whole text is checked before any byte is made, so malformed data leaves data and size
    // unchanged. An odd length fails, since each byte takes two digits.
    bool good = length % 2 == 0;
    for (int i = 0; good && i < length; ++i)
        good = HexDigit(hex[i]) >= 0;
    if (!good) {
        if (error)
            *error = L"malformed BLOBDATA in the answer";
        return 0;
    }
    // "4A6F" gives two bytes: 4 * 16 + 10 = 74 and 6 * 16 + 15 = 111.
    auto bytes = std::make_unique<char[]>(static_cast<size_t>(length / 2));
    for (int i = 0; i < length / 2; ++i)
        bytes[static_cast<size_t>(i)] =
            static_cast<char>(HexDigit(hex[2 * i]) * 16 + HexDigit(hex[2 * i + 1]));
    if (size)
        *size = length / 2;
    // The caller takes over the array and frees it with delete[]. When data is null the array is
    // freed here and only the size is reported.
    if (data)
        *data = bytes.release();
    return 1;
}

int COXWebDBClient::SetDBBlob(const wchar_t* table, const wchar_t* field, const wchar_t* where,
                              const void* data, int size, CString* error) {
    static const wchar_t kDigits[] = L"0123456789ABCDEF";
    std::wstring hex;
    // Unsigned, so that the shift below gives an index from 0 to 15; a negative char would index
    // before the digits. Byte 175 gives "A" (10) and "F" (15).
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    hex.reserve(static_cast<size_t>(size > 0 ? size : 0) * 2);
    // Null data or a size of 0 or less sends an empty LONGTEXT.
    for (int i = 0; bytes && i < size; ++i) {
        hex.push_back(kDigits[bytes[i] >> 4]);
        hex.push_back(kDigits[bytes[i] & 15]);
    }
    COXMarkup markup;
    return ReadAnswer(CallWebFunction(L"SetDBBlob", {{L"TABLENAME", table ? table : L""},
                                                     {L"FIELDNAME", field ? field : L""},
                                                     {L"WHERE", where ? where : L""},
                                                     {L"LONGTEXT", CString(std::move(hex))}}),
                      markup, error);
}
