// COXTaskPaneModel: the tasks pane laid out from a card.
#include "OvAppGuiMod/cards/OXTaskPaneModel.h"

#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvAppGuiMod/cards/IOXWndControl.h"
#include "OvAppGuiMod/pages/AppGuiModHelpers.h"
#include "OvComClient/metadata/ISysCard.h"
#include "OvComClient/metadata/ISysCardField.h"

namespace TaskBarPanel {

namespace {

// Turns a card's flat field list into a pane of groups, labels, tasks, separators and controls.
// InitTaskPane has to load the card before BuildPane, which applies the presets and walks the
// fields from parent 0 downwards, handing each visible one to the view by its input type. Along
// the way it records which command id belongs to which field and where each label or task sits.
// RunTaskCommand and SetElementCaption depend on these two maps later.
int IntProp(ISysCardField* field, const wchar_t* name) {
    return COXStringHelper::ParseINT(field->GetProp(name));
}

bool BoolProp(ISysCardField* field, const wchar_t* name) {
    return COXStringHelper::ParseBOOL(field->GetProp(name)) != 0;
}

}  // namespace

int COXTaskPaneModel::InitTaskPane() {
    return InitCardOf(L"PAM_TASKSPANELID");
}

BOOL COXTaskPaneModel::BuildPane() {
    if (!GetCard())
        return FALSE;
    ApplyPresetValues();
    int running = 1;
    // Parent 0 is the top level, and group -1 means that no group is open yet.
    BuildTasksPane(0, -1, &running);
    return TRUE;
}

int COXTaskPaneModel::LegendIcon(int legendId) {
    int icon = AddLegendImageToList(legendId, m_view.Images(), m_legendCache, 16, 16, 0);
    // A negative index means there is no image; the item is then shown without an icon.
    if (icon >= 0)
        m_view.ImagesChanged();
    return icon;
}

// Each level scans the whole field list for its parent id, so items keep the card's order within a
// group.
void COXTaskPaneModel::BuildTasksPane(int parentId, int group, int* running) {
    ISysCard* card = GetCard();
    if (!card || !running)
        return;
    CArray<ISysCardField*>& fields = card->GetFields();
    INT_PTR count = fields.GetSize();
    for (INT_PTR i = 0; i < count; ++i) {
        ISysCardField* field = fields[i];
        if (!field || field->GetParentID() != parentId)
            continue;
        // A field without "Visible" is shown.
        CString visible = field->GetProp(L"Visible");
        // A hidden group box is skipped before the recursion, so the fields under it are left out
        // too.
        if (!visible.IsEmpty() && COXStringHelper::ParseINT(visible) == 0)
            continue;
        int type = field->GetInputType();
        if (type == 115) {
            // AddGroup takes no parent group, so a box inside another box becomes a further group
            // of the pane, not a nested one.
            int added = m_view.AddGroup(FieldLanguageText(field, field->GetProp(L"Caption")));
            // A box that is its own parent would otherwise recurse without end.
            if (field->GetFieldID() != parentId)
                BuildTasksPane(field->GetFieldID(), added, running);
        } else if (type == 117) {
            int icon = -1;
            if (BoolProp(field, L"HASIMAGE") && IntProp(field, L"IMAGE") >= 1)
                icon = LegendIcon(IntProp(field, L"IMAGE"));
            int item = m_view.AddLabel(group, FieldLanguageText(field, field->GetProp(L"Caption")), icon,
                                       BoolProp(field, L"BOLDSHOW"));
            m_items[field] = {group, item};
        } else if (type == 118 && IntProp(field, L"TYPE") == 1) {
            // A 118 field with any other "TYPE" falls to the last branch and becomes a control.
            m_view.AddSeparator(group);
        } else if (type == 110) {
            int icon = -1;
            int appearance = IntProp(field, L"APPEARANCE");
            if (appearance == 1 || appearance == 2)
                icon = LegendIcon(IntProp(field, L"NORMALIMAGE"));
            // The id ties the click to its field: the view sends it back and RunTaskCommand looks
            // it up.
            int command = GetGlobalResourceID();
            m_taskCommands[command] = field;
            int item =
                m_view.AddTask(group, FieldLanguageText(field, field->GetProp(L"Caption")), icon, command);
            m_items[field] = {group, item};
        } else {
            COXObject properties;
            properties.SetParamValue(L"TABORDER", *running);
            properties.SetParamValue(L"ELEMENTTYPE", type);
            properties.Append(field->GetProps());
            // CreateElementWindow has no group parameter, so the group reaches it through this
            // member, which is set back to -1 right after.
            m_buildGroup = group;
            IOXWndControl* control = CreateCardElement(&properties);
            m_buildGroup = -1;
            if (!control)
                continue;
            m_view.AddWindow(group, control, field->GetHeight());
            // Only controls that were made use up a tab number; after a failed one the next field
            // gets the same number.
            ++*running;
            AddFieldElement(field, control);
        }
    }
}

BOOL COXTaskPaneModel::CreateElementWindow(IOXWndControl* control, COXObject* properties) {
    return m_view.CreateControlWindow(m_buildGroup, control, properties);
}

ISysCardField* COXTaskPaneModel::FindTaskField(int commandId) const {
    auto found = m_taskCommands.find(commandId);
    return found == m_taskCommands.end() ? nullptr : found->second;
}

// On false both outputs are left untouched.
bool COXTaskPaneModel::FindItem(ISysCardField* field, int& group, int& item) const {
    auto found = m_items.find(field);
    if (found == m_items.end())
        return false;
    group = found->second.first;
    item = found->second.second;
    return true;
}

void COXTaskPaneModel::RunTaskCommand(int commandId) {
    ISysCardField* field = FindTaskField(commandId);
    if (!field)
        return;
    CString ids = field->GetProp(L"BN_CLICKED");
    if (!ids.IsEmpty())
        HandleActInstIDs(ids, nullptr);
}

void COXTaskPaneModel::SetElementCaption(ISysCardField* field, const CString& caption) {
    int group = -1, item = -1;
    // Only labels and tasks are recorded; the caption of a real control is left to the base class.
    if (FindItem(field, group, item))
        m_view.SetTaskName(group, item, caption);
    else
        COXCardModel::SetElementCaption(field, caption);
}

}  // namespace TaskBarPanel
