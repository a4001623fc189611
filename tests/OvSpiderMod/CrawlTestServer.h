// A loopback HTTP server (127.0.0.1 only) for gathering cases. A request (GET or POST) goes to the
// handler named after the first segment of its path ("list", "article", "slow", "status" ...);
// the server counts the requests per path and the most requests in flight at once. It also
// answers requests written in proxy form ("GET http://host:port/path"), so it can stand for a
// proxy as well.
#pragma once

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "OrvoPlatform/core/String.h"

class CrawlTestServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    CrawlTestServer() {
        m_server.Get(R"(.*)", [this](const httplib::Request& request, httplib::Response& response) {
            Serve(request, response);
        });
        m_server.Post(R"(.*)", [this](const httplib::Request& request, httplib::Response& response) {
            Serve(request, response);
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running())
            std::this_thread::yield();
    }
    ~CrawlTestServer() {
        m_server.stop();
        m_thread.join();
    }
    CrawlTestServer(const CrawlTestServer&) = delete;
    CrawlTestServer& operator=(const CrawlTestServer&) = delete;

    // The handler of every path whose first segment is name.
    void Handle(const std::string& name, Handler handler) {
        std::lock_guard<std::mutex> hold(m_mutex);
        m_handlers[name] = std::move(handler);
    }
    // Serves html (UTF-8) for every path under name.
    void Pages(const std::string& name, std::function<std::string(const std::string& path)> html) {
        Handle(name, [html = std::move(html)](const httplib::Request& request, httplib::Response& response) {
            response.set_content(html(PathOf(request)), "text/html; charset=utf-8");
        });
    }

    int Port() const { return m_port; }
    std::string Url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }
    CString WUrl(const std::string& path) const { return CString::FromUtf8(Url(path).c_str()); }

    int Count(const std::string& path) const {
        std::lock_guard<std::mutex> hold(m_mutex);
        auto found = m_counts.find(path);
        return found == m_counts.end() ? 0 : found->second;
    }
    int Total() const {
        std::lock_guard<std::mutex> hold(m_mutex);
        int total = 0;
        for (const auto& [path, count] : m_counts)
            total += count;
        return total;
    }
    std::map<std::string, int> Counts() const {
        std::lock_guard<std::mutex> hold(m_mutex);
        return m_counts;
    }
    int MaxInFlight() const {
        std::lock_guard<std::mutex> hold(m_mutex);
        return m_maxInFlight;
    }

    // The path of a request, also of one in proxy form.
    static std::string PathOf(const httplib::Request& request) {
        std::string path = request.path;
        size_t scheme = path.find("://");
        if (scheme != std::string::npos) {
            size_t slash = path.find('/', scheme + 3);
            path = slash == std::string::npos ? "/" : path.substr(slash);
        }
        return path;
    }

private:
    void Serve(const httplib::Request& request, httplib::Response& response) {
        const std::string path = PathOf(request);
        const std::string name = path.substr(
            1, path.find('/', 1) == std::string::npos ? std::string::npos : path.find('/', 1) - 1);
        Handler handler;
        {
            std::lock_guard<std::mutex> hold(m_mutex);
            ++m_counts[path];
            m_maxInFlight = std::max(m_maxInFlight, ++m_inFlight);
            auto found = m_handlers.find(name);
            if (found != m_handlers.end())
                handler = found->second;
        }
        if (handler)
            handler(request, response);
        else
            response.status = 404;
        std::lock_guard<std::mutex> hold(m_mutex);
        --m_inFlight;
    }

    mutable std::mutex m_mutex;
    std::map<std::string, Handler> m_handlers;
    std::map<std::string, int> m_counts;
    int m_inFlight = 0;
    int m_maxInFlight = 0;
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

// Handlers wait here while it is shut (or 60 s pass, against hangs).
class RequestGate {
public:
    explicit RequestGate(bool open) : m_open(open) {}
    void Wait() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(60), [this] { return m_open; });
    }
    void Set(bool open) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = open;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open;
};
