// The replacement killed at every moment: after the next run has looked at the journal, the
// folder outside "update" and "backup" is the old tree or the new one, with nothing extra.
#include <gtest/gtest.h>

#include "OrvoUpdater/UpdaterApp.h"
#include "OrvoUpdater/UpdaterFileOps.h"
#include "UpdaterTestSupport.h"

namespace {

using namespace updater_test;
using Tree = std::map<std::string, std::string>;

// The real operations, counted; the process kills itself after operation killAfter.
class KillingFileOps : public IUpdaterFileOps {
public:
    explicit KillingFileOps(int killAfter) : m_killAfter(killAfter) {}
    int Count() const { return m_count; }

    bool CopyFile(const fs::path& from, const fs::path& to, mode_t mode) override {
        return Counted(m_real.CopyFile(from, to, mode));
    }
    bool WriteFile(const fs::path& path, const std::string& bytes) override {
        return Counted(m_real.WriteFile(path, bytes));
    }
    bool SyncFile(const fs::path& path) override { return Counted(m_real.SyncFile(path)); }
    bool SyncFolder(const fs::path& path) override { return Counted(m_real.SyncFolder(path)); }
    bool Rename(const fs::path& from, const fs::path& to) override {
        return Counted(m_real.Rename(from, to));
    }
    bool Unlink(const fs::path& path) override { return Counted(m_real.Unlink(path)); }
    bool MakeFolder(const fs::path& path) override { return Counted(m_real.MakeFolder(path)); }
    bool RemoveFolder(const fs::path& path) override { return Counted(m_real.RemoveFolder(path)); }

private:
    bool Counted(bool result) {
        if (++m_count == m_killAfter)
            raise(SIGKILL);
        return result;
    }

    CPosixFileOps m_real;
    int m_killAfter;
    int m_count = 0;
};

// An application folder of count files in three destinations (the last one new, in a folder
// that does not exist yet) with the program "OrvoSpider" among them, and the pending list.
void MakeUpdateFolder(const AppFolder& folder, int count, size_t size) {
    const char* dests[] = {"", "plugins"};
    std::string list;
    for (int i = 0; i < count; ++i) {
        bool program = i == 0;
        bool fresh = i == count - 1;
        std::string name = program ? "OrvoSpider" : "file" + std::to_string(i) + ".so";
        std::string dest = fresh ? "lib/x64" : dests[i % 2];
        std::string old(size, static_cast<char>('a' + i % 20));
        std::string now = "new " + std::to_string(i) + std::string(size, 'n');
        if (program) {
            old = "#!/bin/sh\n# old\n" + old;
            now = "#!/bin/sh\n# new\n" + now;
        }
        if (!fresh)
            Write(dest.empty() ? folder / name : folder / dest / name, old, program ? 0755 : 0644);
        folder.PutCopy(name, dest, now);
        list += name + ";" + dest + ";\r\n";
    }
    Write(folder.Update() / "toupdatefiles.txt", list);
}

// The tree after a full apply, from a copy of the folder.
Tree NewTree(int count, size_t size) {
    AppFolder folder(KillTestBase());
    MakeUpdateFolder(folder, count, size);
    CUpdaterApp app(folder.path());
    app.ParseCommandLine("APPNAME=OrvoSpider.exe");
    EXPECT_TRUE(app.ApplyPendingUpdate());
    return TreeOutsideUpdate(folder.path());
}

TEST(UpdateKillTest, KilledAfterAnyFileOperationTheFolderIsOldOrNew) {
    const int files = 20;
    Tree updated = NewTree(files, 64);
    int total = 0;
    {
        AppFolder folder(KillTestBase());
        MakeUpdateFolder(folder, files, 64);
        KillingFileOps counting(0);
        CUpdaterApp app(folder.path());
        app.ParseCommandLine("APPNAME=OrvoSpider.exe");
        app.SetFileOps(&counting);
        ASSERT_TRUE(app.ApplyPendingUpdate());
        total = counting.Count();
    }
    ASSERT_GT(total, 4 * files);
    int oldOutcomes = 0, newOutcomes = 0;
    for (int n = 1; n <= total; ++n) {
        SCOPED_TRACE("killed after operation " + std::to_string(n));
        AppFolder folder(KillTestBase());
        MakeUpdateFolder(folder, files, 64);
        Tree original = TreeOutsideUpdate(folder.path());
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            KillingFileOps killing(n);
            CUpdaterApp app(folder.path());
            app.ParseCommandLine("APPNAME=OrvoSpider.exe");
            app.SetFileOps(&killing);
            app.ApplyPendingUpdate();
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        bool journal = fs::exists(folder.Update() / "apply.journal");
        CUpdaterApp recovery(folder.path());
        EXPECT_EQ(recovery.RecoverInterruptedApply(), journal);
        Tree after = TreeOutsideUpdate(folder.path());
        if (after == original)
            ++oldOutcomes;
        else if (after == updated)
            ++newOutcomes;
        else
            ADD_FAILURE() << "a mixed folder";
        EXPECT_FALSE(fs::exists(folder.Update() / "apply.journal"));
    }
    EXPECT_GT(oldOutcomes, 0);
    EXPECT_GT(newOutcomes, 0);
}

// The program killed at 25 moments spread over a run on 40 files of 1 MB, in five groups of
// five moments (each group a test of its own, to keep each within the test time limit).
class UpdateProgramKillTest : public ::testing::TestWithParam<int> {};

TEST_P(UpdateProgramKillTest, KilledAtStaggeredMomentsTheNextRunRepairsTheFolder) {
    const int files = 40;
    const size_t size = 1024 * 1024;
    const int moments = 25;
    AppFolder model(KillTestBase());
    MakeUpdateFolder(model, files, size);
    Tree original = TreeOutsideUpdate(model.path());
    Tree updated = NewTree(files, size);
    auto fresh = [&] {
        auto folder = std::make_unique<AppFolder>(KillTestBase());
        fs::copy(model.path(), folder->path(),
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        return folder;
    };
    // One whole run tells how long a run takes; the kills are spread over that time.
    auto begin = std::chrono::steady_clock::now();
    {
        auto folder = fresh();
        ASSERT_EQ(folder->RunRenew("APPNAME=OrvoSpider.exe\r\n"), 0);
        ASSERT_EQ(TreeOutsideUpdate(folder->path()), updated);
    }
    auto whole = std::chrono::steady_clock::now() - begin;
    for (int k = GetParam(); k < moments; k += 5) {
        SCOPED_TRACE("moment " + std::to_string(k));
        auto folder = fresh();
        pid_t pid = Spawn(ModuleDir() / "OrvoRenew", {"APPNAME=OrvoSpider.exe\r\n"},
                          {"ORVO_APP_DIR=" + folder->path().string()});
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(whole * k / moments);
        kill(pid, SIGKILL);
        Reap(pid);
        EXPECT_EQ(folder->RunRenew(""), 0);
        Tree after = TreeOutsideUpdate(folder->path());
        EXPECT_TRUE(after == original || after == updated) << "a mixed folder";
        EXPECT_FALSE(fs::exists(folder->Update() / "apply.journal"));
    }
}

INSTANTIATE_TEST_SUITE_P(Moments, UpdateProgramKillTest, ::testing::Range(0, 5));

}  // namespace
