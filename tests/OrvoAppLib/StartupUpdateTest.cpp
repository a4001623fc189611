/*
 * Starts the application in a folder prepared with a list of waiting files and a shell script in
 * the updater's place, and checks whether start-up goes on or stops. Start() answers 1 when it
 * goes on, and 0 when it hands over to the updater or the logon is missing. The script leaves its
 * argument in received.txt, which Received() polls for.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "StartupTestSupport.h"

namespace {

namespace fs = std::filesystem;

class StartupUpdateTest : public StartupTest {
protected:
    void WritePending(const char* lines) {
        fs::create_directories(m_folder.path() / "update");
        std::ofstream(m_folder.path() / "update" / "toupdatefiles.txt", std::ios::binary) << lines;
    }
    void WriteUpdater() {
        fs::path path = m_folder.path() / "OrvoRenew";
        // The script writes a temporary name and renames it, so a poll that sees received.txt
        // finds the whole argument.
        std::ofstream(path, std::ios::binary)
            << "#!/bin/sh\nprintf '%s' \"$1\" > received.tmp && mv received.tmp received.txt\n";
        chmod(path.c_str(), 0755);
    }
    // The updater's argument; empty when none arrived within 60 s.
    std::string Received() {
        fs::path path = m_folder.path() / "received.txt";
        for (int i = 0; i < 12000 && !fs::exists(path); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::ifstream in(path, std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }
};

TEST_F(StartupUpdateTest, WaitingFilesHandOverToTheUpdater) {
    // Without the updater start-up goes on.
    WritePending("OrvoSpider.so;;\r\n");
    EXPECT_EQ(Start(), 1);
    // Switched off, the list is ignored.
    WriteUpdater();
    // The list and the updater are both in place now, so the switch alone makes the difference.
    SysParam("ENABLEUPDATE", "0");
    EXPECT_EQ(Start(), 1);
    EXPECT_FALSE(fs::exists(m_folder.path() / "received.txt"));

    SysParam("ENABLEUPDATE", "1");
    EXPECT_EQ(Start(), 0);
    EXPECT_EQ(Received(), CString(FormatText(L"APPNAME=%s.exe\r\n", m_appName)).ToUtf8().GetString());
}

TEST_F(StartupUpdateTest, ConfiguredLogonThatCannotBeFoundStopsStartUp) {
    SysParam("SHOWLOGONDIALOG", "1");
    SysParam("LOGONDIALOG", "5");
    EXPECT_EQ(Start(), 0);
}

}  // namespace
