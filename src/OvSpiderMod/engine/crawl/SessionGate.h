// SessionGate: lets one page request of a log-on site go to the server alone, right after a
// log-on, so that what the server answers it tells about that page and that session only.
//
// Every page request passes Enter before it goes out and Leave once its answer (or failure) is
// back. FetchAlone closes the gate: new requests wait in Enter, and it waits until the requests
// already out are back; Open lets the others go again.
//
// Thread safety: every operation may be called from any thread; one mutex guards the state and
// no lock is held when an operation returns.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace SpiderObjects {

class SessionGate {
public:
    // Waits while a request goes alone, until stopped() holds; counts the request as out.
    void Enter(const std::function<bool()>& stopped);
    // The answer of a request counted by Enter is back.
    void Leave();
    // Closes the gate for the caller's request: waits for another request going alone to end,
    // then for every request out to come back (at most `bound`, against a request that never
    // reports), or until stopped() holds. True when closed by this call; false when stopped
    // (the gate is then not closed and needs no Open).
    bool CloseForOne(const std::function<bool()>& stopped, std::chrono::milliseconds bound);
    // Opens the gate closed by CloseForOne.
    void Open();
    // Wakes the waiters, so they look at their stopped() again.
    void Wake();

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_out = 0;          // guarded by m_mutex
    bool m_closed = false;  // guarded by m_mutex
};

// A site's session as its crawler and the downloads of its files share it: the gate, the lock
// held while the site logs on again mid-run, and the count of those log-ons (rounds).
struct SiteSession {
    SessionGate gate;
    std::mutex logonAgain;
    std::atomic<int> round{0};
};

}  // namespace SpiderObjects
