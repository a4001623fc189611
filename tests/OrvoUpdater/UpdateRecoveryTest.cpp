// Recovery of a replacement that was stopped, from the journal it left.
#include <gtest/gtest.h>

#include "OrvoUpdater/UpdaterApp.h"
#include "UpdaterTestSupport.h"

namespace {

using namespace updater_test;

// Builds by hand the folder that a stopped replacement would leave, with its journal, and lets a
// new updater recover it. A journal in state COMMITTED is finished: the new files stay and the
// copies and the pending list go. Any other is undone from "backup", keeping the copies and the
// list for another try.
TEST(UpdateRecoveryTest, EachJournalStateIsFinishedOrUndone) {
    // The digit tells whether the target existed before: a.so (1) is restored from its backup,
    // b.so (0) is deleted. FOLDER names a folder the replacement created.
    const std::string targets = "TARGET\t1\t\ta.so\nTARGET\t0\tmade\tb.so\nFOLDER\tmade\n";
    struct Row {
        const char* name;
        std::string journal;
        bool aStaged;  // a.so's staged file still there (its rename not done)
        std::string aAfter;
        bool bAfter;
        bool copiesAfter;
    } rows[] = {
        {"prepared", "ORVORENEW-JOURNAL 1\nSTATE\tPREPARE\n" + targets + "END\n", true, "old a", false, true},
        {"half replaced", "ORVORENEW-JOURNAL 1\nSTATE\tREPLACE\n" + targets + "END\n", false, "old a", false,
         true},
        {"committed", "ORVORENEW-JOURNAL 1\nSTATE\tCOMMITTED\n" + targets + "END\n", false, "new a", true,
         false},
        // Cut short: read as PREPARE, whatever state it names.
        {"cut short", "ORVORENEW-JOURNAL 1\nSTATE\tREPLACE\n" + targets, true, "old a", false, true},
        {"cut inside a line", "ORVORENEW-JOURNAL 1\nSTATE\tREPLACE\nTARGET\t1\t\ta.so\nTARG", true, "old a",
         false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AppFolder folder;
        folder.PutCopy("a.so", "", "new a");
        folder.PutCopy("b.so", "made", "new b");
        Write(folder.Update() / "toupdatefiles.txt", "a.so;;\r\nb.so;made;");
        Write(folder / "backup" / "a.so", "old a");
        // Row names are compared here and in the check of "made" below, so renaming a row changes
        // what is tested.
        bool committed = std::string(row.name) == "committed";
        bool renamed = !row.aStaged;
        Write(folder / "a.so", renamed ? "new a" : "old a");
        if (!renamed)
            Write(folder / "a.so.renew-new", "new a");
        if (committed || renamed)
            Write(folder / "made" / "b.so", "new b");
        else
            Write(folder / "made" / "b.so.renew-new", "new b");
        Write(folder.Update() / "apply.journal", row.journal);

        CUpdaterApp app(folder.path());
        EXPECT_TRUE(app.RecoverInterruptedApply());
        EXPECT_EQ(Read(folder / "a.so"), row.aAfter);
        EXPECT_FALSE(fs::exists(folder / "a.so.renew-new"));
        EXPECT_EQ(fs::exists(folder / "made" / "b.so"), row.bAfter);
        // The journal cut inside a line ends before its FOLDER line, so nothing tells the recovery
        // that "made" was created by the replacement, and the folder stays. The row "cut short"
        // lacks only END, so there it is removed.
        EXPECT_EQ(fs::exists(folder / "made"), row.bAfter || std::string(row.name) == "cut inside a line");
        EXPECT_EQ(fs::exists(folder.Update() / "a.so"), row.copiesAfter);
        EXPECT_EQ(fs::exists(folder.Update() / "toupdatefiles.txt"), row.copiesAfter);
        EXPECT_FALSE(fs::exists(folder.Update() / "apply.journal"));
        // A second look finds nothing more to do.
        EXPECT_FALSE(app.RecoverInterruptedApply());
    }
}

}  // namespace
