// The file-transfer service: packets, the storage folder, and files kept in records.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "RemoteWorld.h"
#include "common/ScratchFolder.h"

namespace {

// Drives the file service in two ways: XML packets go through UploadFileToServer and
// DownLoadFileFromServer, and FILETRANSINFO items are saved to, loaded from and deleted with rows
// of a DOCS table. Upload and Download wrap named parameters in a document, and Param picks one
// value out of the XML answer. The cases share the application folder and its apptmp storage
// folder on disk, so a case first puts its target into a known state. Results are judged by the
// answer or error text, the bytes on disk and the table rows together.
CString Param(const CString& answer, const wchar_t* name) {
    COXXMLParam reply;
    reply.InitFromXML(answer);
    return reply.GetStringParam(name);
}

class FileTransServerTest : public RemoteWorld {
protected:
    CString Upload(const Params& params) { return files.UploadFileToServer(Document(params), -1, -1); }
    CString Download(const Params& params) { return files.DownLoadFileFromServer(Document(params), -1, -1); }

    // The packet calls may touch only what lies below this folder. A path that resolves outside
    // it, or to the folder itself, is refused.
    CString Storage() { return PathCombine(GetAppFolder(), L"apptmp"); }
};

TEST_P(FileTransServerTest, PacketEdgeCases) {
    const CString target = PathCombine(Storage(), L"a.bin");
    // The answer names the path as ConfineToFileTransStorage resolves it, which may be spelt
    // differently from target, so the checks compare with this form. An empty result means the
    // path was refused, and the cases below would then prove nothing.
    const CString resolvedTarget = ConfineToFileTransStorage(target);
    ASSERT_NE(resolvedTarget, L"");
    struct Case {
        const char* name;
        std::string before;  // the target's bytes first ("-" none)
        Params params;
        CString error;      // the answer's error text, or empty
        std::string after;  // the target's bytes afterwards ("-" none)
    };
    // CONTEXTDATA is hex text with two digits a byte: 4142 is AB, and 00FF is the bytes 0 and 255.
    // FIRSTPACKET 1 starts the file over; without it the data is appended, and a later packet for
    // a missing file fails without making one. The two malformed rows also send FIRSTPACKET 1 and
    // still expect AB afterwards, so the hex has to be decoded before the old file is emptied.
    const std::vector<Case> cases = {
        {"a later packet for a missing target",
         "-",
         {{L"SVRFILEPATH", target}, {L"CONTEXTDATA", L"41"}, {L"FIRSTPACKET", L"0"}},
         L"打开文件失败",
         "-"},
        {"a first packet empties the target",
         "old",
         {{L"SVRFILEPATH", target}, {L"CONTEXTDATA", L"4142"}, {L"FIRSTPACKET", L"1"}},
         L"",
         "AB"},
        {"a later packet appends", "AB", {{L"SVRFILEPATH", target}, {L"CONTEXTDATA", L"43"}}, L"", "ABC"},
        {"an empty packet writes nothing",
         "AB",
         {{L"SVRFILEPATH", target}, {L"CONTEXTDATA", L""}},
         L"",
         "AB"},
        {"hex of odd length",
         "AB",
         {{L"SVRFILEPATH", target}, {L"CONTEXTDATA", L"414"}, {L"FIRSTPACKET", L"1"}},
         L"未知异常出现 UploadFileToServer",
         "AB"},
        {"a non-hex digit",
         "AB",
         {{L"SVRFILEPATH", target}, {L"CONTEXTDATA", L"4G"}, {L"FIRSTPACKET", L"1"}},
         L"未知异常出现 UploadFileToServer",
         "AB"},
        {"a new file by name",
         "-",
         {{L"FILENAME", L"a.bin"}, {L"CONTEXTDATA", L"00FF"}, {L"FIRSTPACKET", L"1"}},
         L"",
         std::string("\0\xff", 2)},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        std::error_code code;
        // The target left by the previous row has to go, or a row marked "-" would not start
        // without a file. The overload with an error code reports a failure there instead of
        // throwing.
        std::filesystem::remove(ToFsPath(target), code);
        if (row.before != "-")
            PutBytesMakingFolders(target, row.before);
        CString answer = Upload(row.params);
        EXPECT_EQ(ErrorText(answer), row.error);
        // Only an accepted packet is expected to name its target. A refused one is judged by its
        // error text and by the bytes it left alone.
        if (row.error.IsEmpty()) {
            EXPECT_EQ(Param(answer, L"SVRFILEPATH"), resolvedTarget);
        }
        // A file holding a single dash would read the same as no file here, so no row may use that
        // content.
        EXPECT_EQ(PathExists(target) ? TakeBytes(target) : std::string("-"), row.after);
    }

    PutBytesMakingFolders(target, "hello");
    struct Read {
        const char* name;
        Params params;
        CString error;
        CString total = L"", size = L"", data = L"";
    };
    // The five bytes of hello are 68 65 6C 6C 6F. Offset 3 leaves two of them, 6C6F, so DOWNSIZE
    // is 2 while TOTALSIZE stays 5. An offset at the end or past it, such as 500, is an empty read
    // that still gives the total, whereas -1 is an error.
    const std::vector<Read> reads = {
        {"from the start",
         {{L"SVRFILEPATH", target}, {L"CURRENT_OFFSET", L"0"}},
         L"",
         L"5",
         L"5",
         L"68656C6C6F"},
        {"from the middle", {{L"SVRFILEPATH", target}, {L"CURRENT_OFFSET", L"3"}}, L"", L"5", L"2", L"6C6F"},
        {"at the end", {{L"SVRFILEPATH", target}, {L"CURRENT_OFFSET", L"5"}}, L"", L"5", L"0", L""},
        {"past the end", {{L"SVRFILEPATH", target}, {L"CURRENT_OFFSET", L"500"}}, L"", L"5", L"0", L""},
        {"a negative offset",
         {{L"SVRFILEPATH", target}, {L"CURRENT_OFFSET", L"-1"}},
         L"未知异常出现 DownLoadFileFromServer",
         L"",
         L"",
         L""},
        {"a missing file",
         {{L"SVRFILEPATH", PathCombine(Storage(), L"none.bin")}},
         L"打开文件失败",
         L"",
         L"",
         L""},
        {"no path", {{L"CURRENT_OFFSET", L"0"}}, L"无效的文件名称", L"", L"", L""},
    };
    for (const Read& row : reads) {
        SCOPED_TRACE(row.name);
        CString answer = Download(row.params);
        EXPECT_EQ(ErrorText(answer), row.error);
        if (!row.error.IsEmpty())
            continue;
        // Find gives positions in the raw text, so these two lines hold the tags to the order
        // TOTALSIZE, DOWNSIZE, CONTEXTDATA. The last tag is searched for without its closing
        // bracket, so it also matches when written with attributes or as an empty element.
        EXPECT_LT(answer.Find(L"<TOTALSIZE>"), answer.Find(L"<DOWNSIZE>"));
        EXPECT_LT(answer.Find(L"<DOWNSIZE>"), answer.Find(L"<CONTEXTDATA"));
        EXPECT_EQ(Param(answer, L"TOTALSIZE"), row.total);
        EXPECT_EQ(Param(answer, L"DOWNSIZE"), row.size);
        EXPECT_EQ(Param(answer, L"CONTEXTDATA"), row.data);
    }
}

TEST_P(FileTransServerTest, TargetsStayInsideTheStorageFolder) {
    const CString outside = PathCombine(GetAppFolder(), L"config.ini");
    PutBytesMakingFolders(outside, "secret");
    PutBytesMakingFolders(PathCombine(Storage(), L"keep.txt"), "k");
    // The link apptmp/up leads to the application folder, the parent of the storage folder. The
    // path apptmp/up/config.ini therefore looks inside when read as text but lands on config.ini,
    // which shows only once the link is resolved.
    std::filesystem::create_symlink(ToFsPath(GetAppFolder()), ToFsPath(PathCombine(Storage(), L"up")));
    struct Case {
        const char* name;
        Params params;
    };
    const std::vector<Case> cases = {
        {"a climbing path", {{L"SVRFILEPATH", L"apptmp/../config.ini"}}},
        {"a relative path outside", {{L"SVRFILEPATH", L"config.ini"}}},
        {"an absolute path outside", {{L"SVRFILEPATH", outside}}},
        {"a symbolic link out", {{L"SVRFILEPATH", PathCombine(Storage(), L"up/config.ini")}}},
        {"the folder itself", {{L"SVRFILEPATH", Storage()}}},
        {"a name of two dots", {{L"FILENAME", L".."}}},
        {"an empty name", {{L"FILENAME", L""}}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // A copy is extended, so the two upload fields do not reach the download of the same row.
        // The packet itself is valid, one byte 58 for X as a first packet, so if the path were
        // accepted the file would hold X instead of secret.
        Params upload = row.params;
        upload.emplace_back(L"CONTEXTDATA", L"58");
        upload.emplace_back(L"FIRSTPACKET", L"1");
        EXPECT_EQ(ErrorText(Upload(upload)), L"无效的文件名称");
        EXPECT_EQ(ErrorText(Download(row.params)), L"无效的文件名称");
        EXPECT_EQ(TakeBytes(outside), "secret");
    }
    // Only the last piece of a name counts; a relative path inside is taken from the application folder.
    CString answer = Upload({{L"FILENAME", L"../../x.txt"}, {L"CONTEXTDATA", L"58"}, {L"FIRSTPACKET", L"1"}});
    EXPECT_EQ(Param(answer, L"SVRFILEPATH"), ConfineToFileTransStorage(PathCombine(Storage(), L"x.txt")));
    // 6B is the letter k put into keep.txt above, so the relative path with its dot step reached
    // that file.
    EXPECT_EQ(Param(Download({{L"SVRFILEPATH", L"apptmp/./keep.txt"}}), L"CONTEXTDATA"), L"6B");
}

TEST_P(FileTransServerTest, RecordsInBothSaveModes) {
    Exec(
        L"CREATE TABLE DOCS (DOCID INT PRIMARY KEY, DATA BLOB, FPATH VARCHAR(200), FNAME VARCHAR(100), "
        L"FMODE INT, FZIP INT)");
    // Both rows start with nothing but a key, so a value read from them later was written by the
    // service.
    Exec(L"INSERT INTO DOCS (DOCID) VALUES (1), (2)");
    // The service reaches the table through template 20, the number item puts into ResID. The
    // field names set by item have to match the fields listed here.
    metadata.AddTemplate(TemplateRow(20, L"DOCS", L"文档", L"DOCS"), DictRow(L"DOCS", L"DOCID", L"FNAME"),
                         {Field(1, L"DOCID", 2, 0, {{L"PrimaryFlag", L"1"}}), Field(2, L"DATA", 5, 0),
                          Field(3, L"FPATH", 0, 200), Field(4, L"FNAME", 0, 100), Field(5, L"FMODE", 2, 0),
                          Field(6, L"FZIP", 2, 0)});
    // SaveMode 1 puts the file's bytes into the record, and 0 keeps only its path. On a load the
    // stored mode decides, which is why the two loads below pass the opposite of the mode their
    // row was saved with.
    auto item = [](int id, int mode, const CString& path, const CString& name) {
        FILETRANSINFO info;
        info.ResID = 20;
        info.ResInstID = id;
        info.SQLExePos = 1;
        info.ResAtPos = 0;
        info.BlobDataField = L"DATA";
        info.SavePathField = L"FPATH";
        info.FileNameField = L"FNAME";
        info.SaveModeField = L"FMODE";
        info.CompactFlagField = L"FZIP";
        info.SaveMode = mode;
        info.LocalPath = path;
        info.FileName = name;
        return info;
    };
    const CString inApp = PathCombine(GetAppFolder(), L"appdat/report.txt");
    // The explicit length of 10 keeps the zero byte in the middle. Built from the literal alone
    // the string would end after bytes, and a save that stops at a zero would go unnoticed.
    PutBytesMakingFolders(inApp, std::string("bytes\0kept", 10));
    CString error;

    FILETRANSINFO blob = item(1, 1, inApp, L"report.txt");
    ASSERT_EQ(files.SaveFileToDatabase(&blob, &error), 1) << Utf8(error);
    EXPECT_EQ(Scalar(L"SELECT FPATH FROM DOCS WHERE DOCID=1"), L"appdat/report.txt")
        << "relative to the folder";
    // A file over the size bound is refused before it is read; the record keeps what it had.
    app.SetAppSysParam(L"DBFILEMAXSIZE", L"9");
    FILETRANSINFO large = item(1, 1, inApp, L"report.txt");
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) AS N FROM DOCS WHERE DOCID=1 AND DATA IS NOT NULL"), L"1");
    EXPECT_EQ(files.SaveFileToDatabase(&large, &error), 0);
    EXPECT_EQ(error, L"入库文件超过大小上限");
    // The file has 10 bytes: a bound of 9 refused it and a bound of 10 takes it, so a file exactly
    // as large as the bound is allowed.
    app.SetAppSysParam(L"DBFILEMAXSIZE", L"10");
    EXPECT_EQ(files.SaveFileToDatabase(&large, &error), 1) << Utf8(error);
    // Emptying the parameter keeps the bound from reaching the saves further down.
    app.SetAppSysParam(L"DBFILEMAXSIZE", L"");

    // A record that holds its bytes is loaded by writing them to the storage folder under the
    // stored name, so LocalPath points there and not to the file that was first saved.
    FILETRANSINFO loaded = item(1, 0, L"", L"");
    ASSERT_EQ(files.LoadFileFromDatabase(&loaded, &error), 1) << Utf8(error);
    EXPECT_EQ(loaded.SaveMode, 1);
    EXPECT_EQ(loaded.FileName, L"report.txt");
    EXPECT_EQ(loaded.LocalPath, PathCombine(Storage(), L"report.txt"));
    EXPECT_EQ(TakeBytes(loaded.LocalPath), std::string("bytes\0kept", 10));

    // This file lies below the application folder as well, yet in mode 0 its full path is kept as
    // given, unlike the mode 1 save above, which stored the relative form.
    const CString byPath = PathCombine(GetAppFolder(), L"elsewhere/by-path.txt");
    PutBytesMakingFolders(byPath, "path");
    FILETRANSINFO path = item(2, 0, byPath, L"by-path.txt");
    ASSERT_EQ(files.SaveFileToDatabase(&path, &error), 1) << Utf8(error);
    EXPECT_EQ(Scalar(L"SELECT FPATH FROM DOCS WHERE DOCID=2"), byPath) << "stored unchanged";
    loaded = item(2, 1, L"", L"");
    ASSERT_EQ(files.LoadFileFromDatabase(&loaded, &error), 1);
    // A file kept by path is used where it is; the load gives back that path and not one in the
    // storage folder.
    EXPECT_EQ(loaded.LocalPath, byPath);

    FILETRANSINFO gone = item(2, 0, L"", L"");
    ASSERT_EQ(files.DeleteFileFromDatabase(&gone, &error), 1) << Utf8(error);
    EXPECT_FALSE(PathExists(byPath)) << "a file kept by path goes with its record";
    // Mode 0 is passed although the row was saved with mode 1. That the file survives shows the
    // stored mode decides on a delete too.
    gone = item(1, 0, L"", L"");
    ASSERT_EQ(files.DeleteFileFromDatabase(&gone, &error), 1) << Utf8(error);
    EXPECT_TRUE(PathExists(inApp)) << "with the bytes in the record only the record goes";
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) AS N FROM DOCS"), L"0");

    // A path kept relative, as the downloader keeps it, is the application folder's: once it was
    // taken from the working folder, so the file stayed and a file of that name there went.
    const CString relative = L"appdat/relative.txt";
    const CString inFolder = PathCombine(GetAppFolder(), relative);
    PutBytesMakingFolders(inFolder, "mine");
    std::filesystem::path workDecoy = std::filesystem::current_path() / "appdat" / "relative.txt";
    // The decoy has the same relative name but lies in the working folder, so a delete that starts
    // from the wrong folder would take it. It is made only when nothing there bears that name,
    // since the test removes it afterwards, and only when the two folders differ, as otherwise
    // both paths would be one file.
    const bool decoy = !std::filesystem::exists(workDecoy) && inFolder != FromFsPath(workDecoy);
    if (decoy)
        PutBytesMakingFolders(FromFsPath(workDecoy), "not mine");
    Exec(
        L"INSERT INTO DOCS (DOCID, FPATH, FNAME, FMODE) VALUES (3, 'appdat/relative.txt', 'relative.txt', "
        L"0)");
    gone = item(3, 0, L"", L"");
    ASSERT_EQ(files.DeleteFileFromDatabase(&gone, &error), 1) << Utf8(error);
    EXPECT_FALSE(PathExists(inFolder));
    if (decoy) {
        EXPECT_TRUE(std::filesystem::exists(workDecoy)) << "a file of the working folder stays";
        std::filesystem::remove(workDecoy);
        std::error_code code;
        std::filesystem::remove(workDecoy.parent_path(), code);  // only when left empty
    }
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) AS N FROM DOCS"), L"0");

    // Two records naming one file (written before files of one name were kept apart, in either
    // form of the path): deleting one record left the other naming a file that was gone.
    const CString shared = PathCombine(GetAppFolder(), L"appdat/shared.txt");
    PutBytesMakingFolders(shared, "still named");
    // Record 4 holds the full path and record 5 the relative one, so the search for other records
    // naming the file has to match across both spellings.
    Exec(L"INSERT INTO DOCS (DOCID, FPATH, FNAME, FMODE) VALUES (4, '" + shared +
         L"', 'shared.txt', 0), (5, 'appdat/shared.txt', 'shared.txt', 0)");
    gone = item(4, 0, L"", L"");
    ASSERT_EQ(files.DeleteFileFromDatabase(&gone, &error), 1) << Utf8(error);
    EXPECT_EQ(TakeBytes(shared), "still named") << "another record names the file";
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) AS N FROM DOCS WHERE DOCID=4"), L"0");
    gone = item(5, 0, L"", L"");
    ASSERT_EQ(files.DeleteFileFromDatabase(&gone, &error), 1) << Utf8(error);
    EXPECT_FALSE(PathExists(shared)) << "the last record naming it takes it along";
    EXPECT_EQ(Scalar(L"SELECT COUNT(*) AS N FROM DOCS"), L"0");

    // The checks, in their order.
    FILETRANSINFO bad = item(0, 1, L"", L"x");
    EXPECT_EQ(files.SaveFileToDatabase(&bad, &error), 0);
    EXPECT_EQ(error, L"入库文件为空");
    // With a real path given, the same record number 0 is now what gets refused.
    bad = item(0, 1, inApp, L"x");
    EXPECT_EQ(files.SaveFileToDatabase(&bad, &error), 0);
    EXPECT_EQ(error, L"请选择一个附件文件编号");
    bad = item(1, 1, L"", L"");
    // No template 99 was added, so the load ends at the resource lookup, although record number 1
    // would pass the earlier check.
    bad.ResID = 99;
    EXPECT_EQ(files.LoadFileFromDatabase(&bad, &error), 0);
    EXPECT_EQ(error, L"附件文件所属资源不存在");
}

// The tests above run once for each engine listed here, which for this suite is SQLite alone.
INSTANTIATE_TEST_SUITE_P(SQLite, FileTransServerTest, ::testing::Values(Engine::SQLite), EngineName);

}  // namespace
