// SpiderUi::CCoalescedView: model changes mark rows dirty; one 100 ms timer then updates the view
// once (item count, dirty rows, scroll to the newest row, caption). GUI thread only.
#pragma once

#include <functional>

#include <wx/timer.h>

namespace SpiderUi {

class CCoalescedView : public wxTimer {
public:
    enum { kIntervalMs = 100 };
    // Called with the dirty range (first > last: only the count changed).
    using Update = std::function<void(int first, int last)>;

    explicit CCoalescedView(Update update) : m_update(std::move(update)) {}
    ~CCoalescedView() override { Stop(); }

    // Marks the rows dirty (-1, -1: everything) and starts the timer when it is not running.
    void MarkDirty(int first, int last);
    // Updates now, when anything is dirty.
    void Flush();
    bool IsDirty() const { return m_dirty; }
    // How many updates ran (for the benchmark and tests).
    long GetUpdateCount() const { return m_updates; }

    void Notify() override { Flush(); }

private:
    Update m_update;
    bool m_dirty = false;
    int m_first = 0;
    int m_last = -1;
    long m_updates = 0;
};

}  // namespace SpiderUi
