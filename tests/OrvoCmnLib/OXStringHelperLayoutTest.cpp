// Rectangles, fonts and connection descriptions of COXStringHelper.
#include <gtest/gtest.h>

#include <climits>
#include <cwchar>
#include <string>

#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvAppDBAMod/DBConnInfo.h"

namespace {

using H = COXStringHelper;

std::string Text(const CRect& r) {
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}

TEST(COXStringHelper, Rectangles) {
    const CRect reference(0, 0, 200, 100);
    struct Row {
        const char* name;
        CRect got;
        CRect want;
    } rows[] = {
        {"plain", H::ParseRect(L"1,2,3,4"), CRect(1, 2, 3, 4)},
        {"two commas count as one", H::ParseRect(L"1,,2,3,4"), CRect(1, 2, 3, 4)},
        {"three numbers", H::ParseRect(L"1,2,3"), CRect()},
        {"five numbers", H::ParseRect(L"1,2,3,4,5"), CRect()},
        {"null", H::ParseRect(nullptr), CRect()},
        {"percentages of the reference", H::ParseRect(L"10%,10%,90%,90%", reference), CRect(20, 10, 180, 90)},
        {"sizes from the opposite edge", H::ParseRect(L"5,5,d100,d20", reference), CRect(5, 5, 105, 25)},
        {"left from the right edge", H::ParseRect(L"d-30,0,100,50", reference), CRect(70, 0, 100, 50)},
        {"percentages are lengths from 0, not from the reference's left",
         H::ParseRect(L"50%,0,100%,0", CRect(100, 0, 300, 0)), CRect(100, 0, 200, 0)},
        {"a leading % is a plain number", H::ParseRect(L"%5,1,2,3", reference), CRect(0, 1, 2, 3)},
        {"three pieces with a reference", H::ParseRect(L"1,2,3", reference), CRect()},
        {"empty text with a reference", H::ParseRect(L"", reference), CRect()},
        {"sizes saturate", H::ParseRect(L"d99999999999,0,99999999999,0", reference),
         CRect(INT_MAX, 0, INT_MAX, 0)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Text(row.got), Text(row.want));
    }
}

LOGFONT SampleFont() {
    LOGFONT font;
    std::wcscpy(font.lfFaceName, L"Old");
    font.lfHeight = 5;
    font.lfWidth = 3;
    font.lfWeight = 100;
    font.lfQuality = 2;
    return font;
}

TEST(COXStringHelper, Fonts) {
    struct Row {
        const char* name;
        const wchar_t* text;
        int escapement, forceBold, dpi;
        int result;
        std::wstring face;
        LONG height, weight;
        BYTE italic, underline, strikeOut, charSet;
    } rows[] = {
        {"points at 96 dpi", L"宋体,90,0,0,0,134,0,1", 0, 0, 96, 1, L"宋体", -12, 400, 0, 0, 0, 134},
        {"dpi 0 is the screen's 96", L"宋体,90,0,0,0,134,0,1", 0, 0, 0, 1, L"宋体", -12, 400, 0, 0, 0, 134},
        {"points at 120 dpi", L"Arial,100,0,0,0,0,0,0", 0, 0, 120, 1, L"Arial", -17, 400, 0, 0, 0, 0},
        {"pixel height, flags and bold", L"Arial,-13,1,1,1,0,1", 0, 0, 0, 1, L"Arial", -13, 700, 1, 1, 1, 0},
        {"nine items: no conversion", L"A,90,0,0,0,0,0,1,x", 0, 0, 96, 1, L"A", 90, 400, 0, 0, 0, 0},
        {"forced bold and escapement", L"A,10,0,0,0,0,0", 900, 1, 0, 1, L"A", 10, 700, 0, 0, 0, 0},
        {"face cut at 31 characters", L"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789,10,0,0,0,0,0", 0, 0, 0, 1,
         L"ABCDEFGHIJKLMNOPQRSTUVWXYZ01234", 10, 400, 0, 0, 0, 0},
        {"six items leave the font", L"Arial,10,0,0,0,0", 7, 1, 0, 0, L"Old", 5, 100, 0, 0, 0, 0},
        {"null leaves the font", nullptr, 7, 1, 0, 0, L"Old", 5, 100, 0, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LOGFONT font = SampleFont();
        EXPECT_EQ(H::ParseFont(row.text, font, row.escapement, row.forceBold, row.dpi), row.result);
        EXPECT_EQ(std::wstring(font.lfFaceName), row.face);
        EXPECT_EQ(font.lfHeight, row.height);
        EXPECT_EQ(font.lfWeight, row.weight);
        EXPECT_EQ(font.lfItalic, row.italic);
        EXPECT_EQ(font.lfUnderline, row.underline);
        EXPECT_EQ(font.lfStrikeOut, row.strikeOut);
        EXPECT_EQ(font.lfCharSet, row.charSet);
        EXPECT_EQ(font.lfEscapement, row.result ? row.escapement : 0);
        EXPECT_EQ(font.lfWidth, 3);  // fields the text does not name stay
        EXPECT_EQ(font.lfQuality, 2);
    }

    LOGFONT font = SampleFont();
    ASSERT_EQ(H::ParseFont(L"宋体,90,1,0,1,134,1,1", font), 1);
    EXPECT_EQ(H::toString(font).str(), L"宋体,90,1,0,1,134,1,1");
    font.lfWeight = 600;
    font.lfHeight = 16;
    EXPECT_EQ(H::toString(font).str(), L"宋体,120,1,0,1,134,0,1");
    std::wmemset(font.lfFaceName, L'x', LF_FACESIZE);  // no terminator: read up to the record's end
    EXPECT_EQ(H::toString(font).str().substr(0, LF_FACESIZE + 1), std::wstring(LF_FACESIZE, L'x') + L",");
}

TEST(DBConnInfo, NewRecordIsZeroAndEmptyAndCopiesAreValues) {
    DBCONNINFO info;
    EXPECT_EQ(info.DatabaseType, 0);
    EXPECT_EQ(info.UseConnectionStr, 0);
    EXPECT_EQ(info.DatabasePort, 0);
    EXPECT_TRUE(info.DBConnectURL.IsEmpty() && info.DBFilePath.IsEmpty() && info.DBConnectionStr.IsEmpty() &&
                info.DBHost.IsEmpty() && info.DatabaseName.IsEmpty() && info.DBUserName.IsEmpty() &&
                info.DBUserPswd.IsEmpty() && info.DBCharset.IsEmpty());
    info.DBHost = L"h";
    DBCONNINFO copy = info;
    copy.DBHost = L"other";
    EXPECT_EQ(info.DBHost.str(), L"h");
}

// The description went to log files with the password in the clear.
TEST(COXStringHelper, DBConnToStringNeverShowsAPassword) {
    auto record = [](int type, const wchar_t* password) {
        DBCONNINFO info;
        info.DatabaseType = type;
        info.DBFilePath = L"data/app.db";
        info.DBHost = L"db.local";
        info.DatabaseName = L"orvo";
        info.DBUserName = L"sa";
        info.DBUserPswd = password;
        info.DBConnectURL = L"http://web.local/db";
        return info;
    };
    auto withString = [](const wchar_t* connection) {
        DBCONNINFO info;
        info.DatabaseType = 1;
        info.UseConnectionStr = 1;
        info.DBUserPswd = L"s3cr3t";
        info.DBConnectionStr = connection;
        return info;
    };
    auto withUrl = [](const wchar_t* url) {
        DBCONNINFO info;
        info.DatabaseType = 6;
        info.DBConnectURL = url;
        return info;
    };
    struct Row {
        const char* name;
        DBCONNINFO info;
        const wchar_t* want;
    } rows[] = {
        {"Access", record(0, L"s3cr3t"), L"data/app.db"},
        {"SQLite", record(4, L"s3cr3t"), L"data/app.db"},
        {"SQL Server", record(1, L"s3cr3t"), L"Host:db.local Database:orvo Password:******"},
        {"MySQL, empty password", record(3, L""), L"Host:db.local Database:orvo Password:"},
        {"Oracle", record(2, L"s3cr3t"), L"Host:db.local UserName:sa Password:******"},
        {"web database", record(6, L"s3cr3t"), L"http://web.local/db"},
        {"Sybase", record(5, L"s3cr3t"), L""},
        {"unknown kind", record(42, L"s3cr3t"), L""},
        {"connection string keys in any case",
         withString(L"Provider=SQLOLEDB.1;User ID=sa;PWD=s3cr3t;password=s3cr3t;Initial Catalog=orvo;"),
         L"Provider=SQLOLEDB.1;User ID=sa;PWD=******;password=******;Initial Catalog=orvo;"},
        {"braced value holding ; and }}", withString(L"Driver={SQLite3};Pwd={s3;cr}}3t};Database=x"),
         L"Driver={SQLite3};Pwd=******;Database=x"},
        {"quoted value holding ;", withString(L"Password = 's3c;r3t' ;Server=s"),
         L"Password =******;Server=s"},
        {"a key ending in Password", withString(L"Jet OLEDB:Database Password=s3cr3t;Data Source=a.mdb"),
         L"Jet OLEDB:Database Password=******;Data Source=a.mdb"},
        {"empty password value stays empty", withString(L"User ID=sa;Password=;Server=s"),
         L"User ID=sa;Password=;Server=s"},
        {"no keys at all", withString(L"just text"), L"just text"},
        {"connection string nested in double quotes",
         withString(L"Provider=MSDASQL;Extended Properties=\"DSN=x;UID=sa;PWD=s3cr3t\""),
         L"Provider=MSDASQL;Extended Properties=\"DSN=x;UID=sa;PWD=******\""},
        {"connection string nested in single quotes",
         withString(L"Extended Properties='Driver={MySQL};Server=h;Password=s3cr3t';Database=d"),
         L"Extended Properties='Driver={MySQL};Server=h;Password=******';Database=d"},
        {"address with user and password", withUrl(L"https://sa:s3cr3t@web.local:8080/db?x=1"),
         L"https://sa:******@web.local:8080/db?x=1"},
        {"address with only a user", withUrl(L"https://sa@web.local/db"), L"https://sa@web.local/db"},
        {"@ in the path is no user part", withUrl(L"http://web.local/a:b@c"), L"http://web.local/a:b@c"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CString text = H::DBConnToString(row.info);
        EXPECT_EQ(text.str(), row.want);
        EXPECT_EQ(text.Find(L"s3"), -1);
        EXPECT_EQ(text.Find(L"3t"), -1);
    }
}

}  // namespace
