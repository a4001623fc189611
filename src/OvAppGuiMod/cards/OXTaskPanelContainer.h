// TaskBarPanel::COXTaskPanelContainer: the tasks-pane container, a card shown in place as a
// column of collapsible groups (wxCollapsiblePane, caption height 24) in a scrolled panel. Tasks
// are flat buttons with their legend icon, labels plain or bold text, separators lines, and card
// controls sit between them. A task's click posts message 2043 (its command id) to the container
// itself, which runs the task's "BN_CLICKED" list. The card's messages (5132, 5142, 5145, 5146)
// and actions are the card dialog's.
//
// Made in place inside a host window; the host's destruction deletes it (as a child window).
//
// Thread safety: GUI thread only.
#pragma once

#include <memory>
#include <vector>

#include <wx/scrolwin.h>

#include "OrvoPlatform/gui/Wnd.h"
#include "OvAppGuiMod/cards/OXTaskPaneModel.h"

class wxCollapsiblePane;
class wxSizer;

namespace GridListCtrl {
class CWxImageSink;
}

namespace TaskBarPanel {

class COXTaskPanelContainer : public wxScrolledWindow, public CWnd, private ITaskPaneView {
public:
    // The message a task's click posts; wParam is its command id.
    static constexpr UINT kTaskCommandMessage = 2043;

    COXTaskPanelContainer();
    ~COXTaskPanelContainer() override;

    // Makes the window inside parent over its client area and builds the pane of the context's
    // card; an empty or broken context or an unknown card leaves the pane empty. FALSE when the
    // window could not be made.
    BOOL Create(wxWindow* parent, const CString& contextXml);

    COXTaskPaneModel& Model() { return *m_model; }
    int GetGroupCount() const { return static_cast<int>(m_groups.size()); }
    wxCollapsiblePane* GetGroup(int group) const;
    // The window of a group's task, label, separator or control; null when there is none.
    wxWindow* GetItem(int group, int item) const;
    int GetImageCount() const;

    wxWindow* GetWxWindow() override { return this; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    class GroupPanel;
    struct Group {
        wxCollapsiblePane* pane = nullptr;
        GroupPanel* panel = nullptr;
        wxSizer* sizer = nullptr;
        std::vector<wxWindow*> items;
    };

    int AddGroup(const CString& caption) override;
    int AddLabel(int group, const CString& caption, int icon, bool bold) override;
    int AddSeparator(int group) override;
    int AddTask(int group, const CString& caption, int icon, int commandId) override;
    BOOL CreateControlWindow(int group, IOXWndControl* control, COXObject* properties) override;
    int AddWindow(int group, IOXWndControl* control, int height) override;
    void SetTaskName(int group, int item, const CString& caption) override;
    IImageSink* Images() override;

    int AddItem(int group, wxWindow* window, int height = -1);
    void Relayout();
    static CString BuildElementContext(COXObject* values, int actInstId, uintptr_t cookie);

    std::unique_ptr<GridListCtrl::CWxImageSink> m_images;
    std::unique_ptr<COXTaskPaneModel> m_model;
    std::vector<Group> m_groups;
    wxSizer* m_column = nullptr;
};

}  // namespace TaskBarPanel
