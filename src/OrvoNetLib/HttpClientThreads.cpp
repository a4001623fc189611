// The client's threads at nice 19, joined by the client.
#include "OrvoNetLib/HttpClientThreads.h"

#include <sys/resource.h>
#include <unistd.h>

#include <optional>
#include <system_error>

namespace {

thread_local const CHttpClient* t_owner = nullptr;

}  // namespace

HttpClientThreads::~HttpClientThreads() {
    JoinAll();
    // Only the calling thread can be left; it cannot wait for itself.
    for (Entry& entry : m_threads)
        entry.thread.detach();
}

bool HttpClientThreads::Start(const CHttpClient* owner, std::function<void()> body) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::vector<std::thread> finished;
    bool started = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (size_t i = 0; i < m_threads.size();) {
            if (m_threads[i].done->load(std::memory_order_acquire)) {
                finished.push_back(std::move(m_threads[i].thread));
                m_threads[i] = std::move(m_threads.back());
                m_threads.pop_back();
            } else {
                ++i;
            }
        }
        try {
            std::thread thread([owner, done, body = std::move(body)]() mutable {
                t_owner = owner;
                setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
                try {
                    auto run = std::move(body);
                    run();
                } catch (...) {
                }
                done->store(true, std::memory_order_release);
            });
            m_threads.push_back(Entry{std::move(thread), done});
            started = true;
        } catch (const std::system_error&) {
        }
    }
    for (std::thread& thread : finished)
        thread.join();
    return started;
}

void HttpClientThreads::JoinAll() {
    const std::thread::id self = std::this_thread::get_id();
    std::optional<Entry> own;
    while (true) {
        std::vector<Entry> taken;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            taken.swap(m_threads);
        }
        if (taken.empty())
            break;
        for (Entry& entry : taken) {
            if (entry.thread.get_id() == self)
                own = std::move(entry);
            else
                entry.thread.join();
        }
    }
    if (own) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_threads.push_back(std::move(*own));
    }
}

const CHttpClient* HttpClientThreads::CurrentOwner() {
    return t_owner;
}
