// FTP downloads: CFtpClient::GetFileFromFtpSvr against libcurl (curl_easy_perform, a new easy
// handle per file, passive mode). A minimal memory-backed FTP server in this process serves every
// corpus page as a file, plus one 64 MB file made of the pages one after another, on 127.0.0.1.
// Both sides download all files to a temporary folder, four files in flight on four threads, and
// write the same bytes to disk. The sides alternate round by round and each side's best round
// counts. Prints MB/s and files/s of each, and last "ratio: X" (peer time / our time).
//   ftp_transfer <corpus folder> [rounds, default 3]
#include <arpa/inet.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "OrvoNetLib/FtpClient.h"

#include "BenchSupport.h"

namespace {

constexpr int kThreads = 4;
constexpr size_t kBigFileBytes = 64u * 1024 * 1024;

int ListenLoopback(int& port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(fd, 64) != 0) {
        close(fd);
        return -1;
    }
    socklen_t length = sizeof(address);
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

bool SendAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool SendText(int fd, const std::string& text) {
    return SendAll(fd, text.data(), text.size());
}

// The FTP server of the benchmark: the commands both clients send, files from memory.
class MemoryFtpServer {
public:
    explicit MemoryFtpServer(std::map<std::string, std::string> files) : m_files(std::move(files)) {
        m_listener = ListenLoopback(m_port);
        m_thread = std::thread([this] { Run(); });
    }
    ~MemoryFtpServer() {
        m_stop = true;
        m_thread.join();
        for (auto& t : m_sessions)
            t.join();
        close(m_listener);
    }
    int port() const { return m_port; }

private:
    void Run() {
        while (!m_stop) {
            pollfd p{m_listener, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0)
                continue;
            int client = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0)
                m_sessions.emplace_back([this, client] { Serve(client); });
        }
    }

    void Serve(int control) {
        SendText(control, "220 Bench FTP\r\n");
        std::string buffer;
        int passive = -1;
        long long rest = 0;
        while (true) {
            size_t end;
            while ((end = buffer.find("\r\n")) == std::string::npos) {
                char chunk[4096];
                ssize_t n = recv(control, chunk, sizeof(chunk), 0);
                if (n <= 0) {
                    close(control);
                    if (passive >= 0)
                        close(passive);
                    return;
                }
                buffer.append(chunk, static_cast<size_t>(n));
            }
            std::string line = buffer.substr(0, end);
            buffer.erase(0, end + 2);
            size_t blank = line.find(' ');
            std::string verb = line.substr(0, blank),
                        argument = blank == std::string::npos ? "" : line.substr(blank + 1);
            while (!argument.empty() && argument.back() == ' ')
                argument.pop_back();
            if (!argument.empty() && argument[0] == '/')
                argument.erase(0, 1);
            if (verb == "USER") {
                SendText(control, "331 Password\r\n");
            } else if (verb == "PASS") {
                SendText(control, "230 Logged on\r\n");
            } else if (verb == "PWD") {
                SendText(control, "257 \"/\" is current\r\n");
            } else if (verb == "FEAT") {
                SendText(control, "211-Features:\r\n SIZE\r\n REST STREAM\r\n211 End\r\n");
            } else if (verb == "REST") {
                rest = std::atoll(argument.c_str());
                SendText(control, "350 Restarting\r\n");
            } else if (verb == "CWD") {
                SendText(control, "250 OK\r\n");
            } else if (verb == "TYPE") {
                SendText(control, "200 Type set\r\n");
            } else if (verb == "SIZE") {
                auto found = m_files.find(argument);
                SendText(control, found == m_files.end()
                                      ? "550 No such file\r\n"
                                      : "213 " + std::to_string(found->second.size()) + "\r\n");
            } else if (verb == "PASV" || verb == "EPSV") {
                if (passive >= 0)
                    close(passive);
                int port = 0;
                passive = ListenLoopback(port);
                if (verb == "PASV")
                    SendText(control, "227 Entering Passive Mode (127,0,0,1," + std::to_string(port / 256) +
                                          "," + std::to_string(port % 256) + ")\r\n");
                else
                    SendText(control,
                             "229 Entering Extended Passive Mode (|||" + std::to_string(port) + "|)\r\n");
            } else if (verb == "RETR") {
                auto found = m_files.find(argument);
                if (found == m_files.end() || passive < 0) {
                    SendText(control, "550 No such file\r\n");
                    continue;
                }
                SendText(control, "150 Opening data connection\r\n");
                int data = accept4(passive, nullptr, nullptr, SOCK_CLOEXEC);
                close(passive);
                passive = -1;
                const std::string& bytes = found->second;
                size_t offset = std::min<size_t>(bytes.size(), static_cast<size_t>(rest));
                rest = 0;
                SendAll(data, bytes.data() + offset, bytes.size() - offset);
                close(data);
                SendText(control, "226 Transfer complete\r\n");
            } else if (verb == "QUIT") {
                SendText(control, "221 Bye\r\n");
                close(control);
                if (passive >= 0)
                    close(passive);
                return;
            } else {
                SendText(control, "500 Unknown command\r\n");
            }
        }
    }

    std::map<std::string, std::string> m_files;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_sessions;
    std::thread m_thread;
};

// Runs work(i) for every index on kThreads threads, each taking the next index.
void OnThreads(size_t count, const std::function<void(size_t)>& work) {
    std::atomic<size_t> next{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (size_t i = next++; i < count; i = next++)
                work(i);
        });
    for (auto& t : threads)
        t.join();
}

size_t WriteToFile(char* data, size_t size, size_t count, void* user) {
    return fwrite(data, size, count, static_cast<FILE*>(user)) * size;
}

}  // namespace

int main(int argc, char** argv) {
    bench::PrintLoadAverage();
    if (argc < 2) {
        std::fprintf(stderr, "usage: ftp_transfer <corpus folder> [rounds]\n");
        return 2;
    }
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    std::vector<std::string> pages = bench::ReadPages(argv[1]);
    if (pages.empty()) {
        std::fprintf(stderr, "no pages in %s\n", argv[1]);
        return 2;
    }
    std::map<std::string, std::string> files;
    std::vector<std::string> names;
    std::string big;
    for (size_t i = 0; i < pages.size(); ++i) {
        std::string name = "page" + std::to_string(i) + ".html";
        files[name] = pages[i];
        names.push_back(name);
    }
    while (big.size() < kBigFileBytes)
        for (const std::string& page : pages)
            big += page;
    big.resize(kBigFileBytes);
    files["big.bin"] = big;
    names.insert(names.begin(), "big.bin");
    double totalBytes = 0;
    for (const auto& [name, bytes] : files)
        totalBytes += static_cast<double>(bytes.size());

    MemoryFtpServer server(files);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("orvo-ftp-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    curl_global_init(CURL_GLOBAL_DEFAULT);

    CFtpClient client;
    std::atomic<int> failures{0};
    auto ours = [&] {
        OnThreads(names.size(), [&](size_t i) {
            const std::string local = (folder / ("ours-" + names[i])).string();
            unsigned long bytes =
                client.GetFileFromFtpSvr(L"127.0.0.1", server.port(), L"bench", L"bench",
                                         CString::FromUtf8("/" + names[i]), CString::FromUtf8(local));
            if (bytes != files[names[i]].size())
                ++failures;
        });
    };
    auto peer = [&] {
        OnThreads(names.size(), [&](size_t i) {
            const std::string local = (folder / ("peer-" + names[i])).string();
            FILE* out = std::fopen(local.c_str(), "wb");
            CURL* curl = curl_easy_init();
            const std::string url =
                "ftp://bench:bench@127.0.0.1:" + std::to_string(server.port()) + "/" + names[i];
            curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteToFile);
            curl_easy_setopt(curl, CURLOPT_WRITEDATA, out);
            curl_easy_setopt(curl, CURLOPT_FTP_USE_EPSV, 0L);
            if (curl_easy_perform(curl) != CURLE_OK)
                ++failures;
            curl_easy_cleanup(curl);
            std::fclose(out);
        });
    };
    std::vector<double> best = bench::BestOfAlternateRounds(rounds, {ours, peer});
    std::filesystem::remove_all(folder);
    curl_global_cleanup();
    if (failures > 0) {
        std::fprintf(stderr, "%d downloads failed\n", failures.load());
        return 1;
    }
    const double megabytes = totalBytes / (1024.0 * 1024.0);
    std::printf("files: %zu, %.1f MB, %d rounds, %d threads\n", names.size(), megabytes, rounds, kThreads);
    std::printf("ours (CFtpClient): %.3f s, %.1f MB/s, %.1f files/s\n", best[0], megabytes / best[0],
                static_cast<double>(names.size()) / best[0]);
    std::printf("peer (libcurl):    %.3f s, %.1f MB/s, %.1f files/s\n", best[1], megabytes / best[1],
                static_cast<double>(names.size()) / best[1]);
    std::printf("ratio: %.2f\n", best[1] / best[0]);
    return 0;
}
