// Zip archives: the one-entry document reader's refusals, and packages of whole folders read back
// with libzip and tested with unzip.
#include "OrvoCmnDll/foundation/ZipFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "common/ScratchFolder.h"

namespace {

// Writes an archive of the (name, bytes) entries with libzip; true on success.
bool WriteArchive(const CString& path, const std::vector<std::pair<std::string, std::string>>& entries) {
    int error = 0;
    zip_t* archive = zip_open(path.ToUtf8().GetString(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return false;
    for (const auto& [name, bytes] : entries) {
        // The last argument 0 leaves the buffer with the caller, and libzip reads it when the
        // archive is closed. The entries must therefore stay alive and unchanged until zip_close
        // below.
        zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        if (!source || zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
            // The archive takes over the source only when zip_file_add succeeds, so on failure it
            // has to be freed here. Discarding then drops the archive without writing it.
            zip_source_free(source);
            zip_discard(archive);
            return false;
        }
    }
    // The entries are compressed and written at this point, so an error in writing shows up in
    // this result and not in the calls above.
    return zip_close(archive) == 0;
}

// The entry names of an archive in order, read with libzip.
std::vector<std::string> EntryNames(const CString& path) {
    std::vector<std::string> names;
    int error = 0;
    zip_t* archive = zip_open(path.ToUtf8().GetString(), ZIP_RDONLY, &error);
    // An archive that cannot be opened gives an empty list, which fails the caller's comparison of
    // names.
    if (!archive)
        return names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i)
        names.emplace_back(zip_get_name(archive, static_cast<zip_uint64_t>(i), 0));
    zip_discard(archive);
    return names;
}

}  // namespace

TEST(ZipFile, OnlyStringReadsOneNamedEntryAndRefusesEverythingElse) {
    ScratchFolder folder;
    std::string document = "<ROOT><SITECOUNT>3</SITECOUNT>";
    for (int i = 0; i < 200; ++i)
        document += "<SPIDERSITE_ITEM>站点 " + std::to_string(i) + "</SPIDERSITE_ITEM>";
    document += "</ROOT>";
    const CString good = folder / L"good.dat";
    ASSERT_EQ(CZipFile::ZipString(CStringA(document), good, L"sites.xml"), 1);
    CStringA bytes;
    CString error;
    // The bound of 1 << 20 bytes, 1 MiB, is far above the document's few thousand bytes. The last
    // row of the table below reads the same archive with a bound of 100 and must be refused.
    ASSERT_EQ(CZipFile::UnZipOnlyString(good, L"sites.xml", bytes, 1 << 20, error), 1)
        << error.ToUtf8().GetString();
    EXPECT_EQ(std::string(bytes.GetString(), bytes.GetLength()), document);
    EXPECT_TRUE(error.IsEmpty());

    const std::string packed = TakeBytes(good);
    std::string flipped = packed;
    // XOR with a nonzero value is sure to change the byte, so this copy keeps its length and
    // differs in content alone.
    flipped[packed.size() / 3] = static_cast<char>(flipped[packed.size() / 3] ^ 0x5a);
    PutBytes(folder / L"empty.dat", "");
    PutBytes(folder / L"half.dat", packed.substr(0, packed.size() / 2));
    PutBytes(folder / L"flipped.dat", flipped);
    PutBytes(folder / L"plain.dat", document);
    // This and the next two are intact archives refused for their names: a second entry beside the
    // right one, a path that climbs out of the folder, and a name that differs only in case.
    ASSERT_TRUE(WriteArchive(folder / L"two.dat", {{"sites.xml", document}, {"more.xml", "<ROOT/>"}}));
    ASSERT_TRUE(WriteArchive(folder / L"climb.dat", {{"../sites.xml", document}}));
    ASSERT_TRUE(WriteArchive(folder / L"other.dat", {{"SITES.XML", document}}));
    ASSERT_TRUE(WriteArchive(folder / L"none.dat", {}));
    ASSERT_TRUE(WriteArchive(folder / L"folder.dat", {{"sites.xml/", ""}}));
    const struct {
        const wchar_t* file;
        size_t bound;
    } refused[] = {
        {L"missing.dat", 1 << 20}, {L"empty.dat", 1 << 20}, {L"half.dat", 1 << 20},
        {L"flipped.dat", 1 << 20}, {L"plain.dat", 1 << 20}, {L"two.dat", 1 << 20},
        {L"climb.dat", 1 << 20},   {L"other.dat", 1 << 20}, {L"none.dat", 1 << 20},
        {L"folder.dat", 1 << 20},  {L"good.dat", 100},
    };
    for (const auto& test : refused) {
        const CString path = folder / test.file;
        // Filled beforehand so that the check below proves a refusal empties the output instead of
        // leaving old bytes in it.
        bytes = "left over";
        EXPECT_EQ(CZipFile::UnZipOnlyString(path, L"sites.xml", bytes, test.bound, error), 0) << test.file;
        EXPECT_TRUE(bytes.IsEmpty()) << test.file;
        EXPECT_NE(error.Find(path), -1) << "the text names the file: " << error.ToUtf8().GetString();
    }
}

TEST(ZipFile, FolderPackageHoldsRelativeEntriesAndPassesUnzip) {
    ScratchFolder folder;
    const CString work = folder / L"work";
    PutBytesMakingFolders(work + L"/info_2.xml", "<Root version=\"utf-8\"/>");
    PutBytesMakingFolders(work + L"/resource/1_1.jpg", std::string(5000, 'j'));
    PutBytesMakingFolders(work + L"/resource/2_1.png", "png");
    // The link points to a file outside the folder, so following it would pack foreign content.
    // The name list below must not contain it.
    ASSERT_EQ(::symlink("/etc/passwd", (work + L"/resource/link.txt").ToUtf8().GetString()), 0);

    CZipFile package;
    // A missing folder returns 0 and does not spoil the object: the next AddFolder on it succeeds.
    EXPECT_EQ(package.AddFolder(folder / L"missing", L""), 0);
    ASSERT_EQ(package.AddFolder(work, L""), 1);
    const CString archive = folder / L"out.zip";
    ASSERT_EQ(package.ZipMultiFile(archive, L""), 1);
    std::vector<std::string> names = EntryNames(archive);
    // Sorted because the order in which a folder is listed is not fixed.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"info_2.xml", "resource/1_1.jpg", "resource/2_1.png"}))
        << "relative names with \"/\", links left out";
    // A second program checks the archive, independent of libzip. The quotes keep a path with
    // blanks in one argument, and the test needs unzip on the machine.
    const std::string test = "unzip -tq '" + std::string(archive.ToUtf8().GetString()) + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(test.c_str()), 0);

    CZipFile named;
    ASSERT_EQ(named.AddFolder(work + L"/resource", L"pictures"), 1);
    // A prefix that climbs upwards is refused without losing the folder added before it, so
    // named.zip still holds the two pictures.
    EXPECT_EQ(named.AddFolder(work, L"../up"), 0);
    ASSERT_EQ(named.ZipMultiFile(folder / L"named.zip", L""), 1);
    names = EntryNames(folder / L"named.zip");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"pictures/1_1.jpg", "pictures/2_1.png"}));
    // A missing target folder is not created; the call returns 0.
    EXPECT_EQ(named.ZipMultiFile(folder / L"no-folder/x.zip", L""), 0);
}
