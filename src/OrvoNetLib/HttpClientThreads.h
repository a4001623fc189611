// The job and worker threads of one HTTP client. Each runs at the lowest priority (nice 19, set
// on the thread itself) and is joined by the client: finished threads are joined when the next
// one starts, the rest by JoinAll. Internal to the HTTP client; thread-safe.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class CHttpClient;

class HttpClientThreads {
public:
    HttpClientThreads() = default;
    // JoinAll.
    ~HttpClientThreads();
    HttpClientThreads(const HttpClientThreads&) = delete;
    HttpClientThreads& operator=(const HttpClientThreads&) = delete;

    // Starts body on a new thread that belongs to owner; false when no thread could be made.
    // An exception that leaves body is swallowed.
    bool Start(const CHttpClient* owner, std::function<void()> body);
    // Joins every thread, also those started meanwhile, except the calling thread.
    void JoinAll();
    // The client that owns the calling thread, or null for a thread of no client.
    static const CHttpClient* CurrentOwner();

private:
    struct Entry {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;  // set when the body has returned
    };

    std::mutex m_lock;
    std::vector<Entry> m_threads;  // guarded by m_lock
};
