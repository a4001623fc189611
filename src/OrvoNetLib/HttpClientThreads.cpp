// The client's threads at the lowest priority.
#include "OrvoNetLib/HttpClientThreads.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <thread>

#include "OrvoNetLib/HttpWakeWord.h"
#include "OrvoPlatform/core/ThreadPriority.h"

namespace {

thread_local const CHttpClient* t_owner = nullptr;
thread_local bool t_jobThread = false;
// The set of the calling thread, and the job body a job thread runs after its present one
// (StartAfterBody); null off the sets' job threads.
thread_local const void* t_set = nullptr;
thread_local std::function<void()>* t_following = nullptr;

}  // namespace

HttpClientThreads::HttpClientThreads(const CHttpClient* owner)
    : m_owner(owner), m_shared(std::make_shared<Shared>()) {}

HttpClientThreads::~HttpClientThreads() {
    JoinAll();
}

bool HttpClientThreads::Start(std::function<void()> body, Kind kind) {
    Shared& s = *m_shared;
    Slot* slot = nullptr;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        s.started = true;
        std::vector<Slot*>& idle = s.idle[static_cast<int>(kind)];
        if (s.draining == 0 && !idle.empty()) {
            slot = idle.back();
            idle.pop_back();
        } else {
            ++s.threads;
        }
    }
    if (slot) {
        Hand(slot, std::move(body));
        return true;
    }
    try {
        std::thread(&HttpClientThreads::Run, m_owner, m_shared, std::move(body), kind).detach();
        return true;
    } catch (const std::system_error&) {
        std::lock_guard<std::mutex> guard(s.lock);
        --s.threads;
        s.changed.notify_all();
        return false;
    }
}

bool HttpClientThreads::StartAfterBody(std::function<void()> body) {
    // A thread of the set runs a body, so the set counts as started until it has ended.
    if (t_set != m_shared.get() || !t_following || *t_following)
        return Start(std::move(body), Kind::Job);
    *t_following = std::move(body);
    return true;
}

void HttpClientThreads::Hand(Slot* slot, std::function<void()> body) {
    slot->body = std::move(body);
    // The slot outlives the wake-up: it belongs to the set, which the caller holds.
    if (slot->state.exchange(Slot::kHanded, std::memory_order_acq_rel) == Slot::kSleeping)
        HttpWakeWord::WakeOne(slot->state);
}

bool HttpClientThreads::Slot::WaitHanded(int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline =
        Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    while (true) {
        uint32_t seen = kEmpty;
        if (!state.compare_exchange_strong(seen, kSleeping, std::memory_order_acq_rel) && seen == kHanded)
            return true;
        if (timeoutMs < 0) {
            HttpWakeWord::Wait(state, kSleeping, nullptr);
            continue;
        }
        if (!HttpWakeWord::WaitUntil(state, kSleeping, deadline)) {
            seen = kSleeping;
            // Back to empty unless a hand-off came meanwhile.
            return !state.compare_exchange_strong(seen, kEmpty, std::memory_order_acq_rel);
        }
    }
}

std::function<void()> HttpClientThreads::Slot::Take() {
    std::function<void()> taken = std::move(body);
    body = nullptr;
    state.store(kEmpty, std::memory_order_release);
    return taken;
}

void HttpClientThreads::Run(const CHttpClient* owner, std::shared_ptr<Shared> shared,
                            std::function<void()> body, Kind kind) {
    t_owner = owner;
    t_jobThread = kind == Kind::Job;
    SetThreadLowestPriority();
    Shared& s = *shared;
    std::vector<Slot*>& idle = s.idle[static_cast<int>(kind)];
    Slot* slot;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if (s.freeSlots.empty()) {
            slot = &s.slots.emplace_back();
        } else {
            slot = s.freeSlots.back();
            s.freeSlots.pop_back();
        }
    }
    std::function<void()> following;
    if (kind == Kind::Job) {
        t_set = shared.get();
        t_following = &following;
    }
    while (body) {
        try {
            auto run = std::move(body);
            run();
        } catch (...) {
        }
        body = nullptr;
        if (following) {
            body = std::move(following);
            following = nullptr;
            continue;
        }
        {
            std::lock_guard<std::mutex> guard(s.lock);
            if (s.draining > 0)
                break;
            idle.push_back(slot);
        }
        if (!slot->WaitHanded(kIdleMs)) {
            // Waited long enough, unless a Start took this slot meanwhile: then its body comes.
            std::lock_guard<std::mutex> guard(s.lock);
            auto listed = std::find(idle.begin(), idle.end(), slot);
            if (listed != idle.end()) {
                idle.erase(listed);
                break;
            }
        }
        if (!slot->WaitHanded(-1))
            break;  // not reached
        body = slot->Take();
    }
    t_set = nullptr;
    t_following = nullptr;
    // The last touch of anything shared; the waiter may free the client right after.
    std::lock_guard<std::mutex> guard(s.lock);
    s.freeSlots.push_back(slot);
    --s.threads;
    s.changed.notify_all();
}

void HttpClientThreads::JoinAll() {
    Shared& s = *m_shared;
    // A thread of this set waits for the others only.
    const int self = t_owner && t_owner == m_owner ? 1 : 0;
    // A body this thread would run after its own is one to wait for: another thread runs it.
    if (t_set == m_shared.get() && t_following && *t_following) {
        std::function<void()> following = std::move(*t_following);
        *t_following = nullptr;
        std::function<void()> kept = following;
        if (!Start(std::move(following), Kind::Job))
            *t_following = std::move(kept);  // no thread: it runs here after all
    }
    std::unique_lock<std::mutex> guard(s.lock);
    ++s.draining;
    // Waiting threads are handed an empty body: they end.
    std::vector<Slot*> waiting;
    for (std::vector<Slot*>& idle : s.idle) {
        waiting.insert(waiting.end(), idle.begin(), idle.end());
        idle.clear();
    }
    guard.unlock();
    for (Slot* slot : waiting)
        Hand(slot, nullptr);
    guard.lock();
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

bool HttpClientThreads::OnJobThreadOf(const CHttpClient* owner) {
    return t_jobThread && t_owner == owner;
}
