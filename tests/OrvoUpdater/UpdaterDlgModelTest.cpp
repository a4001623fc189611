// The dialog's decisions without a window.
#include <gtest/gtest.h>

#include "OrvoUpdater/UpdaterApp.h"
#include "OrvoUpdater/UpdaterDlgModel.h"
#include "UpdaterTestSupport.h"

namespace {

using namespace updater_test;

// Walks one model through its whole life: rows from the command line, the button texts, the two
// bars and both endings. The steps share state, so their order matters.
TEST(UpdaterDlgModelTest, RowsButtonsBarsAndTheEnd) {
    AppFolder folder;
    folder.WriteScriptApp();
    folder.PutCopy("done.so", "", "x");
    Write(folder.Update() / "downloadfiles.txt", "done.so;2;;");
    CUpdaterApp app(folder.path());
    app.LoadDownloadedList();
    std::string title(70, 't');
    // Five entries become two rows. done.so in version 2 is recorded with its copy present, the
    // address ending in a slash has no file name, and b.so;1;2 splits into three fields where a
    // full entry gives four. done.so in version 3 stays, as only version 2 is recorded.
    app.ParseCommandLine("APPTITLE=" + title + "\r\nAPPNAME=OrvoSpider.exe\r\n" +
                         "UPDATEFILE=https://h/a.so;1kb;2;;\r\nUPDATEFILE=https://h/done.so;1;2;;\r\n"
                         "UPDATEFILE=https://h/;1;2;;\r\nUPDATEFILE=https://h/b.so;1;2\r\n"
                         "UPDATEFILE=https://h/done.so;1;3;;\r\n");
    app.ApplyDefaults();
    CUpdaterDlgModel model(app);
    ASSERT_TRUE(model.FillUpdateList());
    ASSERT_EQ(model.Rows().size(), 2u);
    EXPECT_EQ(model.Rows()[0].name, "a.so");
    EXPECT_EQ(model.Rows()[0].size, "1kb");
    EXPECT_EQ(model.Rows()[1].version, "3");
    // The title of 70 characters is cut to 63 for the tip.
    EXPECT_EQ(model.TipText(), std::string(63, 't'));

    EXPECT_EQ(model.StopText(), "取消");
    EXPECT_TRUE(model.StartEnabled());
    model.OnStart();
    EXPECT_EQ(model.StopText(), "终止");
    EXPECT_FALSE(model.StartEnabled());
    EXPECT_TRUE(model.StopEnabled());

    // Within a file the bar does not move back, so 30 after 40 stays at 40. A 0 after 100 starts
    // the next file at 0, and 150 is held at 100.
    struct Step {
        int percent;
        int bar;
    } steps[] = {{0, 0}, {40, 40}, {30, 40}, {100, 100}, {0, 0}, {150, 100}};
    for (const Step& step : steps)
        EXPECT_EQ(model.OnFileProgress(step.percent), step.bar) << step.percent;
    // The same row reported twice counts once, so the files bar stands at 1, not 2.
    model.OnFileDone(1);
    model.OnFileDone(1);
    EXPECT_EQ(model.FilesBarPosition(), 1);
    EXPECT_TRUE(model.IsRowDone(1));
    EXPECT_FALSE(model.IsRowDone(0));

    // A failed download: UPDATEFAIL, nothing applied, closed.
    std::vector<std::string> asked, told;
    auto ask = [&](const std::string& question) {
        asked.push_back(question);
        return false;
    };
    auto tell = [&](const std::string& message) { told.push_back(message); };
    model.OnFinished(0, ask, tell);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(told, std::vector<std::string>{"软件升级失败，请稍候再重试"});
    EXPECT_EQ(model.GetState(), CUpdaterDlgModel::State::Closed);

    // A whole download answered No: deferred.
    told.clear();
    // The list for later holds name and destination without the version. a.so is absent, as it was
    // never reported done.
    model.OnFinished(1, ask, tell);
    EXPECT_EQ(asked, std::vector<std::string>{"软件升级文件更新成功，现在升级吗？"});
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(Read(folder.Update() / "toupdatefiles.txt"), "done.so;;");
}

TEST(UpdaterDlgModelTest, NothingLeftToDownloadClosesAtOnce) {
    AppFolder folder;
    CUpdaterApp app(folder.path());
    app.ParseCommandLine("UPDATEFILE=malformed\r\n");
    CUpdaterDlgModel model(app);
    EXPECT_FALSE(model.FillUpdateList());
}

TEST(UpdaterLogTest, LinesAreAppendedAndTheOlderHalfMovesAside) {
    AppFolder folder;
    CUpdaterLog log(folder.Update() / "renew.log", 400);
    // Without their prefix the 20 entries already take 590 bytes, so the limit of 400 is crossed.
    for (int i = 0; i < 20; ++i)
        log.Error("event " + std::to_string(i) + "\r\nsecond line");
    std::string current = Read(folder.Update() / "renew.log");
    std::string older = Read(folder.Update() / "renew.log.1");
    EXPECT_LE(current.size(), 400u);
    // CR and LF each become a space, which keeps an entry on one line.
    EXPECT_NE(current.find("\tERROR\tevent 19  second line\r\n"), std::string::npos);
    EXPECT_NE(older.find("event"), std::string::npos);
    EXPECT_EQ(current.find("event 0 "), std::string::npos);
}

}  // namespace
