// The file-transfer client: packets through the loopback transport, compressed saves, opening a
// stored file, and the zip archives under it.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "OrvoCmnDll/foundation/OXRemoteInvoke.h"
#include "OrvoCmnDll/foundation/ZipFile.h"
#include "OrvoPlatform/core/Format.h"
#include "OvComClient/services/ISQLClient.h"
#include "OvComClient/services/OXFileTransClient.h"
#include "OvComServer/RemoteWorld.h"
#include "common/ScratchFolder.h"
#include "common/ServiceCaches.h"

namespace {

// Since 7 is odd, i * 7 runs through all 256 byte values in each block of 256, and i / 256 shifts
// each block by one more. Byte 0 is 0 and byte 256 is 1. The second packet of a transfer starts at
// byte 102400, in block 400, with the value 144, so a packet that is lost, repeated or out of
// place changes the comparison.
std::string Pattern(size_t size) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    return bytes;
}

using Progress = std::tuple<int, int, int, int>;
// The progress callback is a plain function with no object behind it, so its calls are gathered in
// a global. It outlives the fixture, which is why SetUp and the tests clear it before they
// compare.
std::vector<Progress> g_progress;

// The last two numbers have neutral names because their meaning turns with the direction: an
// upload (1) reports the file size and then the bytes sent, a download (0) the bytes received and
// then the file size.
void Record(int context, int direction, int first, int second) {
    g_progress.emplace_back(context, direction, first, second);
}

// A zip archive of stored entries (name, bytes), written by hand.
std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& entries) {
    // The bitwise CRC-32 that zip uses. The bytes are read as unsigned char, because a negative
    // char would spread its sign over the upper bits of crc. The term 0u - (crc & 1u) is all ones
    // when the low bit is set and zero otherwise, so the polynomial is applied without a branch.
    auto crc32 = [](const std::string& data) {
        uint32_t crc = 0xFFFFFFFFu;
        for (unsigned char c : data) {
            crc ^= c;
            for (int k = 0; k < 8; ++k)
                crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    };
    // Zip numbers are stored low byte first, and shifting gives that order on any host. The value
    // 0x04034b50 in 4 bytes becomes 50 4B 03 04, which begins with the letters "PK".
    auto le = [](std::string& out, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    // The archive grows in two parts in one loop: body takes each local header with its data,
    // central takes the matching directory record. They are joined at the end because the
    // directory has to follow all the data.
    std::string body, central;
    for (const auto& [name, data] : entries) {
        // Taken before the header is appended, as the directory record must point at the start of
        // the local header. After an entry "first.txt" holding "first", the next offset is 30 + 9
        // + 5 = 44.
        uint32_t offset = static_cast<uint32_t>(body.size());
        uint32_t crc = crc32(data);
        // Signature, needed version, flags, method, time and date. Method 0 means stored, which is
        // why the data can be appended as it is.
        le(body, 0x04034b50, 4), le(body, 10, 2), le(body, 0, 2), le(body, 0, 2), le(body, 0, 2),
            le(body, 0, 2);
        // The packed and the unpacked size are the same number, since nothing is compressed.
        le(body, crc, 4), le(body, static_cast<uint32_t>(data.size()), 4),
            le(body, static_cast<uint32_t>(data.size()), 4);
        le(body, static_cast<uint32_t>(name.size()), 2), le(body, 0, 2);
        body += name + data;
        // The directory record repeats the local header's values in its own layout, with one more
        // version field in front. The two copies of checksum, sizes and name length must agree for
        // the archive to be well formed.
        le(central, 0x02014b50, 4), le(central, 20, 2), le(central, 10, 2), le(central, 0, 2),
            le(central, 0, 2);
        le(central, 0, 2), le(central, 0, 2), le(central, crc, 4),
            le(central, static_cast<uint32_t>(data.size()), 4);
        le(central, static_cast<uint32_t>(data.size()), 4),
            le(central, static_cast<uint32_t>(name.size()), 2);
        // Lengths of the extra field and the comment, the disk number, then the internal and
        // external attributes. The external attributes take four bytes where the others take two.
        le(central, 0, 2), le(central, 0, 2), le(central, 0, 2), le(central, 0, 2), le(central, 0, 4);
        le(central, offset, 4);
        central += name;
    }
    std::string zip = body + central;
    // The end record. The entry count is written twice, for this disk and for the whole archive,
    // and the two are equal in an archive of one part.
    le(zip, 0x06054b50, 4), le(zip, 0, 2), le(zip, 0, 2), le(zip, static_cast<uint32_t>(entries.size()), 2);
    le(zip, static_cast<uint32_t>(entries.size()), 2), le(zip, static_cast<uint32_t>(central.size()), 4);
    // The directory begins right after the data, so the size of body is its offset. The closing
    // zero is the length of the archive comment, which has to be there even without a comment.
    le(zip, static_cast<uint32_t>(body.size()), 4), le(zip, 0, 2);
    return zip;
}

// The loopback transport that counts the actions it carried.
class CountingTransport : public COXLoopbackIceClient {
public:
    // Counts by action name and then hands the call on unchanged, so the server behind the
    // loopback still does the work. The count goes up before the call, so a refused packet is
    // counted as well.
    int Invoke(CString& answer, const wchar_t* service, const wchar_t* action, const wchar_t* params,
               int reserved) override {
        if (CString(action) == L"UploadFileToServer")
            ++uploads;
        if (CString(action) == L"DownLoadFileFromServer")
            ++downloads;
        return COXLoopbackIceClient::Invoke(answer, service, action, params, reserved);
    }
    // The counts run on through a test; a test that compares them per case sets them back to zero
    // first.
    int uploads = 0;
    int downloads = 0;
};

// Each test gets a DOCS table with three bare records, a template that describes it, and a
// transport that counts. Client chooses between the in-process and the remote way, and Item fills
// in a request that names the table's columns.
class FileTransClientTest : public RemoteWorld {
protected:
    void SetUp() override {
        RemoteWorld::SetUp();
        // A skip or a fatal failure in the base SetUp leaves only that function, so without this
        // check the code below would run on a world that is half built.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The transport is registered before the service caches are reset, and the SQL client is
        // asked for after both, so the lookups that follow start from the counting transport.
        app.RegisterInterface(L"GUID_OVICECOMCLIENT", &transport);
        ResetServiceCaches();
        GetSQLClient()->GetConnDatabaseType(1);
        g_progress.clear();
        Exec(
            L"CREATE TABLE DOCS (DOCID INT PRIMARY KEY, DATA BLOB, FPATH VARCHAR(200), FNAME VARCHAR(100), "
            L"FMODE INT, FZIP INT)");
        // The records hold just their key, and the other columns are NULL until a save or an
        // UPDATE fills them. The tests use DOCID 1 to 3, so a higher number needs another row
        // here.
        Exec(L"INSERT INTO DOCS (DOCID) VALUES (1), (2), (3)");
        // The template's id 20 is the ResID that Item sets, and the field names are the ones Item
        // passes. DOCID carries the primary flag, so ResInstID selects the record by it.
        metadata.AddTemplate(TemplateRow(20, L"DOCS", L"文档", L"DOCS"), DictRow(L"DOCS", L"DOCID", L"FNAME"),
                             {Field(1, L"DOCID", 2, 0, {{L"PrimaryFlag", L"1"}}), Field(2, L"DATA", 5, 0),
                              Field(3, L"FPATH", 0, 200), Field(4, L"FNAME", 0, 100),
                              Field(5, L"FMODE", 2, 0), Field(6, L"FZIP", 2, 0)});
    }
    // The session token is not part of the fixture, so it is cleared here; otherwise the next test
    // would begin with this one's user.
    void TearDown() override {
        SetRemoteSessionToken(L"");
        RemoteWorld::TearDown();
    }

    // The client takes its connection method from an application parameter when GetConnMethod is
    // called, so that call has to stand between the two writes. The client keeps what it read: the
    // tests go on using a remote client after the parameter is back at 0. Method 0 works in
    // process and 1 goes through the transport.
    std::unique_ptr<COXFileTransClient> Client(int method) {
        app.SetAppUserParam(L"AppDBConnMthd", COXStringHelper::toString(method));
        auto client = std::make_unique<COXFileTransClient>();
        client->GetConnMethod();
        app.SetAppUserParam(L"AppDBConnMthd", L"0");
        return client;
    }

    // The column names must match the DOCS table and its template. Mode 0 keeps a file by path, 1
    // puts its bytes in the database and 2 keeps a link; compact 1 asks for a packed save.
    static FILETRANSINFO Item(int id, int mode, int compact, const CString& path, const CString& name) {
        FILETRANSINFO item;
        item.ResID = 20;
        item.ResInstID = id;
        item.BlobDataField = L"DATA";
        item.SavePathField = L"FPATH";
        item.FileNameField = L"FNAME";
        item.SaveModeField = L"FMODE";
        item.CompactFlagField = L"FZIP";
        item.SaveMode = mode;
        item.CompactFlag = compact;
        item.LocalPath = path;
        item.FileName = name;
        return item;
    }

    CString Local(const wchar_t* name) { return PathCombine(GetAppFolder(), CString(L"appdat/") + name); }

    CountingTransport transport;
};

TEST_P(FileTransClientTest, InProcessMovesNothing) {
    auto client = Client(0);
    // Starts with a text so that the check below shows it was overwritten: in process the local
    // path itself is handed back as the server path.
    CString server = L"ignored";
    EXPECT_EQ(client->UploadFileToServer(L"/some/local.txt", &server, nullptr, 0, Record), 1);
    EXPECT_EQ(server, L"/some/local.txt");
    // The download reports success although its source does not exist, because in process there is
    // nothing to fetch. The local file must not appear either.
    EXPECT_EQ(client->DownLoadFileFromServer(Local(L"none.txt"), L"apptmp/x", nullptr, 0, Record), 1);
    EXPECT_FALSE(PathExists(Local(L"none.txt")));
    EXPECT_EQ(transport.uploads + transport.downloads, 0);
    EXPECT_TRUE(g_progress.empty());
}

TEST_P(FileTransClientTest, RemotePacketsAndProgress) {
    SetRemoteSessionToken(Token(L"bob", L"pw2"));
    auto client = Client(1);
    struct Case {
        const char* name;
        size_t size;
        int packets;
        std::vector<int> sent;
    };
    // A packet carries 102400 bytes. 256000 bytes make two full packets and one of 51200, so the
    // running totals are 102400, 204800 and 256000. A file of exactly one packet must not be
    // followed by an empty one, and an empty file sends none.
    const std::vector<Case> cases = {
        {"two and a half packets", 256000, 3, {102400, 204800, 256000}},
        {"exactly one packet", 102400, 1, {102400}},
        {"an empty file", 0, 0, {}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        transport.uploads = 0;
        g_progress.clear();
        const CString local = Local(L"up.bin");
        const std::string bytes = Pattern(row.size);
        PutBytesMakingFolders(local, bytes);
        CString server;
        CString error;
        ASSERT_EQ(client->UploadFileToServer(local, &server, &error, 42, Record), 1) << Utf8(error);
        EXPECT_EQ(transport.uploads, row.packets);
        std::vector<Progress> expected;
        for (int sent : row.sent)
            expected.emplace_back(42, 1, static_cast<int>(row.size), sent);
        EXPECT_EQ(g_progress, expected);
        // With no packet sent, no server path was made, so there is nothing to download and the
        // rest of the pass is left out.
        if (row.size == 0) {
            EXPECT_EQ(server, L"") << "the requested path comes back";
            continue;
        }
        // The loopback server works on the same disk, so the uploaded file can be read directly
        // and compared before the way back is tried.
        EXPECT_EQ(TakeBytes(server), bytes);

        // And back again.
        transport.downloads = 0;
        g_progress.clear();
        const CString back = Local(L"back.bin");
        ASSERT_EQ(client->DownLoadFileFromServer(back, server, &error, 7, Record), 1) << Utf8(error);
        EXPECT_EQ(TakeBytes(back), bytes);
        // A download reports after the first two packets and not after the last, so there is no
        // entry with 256000 of 256000. An upload does report its last packet.
        if (row.size == 256000) {
            EXPECT_EQ(g_progress, (std::vector<Progress>{{7, 0, 102400, 256000}, {7, 0, 204800, 256000}}));
        }
    }
    // A file the server has empty: the first answer has no bytes.
    PutBytesMakingFolders(PathCombine(GetAppFolder(), L"apptmp/empty.bin"), "");
    // The target already has contents, so an answer without bytes still has to empty the file, not
    // leave the old text in place.
    PutBytesMakingFolders(Local(L"stale.bin"), "stale");
    g_progress.clear();
    EXPECT_EQ(client->DownLoadFileFromServer(Local(L"stale.bin"), L"apptmp/empty.bin", nullptr, 1, Record),
              1);
    EXPECT_EQ(TakeBytes(Local(L"stale.bin")), "");
    EXPECT_TRUE(g_progress.empty());
    // Refusals come back as texts.
    CString error;
    EXPECT_EQ(client->DownLoadFileFromServer(Local(L"x.bin"), L"../outside.bin", &error, 0, nullptr), 0);
    EXPECT_EQ(error, L"无效的文件名称");
    CString server;
    EXPECT_EQ(client->UploadFileToServer(Local(L"missing.bin"), &server, &error, 0, nullptr), 0);
    EXPECT_EQ(error, L"本地文件不存在");
    // The token goes first and the local file is written afterwards, so the refusal comes from the
    // lost session and not from a missing file as in the case before.
    SetRemoteSessionToken(L"");
    PutBytesMakingFolders(Local(L"up.bin"), "x");
    EXPECT_EQ(client->UploadFileToServer(Local(L"up.bin"), &server, &error, 0, nullptr), 0);
    EXPECT_EQ(error, kNoSession);
}

TEST_P(FileTransClientTest, CompressedSaveKeepsTheUsersFileAndOpensUnpacked) {
    const std::string bytes = Pattern(5000);
    // Each pass saves to its own record, DOCID 1 in process and DOCID 2 remotely, so the second
    // cannot succeed on what the first one stored.
    for (int method : {0, 1}) {
        SCOPED_TRACE(method);
        if (method)
            SetRemoteSessionToken(Token(L"alice", L"pw1"));
        auto client = Client(method);
        const CString mine = Local(L"report.doc");
        PutBytesMakingFolders(mine, bytes);
        FILETRANSINFO item = Item(1 + method, 1, 1, mine, L"report.doc");
        CString error;
        ASSERT_EQ(client->SaveFileToDatabase(&item, &error, 0, nullptr), 1) << Utf8(error);
        EXPECT_EQ(item.LocalPath, mine);
        EXPECT_EQ(TakeBytes(mine), bytes) << "the user's file is never moved";
        // Packing goes through a temporary archive named after the file, and none may stay behind
        // once the save is done.
        EXPECT_FALSE(PathExists(PathCombine(GetAppFolder(), L"apptmp/report.tmp")));
        // The flag has to reach the record, as opening relies on it to know that the bytes must be
        // unpacked.
        EXPECT_EQ(Scalar(FormatText(L"SELECT FZIP FROM DOCS WHERE DOCID=%d", 1 + method).c_str()), L"1");

        // A folder for each method, open0 and open1, so a file unpacked in the first pass cannot
        // be taken for the result of the second.
        const CString folder =
            PathCombine(GetAppFolder(), CString(L"open") + COXStringHelper::toString(method));
        // The given local path is just a starting value; after opening, the item points to the
        // file in the folder under its recorded name.
        FILETRANSINFO open = Item(1 + method, 1, 1, Local(L"fetched.doc"), L"report.doc");
        ASSERT_EQ(client->OpenDatabaseFile(&open, folder, &error), 1) << Utf8(error);
        EXPECT_EQ(open.LocalPath, PathCombine(folder, L"report.doc"));
        EXPECT_EQ(TakeBytes(open.LocalPath), bytes);
    }
}

TEST_P(FileTransClientTest, OpenDatabaseFileCases) {
    auto client = Client(0);
    CString error;
    // A web address stored by path, or kept as a link only, stays as it is: it is no file here.
    struct Web {
        const wchar_t* address;
        int saveMode;
    };
    // The upper-case scheme shows that the match ignores case. Mode 0 covers web addresses kept by
    // path, mode 2 addresses kept as a link, ftp among them.
    const Web webs[] = {{L"HTTP://example.org/a.pdf", 0},
                        {L"https://example.org/b.jpg", 0},
                        {L"https://example.org/c.jpg", 2},
                        {L"ftp://example.org/d.zip", 2}};
    for (const Web& row : webs) {
        SCOPED_TRACE(Utf8(CString(row.address)));
        Exec(FormatText(L"UPDATE DOCS SET FPATH='%s', FNAME='a.pdf', FMODE=%d, FZIP=0 WHERE DOCID=1",
                        row.address, row.saveMode)
                 .c_str());
        // The local path starts empty, so the address compared below can only come from the
        // record.
        FILETRANSINFO web = Item(1, row.saveMode, 0, L"", L"");
        ASSERT_EQ(client->OpenDatabaseFile(&web, GetAppFolder(), &error), 1) << Utf8(error);
        EXPECT_EQ(web.LocalPath, CString(row.address));
    }
    // A stored archive that does not unpack: a failure, and the fetched archive goes.
    const CString plain = Local(L"plain.txt");
    PutBytesMakingFolders(plain, "not an archive");
    // Saved without packing, then marked as packed by the UPDATE below. The record now holds plain
    // text that opening will try to unzip.
    FILETRANSINFO stored = Item(2, 1, 0, plain, L"plain.txt");
    ASSERT_EQ(client->SaveFileToDatabase(&stored, &error, 0, nullptr), 1) << Utf8(error);
    Exec(L"UPDATE DOCS SET FZIP=1 WHERE DOCID=2");
    FILETRANSINFO broken = Item(2, 1, 1, L"", L"");
    EXPECT_EQ(client->OpenDatabaseFile(&broken, PathCombine(GetAppFolder(), L"out"), &error), 0);
    EXPECT_EQ(error, L"解压附件文件失败");
    // Both temporary names are checked, the file's own and the one ending in .tmp, while the
    // user's original must still be there with its text.
    EXPECT_FALSE(PathExists(PathCombine(GetAppFolder(), L"apptmp/plain.txt")));
    EXPECT_FALSE(PathExists(PathCombine(GetAppFolder(), L"apptmp/plain.tmp")));
    EXPECT_EQ(TakeBytes(plain), "not an archive");
}

// Opening a stored file from a remote client failed: the load named no destination for the
// download, and the server told nothing of the record, so the fetched file was taken for one kept
// by path and had no name. The record's keys alone now bring the file, unpacked, under its name.
TEST_P(FileTransClientTest, RemoteOpenNeedsOnlyTheRecordKeys) {
    const std::string bytes = Pattern(3000);
    struct Case {
        const char* name;
        int id;
        int compact;
        const wchar_t* file;
    };
    const Case cases[] = {{"stored as it is", 1, 0, L"notes.txt"},
                          {"stored compressed", 2, 1, L"report.doc"}};
    // The files are saved in process and opened remotely, so a failure further down belongs to the
    // remote opening and not to the save.
    auto local = Client(0);
    for (const Case& row : cases) {
        const CString mine = Local(row.file);
        PutBytesMakingFolders(mine, bytes);
        FILETRANSINFO item = Item(row.id, 1, row.compact, mine, row.file);
        CString error;
        ASSERT_EQ(local->SaveFileToDatabase(&item, &error, 0, nullptr), 1) << Utf8(error);
    }
    Exec(L"UPDATE DOCS SET FPATH='/elsewhere/kept.txt', FNAME='kept.txt', FMODE=0, FZIP=0 WHERE DOCID=3");

    SetRemoteSessionToken(Token(L"alice", L"pw1"));
    auto remote = Client(1);
    const CString folder = PathCombine(GetAppFolder(), L"opened");
    std::filesystem::create_directories(ToFsPath(folder));
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Mode and compact flag are 0 although both records have mode 1 and the second is packed.
        // The values in the record have to win over those in the request, or the second file would
        // come back still zipped.
        FILETRANSINFO open = Item(row.id, 0, 0, L"", L"");  // as the fetching action fills it
        CString error;
        ASSERT_EQ(remote->OpenDatabaseFile(&open, folder, &error), 1) << Utf8(error);
        EXPECT_EQ(open.LocalPath, PathCombine(folder, row.file));
        EXPECT_EQ(TakeBytes(open.LocalPath), bytes);
    }
    // A file kept by path lives on the machine that gathered it, not in the database.
    FILETRANSINFO kept = Item(3, 0, 0, L"", L"");
    CString error;
    EXPECT_EQ(remote->OpenDatabaseFile(&kept, folder, &error), 0);
    EXPECT_EQ(error, L"附件文件不在数据库中");
}

// With the server away, 打开文件 and the delete of an attachment failed with an empty reason, so
// the message box said nothing of why. Each record action now says the server did not answer.
TEST_P(FileTransClientTest, RecordActionsTheServerDoesNotAnswerSaySo) {
    SetRemoteSessionToken(Token(L"alice", L"pw1"));
    auto remote = Client(1);
    // Taking the transport away is not enough: the caches are reset as well, so that a service
    // looked up earlier is not used again. The token and the client are made before this, while
    // the server still answers.
    app.RegisterInterface(L"GUID_OVICECOMCLIENT", nullptr);
    ResetServiceCaches();
    const CString folder = PathCombine(GetAppFolder(), L"opened");
    struct Case {
        const char* name;
        std::function<int(FILETRANSINFO&, CString&)> run;
    };
    // The lambdas hold references to remote and folder, which live until the end of the test. Each
    // gives the three actions one shape, so a single loop can check the result and the text.
    const Case cases[] = {
        {"open", [&](FILETRANSINFO& item,
                     CString& error) { return remote->OpenDatabaseFile(&item, folder, &error); }},
        {"load", [&](FILETRANSINFO& item,
                     CString& error) { return remote->LoadFileFromDatabase(&item, &error, 0, nullptr); }},
        {"delete",
         [&](FILETRANSINFO& item, CString& error) { return remote->DeleteFileFromDatabase(&item, &error); }},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        FILETRANSINFO item = Item(1, 1, 0, L"", L"");
        CString error;
        EXPECT_EQ(row.run(item, error), 0);
        EXPECT_EQ(error, L"通信服务器没有应答");
    }
}

TEST_P(FileTransClientTest, ZipRoundTripAndClimbingEntries) {
    const CString source = Local(L"data.bin");
    const std::string bytes = Pattern(70000);
    PutBytesMakingFolders(source, bytes);
    const CString archive = Local(L"data.zip");
    ASSERT_EQ(CZipFile::ZipFile(source, archive, L""), 1);
    const CString folder = PathCombine(GetAppFolder(), L"unpacked");
    ASSERT_EQ(CZipFile::UnZipFile(archive, folder, L""), 1);
    EXPECT_EQ(TakeBytes(PathCombine(folder, L"data.bin")), bytes);
    // The last argument bounds the unpacked size. The file has 70000 bytes against a bound of
    // 1000, so unpacking fails and must not leave a partial file.
    EXPECT_EQ(CZipFile::UnZipFile(archive, PathCombine(GetAppFolder(), L"small"), L"", 1000), 0)
        << "over the bound";
    EXPECT_FALSE(PathExists(PathCombine(GetAppFolder(), L"small/data.bin")));

    struct Case {
        const char* name;
        std::string entry;
    };
    // Unpacking goes to deep/inside, so "../escape.txt" would land in deep. "a/../../escape.txt"
    // ends in the same place, as the first step up only cancels "a". The backslash form does so
    // where backslashes count as separators.
    const Case climbing[] = {
        {"a parent step", "../escape.txt"},
        {"a parent step inside", "a/../../escape.txt"},
        {"an absolute name", "/tmp/escape.txt"},
        {"a backslash step", "a\\..\\..\\escape.txt"},
    };
    for (const Case& row : climbing) {
        SCOPED_TRACE(row.name);
        const CString bad = Local(L"bad.zip");
        // A harmless entry comes first. If names were checked one at a time while writing,
        // first.txt would already be on disk when the second entry is refused.
        PutBytesMakingFolders(bad, StoredZip({{"first.txt", "first"}, {row.entry, "x"}}));
        const CString target = PathCombine(GetAppFolder(), L"deep/inside");
        EXPECT_EQ(CZipFile::UnZipFile(bad, target, L""), 0);
        EXPECT_FALSE(PathExists(PathCombine(target, L"first.txt"))) << "nothing is written";
        EXPECT_FALSE(PathExists(PathCombine(GetAppFolder(), L"deep/escape.txt")));
    }
    const CString good = Local(L"good.zip");
    // The archive has no entry for "dir" itself, so the folder must be made on the way. This also
    // shows that archives from StoredZip can be read, so the refusals above are due to the names.
    PutBytesMakingFolders(good, StoredZip({{"dir/name.txt", "named"}}));
    ASSERT_EQ(CZipFile::UnZipFile(good, folder, L""), 1);
    EXPECT_EQ(TakeBytes(PathCombine(folder, L"dir/name.txt")), "named");
    PutBytesMakingFolders(good, "PK broken");
    EXPECT_EQ(CZipFile::UnZipFile(good, folder, L""), 0);
}

// Links already in the target folder carry no entry out of it: an entry whose path passes
// through one is refused before anything is written.
TEST_P(FileTransClientTest, UnzipRefusesEntriesThroughLinksInTheFolder) {
    namespace fs = std::filesystem;
    // A second scratch folder apart from the application's, holding one known file. Whatever gets
    // out through a link shows up as a change in it.
    ScratchFolder outside;
    PutBytesMakingFolders(outside / L"secret.txt", "secret");
    struct Case {
        const char* name;
        const char* link;   // made in the target folder
        fs::path leadsTo;   // where the link points
        std::string entry;  // the archive's second entry
    };
    const fs::path out = outside.path();
    // Writing to a dangling link would create the file it points to, so a link to something that
    // does not exist yet counts as a way out too. The folder entry "out/sub/" has no bytes but
    // would still make a folder outside.
    const Case cases[] = {
        {"a folder link leading out", "out", out, "out/x.txt"},
        {"a folder link deeper in the entry", "out", out, "out/sub/x.txt"},
        {"a folder entry through a folder link", "out", out, "out/sub/"},
        {"a link to a file not made yet", "dangling", out / "new.txt", "dangling"},
        {"a link to a file outside", "tofile", out / "secret.txt", "tofile"},
        {"a link to a folder not made yet", "gone", out / "missing", "gone/x.txt"},
        {"a dot step before the link", "out", out, "./out/x.txt"},
        {"a link in a folder of the target", "a/b", out, "a/b/x.txt"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const CString target = PathCombine(GetAppFolder(), L"links");
        // remove_all deletes a link itself and not what it points to, so clearing the target
        // between the cases leaves the outside folder alone.
        fs::remove_all(ToFsPath(target));
        fs::path link = ToFsPath(target) / row.link;
        // For the link "a/b" this makes the real folder "a" first; for the others it makes just
        // the target folder.
        fs::create_directories(link.parent_path());
        fs::create_symlink(row.leadsTo, link);
        const CString archive = Local(L"links.zip");
        PutBytesMakingFolders(archive, StoredZip({{"first.txt", "first"}, {row.entry, "x"}}));
        EXPECT_EQ(CZipFile::UnZipFile(archive, target, L""), 0);
        EXPECT_FALSE(PathExists(PathCombine(target, L"first.txt"))) << "nothing is written";
        std::vector<std::string> left;
        // The whole listing is compared, so a file or folder made under any name is noticed. The
        // text of secret.txt is checked separately, as overwriting it would not change the
        // listing.
        for (const auto& entry : fs::directory_iterator(out))
            left.push_back(entry.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{"secret.txt"}) << "nothing is written outside";
        EXPECT_EQ(TakeBytes(outside / L"secret.txt"), "secret");
    }
}

// The suite runs on SQLite alone. Tests defined below this line still take part, because
// googletest joins the tests with their parameters when the program starts.
INSTANTIATE_TEST_SUITE_P(SQLite, FileTransClientTest, ::testing::Values(Engine::SQLite), EngineName);

}  // namespace

// Files whose names hold Chinese, blanks, "#" and "%", saved and opened by a remote client: the
// record lists the name as written, and the opened file has that name and its bytes, stored as it
// is and compressed.
TEST_P(FileTransClientTest, RemoteFilesKeepTheirNamesAsWritten) {
    struct Case {
        const char* name;
        int id;
        int compact;
        const wchar_t* file;
    };
    // "%d%s" would be replaced or read stray arguments if a name were ever used as a format
    // string, and "#" and the blanks would suffer if it were treated as an address.
    const Case cases[] = {{"stored as it is", 1, 0, L"会议 纪要 #3 100%.txt"},
                          {"stored compressed", 2, 1, L"报告 %d%s 第#1版.doc"}};
    SetRemoteSessionToken(Token(L"alice", L"pw1"));
    auto remote = Client(1);
    const CString folder = PathCombine(GetAppFolder(), L"opened");
    std::filesystem::create_directories(ToFsPath(folder));
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // The sizes 1001 and 1002 differ, so bytes from the wrong record would be noticed.
        const std::string bytes = Pattern(1000 + row.id);
        const CString mine = Local(row.file);
        PutBytesMakingFolders(mine, bytes);
        FILETRANSINFO item = Item(row.id, 1, row.compact, mine, row.file);
        CString error;
        ASSERT_EQ(remote->SaveFileToDatabase(&item, &error, 0, nullptr), 1) << Utf8(error);
        EXPECT_EQ(TakeBytes(mine), bytes) << "the user's file stays";

        // The name is read through the SQL client as a list would read it, so a name altered on
        // its way into the record shows here, before opening is tried.
        CString listed = GetSQLClient()->ReadStringField(
            FormatText(L"SELECT FNAME FROM DOCS WHERE DOCID=%d", row.id).c_str(), L"FNAME", 1, &error);
        EXPECT_EQ(listed, CString(row.file));

        FILETRANSINFO open = Item(row.id, 0, 0, L"", L"");  // as the fetching action fills it
        ASSERT_EQ(remote->OpenDatabaseFile(&open, folder, &error), 1) << Utf8(error);
        EXPECT_EQ(open.LocalPath, PathCombine(folder, row.file));
        EXPECT_EQ(TakeBytes(PathCombine(folder, row.file)), bytes);
    }
}
