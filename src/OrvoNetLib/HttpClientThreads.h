// The job and worker threads of one HTTP client. Each body runs on a thread of its own at the
// lowest priority (SetThreadLowestPriority, a mild nice, set on the thread itself): a thread that has
// finished a body waits a while for the next one before it ends, so that a busy client does not make and end
// a thread for every job and attempt, but a body never waits for another one to end (unless its
// starter asked for that, StartAfterBody). The thread of
// the body's kind (Kind) that waited least is handed the next body, so that a few warm threads do the work
// and the others end. The client
// waits until no thread is left. A thread's last step touches only the shared state, which lives as long as
// any of the threads. Internal to the HTTP client; thread-safe.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class CHttpClient;

class HttpClientThreads {
public:
    explicit HttpClientThreads(const CHttpClient* owner);
    // JoinAll.
    ~HttpClientThreads();
    HttpClientThreads(const HttpClientThreads&) = delete;
    HttpClientThreads& operator=(const HttpClientThreads&) = delete;

    // What a body is. A thread runs bodies of one kind all its life: the allocator keeps memory
    // per thread, so a job thread makes and frees each page's text where the last one was, and
    // an attempt's bytes stay with the worker threads.
    enum class Kind { Job, Worker };

    // Runs body on a thread of the owner that runs nothing else meanwhile: a waiting one of the
    // kind, or a new one. False when no thread could be made. An exception that leaves body is
    // swallowed.
    bool Start(std::function<void()> body, Kind kind = Kind::Job);
    // Called from a body on a job thread of this set: runs the job body on this same thread once
    // the present body has returned, with no hand-off and no wake-up; a second one meanwhile, or a
    // call from any other thread, goes as Start. A join from this thread hands it on first.
    bool StartAfterBody(std::function<void()> body);
    // Waits until every body has returned and every thread has ended, also those started
    // meanwhile; on one of these threads it waits for the others.
    void JoinAll();
    // True when a body was started after the last JoinAll that saw every thread end (or ever,
    // before the first): some thread may still run or pick up a body. False on a fresh set.
    bool StartedSinceJoin() const;
    // The client that owns the calling thread, or null for a thread of no client.
    static const CHttpClient* CurrentOwner();
    // True on a job thread (Kind::Job) of owner.
    static bool OnJobThreadOf(const CHttpClient* owner);

    // How long a thread waits for its next body.
    static constexpr int kIdleMs = 2000;

private:
    // Where one waiting thread is handed its next body: a word the thread sleeps on (a futex), so
    // that a hand-off wakes only the thread it is for, with one call, and the woken thread takes
    // no lock.
    struct Slot {
        enum : uint32_t { kEmpty, kHanded, kSleeping };
        std::atomic<uint32_t> state{kEmpty};
        std::function<void()> body;  // written by the hand-off before kHanded, read by the thread after
        // Sleeps until a body is handed (true), or until timeoutMs ran out (false); a negative
        // timeoutMs waits for ever.
        bool WaitHanded(int timeoutMs);
        // Takes the handed body and empties the slot.
        std::function<void()> Take();
    };
    struct Shared {
        std::mutex lock;
        std::condition_variable changed;  // a thread ended
        // Slots live as long as the set (a late wake-up of a slot that a new thread took over
        // only wakes that thread once for nothing); free ones are taken again.
        std::deque<Slot> slots;        // guarded by lock
        std::vector<Slot*> freeSlots;  // guarded by lock
        std::vector<Slot*>
            idle[2];           // threads of each kind waiting for a body, the latest last; guarded by lock
        int threads = 0;       // guarded by lock
        int draining = 0;      // JoinAll calls in progress; guarded by lock
        bool started = false;  // a body since the last full join; guarded by lock
    };
    // Hands body to a waiting thread's slot and wakes that thread (no lock held).
    static void Hand(Slot* slot, std::function<void()> body);
    static void Run(const CHttpClient* owner, std::shared_ptr<Shared> shared, std::function<void()> body,
                    Kind kind);

    const CHttpClient* const m_owner;
    const std::shared_ptr<Shared> m_shared;
};
