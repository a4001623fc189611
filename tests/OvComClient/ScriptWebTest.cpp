/*
 * Lets scripts fetch a page and a file from an HTTP server on the local machine, first without and
 * then with a shared client. SetUp starts the server on a thread of its own and returns once it
 * runs; TearDown drops the client, stops the server and joins the thread. Both tests format the
 * server's address into a script, and the file test also compares the bytes written under the
 * application folder.
 */
#include <httplib.h>

#include <memory>
#include <thread>

#include "OrvoNetLib/HttpClient.h"
#include "ScriptTestSupport.h"

namespace {

// A loopback server: /page, /redirect (302 to /page) and /file.bin (bytes of every value).
class ScriptWebTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        m_server.Get("/page", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<html>page 中</html>", "text/html; charset=utf-8");
        });
        m_server.Get("/redirect", [](const httplib::Request&, httplib::Response& response) {
            response.set_redirect("/page");
        });
        m_server.Get("/file.bin", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(m_file, "application/octet-stream");
        });
        // Filled before the server thread starts, so the handler reads a finished string. The zero
        // bytes in it would show a transfer that treats the content as text.
        for (int i = 0; i < 3000; ++i)
            m_file.push_back(static_cast<char>(i % 256));
        // Bound before the thread starts, so the port chosen by the system is known when the tests
        // build their addresses.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // Waiting also matters to TearDown, whose stop() is meant for a server that is already
        // running.
        while (!m_server.is_running())
            std::this_thread::yield();
    }
    void TearDown() override {
        // The client is shared by all parsers, so it would otherwise stay for the next test.
        lua_tinker::SetScriptHttpClient(nullptr);
        m_server.stop();
        // Must come after stop(), which ends the listening call; a thread destroyed without a join
        // would end the process.
        m_thread.join();
        ScriptTest::TearDown();
    }

    // The format is wide and path is narrow, hence %S.
    CString Url(const char* path) const {
        CString url;
        url.Format(L"http://127.0.0.1:%d%S", m_port, path);
        return url;
    }
    // The format takes the address at its one %s; any other percent sign in the script would have
    // to be doubled.
    CString Run(const wchar_t* format, const CString& url) {
        CString script;
        script.Format(format, url.GetString());
        return RunLua(script);
    }

    std::string m_file;

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

TEST_F(ScriptWebTest, WithoutClientTheUrlComesBackAndNothingIsFetched) {
    // The address comes back as given, not as /page, with an empty page after the '|'.
    EXPECT_EQ(Run(L"function main() return table.concat({GetHtmlFromURL('%s', '', '')}, '|') end",
                  Url("/redirect")),
              Url("/redirect") + L"|");
    EXPECT_EQ(
        Run(L"function main() return GetFileFromURL('%s', 'apptmp/f.bin', '', '') end", Url("/file.bin")),
        L"0");
}

TEST_F(ScriptWebTest, PagesAndFilesThroughTheSharedClient) {
    auto client = std::make_shared<CHttpClient>();
    lua_tinker::SetScriptHttpClient(client);
    EXPECT_EQ(lua_tinker::GetScriptHttpClient(), client);
    // The first result is the address reached after the redirect, the second the decoded page.
    EXPECT_EQ(Run(L"function main() return table.concat({GetHtmlFromURL('%s', '', '')}, '|') end",
                  Url("/redirect")),
              Url("/page") + L"|<html>page 中</html>");
    EXPECT_EQ(
        Run(L"function main() return GetFileFromURL('%s', 'apptmp/f.bin', '', '') end", Url("/file.bin")),
        L"1");
    EXPECT_EQ(TakeBytes(folder / L"apptmp/f.bin"), m_file);
    // The target lies in the application folder itself, outside appdat and apptmp, and is refused.
    EXPECT_EQ(Run(L"function main() return GetFileFromURL('%s', 'f.bin', '', '') end", Url("/file.bin")),
              L"0");
    EXPECT_FALSE(std::filesystem::exists(folder.path() / "f.bin"));
    // A link in a script folder to a file not made yet is not written through.
    ScratchFolder outside;
    // An existence check follows the link and finds no file, so that check alone would take the
    // name for a free one.
    std::filesystem::create_symlink(outside.path() / "f.bin", folder.path() / "apptmp" / "link.bin");
    EXPECT_EQ(
        Run(L"function main() return GetFileFromURL('%s', 'apptmp/link.bin', '', '') end", Url("/file.bin")),
        L"0");
    EXPECT_FALSE(std::filesystem::exists(outside.path() / "f.bin"));
    lua_tinker::SetScriptHttpClient(nullptr);
}

}  // namespace
