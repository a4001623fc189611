// CWizardSteps: page index, caption and buttons of the wizard.
#include "OvAppGuiMod/pages/WizardSteps.h"

#include "OvAppGuiMod/pages/AppGuiModHelpers.h"

namespace MultTabPage {

// Tracks the wizard's place as one index into the page labels, where -1 means there are no pages.
// Start resets everything and has to run before the moves and texts mean anything. Next and Back
// change the index only when they can, and the caption and button texts are worked out from it on
// demand.
void CWizardSteps::Start(const CString& mpageName, std::vector<CString> labels) {
    m_name = mpageName;
    m_labels = std::move(labels);
    m_made.assign(m_labels.size(), false);
    m_index = m_labels.empty() ? -1 : 0;
    m_wentBack = false;
}

int CWizardSteps::Next() {
    if (m_index < 0 || IsLast())
        return -1;
    return ++m_index;
}

int CWizardSteps::Back() {
    if (m_index <= 0)
        return -1;
    m_wentBack = true;
    return --m_index;
}

int CWizardSteps::Finish() const {
    return IsLast() ? m_index : -1;
}

CString CWizardSteps::GetCaption() const {
    if (m_index < 0)
        return m_name;
    CString caption;
    // The index counts from 0 and the shown step from 1, so index 2 reads as step 3.
    caption.Format(GetAppGuiModuleText(L"ID_APPGUIMOD_WIZARDSTEP", L"%s 第%d步骤 - [%s]"), m_name.GetString(),
                   m_index + 1, m_labels[m_index].GetString());
    return caption;
}

CString CWizardSteps::GetNextText() const {
    if (IsLast())
        return GetAppGuiModuleText(L"ID_APPGUIMOD_WIZARDFINISH", L"完成");
    return m_wentBack ? GetAppGuiModuleText(L"ID_APPGUIMOD_WIZARDNEXT", L"下一步")
                      : GetAppGuiModuleText(L"ID_APPGUIMOD_WIZARDNEXTFIRST", L"下一步>>");
}

// Marks the page as made on the first call; later calls and indexes out of range give false.
bool CWizardSteps::TakeNewPage(int index) {
    if (index < 0 || index >= GetCount() || m_made[index])
        return false;
    m_made[index] = true;
    return true;
}

}  // namespace MultTabPage
