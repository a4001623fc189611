// The copy-data socket: its folder is the user's alone, a document of the same user reaches the
// handler on the GUI thread, an oversized or cut document reaches nothing.
#include <sys/stat.h>

#include <atomic>
#include <future>
#include <string>
#include <vector>

#include "OrvoAppLib/wx/CopyDataSocket.h"
#include "OrvoPlatform/gui/GuiThread.h"
#include "ScratchFolder.h"
#include "WxTestSupport.h"

namespace {

// Points XDG_RUNTIME_DIR at a scratch folder for the test.
class ScopedRuntimeDir {
public:
    explicit ScopedRuntimeDir(const std::string& folder) {
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        m_had = old != nullptr;
        if (old)
            m_old = old;
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    }
    ~ScopedRuntimeDir() {
        if (m_had)
            setenv("XDG_RUNTIME_DIR", m_old.c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
    }

private:
    bool m_had = false;
    std::string m_old;
};

TEST(CopyDataSocketFolderTest, FolderIsMadePrivateAndAnOpenOneIsRefused) {
    ScratchFolder scratch;
    ScopedRuntimeDir runtime(scratch.path().string());
    CString error;
    CString folder = COXCopyDataSocket::SocketFolder(&error);
    ASSERT_FALSE(folder.IsEmpty()) << error.ToUtf8().GetString();
    struct stat info {};
    ASSERT_EQ(stat(folder.ToUtf8().GetString(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    CString path = COXCopyDataSocket::SocketPath(L"OrvoSpider", L"/opt/a", &error);
    EXPECT_NE(path, COXCopyDataSocket::SocketPath(L"OrvoSpider", L"/opt/b", &error))
        << "two application folders, two sockets";
    EXPECT_EQ(path.Find(L"OrvoSpider-"), folder.GetLength() + 1);

    chmod(folder.ToUtf8().GetString(), 0755);
    error.Empty();
    EXPECT_TRUE(COXCopyDataSocket::SocketFolder(&error).IsEmpty());
    EXPECT_FALSE(error.IsEmpty());
}

class CopyDataSocketTest : public WxTest {};

TEST_F(CopyDataSocketTest, DocumentsOfTheSameUserReachTheHandlerAndOversizedOnesNothing) {
    ScratchFolder scratch;
    ScopedRuntimeDir runtime(scratch.path().string());
    CString error;
    CString path = COXCopyDataSocket::SocketPath(L"Test", scratch.Folder(), &error);
    ASSERT_FALSE(path.IsEmpty());
    std::vector<std::string> received;
    std::atomic<bool> onGui{false};
    COXCopyDataSocket server;
    ASSERT_EQ(server.Start(path,
                           [&](const CStringA& document) {
                               onGui = IsGuiThread();
                               received.emplace_back(document.GetString(), document.GetLength());
                           }),
              1);

    auto send = [&](const std::string& bytes) {
        return std::async(std::launch::async, [&path, bytes] {
            CString reason;
            return COXCopyDataSocket::SendDocument(
                path, CStringA(bytes.data(), static_cast<int>(bytes.size())), &reason);
        });
    };
    auto sent = send("<ROOT><A>1</A></ROOT>");
    ASSERT_TRUE(PumpUntil([&] { return !received.empty(); }));
    EXPECT_EQ(sent.get(), 1);
    EXPECT_EQ(received[0], "<ROOT><A>1</A></ROOT>");
    EXPECT_TRUE(onGui);

    auto oversized = send(std::string(COXCopyDataSocket::kMaxDocument + 1, 'x'));
    ASSERT_EQ(oversized.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(oversized.get(), 0);
    PumpPending();
    EXPECT_EQ(received.size(), 1u);
    EXPECT_EQ(server.RefusedCount(), 1);

    // A second server on the same path is refused while the first lives.
    COXCopyDataSocket second;
    EXPECT_EQ(second.Start(path, [](const CStringA&) {}), 0);
    server.Stop();
    EXPECT_EQ(COXCopyDataSocket::SendDocument(path, CStringA("x"), &error), 0);
}

}  // namespace
