// Applying a downloaded update with the fake application: backup, replacement, refusals,
// deferral and the regression of the application locked out by its own hand-off.
#include <gtest/gtest.h>

#include "OrvoUpdater/UpdateTransaction.h"
#include "OrvoUpdater/UpdaterApp.h"
#include "UpdaterTestSupport.h"

namespace {

using namespace updater_test;

// An updater on the folder with the application's name given as the application gives it.
std::unique_ptr<CUpdaterApp> MakeUpdater(const AppFolder& folder,
                                         const std::string& appName = "OrvoSpider.exe") {
    auto app = std::make_unique<CUpdaterApp>(folder.path());
    app->ParseCommandLine("APPNAME=" + appName + "\r\n");
    app->ApplyDefaults();
    return app;
}

TEST(UpdaterApplyTest, ReplacesBacksUpInstallsAndStartsTheApplication) {
    AppFolder folder;
    folder.WriteScriptApp();
    Write(folder / "plugins" / "tool", "#!/bin/sh\nold\n", 0750);
    Write(folder / "readme.txt", "old readme", 0600);
    folder.PutCopy("tool", "plugins", "#!/bin/sh\nnew\n");
    folder.PutCopy("readme.txt", "", "new readme");
    folder.PutCopy("fresh.so", "lib/x64",
                   "\x7f"
                   "ELF new");
    folder.PutCopy("notes.txt", "", "notes");
    auto app = MakeUpdater(folder);
    ASSERT_TRUE(app->RecordDownloadedFile("tool", "2", "plugins"));
    ASSERT_TRUE(app->RecordDownloadedFile("readme.txt", "2", ""));
    ASSERT_TRUE(app->RecordDownloadedFile("fresh.so", "2", "lib\\x64"));
    ASSERT_TRUE(app->RecordDownloadedFile("notes.txt", "2", ""));
    Write(folder.Update() / "toupdatefiles.txt", "older;;");

    EXPECT_EQ(app->ApplyUpdateFiles(), 1);
    struct Row {
        const char* path;
        std::string bytes;
        mode_t mode;
    } rows[] = {
        {"plugins/tool", "#!/bin/sh\nnew\n", 0750},
        {"readme.txt", "new readme", 0600},
        {"lib/x64/fresh.so",
         "\x7f"
         "ELF new",
         0755},
        {"notes.txt", "notes", 0644},
        {"backup/plugins/tool", "#!/bin/sh\nold\n", 0750},
        {"backup/readme.txt", "old readme", 0600},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path);
        EXPECT_EQ(Read(folder / row.path), row.bytes);
        EXPECT_EQ(ModeOf(folder / row.path), row.mode);
    }
    EXPECT_FALSE(fs::exists(folder / "backup" / "lib"));
    EXPECT_FALSE(fs::exists(folder / "backup" / "notes.txt"));
    for (const char* gone : {"toupdatefiles.txt", "downloadfiles.txt", "apply.journal", "tool", "plugins",
                             "readme.txt", "lib", "notes.txt"})
        EXPECT_FALSE(fs::exists(folder.Update() / gone)) << gone;
    EXPECT_EQ(folder.Started(1), 1);
}

TEST(UpdaterApplyTest, NoDefersEveryDownloadedFileToTheNextStart) {
    AppFolder folder;
    folder.PutCopy("a.so", "", "a");
    folder.PutCopy("a.so", "bin", "b");
    auto app = MakeUpdater(folder);
    ASSERT_TRUE(app->RecordDownloadedFile("a.so", "2", ""));
    ASSERT_TRUE(app->RecordDownloadedFile("a.so", "2", "bin"));
    EXPECT_EQ(app->SavePendingUpdate(), 1);
    EXPECT_EQ(Read(folder.Update() / "toupdatefiles.txt"), "a.so;;\r\na.so;bin;");
    EXPECT_FALSE(fs::exists(folder.Update() / "downloadfiles.txt"));

    // The next start of the application applies both files of that name.
    folder.WriteScriptApp();
    auto next = MakeUpdater(folder);
    EXPECT_TRUE(next->ApplyPendingUpdate());
    EXPECT_EQ(Read(folder / "a.so"), "a");
    EXPECT_EQ(Read(folder / "bin" / "a.so"), "b");
    EXPECT_EQ(folder.Started(1), 1);
}

TEST(UpdaterApplyTest, UnsafeEntriesRefuseTheWholeApplyAndWriteNothingOutside) {
    struct Row {
        const char* name;
        std::string file;
        std::string dest;
        std::string appName;
    } rows[] = {
        {"parent folder", "x.so", "../x", "OrvoSpider.exe"},
        {"absolute destination", "x.so", "/etc", "OrvoSpider.exe"},
        {"resolved above the folder", "x.so", "a/../../x", "OrvoSpider.exe"},
        {"backslash parent", "x.so", "..\\x", "OrvoSpider.exe"},
        {"the update folder", "x.so", "update", "OrvoSpider.exe"},
        {"a link to a folder outside", "x.so", "link", "OrvoSpider.exe"},
        {"name ..", "..", "", "OrvoSpider.exe"},
        {"a list's name in the folder itself", "toupdatefiles.txt", "", "OrvoSpider.exe"},
        {"application name with a folder", "x.so", "", "../x.exe"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScratchFolder outside;
        AppFolder folder;
        folder.WriteScriptApp();
        fs::create_directory_symlink(outside.path(), folder / "link");
        Write(folder / "good.so", "old");
        folder.PutCopy("good.so", "", "new");
        Write(folder.Update() / "toupdatefiles.txt", "good.so;;\r\n" + row.file + ";" + row.dest + ";");
        // A copy where a careless updater would look for it.
        Write(folder.Update() / "x.so", "new");
        auto before = TreeOutsideUpdate(folder.path());
        // The folder's parent is shared (a file "x" of someone else's may lie there): it must be
        // as it was, not necessarily empty of these names.
        auto sibling = [&](const char* name) {
            const fs::path path = folder.path().parent_path() / name;
            std::error_code error;
            if (!fs::exists(path, error))
                return std::string("none");
            return std::to_string(fs::file_size(path, error)) + "@" +
                   std::to_string(fs::last_write_time(path, error).time_since_epoch().count());
        };
        const std::string siblings = sibling("x") + "," + sibling("x.so");
        auto app = MakeUpdater(folder, row.appName);
        EXPECT_TRUE(app->ApplyPendingUpdate());
        EXPECT_EQ(TreeOutsideUpdate(folder.path()), before);
        EXPECT_TRUE(fs::is_empty(outside.path()));
        EXPECT_EQ(sibling("x") + "," + sibling("x.so"), siblings);
        EXPECT_FALSE(fs::exists(folder.Update() / "apply.journal"));
    }
}

// Regression: the application hands a pending list to the updater at its start and ends. The
// updater skipped everything when the application was already gone and never started it, so
// every later start handed off again. Now the list is applied and the application started; a
// list that cannot be put in place is rolled back, removed, and the application started too.
TEST(UpdaterApplyTest, TheApplicationIsNeverLockedOutByItsPendingList) {
    AppFolder folder;
    folder.WriteScriptApp();
    Write(folder / "a.so", "old a");
    folder.PutCopy("a.so", "", "new a");
    Write(folder.Update() / "toupdatefiles.txt", "a.so;;");
    EXPECT_TRUE(MakeUpdater(folder)->ApplyPendingUpdate());
    EXPECT_EQ(Read(folder / "a.so"), "new a");
    EXPECT_EQ(folder.Started(1), 1);

    // The last target's name is held by a non-empty folder: renaming onto it fails for root too.
    Write(folder / "blocked" / "inside.txt", "keep");
    folder.PutCopy("a.so", "", "newer a");
    folder.PutCopy("b.so", "sub", "new b");
    folder.PutCopy("blocked", "", "file");
    Write(folder / "sub" / "b.so", "old b", 0700);
    Write(folder.Update() / "toupdatefiles.txt", "a.so;;\r\nb.so;sub;\r\nc.so;made/deep;\r\nblocked;;");
    folder.PutCopy("c.so", "made/deep", "new c");
    auto before = TreeOutsideUpdate(folder.path());
    EXPECT_TRUE(MakeUpdater(folder)->ApplyPendingUpdate());
    EXPECT_EQ(TreeOutsideUpdate(folder.path()), before);
    EXPECT_EQ(ModeOf(folder / "sub" / "b.so"), 0700u);
    EXPECT_FALSE(fs::exists(folder.Update() / "toupdatefiles.txt"));
    EXPECT_FALSE(fs::exists(folder.Update() / "apply.journal"));
    EXPECT_FALSE(fs::exists(folder.Update() / "a.so"));
    EXPECT_EQ(folder.Started(2), 2);
    // What the application reads at its next start: nothing to hand off.
    EXPECT_FALSE(fs::exists(folder.Update() / "toupdatefiles.txt"));
    EXPECT_NE(Read(folder.Update() / "renew.log").find("Update rolled back"), std::string::npos);
}

TEST(UpdaterApplyTest, ABackupFolderLeadingOutsideRollsTheApplyBack) {
    ScratchFolder outside;
    AppFolder folder;
    folder.WriteScriptApp();
    fs::create_directory_symlink(outside.path(), folder / "backup");
    Write(folder / "a.so", "old a");
    folder.PutCopy("a.so", "", "new a");
    Write(folder.Update() / "toupdatefiles.txt", "a.so;;");
    EXPECT_TRUE(MakeUpdater(folder)->ApplyPendingUpdate());
    EXPECT_EQ(Read(folder / "a.so"), "old a");
    EXPECT_TRUE(fs::is_empty(outside.path()));
    EXPECT_FALSE(fs::exists(folder.Update() / "toupdatefiles.txt"));
    EXPECT_EQ(folder.Started(1), 1);
}

TEST(UpdaterApplyTest, AListInAnUnknownEncodingIsSetAsideAndTheApplicationStarted) {
    AppFolder folder;
    folder.WriteScriptApp();
    Write(folder.Update() / "toupdatefiles.txt", std::string("\xFF\xFE"
                                                             "a",
                                                             3));
    EXPECT_EQ(folder.RunRenew("APPNAME=OrvoSpider.exe\r\n"), 0);
    EXPECT_FALSE(fs::exists(folder.Update() / "toupdatefiles.txt"));
    EXPECT_TRUE(fs::exists(folder.Update() / "toupdatefiles.txt.bad"));
    EXPECT_EQ(folder.Started(1), 1);
}

}  // namespace
