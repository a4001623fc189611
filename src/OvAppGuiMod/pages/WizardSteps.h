// CWizardSteps: the step state of the multi-page wizard: the current page, which pages were made,
// the caption and the state of the Back (10000) and Next (10001) buttons. Pages are made on their
// first visit and kept. "完成" on the last page finishes the wizard.
//
// Thread safety: none; GUI thread.
#pragma once

#include <vector>

#include "OrvoPlatform/core/String.h"

namespace MultTabPage {

class CWizardSteps {
public:
    // Starts on page 0 (or on no page when labels is empty).
    void Start(const CString& mpageName, std::vector<CString> labels);

    // The new page index, or -1 when nothing changes (no page, or already on the last one).
    int Next();
    // The new page index, or -1 on the first page.
    int Back();
    // The last page's index when the wizard stands on it (it may close), else -1.
    int Finish() const;
    // What button 10001 does now: Finish on the last page, else Next.
    int PressNext() { return IsLast() ? Finish() : Next(); }

    int GetIndex() const { return m_index; }
    int GetCount() const { return static_cast<int>(m_labels.size()); }
    bool IsLast() const { return m_index >= 0 && m_index == GetCount() - 1; }
    // "%s 第%d步骤 - [%s]"; the multi-page's name alone without pages.
    CString GetCaption() const;
    // "下一步>>" at first, "下一步" after a Back, "完成" on the last page.
    CString GetNextText() const;
    bool IsNextEnabled() const { return GetCount() > 0; }
    bool IsBackEnabled() const { return m_index > 0; }
    // True the first time a page index is asked for: the caller makes it then.
    bool TakeNewPage(int index);

private:
    CString m_name;
    std::vector<CString> m_labels;
    std::vector<bool> m_made;
    int m_index = -1;
    bool m_wentBack = false;
};

}  // namespace MultTabPage
