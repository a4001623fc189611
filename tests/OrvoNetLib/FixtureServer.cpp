// The fault handlers of the fixture server.
#include "FixtureServer.h"

#include <chrono>

#include "NetTestSupport.h"

namespace {

const char* kOctets = "application/octet-stream";

// The delay of 0 asks the client to move on at once. The target goes in as given, so a relative
// one such as landing is left for the client to resolve.
std::string RefreshPage(const std::string& target, const std::string& title) {
    return "<html><head><title>" + title + "</title><meta http-equiv=\"Refresh\" content=\"0; url=" + target +
           "\"></head><body>" + title + "</body></html>";
}

}  // namespace

// A header that was not sent and one sent empty both come back as an empty string.
std::string FixtureServer::Seen::Header(const std::string& name) const {
    auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
}

FixtureServer::FixtureServer() : m_server(std::make_unique<httplib::Server>()) {
    Install();
}

// SSLServer derives from Server, so the handlers and the rest of the class work the same for both;
// m_secure only selects the scheme in Url.
FixtureServer::FixtureServer(const TestCertificate& certificate)
    : m_server(
          std::make_unique<httplib::SSLServer>(certificate.certPath.c_str(), certificate.keyPath.c_str())),
      m_secure(true) {
    Install();
}

// The order matters. The flag is set under the lock so that a waiting handler cannot miss it, and
// the waiters are woken before the join; otherwise a handler in /stall could hold up the shutdown
// for as long as its 60 seconds.
FixtureServer::~FixtureServer() {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stopping = true;
    }
    m_released.notify_all();
    m_server->stop();
    m_thread.join();
}

std::string FixtureServer::Url(const std::string& path) const {
    return (m_secure ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(m_port) + path;
}

int FixtureServer::Hits(const std::string& path) const {
    std::lock_guard<std::mutex> guard(m_lock);
    int hits = 0;
    for (const Seen& seen : m_requests)
        hits += seen.path == path;
    return hits;
}

// Returns a copy, since the server's threads may append to the list while the caller reads it.
std::vector<FixtureServer::Seen> FixtureServer::Requests() const {
    std::lock_guard<std::mutex> guard(m_lock);
    return m_requests;
}

// Searches from the newest request backwards. A path never requested gives a default Seen, so an
// empty method tells the two apart.
FixtureServer::Seen FixtureServer::Last(const std::string& path) const {
    std::lock_guard<std::mutex> guard(m_lock);
    for (auto it = m_requests.rbegin(); it != m_requests.rend(); ++it)
        if (it->path == path)
            return *it;
    return Seen();
}

std::string FixtureServer::FileBytes() {
    std::string bytes(70000, '\0');
    // As 7 and 256 share no factor, each run of 256 bytes holds every byte value once, zero
    // included, so cut or text-converted data shows up. Index 37, for example, gives 259 % 256 =
    // 3.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 % 256);
    return bytes;
}

std::string FixtureServer::FileText() {
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += "line " + std::to_string(i) + " of the packed file\n";
    return text;
}

void FixtureServer::Keep(const httplib::Request& request) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_requests.push_back(Seen{request.method, request.path, request.headers, request.body});
}

void FixtureServer::WaitReleased(int ms) {
    std::unique_lock<std::mutex> guard(m_lock);
    // The predicate covers both a wakeup without cause and a flag that was set before the wait
    // began.
    m_released.wait_for(guard, std::chrono::milliseconds(ms), [this] { return m_stopping; });
}

void FixtureServer::Install() {
    httplib::Server& s = *m_server;
    using Req = httplib::Request;
    using Res = httplib::Response;
    // Registers a handler for GET and POST alike. The request is recorded before the handler runs,
    // so it is counted even if the reply stalls or breaks off. The handler is captured by value
    // because the server keeps it after this call returns.
    auto on = [this](const std::string& pattern, std::function<void(const Req&, Res&)> handler) {
        auto kept = [this, handler](const Req& request, Res& response) {
            Keep(request);
            handler(request, response);
        };
        m_server->Get(pattern, kept);
        m_server->Post(pattern, kept);
    };

    on("/page", [](const Req&, Res& res) {
        res.set_content("<html><head><title>t</title></head><body>page</body></html>",
                        "text/html; charset=utf-8");
    });
    on(R"(/redirect/(\d+))", [](const Req& req, Res& res) {
        // Counts down to a final page: /redirect/2 leads to 1, then to 0, which makes two
        // redirects and three requests.
        int n = std::stoi(req.matches[1]);
        if (n == 0)
            res.set_content("final", "text/plain");
        else
            res.set_redirect("/redirect/" + std::to_string(n - 1));
    });
    on("/redirect-loop", [](const Req&, Res& res) { res.set_redirect("/redirect-loop"); });
    on(R"(/refresh/(\d+))", [](const Req& req, Res& res) {
        int n = std::stoi(req.matches[1]);
        // Counts up and so never ends. Each address is new, so a client that only looks for
        // repeated addresses would not stop here.
        res.set_content(RefreshPage("/refresh/" + std::to_string(n + 1), "refresh " + std::to_string(n)),
                        "text/html");
    });
    on("/refresh-self", [this](const Req&, Res& res) {
        // The absolute address is built when the request arrives, because the port is not yet
        // known while the handlers are being registered.
        res.set_content(RefreshPage(Url("/refresh-self"), "self"), "text/html");
    });
    on("/refresh-after-post",
       [](const Req&, Res& res) { res.set_content(RefreshPage("landing", "posted"), "text/html"); });
    on("/landing", [](const Req&, Res& res) { res.set_content("landed", "text/plain"); });
    on(R"(/status/(\d+))", [](const Req& req, Res& res) {
        res.status = std::stoi(req.matches[1]);
        res.set_content("status page", "text/plain");
    });
    on("/drop-mid-body", [](const Req&, Res& res) {
        // Announces 100000 bytes but sends 1000, so the client sees a body shorter than its
        // declared length.
        res.set_content_provider(100000, kOctets, [](size_t, size_t, httplib::DataSink& sink) {
            sink.write(std::string(1000, 'x').data(), 1000);
            return false;  // the connection closes here
        });
    });
    on("/stall", [this](const Req&, Res& res) {
        res.set_content_provider(100000, kOctets, [this](size_t offset, size_t, httplib::DataSink& sink) {
            // The first call sends 1000 bytes and returns true to be called again. The next one,
            // at offset 1000, sends nothing and waits for the shutdown or 60 seconds, leaving the
            // client with an open, silent connection.
            if (offset == 0) {
                sink.write(std::string(1000, 'x').data(), 1000);
                return true;
            }
            WaitReleased(60000);
            return false;
        });
    });
    on("/big", [](const Req&, Res& res) { res.set_content(std::string(200000, 'b'), kOctets); });
    on("/gzip-bomb", [](const Req&, Res& res) {
        // 8 << 20 is 8 MiB of one letter, which packs into a tiny fraction of that size. It is
        // static so that the packing is done once, on the first request.
        static const std::string bomb = GzipBytes(std::string(8 << 20, 'a'));
        res.set_header("Content-Encoding", "gzip");
        res.set_content(bomb, kOctets);
    });
    on("/header-flood", [](const Req&, Res& res) {
        // 300 headers of 1000 characters come to about 300000 bytes before the body starts.
        for (int i = 0; i < 300; ++i)
            res.set_header("X-Flood-" + std::to_string(i), std::string(1000, 'h'));
        res.set_content("flooded", "text/plain");
    });
    on(R"(/set-cookie/(\w+))", [](const Req& req, Res& res) {
        res.set_header("Set-Cookie", req.matches[1].str() + "=baked; Path=/");
        res.set_content("cookie set", "text/plain");
    });
    on("/echo-cookie",
       [](const Req& req, Res& res) { res.set_content(req.get_header_value("Cookie"), kOctets); });
    on("/file.bin", [](const Req&, Res& res) { res.set_content(FileBytes(), kOctets); });
    on("/file.gz", [](const Req&, Res& res) {
        res.set_header("Content-Encoding", "gzip");
        res.set_content(GzipBytes(FileText()), kOctets);
    });
    on("/wrong-charset", [](const Req&, Res& res) {
        res.set_content("<html><body>\xE4\xB8\xAD\xE6\x96\x87</body></html>",
                        "application/x-page; charset=gb2312");
    });
    on("/upload", [](const Req& req, Res& res) {
        res.set_content("uploaded " + std::to_string(req.body.size()), "text/plain");
    });
    // The status code comes from the path, such as 302 or 307. Since the target's request is
    // recorded too, a test can see there whether the client repeated the POST with its body or
    // changed to GET.
    on(R"(/redirect-post/(\d+))",
       [](const Req& req, Res& res) { res.set_redirect("/echo-request", std::stoi(req.matches[1])); });
    on("/echo-request", [](const Req&, Res& res) { res.set_content("echo", "text/plain"); });

    // Binding comes before the thread starts, so m_port is set when the constructor returns. The
    // loop below then waits until the server is running, so that a test can connect at once and
    // the destructor has a running server to stop.
    m_port = s.bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
