// TaskBarPanel::COXTaskPaneModel: the tasks-pane container without a window. A card dialog model
// that reads its card from "PAM_TASKSPANELID" and lays the card out as groups in a pane instead of
// controls at their coordinates: group boxes become collapsible groups, buttons tasks (a legend
// icon when "APPEARANCE" is 1 or 2), static labels labels (bold by "BOLDSHOW", an icon by
// "HASIMAGE" and "IMAGE"), pictures of "TYPE" 1 separators, and every other field a control
// between them. A task's click (message 2043 with its command id) runs its "BN_CLICKED" list.
//
// ITaskPaneView is the pane as the model drives it; the window implements it, tests record it.
//
// Thread safety: GUI thread only.
#pragma once

#include <map>
#include <unordered_map>

#include "OvAppGuiMod/cards/OXCardModel.h"

class IImageSink;

namespace TaskBarPanel {

class ITaskPaneView {
public:
    virtual ~ITaskPaneView() = default;
    // The new group's index.
    virtual int AddGroup(const CString& caption) = 0;
    // The item's index in its group; -1 when the group does not exist (the top level, -1).
    virtual int AddLabel(int group, const CString& caption, int icon, bool bold) = 0;
    virtual int AddSeparator(int group) = 0;
    virtual int AddTask(int group, const CString& caption, int icon, int commandId) = 0;
    // Makes the control's window inside the group (any window of the pane for group -1).
    virtual BOOL CreateControlWindow(int group, IOXWndControl* control, COXObject* properties) = 0;
    // Puts a made control into its group with the height; -1 when the group does not exist.
    virtual int AddWindow(int group, IOXWndControl* control, int height) = 0;
    virtual void SetTaskName(int group, int item, const CString& caption) = 0;
    // The pane's 16 x 16 icon list.
    virtual IImageSink* Images() = 0;
    // The icon list gained an image.
    virtual void ImagesChanged() {}
};

class COXTaskPaneModel : public AutoCardDialog::COXCardModel {
public:
    explicit COXTaskPaneModel(ITaskPaneView& view) : m_view(view) {}

    // Reads the context text set before; the card of "PAM_TASKSPANELID". 0 without a context.
    int InitTaskPane();
    // Presets, then the pane from the top level. FALSE without a card (the pane stays empty).
    BOOL BuildPane();
    // The fields under parentId into the group; running counts the controls made.
    void BuildTasksPane(int parentId, int group, int* running);
    // Message 2043: the task's "BN_CLICKED" list; a command the pane does not know does nothing.
    void RunTaskCommand(int commandId);

    ISysCardField* FindTaskField(int commandId) const;
    // The group and item that show a task or label field; false for other fields.
    bool FindItem(ISysCardField* field, int& group, int& item) const;

protected:
    BOOL CreateElementWindow(IOXWndControl* control, COXObject* properties) override;
    void SetElementCaption(ISysCardField* field, const CString& caption) override;

private:
    int LegendIcon(int legendId);

    ITaskPaneView& m_view;
    std::unordered_map<int, int> m_legendCache;
    std::map<int, ISysCardField*> m_taskCommands;
    std::map<ISysCardField*, std::pair<int, int>> m_items;
    int m_buildGroup = -1;
};

}  // namespace TaskBarPanel
