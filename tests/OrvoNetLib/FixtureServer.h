// The loopback fixture server (cpp-httplib on 127.0.0.1), plain or with the test certificate.
// Its handlers are named after the faults they play:
//   /page                      a small UTF-8 page
//   /redirect/<n>              302 to /redirect/<n-1>; /redirect/0 is the page "final"
//   /redirect-loop             302 to itself
//   /refresh/<n>               a page whose META refresh leads to /refresh/<n+1>
//   /refresh-self              a page whose META refresh leads to itself
//   /refresh-after-post        a page whose META refresh leads to /landing
//   /landing                   a page "landed"
//   /status/<code>             that status with a short body
//   /drop-mid-body             announces 100000 bytes, sends 1000 and closes
//   /stall                     announces 100000 bytes, sends 1000, then stalls (a minute, or
//                              until the server goes)
//   /big                       200000 bytes
//   /gzip-bomb                 gzip data that unpacks to 8 MiB
//   /header-flood              300 header lines of 1000 bytes
//   /set-cookie/<name>         sets the cookie <name>=baked
//   /echo-cookie               the Cookie header received, as the body
//   /file.bin                  70000 bytes of every byte value
//   /file.gz                   gzip data of a text, with Content-Encoding gzip
//   /wrong-charset             UTF-8 Chinese text in a response that claims gb2312
//   /upload                    takes a POST, answers "uploaded <length>"
//   /redirect-post/<code>      that redirect status (301, 302, 303, 307, 308) to /echo-request
//   /echo-request              answers "echo"; its method and body are kept as for every request
// Every request is kept (method, path, headers, body). Pre-packed bodies go out under a content
// type that cpp-httplib does not compress itself.
#pragma once

#include <httplib.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "TestCertificate.h"

class FixtureServer {
public:
    struct Seen {
        std::string method;
        std::string path;
        httplib::Headers headers;
        std::string body;

        bool HasHeader(const std::string& name) const { return headers.find(name) != headers.end(); }
        std::string Header(const std::string& name) const;
    };

    // Plain HTTP.
    FixtureServer();
    // HTTPS with the certificate's files.
    explicit FixtureServer(const TestCertificate& certificate);
    ~FixtureServer();
    FixtureServer(const FixtureServer&) = delete;
    FixtureServer& operator=(const FixtureServer&) = delete;

    int port() const { return m_port; }
    // "http(s)://127.0.0.1:<port><path>".
    std::string Url(const std::string& path) const;
    // Requests whose path is path.
    int Hits(const std::string& path) const;
    std::vector<Seen> Requests() const;
    // The last request to path; an empty record when there was none.
    Seen Last(const std::string& path) const;
    // The file.bin body, and the text inside file.gz.
    static std::string FileBytes();
    static std::string FileText();

private:
    void Install();
    void Keep(const httplib::Request& request);
    // Waits until the server is torn down or ms passed.
    void WaitReleased(int ms);

    std::unique_ptr<httplib::Server> m_server;
    bool m_secure = false;
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_lock;
    std::condition_variable m_released;
    bool m_stopping = false;
    std::vector<Seen> m_requests;
};
