// The remote web database (engine kind 6) against a loopback server answering from a SQLite
// file: what travels on the wire, how odd answers are read, and the connection's operations
// through the client.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DbTestSupport.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OvAppDBAMod/IDataReader.h"
#include "common/AppLogCapture.h"
#include "common/WebDatabaseServer.h"

namespace {

// Drives a real client connection over loopback HTTP and checks both ends: the request bodies the
// server recorded and the results, texts and log lines the client gives back. A fixture supplies
// the server with a small table, the connection settings and a search through the recorded bodies.
// Where a test needs an answer the server would not give by itself, it sets one for a named
// function before making the call that meets it. Recorded bodies pile up over a test, so checks
// that count or index them depend on the order of the calls before them.
struct ReleaseReader {
    void operator()(IDataReader* reader) const { reader->Release(); }
};
using ReaderPtr = std::unique_ptr<IDataReader, ReleaseReader>;

// GoogleTest builds a new fixture object for each test, so rows changed and bodies recorded by one
// test are not seen by the next.
class DbWebTest : public ::testing::Test {
protected:
    // The rows go straight into the server's database, not through a client, so no request is
    // recorded here; OpeningEdgeCases relies on that when it expects no bodies. A failed ASSERT in
    // SetUp keeps the test body from running.
    void SetUp() override {
        ASSERT_TRUE(m_server.Exec("CREATE TABLE T1(ID INT PRIMARY KEY, NAME VARCHAR(20), DATA BLOB)"));
        ASSERT_TRUE(m_server.Exec("INSERT INTO T1(ID, NAME) VALUES(1,'one'),(2,'two'),(3,'three')"));
    }

    // The password holds an ampersand on purpose: sent unencoded it would end the HANDKEY field of
    // the form body early.
    DBCONNINFO Info(const wchar_t* charset = L"") {
        DBCONNINFO info;
        info.DatabaseType = 6;
        info.DBConnectURL = m_server.Url();
        info.DBUserPswd = L"Hand&Key!";
        info.DBCharset = charset;
        return info;
    }
    // Returns a value, so it can't use ASSERT, which returns from the function with nothing. After
    // a failed connect the test goes on with a connection that is not open.
    std::unique_ptr<COXDBConnection> Open(const wchar_t* charset = L"") {
        auto db = std::make_unique<COXDBConnection>();
        db->SetConnInfo(Info(charset));
        CString error;
        EXPECT_EQ(db->Connect(&error), 1) << Utf8(error);
        return db;
    }
    // Whether some request body holds part.
    bool Sent(const std::string& part) {
        // Looks through the bodies since the start of the test, not just the last one, so a match
        // may come from an earlier call and a negative check covers the whole test.
        for (const std::string& body : m_server.Bodies())
            if (body.find(part) != std::string::npos)
                return true;
        return false;
    }

    // Must stay above m_server: the server's initializer uses the folder's path, and members are
    // destroyed in reverse order, so the server goes before the folder that holds its file.
    ScratchFolder m_folder;
    WebDatabaseServer m_server{m_folder / L"remote.db"};
};

// The three opens share one server, and the body indexes at the end depend on their order and on
// the first one sending nothing.
TEST_F(DbWebTest, OpeningEdgeCases) {
    // No address: nothing is sent.
    {
        COXDBConnection db;
        DBCONNINFO info = Info();
        info.DBConnectURL.Empty();
        db.SetConnInfo(info);
        CString error;
        EXPECT_EQ(db.Connect(&error), 0);
        EXPECT_EQ(error, L"数据库连接地址为空");
        EXPECT_TRUE(m_server.Bodies().empty());
    }
    // An empty error string names the address.
    m_server.Can(L"TESTDBCONN", COXXMLReturnError(0, L"").GetDoc());
    {
        COXDBConnection db;
        db.SetConnInfo(Info());
        CString error;
        EXPECT_EQ(db.Connect(&error), 0);
        // The refusal came with an empty text, so the client puts its own in place, with the
        // address that was tried.
        EXPECT_EQ(error, L"连接远程数据库地址:" + m_server.Url() + L"失败");
    }
    // A MySQL engine behind it gets the character set once; its failure leaves the open good.
    m_server.Can(L"TESTDBCONN",
                 L"<ROOT><RESPONSE_OKFLAG>1</RESPONSE_OKFLAG><DATABASE_TYPE>3</DATABASE_TYPE></ROOT>");
    m_server.Can(L"EXECUTESQL", COXXMLReturnError(5, L"no such charset").GetDoc());
    auto db = Open(L"gbk");
    // The type comes from DATABASE_TYPE in the answer and replaces the 6 set by Info.
    EXPECT_EQ(db->GetDBType(), 3);
    std::vector<std::string> bodies = m_server.Bodies();
    ASSERT_EQ(bodies.size(), 3u);  // the refused open, this open, its character set
    EXPECT_NE(bodies[1].find("FUNCNAME=TESTDBCONN"), std::string::npos) << bodies[1];
    // The statement is percent-encoded: blanks become %20 and the quotes around gbk become %27.
    EXPECT_NE(bodies[2].find("SQL=SET%20NAMES%20%27gbk%27"), std::string::npos) << bodies[2];
    EXPECT_NE(bodies[2].find("FUNCNAME=EXECUTESQL"), std::string::npos) << bodies[2];
}

TEST_F(DbWebTest, WireFormAndHandKey) {
    // Both captures are in place before the open, so lines logged while connecting are checked for
    // the password too.
    AppLogCapture log(3);
    AppLogCapture sqlLog(3, g_SQLLogger);
    auto db = Open();
    EXPECT_EQ(db->GetDBType(), 4);
    // Starts at -1 so that the 0 expected below proves the call wrote the count.
    int affected = -1;
    CString error;
    // No row has ID 9, so the statement succeeds with 0 rows affected. The literal gathers
    // characters that matter in a form body or a URL.
    EXPECT_EQ(db->ExecuteSQL(L"UPDATE T1 SET NAME='a&b=c%d+e f#g@h$i' WHERE ID=9", &error, &affected), 1)
        << Utf8(error);
    EXPECT_EQ(affected, 0);
    // What would break the form body is encoded: = as %3D, & as %26, % as %25, + as %2B, a blank
    // as %20 and a quote as %27. The characters #, @ and $ travel as they are.
    EXPECT_TRUE(Sent("SQL=UPDATE%20T1%20SET%20NAME%3D%27a%26b%3Dc%25d%2Be%20f#g@h$i%27%20WHERE%20ID%3D9"));
    EXPECT_TRUE(Sent("HANDKEY=Hand%26Key!"));
    // Page 2 of size 2 over the IDs 1, 2, 3 holds just the row with ID 3, so the second MoveNext
    // below answers 0. The reader is declared after db and is therefore released before the
    // connection goes.
    ReaderPtr reader(db->ExecuteReader(L"SELECT ID FROM T1 ORDER BY ID", &error, 2, 2));
    ASSERT_TRUE(reader) << Utf8(error);
    EXPECT_TRUE(Sent("PAGENO=2&PAGESIZE=2"));
    ASSERT_EQ(reader->MoveNext(), 1);
    // The column is ID, so the lookup ignores case; a name that is not in the row gives an empty
    // value, not a failure.
    EXPECT_EQ(reader->GetFieldValue(L"id"), L"3");
    EXPECT_EQ(reader->GetFieldValue(L"NOPE"), L"");
    EXPECT_EQ(reader->MoveNext(), 0);
    // An answer without RECORDS_AFFECTED is still a success, and the caller may pass null for the
    // count.
    m_server.Can(L"EXECUTESQL", L"<ROOT><RESPONSE_OKFLAG>1</RESPONSE_OKFLAG></ROOT>");
    EXPECT_EQ(db->ExecuteSQL(L"DELETE FROM T1 WHERE ID=9", &error, nullptr), 1);
    // The password reaches no log line, and a loopback address warns of nothing.
    std::vector<CString> lines = log.WideLines();
    for (const CString& line : sqlLog.WideLines())
        lines.push_back(line);
    for (const CString& line : lines) {
        // Find gives a negative index when nothing matches. The text looked for leaves out the
        // last character of the password, so a line with the password cut short by one is caught
        // as well.
        EXPECT_LT(line.Find(L"Hand&Key"), 0) << Utf8(line);
        EXPECT_LT(line.Find(L"WARN"), 0) << Utf8(line);
    }
}

// Refusals used to carry no text: a refusal flag, an HTML error page or an unexpected document
// gave an empty error text, and an empty body gave the raw HTTP headers. Each now says what came,
// with the HTTP status, and the client goes on.
TEST_F(DbWebTest, RefusalsSayWhatCameWithTheHttpStatus) {
    // One connection serves all the rows below, so an odd answer that left it unusable would fail
    // the rows after it.
    auto db = Open();
    // Each row is one answer with its status and content type, and the whole error text expected
    // for it. An HTTP error status wins over the body: the 500 page is reported by its status and
    // not by its title, and the empty 503 is not called an empty answer. An error text sent by the
    // server is passed on unchanged, without the status.
    struct Odd {
        const char* name;
        CString answer;
        int status;
        const char* type;
        const wchar_t* text;
    } odd[] = {
        {"the refusal flag", L"<ROOT><RESPONSE_OKFLAG>0</RESPONSE_OKFLAG></ROOT>", 200, "text/xml",
         L"The remote database refused the request without a text (HTTP 200 OK)"},
        {"no refusal flag", L"<ROOT><RECORDS_AFFECTED>1</RECORDS_AFFECTED></ROOT>", 200, "text/xml",
         L"The remote database's answer has no RESPONSE_OKFLAG (HTTP 200 OK)"},
        {"an error without text", COXXMLReturnError(7, L"").GetDoc(), 200, "text/xml",
         L"The remote database refused the request (code 7) without a text (HTTP 200 OK)"},
        {"an error with its text", COXXMLReturnError(7, L"no such table: T9").GetDoc(), 200, "text/xml",
         L"no such table: T9"},
        {"an HTML error page", L"<html><head><title>Internal Error</title></head><body>x</body></html>", 500,
         "text/html", L"The remote database answered HTTP 500 Internal Server Error"},
        {"an HTML page served as the answer",
         L"<!DOCTYPE html>\n<html><head><title>Sign in</title></head><body><form/></body></html>", 200,
         "text/html",
         L"The remote database answered with an HTML page, not its XML answer (HTTP 200 OK): Sign in"},
        {"text that is not XML", L"Fatal error: out of memory in db.php", 200, "text/plain",
         L"The remote database's answer is not XML (HTTP 200 OK): Fatal error: out of memory in db.php"},
        {"another document", L"<RESULT><OK>1</OK></RESULT>", 200, "text/xml",
         L"The remote database gave an unexpected answer <RESULT> (HTTP 200 OK)"},
        {"an empty body", L"", 200, "text/xml", L"The remote database gave an empty answer (HTTP 200 OK)"},
        {"an empty body with an error status", L"", 503, "text/xml",
         L"The remote database answered HTTP 503 Service Unavailable"},
    };
    for (const Odd& row : odd) {
        SCOPED_TRACE(row.name);
        m_server.Can(L"EXECUTESQL", row.answer, row.status, row.type);
        // Declared inside the loop so that a text left by one row can't satisfy the next.
        CString error;
        EXPECT_EQ(db->ExecuteSQL(L"DELETE FROM T1 WHERE ID=9", &error, nullptr), 0);
        EXPECT_EQ(error, row.text) << Utf8(error);
    }
    // A plain success after the ten odd answers shows that the connection still works.
    m_server.Can(L"EXECUTESQL", L"<ROOT><RESPONSE_OKFLAG>1</RESPONSE_OKFLAG></ROOT>");
    CString error;
    EXPECT_EQ(db->ExecuteSQL(L"DELETE FROM T1 WHERE ID=9", &error, nullptr), 1) << Utf8(error);

    // No server at all: the address, and for the open the text that names it.
    DBCONNINFO gone = Info();
    // Port 1 on loopback is expected to have no listener, so the connect is refused at once
    // instead of waiting for a timeout.
    gone.DBConnectURL = L"http://127.0.0.1:1/db";
    COXDBConnection unreachable;
    unreachable.SetConnInfo(gone);
    EXPECT_EQ(unreachable.Connect(&error), 0);
    EXPECT_EQ(error, L"连接远程数据库地址:http://127.0.0.1:1/db失败");
}

TEST_F(DbWebTest, LongValuesAndTheirOddAnswers) {
    auto db = Open();
    CString error;
    // The three bytes are a NUL, a quote and a backslash, which would be cut or altered if handled
    // as text. The length is passed because the NUL comes first; on the wire they are the
    // upper-case hexadecimal 00275C.
    ASSERT_EQ(db->SetDBBlob(L"T1", L"DATA", L"ID=1", "\x00\x27\x5C", 3, 1, &error), 1) << Utf8(error);
    EXPECT_TRUE(Sent("LONGTEXT=00275C"));
    char* data = nullptr;
    int size = 0;
    ASSERT_EQ(db->GetDBBlob(L"T1", L"DATA", L"ID=1", &data, &size, &error), 1) << Utf8(error);
    // The buffer from GetDBBlob belongs to the caller and is freed with delete[], hence the array
    // form of unique_ptr.
    std::unique_ptr<char[]> owned(data);
    EXPECT_EQ(std::string(data, static_cast<size_t>(size)), std::string("\x00\x27\x5C", 3));

    // The bytes column is what the out buffer holds after the call. Lower-case digits are
    // accepted, so ab0c gives AB 0C. An empty value succeeds but sets neither pointer nor size,
    // while ABC, with a digit left over, and ZZ fail and also leave both alone.
    struct Row {
        const char* name;
        const wchar_t* blob;
        int ok;
        std::string bytes;
    } rows[] = {
        {"lower case", L"ab0c", 1, std::string("\xAB\x0C", 2)},
        {"empty", L"", 1, "untouched"},
        {"odd digits", L"ABC", 0, "untouched"},
        {"not hexadecimal", L"ZZ", 0, "untouched"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_server.Can(L"GETDBBLOB", CString(L"<ROOT><RESPONSE_OKFLAG>1</RESPONSE_OKFLAG><BLOBDATA>") +
                                       row.blob + L"</BLOBDATA></ROOT>");
        // A marker buffer with its length 9 is passed in. If the call leaves pointer and size
        // alone, the comparison below reads back "untouched"; if it changed just one of them, the
        // text would differ.
        char untouched[] = "untouched";
        char* out = untouched;
        int outSize = 9;
        // The string is shared by the rows, so it is emptied here; otherwise the text of a failed
        // row could be taken for that of the next.
        error.Empty();
        EXPECT_EQ(db->GetDBBlob(L"T1", L"DATA", L"ID=1", &out, &outSize, &error), row.ok);
        EXPECT_EQ(std::string(out, static_cast<size_t>(outSize)), row.bytes);
        // Frees just a buffer that the call put there; delete[] on the local array would be
        // undefined behaviour.
        if (out != untouched)
            delete[] out;
        EXPECT_EQ(error, row.ok ? L"" : L"malformed BLOBDATA in the answer");
    }
}

TEST_F(DbWebTest, ListsCountsBatchesAndBoundValues) {
    auto db = Open();
    CString error;
    CStringArray tables;
    ASSERT_EQ(db->GetDataBaseTables(&tables, &error), 1) << Utf8(error);
    ASSERT_EQ(tables.GetSize(), 1);
    EXPECT_EQ(tables[0], L"T1");
    // RECORD before RESPONSE_OKFLAG is not found; a row without a name is skipped.
    m_server.Can(L"GETDBSCHEMA",
                 L"<ROOT><RECORD><ROW><TABLENAME>X</TABLENAME><TABLETYPE>TABLE</TABLETYPE></ROW></RECORD>"
                 L"<RESPONSE_OKFLAG>1</RESPONSE_OKFLAG></ROOT>");
    // Drops the T1 found above, so that the size 0 below can come from the second answer alone.
    tables.RemoveAll();
    EXPECT_EQ(db->GetDataBaseTables(&tables, &error), 1);
    EXPECT_EQ(tables.GetSize(), 0);
    m_server.Can(L"TABLEFIELDS",
                 L"<ROOT><RESPONSE_OKFLAG>1</RESPONSE_OKFLAG><RECORD><ROW><FIELDTYPE>2</FIELDTYPE></ROW>"
                 L"<ROW><FIELDNAME>ID</FIELDNAME><FIELDTYPE>2</FIELDTYPE></ROW></RECORD></ROOT>");
    // The array holds pointers that the caller must delete. The first row of the answer has a type
    // but no name, so one field is expected.
    CArray<COXField*> fields;
    ASSERT_EQ(db->GetTableFields(L"T1", &fields, &error), 1);
    ASSERT_EQ(fields.GetSize(), 1);
    EXPECT_STREQ(fields[0]->GetFieldName(), L"ID");
    delete fields[0];

    // A remote SQL Server counts without the order clause.
    m_server.SetKind(1);
    // The server's kind is changed before this open because the client learns the type when it
    // connects; db, opened earlier, stays in use further down.
    auto sqlServer = Open();
    EXPECT_EQ(sqlServer->GetQueryRecordCount(L"SELECT ID FROM T1 ORDER BY ID DESC", &error), 3)
        << Utf8(error);
    // DESC%29 is "DESC)", an order clause left inside the parentheses of a counting query. SQL
    // Server rejects an ORDER BY in such a subquery.
    EXPECT_FALSE(Sent("DESC%29"));

    // A batch is one request and one log line an item.
    AppLogCapture sqlLog(3, g_SQLLogger);
    // The second item puts a long text into the row that the first one inserts, so the two must
    // run in this order.
    EXESQLITEM items[2];
    items[0].SQL = L"INSERT INTO T1(ID, NAME) VALUES(4,'four')";
    items[1].SQLTYPE = 1;
    items[1].TABLENAME = L"T1";
    items[1].FIELDNAME = L"NAME";
    items[1].WHERE = L"ID=4";
    items[1].LONGTEXT = L"long";
    // Holds pointers to the local items, which have to outlive the call; nothing here is
    // allocated.
    CArray<EXESQLITEM*> batch;
    batch.Add(&items[0]);
    batch.Add(&items[1]);
    ASSERT_EQ(db->ExecuteBatchSQL(&batch, &error, 1), 1) << Utf8(error);
    std::vector<CString> lines = sqlLog.WideLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_GE(lines[0].Find(L"INSERT INTO T1(ID, NAME) VALUES(4,'four')"), 0);
    // The long text is logged as <BLOB>, not with its contents.
    EXPECT_GE(lines[1].Find(L"UPDATE T1 SET NAME=<BLOB> WHERE ID=4"), 0);
    COXObject row;
    ASSERT_EQ(db->ReadRecord(L"SELECT NAME FROM T1 WHERE ID=4", &row, &error), 1);
    // The first item stored "four", so reading "long" proves that the second ran after it.
    EXPECT_EQ(row.GetValue(L"NAME"), L"long");

    // Bound values arrive as quoted literals; a "?" inside a literal stays.
    CStringArray values;
    values.Add(L"x'y");
    ASSERT_EQ(db->ExecuteSQL(L"INSERT INTO T1(ID, NAME) VALUES(5, ? || 'a?b')", values, &error, nullptr), 1)
        << Utf8(error);
    // The value x'y becomes 'x''y' with its quote doubled, sent as %27x%27%27y%27. The question
    // mark in 'a?b' is neither replaced nor encoded.
    EXPECT_TRUE(Sent(
        "SQL=INSERT%20INTO%20T1%28ID%2C%20NAME%29%20VALUES%285%2C%20%27x%27%27y%27%20%7C%7C%20%27a?b%27%29"));
    // Two placeholders but one value: the statement is refused.
    EXPECT_EQ(db->ExecuteSQL(L"SELECT ?, ?", values, &error, nullptr), 0);
}

}  // namespace
