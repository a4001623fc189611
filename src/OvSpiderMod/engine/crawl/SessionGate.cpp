/*
 * Keeps a count of the requests that are out and a closed flag under one mutex, with one condition
 * variable for all waits. Leave, Open and Wake notify every waiter, and each then tests its own
 * condition again. A stop ends the waits too, but Enter still counts its caller, who therefore
 * owes a Leave.
 */
#include "OvSpiderMod/engine/crawl/SessionGate.h"

#include "OrvoCmnDll/foundation/OXAmLog.h"

namespace SpiderObjects {

void SessionGate::Enter(const std::function<bool()>& stopped) {
    std::unique_lock<std::mutex> hold(m_mutex);
    m_changed.wait(hold, [&] { return !m_closed || stopped(); });
    ++m_out;
}

void SessionGate::Leave() {
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        if (m_out > 0)
            --m_out;
    }
    m_changed.notify_all();
}

bool SessionGate::CloseForOne(const std::function<bool()>& stopped, std::chrono::milliseconds bound) {
    std::unique_lock<std::mutex> hold(m_mutex);
    m_changed.wait(hold, [&] { return !m_closed || stopped(); });
    if (stopped())
        return false;
    m_closed = true;
    // When the bound runs out the gate stays closed and the caller still goes on.
    if (!m_changed.wait_for(hold, bound, [&] { return m_out == 0 || stopped(); }))
        g_AppLogger.LogWarn(L"Spider session gate: %d requests still out after the wait, one goes on", m_out);
    return true;
}

void SessionGate::Open() {
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        m_closed = false;
    }
    m_changed.notify_all();
}

void SessionGate::Wake() {
    { std::lock_guard<std::mutex> hold(m_mutex); }
    m_changed.notify_all();
}

}  // namespace SpiderObjects
