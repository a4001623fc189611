// The client's threads at the lowest priority.
#include "OrvoNetLib/HttpClientThreads.h"

#include <chrono>
#include <system_error>
#include <thread>

#include "OrvoPlatform/core/ThreadPriority.h"

namespace {

thread_local const CHttpClient* t_owner = nullptr;

}  // namespace

HttpClientThreads::HttpClientThreads(const CHttpClient* owner)
    : m_owner(owner), m_shared(std::make_shared<Shared>()) {}

HttpClientThreads::~HttpClientThreads() {
    JoinAll();
}

bool HttpClientThreads::Start(std::function<void()> body) {
    Shared& s = *m_shared;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        s.started = true;
        if (s.draining == 0 && s.waiting > static_cast<int>(s.handed.size())) {
            s.handed.push_back(std::move(body));
            s.work.notify_one();
            return true;
        }
        ++s.threads;
    }
    try {
        std::thread(&HttpClientThreads::Run, m_owner, m_shared, std::move(body)).detach();
        return true;
    } catch (const std::system_error&) {
        std::lock_guard<std::mutex> guard(s.lock);
        --s.threads;
        s.changed.notify_all();
        return false;
    }
}

void HttpClientThreads::Run(const CHttpClient* owner, std::shared_ptr<Shared> shared,
                            std::function<void()> body) {
    t_owner = owner;
    SetThreadLowestPriority();
    Shared& s = *shared;
    while (true) {
        try {
            auto run = std::move(body);
            run();
        } catch (...) {
        }
        std::unique_lock<std::mutex> guard(s.lock);
        ++s.waiting;
        s.work.wait_for(guard, std::chrono::milliseconds(kIdleMs),
                        [&] { return !s.handed.empty() || s.draining > 0; });
        --s.waiting;
        if (s.handed.empty())
            break;  // waited long enough, or the set is draining
        body = std::move(s.handed.front());
        s.handed.pop_front();
    }
    // The last touch of anything shared; the waiter may free the client right after.
    std::lock_guard<std::mutex> guard(s.lock);
    --s.threads;
    s.changed.notify_all();
}

void HttpClientThreads::JoinAll() {
    Shared& s = *m_shared;
    // A thread of this set waits for the others only.
    const int self = t_owner && t_owner == m_owner ? 1 : 0;
    std::unique_lock<std::mutex> guard(s.lock);
    ++s.draining;
    s.work.notify_all();
    s.changed.wait(guard, [&] { return s.threads <= self; });
    --s.draining;
    if (self == 0 && s.threads == 0)
        s.started = false;
}

bool HttpClientThreads::StartedSinceJoin() const {
    std::lock_guard<std::mutex> guard(m_shared->lock);
    return m_shared->started;
}

const CHttpClient* HttpClientThreads::CurrentOwner() {
    return t_owner;
}
