// The application's processes: found by their program, ended politely, started again; the same
// program in another folder is left alone.
#include <gtest/gtest.h>

#include "OrvoUpdater/AppProcess.h"
#include "OrvoUpdater/UpdaterApp.h"
#include "UpdaterTestSupport.h"

namespace {

using namespace updater_test;

// Starts the fake application copied into the folder as "OrvoSpider"; its pid once it runs.
pid_t StartFake(const AppFolder& folder) {
    // Taking the count first lets this work in a folder where the application has already run:
    // exactly one more start is expected.
    int before = folder.Started();
    pid_t pid = Spawn(folder / "OrvoSpider", {}, {}, folder.path());
    EXPECT_GT(pid, 0);
    EXPECT_EQ(folder.Started(before + 1), before + 1);
    return pid;
}

// The state letter stands two characters after the last ')'. Searching from the end matters
// because the program name may itself contain parentheses: "42 (a) b) S 1" gives 'S'. A zombie,
// 'Z', counts as ended, as does text without a ')'.
bool Alive(pid_t pid) {
    std::string stat = Read("/proc/" + std::to_string(pid) + "/stat");
    size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

// The pid of the last "started <pid>" line.
pid_t LastStarted(const AppFolder& folder) {
    std::string text = Read(folder / "started.txt");
    size_t at = text.rfind("started ");
    // Skips the 8 characters of "started "; stoi stops at the line end, so "started 12\nstarted
    // 345\n" gives 345.
    return at == std::string::npos ? -1 : std::stoi(text.substr(at + 8));
}

TEST(AppProcessTest, ARunningApplicationIsEndedAndStartedAgainWhileAnotherFolderKeepsItsCopy) {
    AppFolder folder, other;
    folder.CopyFakeApp();
    other.CopyFakeApp();
    pid_t mine = StartFake(folder);
    pid_t theirs = StartFake(other);
    // Comparing the whole vector also fails if the copy in the other folder is listed.
    EXPECT_EQ(CAppProcess::FindAppProcesses(folder / "OrvoSpider"), std::vector<pid_t>{mine});

    Write(folder / "data.txt", "old");
    folder.PutCopy("data.txt", "", "new");
    Write(folder.Update() / "toupdatefiles.txt", "data.txt;;");
    CUpdaterApp app(folder.path());
    // The name given carries ".exe" although the program in the folder has none.
    app.ParseCommandLine("APPNAME=OrvoSpider.exe");
    EXPECT_TRUE(app.ApplyPendingUpdate());
    EXPECT_EQ(Reap(mine), -1);
    EXPECT_EQ(Read(folder / "data.txt"), "new");
    EXPECT_EQ(folder.Started(2), 2);
    pid_t restarted = LastStarted(folder);
    EXPECT_NE(restarted, mine);
    EXPECT_TRUE(Alive(restarted));
    EXPECT_TRUE(Alive(theirs));

    EXPECT_EQ(CAppProcess::EndAppProcesses(folder / "OrvoSpider", 10000), 1);
    kill(theirs, SIGKILL);
    EXPECT_EQ(Reap(theirs), -1);
}

TEST(AppProcessTest, AProgramIgnoringSigtermIsKilledAfterTheGraceTime) {
    AppFolder folder;
    folder.CopyFakeApp();
    Write(folder / "ignore-term", "");
    pid_t pid = StartFake(folder);
    // Replaced while it runs: its link reads "<path> (deleted)" and it is still ours.
    folder.CopyFakeApp("OrvoSpider.new");
    // The rename swaps only the directory entry; the running process keeps its old inode. Writing
    // into a running executable can fail with ETXTBSY.
    fs::rename(folder / "OrvoSpider.new", folder / "OrvoSpider");
    EXPECT_EQ(CAppProcess::FindAppProcesses(folder / "OrvoSpider"), std::vector<pid_t>{pid});
    EXPECT_EQ(CAppProcess::EndAppProcesses(folder / "OrvoSpider", 200), 1);
    int status = 0;
    // Stops here on failure, since a status left at 0 would read as a normal exit.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

TEST(AppProcessTest, OnlyARegularExecutableIsStarted) {
    AppFolder folder;
    Write(folder / "plain", "#!/bin/sh\necho started >> started.txt\n", 0644);
    // Directories normally carry execute bits, so a permission check alone would not rule this one
    // out.
    fs::create_directory(folder / "dir");
    EXPECT_EQ(CAppProcess::StartApp(folder / "plain"), 0);
    EXPECT_EQ(CAppProcess::StartApp(folder / "dir"), 0);
    EXPECT_EQ(CAppProcess::StartApp(folder / "missing"), 0);
    folder.WriteScriptApp();
    EXPECT_EQ(CAppProcess::StartApp(folder / "OrvoSpider"), 1);
    EXPECT_EQ(folder.Started(1), 1);
    // With no process to end the result is still 1, so it means success and is not a count.
    EXPECT_EQ(CAppProcess::EndAppProcesses(folder / "missing", 100), 1);
}

}  // namespace
