// COXToolBarModel: a tool bar's elements from its metadata.
#include "OrvoAppLib/OXToolBarModel.h"

CString COXToolBarModel::BarName(int toolBarId) {
    return CString(toolBarId < 100 ? FormatText(L"APPTOOLBAR0%d", toolBarId)
                                   : FormatText(L"APPTOOLBAR%d", toolBarId));
}

int COXToolBarModel::LoadToolBarButtons(ISysToolBar*, CMap<UINT, UINT, ISysToolBarBtn*, ISysToolBarBtn*>*,
                                        ToolBarContextBuilder, uintptr_t) {
    return 0;
}

COXToolBarElement* COXToolBarModel::FindElement(UINT cmdId) {
    for (INT_PTR i = 0; i < m_elements.GetSize(); ++i) {
        if (m_elements[i].nCmdID == cmdId && cmdId)
            return &m_elements[i];
    }
    return nullptr;
}

ISysToolBarBtn* COXToolBarModel::GetButton(UINT cmdId) {
    for (INT_PTR i = 0; i < m_buttons.GetSize(); ++i) {
        if (m_buttons[i].cmdId == cmdId)
            return m_buttons[i].button;
    }
    return nullptr;
}

void COXToolBarModel::SetSelection(UINT cmdId, int index) {
    if (COXToolBarElement* element = FindElement(cmdId))
        element->nSelected = index >= 0 && index < element->items.GetSize() ? index : -1;
}

void COXToolBarModel::SetText(UINT cmdId, const CString& text) {
    if (COXToolBarElement* element = FindElement(cmdId))
        element->strValue = text;
}

int COXToolBarModel::NotifyControlCommand(UINT, int, COXToolBarNotice&) {
    return 0;
}

int COXToolBarModel::RunNotice(COXToolBarNotice&) {
    return 0;
}

int COXToolBarModel::GetElementsValue(COXObject*) {
    return 1;
}

void COXToolBarModel::AddCombo(ISysToolBarBtn*, COXToolBarElement&) {}

void COXToolBarModel::AddEdit(ISysToolBarBtn*, COXToolBarElement&) {}

int COXToolBarModel::ElementValue(const COXToolBarElement&, CString&) {
    return 0;
}
