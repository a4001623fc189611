// The start-up roads of the program OrvoRenew, run as a child process on a temporary
// application folder.
#include <gtest/gtest.h>

#include "OrvoUpdater/UpdaterApp.h"
#include "UpdaterTestSupport.h"

namespace {

using namespace updater_test;

// An application folder with one pending file: "lib.so" replaced in the folder itself.
void PreparePending(const AppFolder& folder) {
    // The command lines say OrvoSpider.exe while the script is called OrvoSpider; its lines in
    // started.txt show that it is what gets started.
    folder.WriteScriptApp();
    Write(folder / "lib.so", "old");
    folder.PutCopy("lib.so", "", "new");
    // Name and empty destination: the copy in the update folder goes to the application folder
    // itself.
    Write(folder.Update() / "toupdatefiles.txt", "lib.so;;");
}

TEST(UpdaterRoadTest, CommandLinesLeadToTheirRoads) {
    struct Row {
        const char* name;
        std::string command;
        bool pendingList;      // a pending list naming lib.so
        std::string libAfter;  // the bytes of lib.so after the run
        bool listAfter;        // the pending list still there
        int started;           // starts of the application
        int exitCode;
    } rows[] = {
        {"empty command line ends at once", "", true, "old", true, 0, 0},
        {"the application's hand-off applies without a dialog", "APPNAME=OrvoSpider.exe\r\n", true, "new",
         false, 1, 0},
        {"an empty pending list and no files ends", "APPNAME=OrvoSpider.exe\r\n", false, "old", false, 0, 0},
        {"files to download but no display ends without applying",
         "APPNAME=OrvoSpider.exe\r\nUPDATEFILE=https://127.0.0.1:1/lib.so;1;2;;\r\n", false, "old", false, 0,
         1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AppFolder folder;
        PreparePending(folder);
        // Overwrites the list from PreparePending but keeps the file, so the run meets an empty
        // list, not a missing one.
        if (!row.pendingList)
            Write(folder.Update() / "toupdatefiles.txt", "");
        // Spawn lets these variables replace inherited ones, so no window can open even when the
        // tests run on a desktop. An empty command text is passed as no argument at all.
        EXPECT_EQ(folder.RunRenew(row.command, {"DISPLAY=", "WAYLAND_DISPLAY="}), row.exitCode);
        EXPECT_EQ(Read(folder / "lib.so"), row.libAfter);
        // An emptied list is expected to remain, although listAfter is false in those rows. Only
        // an applied list disappears.
        EXPECT_EQ(fs::exists(folder.Update() / "toupdatefiles.txt"), row.listAfter || !row.pendingList);
        // The application may write its line after OrvoRenew has exited, so an expected start is
        // waited for, up to 60 seconds. An expected count of 0 is read at once.
        EXPECT_EQ(folder.Started(row.started), row.started);
    }
}

TEST(UpdaterRoadTest, TheApplicationItStartsGetsAUtf8CharacterSet) {
    // The application started after an apply reports the character set it was given.
    struct Row {
        const char* name;
        std::vector<std::string> variables;
        const char* charmap;
    } rows[] = {
        {"no locale named", {"LANG=", "LC_ALL=", "LC_CTYPE="}, "UTF-8"},
        {"the C locale", {"LANG=C", "LC_ALL=", "LC_CTYPE="}, "UTF-8"},
        {"LC_ALL=C over a UTF-8 LANG", {"LANG=C.UTF-8", "LC_ALL=C", "LC_CTYPE="}, "UTF-8"},
        {"POSIX", {"LANG=", "LC_ALL=POSIX", "LC_CTYPE="}, "UTF-8"},
    };
    // LC_ALL outranks LC_CTYPE, which outranks LANG, and an empty value counts as not set. The
    // third row therefore asks for the C locale despite its UTF-8 LANG.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AppFolder folder;
        // The character set is written before the started line, so once Started sees that line
        // charmap.txt is complete. The opposite order would let the test read it too early.
        Write(folder / "OrvoSpider", "#!/bin/sh\nlocale charmap > charmap.txt\necho started >> started.txt\n",
              0755);
        Write(folder / "lib.so", "old");
        folder.PutCopy("lib.so", "", "new");
        Write(folder.Update() / "toupdatefiles.txt", "lib.so;;");
        std::vector<std::string> variables = row.variables;
        // Without a display the run can only take the road that applies the pending list and
        // starts the application.
        variables.insert(variables.end(), {"DISPLAY=", "WAYLAND_DISPLAY="});
        EXPECT_EQ(folder.RunRenew("APPNAME=OrvoSpider.exe\r\n", variables), 0);
        ASSERT_EQ(folder.Started(1), 1);
        EXPECT_EQ(Read(folder / "charmap.txt"), std::string(row.charmap) + "\n");
    }
}

TEST(UpdaterRoadTest, AnEmptyCommandLineStillRecoversAJournal) {
    AppFolder folder;
    PreparePending(folder);
    // A run killed after staging lib.so: the journal says PREPARE.
    Write(folder / "lib.so.renew-new", "new");
    // In the PREPARE state the new bytes lie beside lib.so, which still has its old content.
    Write(folder.Update() / "apply.journal",
          "ORVORENEW-JOURNAL 1\nSTATE\tPREPARE\nTARGET\t1\t\tlib.so\nEND\n");
    EXPECT_EQ(folder.RunRenew(""), 0);
    // Recovery goes backwards here: the staged file and the journal are removed and lib.so keeps
    // its old bytes, although the pending list would allow a replacement.
    EXPECT_FALSE(fs::exists(folder / "lib.so.renew-new"));
    EXPECT_FALSE(fs::exists(folder.Update() / "apply.journal"));
    EXPECT_EQ(Read(folder / "lib.so"), "old");
    // The pending list stays for the application's next start.
    EXPECT_TRUE(fs::exists(folder.Update() / "toupdatefiles.txt"));
    EXPECT_EQ(folder.Started(), 0);
}

TEST(UpdaterDownloadedListTest, AFileCountsAsDownloadedOnlyInItsVersionWithItsCopy) {
    AppFolder folder;
    folder.PutCopy("a.so", "", "bytes");
    folder.PutCopy("a.so", "bin", "bytes");
    // a.so is recorded twice, once per destination and each in its own version. b.so has a line
    // but no copy yet, and the last line has two fields only.
    Write(folder.Update() / "downloadfiles.txt", "a.so;2.0;;\r\na.so;3.0;bin/./;\r\nb.so;1.0;;\r\nshort;1");
    CUpdaterApp app(folder.path());
    app.LoadDownloadedList();
    struct Row {
        const char* name;
        const char* file;
        const char* version;
        const char* dest;
        bool downloaded;
    } rows[] = {
        {"same version with its copy", "a.so", "2.0", "", true},
        {"another version", "a.so", "2.1", "", false},
        {"the same name in another destination", "a.so", "3.0", "bin", true},
        {"the destination written otherwise", "a.so", "3.0", "bin\\", true},
        {"the other destination's version", "a.so", "3.0", "", false},
        {"a recorded file whose copy is missing", "b.so", "1.0", "", false},
        {"a line with too few fields", "short", "1", "", false},
    };
    // Destinations are compared by the folder they mean, not by spelling: the recorded bin/./
    // matches both bin and bin with a trailing backslash. Version 3.0 of a.so counts only there,
    // as the line without a destination says 2.0.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(app.IsFileDownloaded(row.file, row.version, row.dest), row.downloaded);
    }
    // A newer version recorded replaces the line of the older one.
    folder.PutCopy("b.so", "", "bytes");
    // Only the b.so line changes, and in its place. The other lines come back as they were,
    // including the spelling bin/./ and the line with too few fields.
    ASSERT_TRUE(app.RecordDownloadedFile("b.so", "1.1", ""));
    EXPECT_TRUE(app.IsFileDownloaded("b.so", "1.1", ""));
    EXPECT_EQ(Read(folder.Update() / "downloadfiles.txt"),
              "a.so;2.0;;\r\na.so;3.0;bin/./;\r\nb.so;1.1;;\r\nshort;1");
}

}  // namespace
