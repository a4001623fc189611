/*
 * Merges a burst of row changes into one view update: MarkDirty widens the range and starts a
 * one-shot timer, which ends in Flush.
 */
#include "OvSpiderMod/ui/common/CoalescedView.h"

#include <algorithm>
#include <climits>

namespace SpiderUi {

void CCoalescedView::MarkDirty(int first, int last) {
    if (first < 0) {
        first = 0;
        last = INT_MAX;
    }
    if (!m_dirty) {
        m_first = first;
        m_last = last;
    } else {
        m_first = std::min(m_first, first);
        m_last = std::max(m_last, last);
    }
    m_dirty = true;
    if (!IsRunning())
        StartOnce(kIntervalMs);
}

void CCoalescedView::Flush() {
    if (!m_dirty)
        return;
    // Cleared before the callback, so a MarkDirty made inside it begins a new range.
    m_dirty = false;
    Stop();
    ++m_updates;
    if (m_update)
        m_update(m_first, m_last);
}

}  // namespace SpiderUi
