/*
 * Checks the static helpers of COXAppUtility for paths, URLs, text files and folder trees by
 * comparing their answers with fixed expectations. The helpers that only work on text run through
 * tables of rows, with SCOPED_TRACE naming the row in a failure message. Those that touch the disk
 * work in a ScratchFolder of their own per test, where PutBytes lays down raw bytes and TakeBytes
 * reads them back, so the helper under test is not also its own judge. File and folder operations
 * answer 1 for success and 0 for failure, and several tests also check that a refused call left
 * its surroundings unchanged.
 */
#include "OrvoCmnDll/foundation/OXAppUtility.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <filesystem>
#include <string>

#include "common/ScratchFolder.h"

namespace fs = std::filesystem;

namespace {

// Builds src with one file on each of three levels. The bytes argument reaches a.txt alone; the
// other two have contents of different length, so a copy that mixed up the files would show.
void MakeTree(const ScratchFolder& scratch, const std::string& bytes = "x") {
    fs::create_directories(scratch.path() / "src/sub/deeper");
    PutBytes(scratch / L"src/a.txt", bytes);
    PutBytes(scratch / L"src/sub/b.txt", "bb");
    PutBytes(scratch / L"src/sub/deeper/c.txt", "ccc");
}

}  // namespace

TEST(OXAppUtility, NamesOfPaths) {
    using Fn = CString (*)(const CString&);
    // Each row carries the function to call, so four helpers of the same signature share one loop.
    struct Row {
        const char* name;
        Fn fn;
        const wchar_t* path;
        const wchar_t* expected;
    } rows[] = {
        {"name after the last slash", COXAppUtility::GetFileNameFromFilePath, L"/a/b.txt", L"b.txt"},
        {"name of a URL", COXAppUtility::GetFileNameFromFileUrl, L"http://h/p/q.htm", L"q.htm"},
        {"name without separators", COXAppUtility::GetFileNameFromFilePath, L"name.txt", L"name.txt"},
        {"name after a backslash alone", COXAppUtility::GetFileNameFromFilePath, L"a\\b", L"b"},
        {"with both separators the slash decides", COXAppUtility::GetFileNameFromFilePath, L"x/y\\z",
         L"y\\z"},
        {"both, the slash first: after the first character", COXAppUtility::GetFileNameFromFilePath, L"/y\\z",
         L"y\\z"},
        {"title drops the last extension", COXAppUtility::GetFileTitleFromFilePath, L"/a/b.tar.gz", L"b.tar"},
        {"title ignores a dot in a folder", COXAppUtility::GetFileTitleFromFilePath, L"/a.d/c", L"c"},
        {"extension after the last dot", COXAppUtility::GetFileExtFromFilePath, L"b.tar.gz", L"gz"},
        {"no extension from a dot in a folder", COXAppUtility::GetFileExtFromFilePath, L"/home/u/.config/app",
         L""},
        {"directory keeps its last slash", COXAppUtility::GetFileDirectoryFromPath, L"/a/b.txt", L"/a/"},
        {"directory of a bare name", COXAppUtility::GetFileDirectoryFromPath, L"b.txt", L"b.txt"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.fn(row.path), row.expected);
    }

    // Nine characters that Windows forbids in file names are dropped, not replaced, and the
    // letters between them close up. The argument is changed in place as well as returned, so
    // callers lose the old text; both results are checked.
    CString name = L"a\\b:c?d/e*f\"g<h>i|j.txt";
    EXPECT_EQ(COXAppUtility::ValidateFilePath(name), L"abcdefghij.txt");
    EXPECT_EQ(name, L"abcdefghij.txt");
}

// A base counts as a folder with or without its final slash. For "/a/b/c" and "../../x" the first
// climb drops c, the second drops b, and x is added to "/a". Only a ".." part climbs: the leading
// dot of ".config" is part of a name.
TEST(OXAppUtility, AbsoluteAndRelativeFilePaths) {
    struct Row {
        const char* name;
        const wchar_t* base;
        const wchar_t* path;
        const wchar_t* absolute;
    } rows[] = {
        {"plain relative", L"/app/", L"data/x.db", L"/app/data/x.db"},
        {"dot slash", L"/app/", L"./data/x.db", L"/app/data/x.db"},
        {"one level up", L"/app/", L"../x.db", L"/x.db"},
        {"two levels up", L"/a/b/c", L"../../x", L"/a/x"},
        {"absolute stays", L"/app/", L"/x", L"/x"},
        {"a dot file is no climb", L"/app", L".config/x", L"/app/.config/x"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(COXAppUtility::GetAbsoluteFilePath(row.base, row.path), row.absolute);
    }
    // Without a base the program's folder is used. GetAppFilePath must come without a final slash
    // here, since the expected text adds one.
    EXPECT_EQ(COXAppUtility::GetAbsoluteFilePath(L"x.db"), COXAppUtility::GetAppFilePath() + L"/x.db");

    // A path is shortened only if the base matches from the first character, in the same case, and
    // ends at a folder boundary: "/app" is a textual prefix of "/application/x" but not its
    // parent. In every other case the path comes back unchanged.
    struct RelativeRow {
        const char* name;
        const wchar_t* base;
        const wchar_t* path;
        const wchar_t* relative;
    } relativeRows[] = {
        {"below the base", L"/app/", L"/app/data/x.txt", L"data/x.txt"},
        {"elsewhere", L"/app/", L"/other.txt", L"/other.txt"},
        {"a longer folder name is not below", L"/app", L"/application/x", L"/application/x"},
        {"base found later in the path", L"/app", L"/srv/app/x", L"/srv/app/x"},
        {"case counts", L"/app", L"/App/x", L"/App/x"},
        {"empty base", L"", L"/app/x", L"/app/x"},
    };
    for (const RelativeRow& row : relativeRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(COXAppUtility::GetRelativeFilePath(row.base, row.path), row.relative);
    }
}

// The last part of the base is a page and does not count as a folder. From "/x/y/page.html" to
// "/x/z/img.png" the common folder is x, so one "../" leaves y and "z/img.png" follows. A target
// in the same folder gets "./", and one with another scheme or host is returned whole. The
// separator of the paths is kept in the answer, as the backslash row shows.
TEST(OXAppUtility, RelativeURL) {
    struct Row {
        const char* name;
        const wchar_t* base;
        const wchar_t* target;
        const wchar_t* expected;
    } rows[] = {
        {"sibling folder", L"http://h/x/y/page.html", L"http://h/x/z/img.png", L"../z/img.png"},
        {"parent folder", L"http://h/x/y/page.html", L"http://h/x/img.png", L"../img.png"},
        {"same folder", L"http://h/x/page.html", L"http://h/x/img.png", L"./img.png"},
        {"parts compare without case", L"http://H/X/page.html", L"http://h/x/img.png", L"./img.png"},
        {"other host", L"http://h/x/page.html", L"http://g/x/img.png", L"http://g/x/img.png"},
        {"other scheme", L"http://h/x/page.html", L"ftp://h/x/img.png", L"ftp://h/x/img.png"},
        {"backslash paths", L"C:\\a\\b\\f.txt", L"C:\\a\\c\\g.txt", L"..\\c\\g.txt"},
        {"empty base", L"", L"http://h/x", L"http://h/x"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(COXAppUtility::GetRelativeURL(row.base, row.target), row.expected);
    }
}

TEST(OXAppUtility, AbsoluteURLPathGoesThroughTheURLClass) {
    // The page name is dropped first, then ".." climbs from b to a, which leaves "/a/c.html". In
    // the next check a reference starting with two slashes brings its own host and takes only the
    // scheme, https, from the base.
    EXPECT_EQ(COXAppUtility::GetAbsoluteURLPath(L"http://h/a/b/page.html", L"../c.html"),
              L"http://h/a/c.html");
    EXPECT_EQ(COXAppUtility::GetAbsoluteURLPath(L"https://h/a/", L"//cdn.example.com/x.js"),
              L"https://cdn.example.com/x.js");
}

TEST(OXAppUtility, ReadFromFileFindsTheEncoding) {
    ScratchFolder scratch;
    // Rows with a zero byte give std::string an explicit length; built from the bare literal, the
    // string would end at that zero. In the surrogate row the little-endian units are D83D and
    // DE00, which combine to 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    struct Row {
        const char* name;
        std::string bytes;
        const wchar_t* text;
    } rows[] = {
        {"UTF-8", "\xE4\xB8\xAD\xE6\x96\x87 abc", L"中文 abc"},
        {"GB18030", "\xD6\xD0\xCE\xC4 abc", L"中文 abc"},
        {"UTF-16LE keeps its mark", std::string("\xFF\xFE\x2D\x4E\x87\x65", 6), L"\uFEFF中文"},
        {"UTF-16BE", std::string("\xFE\xFF\x4E\x2D\x65\x87", 6), L"\uFEFF中文"},
        {"UTF-16 surrogate pair", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), L"\uFEFF\U0001F600"},
        {"a zero byte ends a byte file", std::string("ab\0cd", 5), L"ab"},
        {"empty file", "", L""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PutBytes(scratch / L"f.txt", row.bytes);
        // The old value proves that a successful read replaces the text, even when the file is
        // empty and the result is an empty string.
        CString text = L"old";
        EXPECT_EQ(COXAppUtility::ReadFromFile(scratch / L"f.txt", text), 1);
        EXPECT_EQ(text, row.text);
    }

    // A missing file and a folder both answer 0 and leave the caller's text as it was, so the
    // return value must be checked before the text is used.
    CString text = L"unchanged";
    EXPECT_EQ(COXAppUtility::ReadFromFile(scratch / L"missing.txt", text), 0);
    EXPECT_EQ(COXAppUtility::ReadFromFile(scratch.Folder(), text), 0);
    EXPECT_EQ(text, L"unchanged");
}

TEST(OXAppUtility, ReadLineFromFileAppendsNonEmptyLines) {
    ScratchFolder scratch;
    // All rows hold the same lines a and b, with blank lines or marks around them, so one set of
    // expectations serves for every encoding. The UTF-16LE row is 14 bytes: a mark of two and six
    // characters of two bytes each.
    struct Row {
        const char* name;
        std::string bytes;
    } rows[] = {
        {"CR LF endings", "a\r\n\r\nb\r\n"},
        {"LF endings, no final break", "a\n\nb"},
        {"UTF-16LE", std::string("\xFF\xFE"
                                 "a\0\r\0\n\0\r\0\n\0b\0",
                                 14)},
        // The byte-order mark is no part of the first line: a words or proxy list's first entry
        // never matched with it.
        {"UTF-16BE", std::string("\xFE\xFF\0a\0\n\0b", 8)},
        {"UTF-8 with a mark",
         "\xEF\xBB\xBF"
         "a\r\nb"},
        {"a mark on a line of its own", "\xEF\xBB\xBF\r\na\r\nb"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PutBytes(scratch / L"f.txt", row.bytes);
        CStringArray lines;
        lines.Add(L"kept");
        ASSERT_EQ(COXAppUtility::ReadLineFromFile(scratch / L"f.txt", lines), 1);
        // One line was there before and two are added; blank lines are skipped. This must be an
        // ASSERT, because the GetAt calls below need three elements.
        ASSERT_EQ(lines.GetSize(), 3);
        EXPECT_EQ(lines.GetAt(0), L"kept");
        EXPECT_EQ(lines.GetAt(1), L"a");
        EXPECT_EQ(lines.GetAt(2), L"b");
    }
    CStringArray lines;
    EXPECT_EQ(COXAppUtility::ReadLineFromFile(scratch / L"missing.txt", lines), 0);
}

TEST(OXAppUtility, WriteToFileWritesAnsiBytesWithoutMark) {
    ScratchFolder scratch;
    CString path = scratch / L"out.txt";
    // The old content is longer than the new one, so a write that did not cut the file to length
    // would leave a tail behind.
    PutBytes(path, "a much longer old content");
    ASSERT_EQ(COXAppUtility::WriteToFile(path, L"中文abc"), 1);
    // The expected literal is split because a hex escape takes in every hex digit that follows:
    // "\xC4abc" would be read as a single escape.
    EXPECT_EQ(TakeBytes(path),
              "\xD6\xD0\xCE\xC4"
              "abc");

    CStringArray lines;
    lines.Add(L"a");
    lines.Add(L"b");
    // CR LF stands between the lines but not after the last, so two lines give four bytes,
    // "a\r\nb".
    ASSERT_EQ(COXAppUtility::WriteLineToFile(path, lines), 1);
    EXPECT_EQ(TakeBytes(path), "a\r\nb");

    // The bytes go out exactly as given: the mark is neither added nor removed, and the zero byte
    // in the middle does not end the output. All six bytes must arrive.
    ASSERT_EQ(COXAppUtility::WriteToUTF8File(path, CStringA(std::string("\xEF\xBB\xBFx\0y", 6))), 1);
    EXPECT_EQ(TakeBytes(path), std::string("\xEF\xBB\xBFx\0y", 6));

    EXPECT_EQ(COXAppUtility::WriteToFile(scratch / L"no/such/folder/out.txt", L"x"), 0);
}

TEST(OXAppUtility, FileLengthAndSpace) {
    ScratchFolder scratch;
    PutBytes(scratch / L"five", "12345");
    EXPECT_EQ(COXAppUtility::GetFileLength(scratch / L"five"), 5u);
    // Length 0 is the answer for a missing file and for a folder too, so it cannot tell an empty
    // file from one that is not there.
    EXPECT_EQ(COXAppUtility::GetFileLength(scratch / L"missing"), 0u);
    EXPECT_EQ(COXAppUtility::GetFileLength(scratch.Folder()), 0u);

    EXPECT_EQ(COXAppUtility::IsExistFile(scratch / L"five"), 1);
    EXPECT_EQ(COXAppUtility::IsExistDerectory(scratch.Folder()), 1);
    EXPECT_EQ(COXAppUtility::IsExistFile(scratch / L"missing"), 0);

    EXPECT_EQ(COXAppUtility::IsHasEnoughSpace(scratch.Folder(), 0), 1);
    // The folder need not exist yet, so space can be asked for before a target is created. A
    // relative path is refused even for a need of 0 bytes, as the last check shows.
    EXPECT_EQ(COXAppUtility::IsHasEnoughSpace(scratch / L"not/yet/made", 0), 1);
    EXPECT_EQ(COXAppUtility::IsHasEnoughSpace(scratch.Folder(), ULLONG_MAX), 0);
    EXPECT_EQ(COXAppUtility::IsHasEnoughSpace(L"relative/path", 0), 0);
}

TEST(OXAppUtility, CreateDerectoryMakesMissingLevels) {
    ScratchFolder scratch;
    EXPECT_EQ(COXAppUtility::CreateDerectory(scratch / L"t/u/v"), 1);
    EXPECT_TRUE(fs::is_directory(scratch.path() / "t/u/v"));
    EXPECT_EQ(COXAppUtility::CreateDerectory(scratch / L"t/u/v/"), 1);  // exists already
    EXPECT_EQ(COXAppUtility::CreateDerectory(L""), 0);

    // A plain file in the place of a parent folder makes the call fail; a level that already
    // exists as a folder does not.
    PutBytes(scratch / L"file", "x");
    EXPECT_EQ(COXAppUtility::CreateDerectory(scratch / L"file/sub"), 0);
}

TEST(OXAppUtility, DeleteDirectoryEmptiesOrRemovesTheTree) {
    // Flag 0 empties the folder and keeps it, flag 1 removes it as well.
    for (int removeSelf : {0, 1}) {
        SCOPED_TRACE(removeSelf);
        ScratchFolder scratch;
        MakeTree(scratch);
        // A read-only file in a read-only folder, and links that lead outside the tree.
        PutBytes(scratch / L"src/sub/ro.txt", "r");
        fs::permissions(scratch.path() / "src/sub/ro.txt", fs::perms::owner_read);
        // Without write permission on the folder an ordinary user cannot unlink its entries, so
        // the delete has to restore that permission before it goes on.
        fs::permissions(scratch.path() / "src/sub", fs::perms::owner_read | fs::perms::owner_exec);
        fs::create_directories(scratch.path() / "outside");
        PutBytes(scratch / L"outside/keep.txt", "keep");
        fs::create_directory_symlink(scratch.path() / "outside", scratch.path() / "src/linkdir");
        fs::create_symlink(scratch.path() / "outside/keep.txt", scratch.path() / "src/linkfile");

        // Links must be removed as entries, not followed. If linkdir were entered,
        // outside/keep.txt would be gone and the last check would fail.
        EXPECT_EQ(COXAppUtility::DeleteDirectory(scratch / L"src/", removeSelf), 1);
        EXPECT_EQ(fs::exists(scratch.path() / "src"), removeSelf == 0);
        if (removeSelf == 0) {
            EXPECT_TRUE(fs::is_empty(scratch.path() / "src"));
        }
        EXPECT_EQ(TakeBytes(scratch / L"outside/keep.txt"), "keep");
    }
}

TEST(OXAppUtility, DeleteDirectoryRefusesRootsAndRelativePaths) {
    // None of these exist, so an unguarded call with flag 0 would answer 1 and delete nothing.
    const wchar_t* refused[] = {
        L"",
        L"relative/folder",
        L"/orvo-no-such-folder-7f3a/..",
        L"/orvo-no-such-folder-7f3a/./../",
        L"/orvo-no-such-folder-7f3a",
        L"/orvo-no-such-folder-7f3a/",
        L"/orvo-no-such-folder-7f3a/sub/..",
        L"/orvo-no-such-folder-7f3a/./",
        L"/orvo-no-such-folder-7f3a/../..",
    };
    // The guard judges the path after "." and ".." are resolved and wants at least two levels.
    // "/orvo-no-such-folder-7f3a/sub/.." comes down to one level and is refused, although three
    // parts are written.
    for (const wchar_t* path : refused) {
        SCOPED_TRACE(CString(path).ToUtf8().GetString());
        EXPECT_EQ(COXAppUtility::DeleteDirectory(path, 0), 0);
    }
    // With two levels the guard lets the call through. The folder is missing, so emptying it has
    // nothing to do and answers 1, while removing it answers 0.
    EXPECT_EQ(COXAppUtility::DeleteDirectory(L"/orvo-no-such-folder-7f3a/sub", 0), 1);
    EXPECT_EQ(COXAppUtility::DeleteDirectory(L"/orvo-no-such-folder-7f3a/sub", 1), 0);
}

// A zero character cut the path short at the file system while the guard judged the whole text:
// the walk then reopened the shortened folder below itself without end.
TEST(OXAppUtility, FolderOperationsRefuseAZeroCharacterInThePath) {
    ScratchFolder scratch;
    MakeTree(scratch, "kept");
    // The text is built in steps because a literal would stop at the zero. As a whole it looks
    // like a path below src, but a system call that takes a C string sees only the part ending in
    // "src".
    CString cut = scratch / L"src";
    cut += L'\0';
    cut += L"/a/b";
    EXPECT_EQ(COXAppUtility::DeleteDirectory(cut, 0), 0);
    EXPECT_EQ(COXAppUtility::CopyDerectory(cut, scratch / L"copy"), 0);
    EXPECT_EQ(COXAppUtility::CreateDerectory(cut), 0);
    EXPECT_EQ(TakeBytes(scratch / L"src/a.txt"), "kept");
    EXPECT_FALSE(fs::exists(scratch.path() / "copy"));
}

TEST(OXAppUtility, CopyDerectoryCopiesTheTree) {
    ScratchFolder scratch;
    MakeTree(scratch, "new");
    // The destination exists and holds a longer a.txt, so the copy must merge into the folder and
    // shorten the file it overwrites.
    fs::create_directories(scratch.path() / "dst");
    PutBytes(scratch / L"dst/a.txt", "old and longer");

    EXPECT_EQ(COXAppUtility::CopyDerectory(scratch / L"src", scratch / L"dst"), 1);
    EXPECT_EQ(TakeBytes(scratch / L"dst/a.txt"), "new");
    EXPECT_EQ(TakeBytes(scratch / L"dst/sub/b.txt"), "bb");
    EXPECT_EQ(TakeBytes(scratch / L"dst/sub/deeper/c.txt"), "ccc");

    // A missing source must be noticed before the destination is created, otherwise an empty dst2
    // would stay behind. A destination inside the source is refused in the same way, since the
    // walk could meet its own output.
    EXPECT_EQ(COXAppUtility::CopyDerectory(scratch / L"missing", scratch / L"dst2"), 0);
    EXPECT_FALSE(fs::exists(scratch.path() / "dst2"));
    EXPECT_EQ(COXAppUtility::CopyDerectory(scratch / L"src", scratch / L"src/sub/inner"), 0);
    EXPECT_FALSE(fs::exists(scratch.path() / "src/sub/inner"));
}

TEST(OXAppUtility, FileErrorTexts) {
    // The texts are compared letter by letter, odd spelling included, so changing a message means
    // changing this table. Codes without a text of their own, negative ones among them, get the
    // common fallback.
    struct Row {
        int cause;
        const wchar_t* text;
    } rows[] = {
        {0, L"No error occurred"}, {2, L"ERROR: File not found"}, {14, L"The end of file was reached"},
        {15, L"I don know."},      {99, L"I don know."},          {-1, L"I don know."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.cause);
        EXPECT_EQ(COXAppUtility::GetFileOptError(row.cause), row.text);
    }
}

TEST(OXAppUtility, ProgramPlaces) {
    // These names depend on the test program being built as OrvoCmnLibTests. The two Windows
    // folders have no counterpart here and are expected as empty text.
    EXPECT_EQ(COXAppUtility::GetDllModuleName(), L"OrvoCmnLibTests");
    EXPECT_EQ(COXAppUtility::GetFileNameFromFilePath(COXAppUtility::GetAppFileName()), L"OrvoCmnLibTests");
    EXPECT_EQ(COXAppUtility::GetWindowsDirectoryW(), L"");
    EXPECT_EQ(COXAppUtility::GetSystemDirectoryW(), L"");
}
