// COXToolBarModel: a tool bar's elements from its metadata.
#include "OrvoAppLib/OXToolBarModel.h"

#include "OrvoAppLib/OXAppBase.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/ISysLegend.h"
#include "OvComClient/metadata/ISysStatusDict.h"
#include "OvComClient/metadata/ISysToolBar.h"
#include "OvComClient/metadata/ISysToolBarBtn.h"
#include "OvComClient/services/ILanguagePackage.h"
#include "OvComClient/services/IPowerClient.h"
#include "OvComClient/services/ISQLClient.h"

namespace {

COXObject RunTimeParams() {
    // An application object of another class gives null here and so an empty bag, just like no
    // application.
    auto* app = dynamic_cast<COXAppBase*>(GetAppInterface());
    return app ? app->CopyRunTimeParams() : COXObject();
}

// An empty id names no text, so the default is returned without asking the language package.
CString LanguageText(const CString& id, const CString& defaultText, const CString& section) {
    return id.IsEmpty() ? defaultText : GetLanguageText(id, defaultText, section);
}

int PropInt(ISysToolBarBtn& button, const wchar_t* name) {
    return COXStringHelper::ParseINT(button.GetProp(name).GetString());
}

// Tells whether the items' numbers, not their texts, are the combo's value. AddCombo sets the
// property while filling the list, and both the default selection and ElementValue depend on it.
// It is stored on the metadata button, so it outlives the element.
bool HasData(ISysToolBarBtn& button) {
    return COXStringHelper::ParseBOOL(button.GetProp(L"HASDATA").GetString()) != 0;
}

// The pieces "text[,value];..." as items; a piece with a value sets "HASDATA".
void AddListItems(ISysToolBarBtn& button, const CString& list, CArray<COXToolBarComboItem>& items) {
    CStringArray pieces;
    COXStringHelper::Split(list, L";", pieces);
    for (INT_PTR i = 0; i < pieces.GetSize(); ++i) {
        const CString& piece = pieces[i];
        COXToolBarComboItem item;
        // "Red,1;Blue" gives an item Red with data 1 and an item Blue that keeps its default data.
        // Only the first comma splits a piece, and one piece with a comma is enough to set the
        // flag for the whole button.
        int comma = piece.Find(L',');
        if (comma < 0) {
            item.strText = piece;
        } else {
            item.strText = piece.Left(comma);
            item.nData = COXStringHelper::ParseINT(piece.Mid(comma + 1).GetString());
            button.SetProp(L"HASDATA", L"1");
        }
        items.Add(item);
    }
}

// Whether the button is shown: its visibility expression over the run-time parameters (an
// expression that cannot be evaluated shows it), then its permission (a check that cannot run
// refuses it).
bool IsShown(ISysToolBarBtn& button, COXObject& runTime) {
    if (button.GetVisibleControl() &&
        COXStringHelper::CalcBOOLExpress(button.GetVisibleExpress(), &runTime, nullptr) == 0)
        return false;
    int power = button.GetPowerID();
    // A power id of 0 or below asks for no permission; above that only an answer of 1 shows the
    // button.
    if (power > 0) {
        IPowerClient* client = GetPowerClient();
        if (!client || client->CheckPower(power, &runTime) != 1)
            return false;
    }
    return true;
}

int LegendOf(ISysToolBarBtn& button) {
    int id = button.GetLegendID();
    // Buttons of type 0 and those without a legend id give 0 before the metadata is asked.
    // Otherwise the id is returned only if the legend exists and has type 1 or 2.
    if (button.GetButtonType() == 0 || id <= 0)
        return 0;
    IComClientObject* metadata = GetClientObject();
    ISysLegend* legend = metadata ? metadata->GetSysLegend(id) : nullptr;
    return legend && (legend->GetLegendType() == 1 || legend->GetLegendType() == 2) ? id : 0;
}

// The button property that lists the action ids for a notification code. Null for any other code,
// and NotifyControlCommand then collects no actions.
const wchar_t* CodeProperty(int code) {
    switch (code) {
        case COXToolBarModel::kSelChange:
            return L"CBN_SELCHANGE";
        case COXToolBarModel::kSetFocus:
            return L"CBN_SETFOCUS";
        case COXToolBarModel::kKillFocus:
            return L"CBN_KILLFOCUS";
        case COXToolBarModel::kEditChange:
            return L"CBN_EDITCHANGE";
        case COXToolBarModel::kEditUpdate:
            return L"CBN_EDITUPDATE";
        default:
            return nullptr;
    }
}

int ElementWidth(ISysToolBarBtn& button) {
    int width = button.GetButtonWidth();
    // A width below 10, zero and negative ones included, becomes 60; 10 itself is kept.
    return width < 10 ? 60 : width;
}

}  // namespace

CString COXToolBarModel::BarName(int toolBarId) {
    // One zero is put in front of ids below 100, with no padding to a fixed width: 5 gives
    // APPTOOLBAR05, 42 gives APPTOOLBAR042 and 150 gives APPTOOLBAR150. The names are part of the
    // language keys, so the uneven width has to stay.
    return CString(toolBarId < 100 ? FormatText(L"APPTOOLBAR0%d", toolBarId)
                                   : FormatText(L"APPTOOLBAR%d", toolBarId));
}

int COXToolBarModel::LoadToolBarButtons(ISysToolBar* toolBar,
                                        CMap<UINT, UINT, ISysToolBarBtn*, ISysToolBarBtn*>* ownerMap,
                                        ToolBarContextBuilder builder, uintptr_t cookie) {
    // A null or empty bar returns before anything is changed, so the model keeps what it held.
    if (!toolBar || toolBar->GetButtons().IsEmpty())
        return 0;
    // The builder has to be set before the buttons are read, because NotifyControlCommand collects
    // the action ids of a default selection only when there is one.
    m_builder = builder;
    m_cookie = cookie;
    m_pToolBar = toolBar;
    m_nToolBarID = toolBar->GetToolBarID();
    IOXWinApp* app = GetAppInterface();
    CString barName = BarName(m_nToolBarID);
    // The section is needed before the loop too, since the buttons' texts and the combo lists are
    // looked up in it. Bar 42 of an application "demo" gives DEMO_APPTOOLBAR042.
    m_strSection = CString(FormatText(L"%s_%s", app ? app->GetAppFileName() : CString(), barName));
    m_strSection.MakeUpper();
    m_strTitle =
        LanguageText(CString(FormatText(L"ID_%s_TITLE", barName)), toolBar->GetToolBarName(), m_strSection);
    // A repeated load starts from empty lists, so element pointers from an earlier FindElement are
    // no longer valid.
    m_elements.RemoveAll();
    m_buttons.RemoveAll();
    m_nImageSize = toolBar->GetSmallIcon() ? 16 : 32;

    // One copy serves the visibility and permission checks of all buttons in this load.
    COXObject runTime = RunTimeParams();
    CArray<ISysToolBarBtn*>& buttons = toolBar->GetButtons();
    CArray<COXToolBarNotice> notices;
    for (INT_PTR i = 0; i < buttons.GetSize(); ++i) {
        ISysToolBarBtn* button = buttons[i];
        if (!button || !IsShown(*button, runTime))
            continue;
        int type = button->GetButtonType();
        COXToolBarElement element;
        element.pButton = button;
        // A separator takes no command id and is not entered in m_buttons or the owner map.
        if (type == COXToolBarElement::kSeparator) {
            m_elements.Add(element);
            continue;
        }
        // The id is taken before the type is looked at, so labels and unknown types use one up as
        // well and are found by GetButton and in the owner map.
        UINT id = static_cast<UINT>(GetGlobalResourceID());
        if (ownerMap)
            ownerMap->SetAt(id, button);
        m_buttons.Add({id, button});
        element.nKind = type;
        element.nCmdID = id;
        element.strName = button->GetButtonName();
        // The empty code is tested here because the code with "_T" added is never empty, so the
        // test inside LanguageText would not catch it.
        element.strToolTip =
            button->GetButtonCode().IsEmpty()
                ? button->GetBtnToolTip()
                : LanguageText(button->GetButtonCode() + L"_T", button->GetBtnToolTip(), m_strSection);
        switch (type) {
            case COXToolBarElement::kButton:
                element.nLegendID = LegendOf(*button);
                element.strText =
                    LanguageText(button->GetButtonCode(), button->GetButtonText(), m_strSection);
                // A button shows its own text only with text alignment 0, its show flag set and a
                // text that is not empty.
                element.bShowText =
                    toolBar->GetTextAlign() == 0 && button->GetBtnShowText() && !element.strText.IsEmpty();
                break;
            case COXToolBarElement::kLabel:
                // A label gives up its id in the element, so FindElement does not return it, while
                // m_buttons still maps the id to its button.
                element.nCmdID = 0;
                element.strText =
                    LanguageText(button->GetButtonCode(), button->GetProp(L"Caption"), m_strSection);
                break;
            case COXToolBarElement::kCombo:
                AddCombo(button, element);
                break;
            case COXToolBarElement::kEdit:
                AddEdit(button, element);
                break;
            default:
                // Any other type takes its id and inserts nothing.
                continue;
        }
        // The element must be in the list before the notification below, which finds it again
        // through its id.
        m_elements.Add(element);
        // Only a combo whose default selected an item and whose items carry data is notified on
        // loading. The notice is kept until the loop has finished.
        if (type == COXToolBarElement::kCombo && element.nSelected >= 0 && HasData(*button)) {
            COXToolBarNotice notice;
            if (NotifyControlCommand(id, kSelChange, notice))
                notices.Add(notice);
        }
    }
    m_bToolTips = toolBar->GetEnableToolTips() ? 1 : 0;
    // Bar-wide labels need alignment 1 while the buttons' own text needs 0, so the two never occur
    // together.
    m_bTextLabels = toolBar->GetTextAlign() == 1 && toolBar->GetShowTextLabel() ? 1 : 0;
    // Cleared first because an earlier load may have left a customize command here.
    m_nCustomizeCmd = 0;
    m_strCustomizeText.Empty();
    if (toolBar->GetEnableCustomize()) {
        // This id is computed from the bar's id and not taken from the global counter, so it is
        // the same at every load of the bar.
        m_nCustomizeCmd = static_cast<UINT>(m_nToolBarID + COXToolBarElement::kCustomize);
        m_strCustomizeText = LanguageText(L"IDS_TOOLBAR_CUSTOMIZETEXT", L"定制工具条", L"APPMAINFRAME");
    }
    // A default selection is notified once the bar is complete.
    for (INT_PTR i = 0; i < notices.GetSize(); ++i)
        RunNotice(notices[i]);
    return 1;
}

// Fills the item list from the source named by DATASOURCE (0 the button's own list, 1 a status
// dictionary, 2 preset pieces followed by query rows) and then applies the default selection. Any
// other source leaves the list empty, and the default is still looked at.
void COXToolBarModel::AddCombo(ISysToolBarBtn* button, COXToolBarElement& element) {
    element.nWidth = ElementWidth(*button);
    element.bEditable = PropInt(*button, L"Type") == 2;
    switch (PropInt(*button, L"DATASOURCE")) {
        case 0:
            // The list's pieces in the user's language: the button's code with "_LIST".
            AddListItems(*button,
                         button->GetButtonCode().IsEmpty()
                             ? button->GetProp(L"LISTVALUE")
                             : LanguageText(button->GetButtonCode() + L"_LIST", button->GetProp(L"LISTVALUE"),
                                            m_strSection),
                         element.items);
            break;
        case 1: {
            // Set before the dictionary is looked up, so the default value is read as an index
            // even when the dictionary is missing and there are no items.
            button->SetProp(L"HASDATA", L"1");
            IComClientObject* metadata = GetClientObject();
            ISysStatusDict* dict =
                metadata ? metadata->GetSysStatusDict(PropInt(*button, L"StatusGroupID")) : nullptr;
            CArray<COXObject*>* entries = dict ? dict->GetItems() : nullptr;
            // The null test in the condition lets a missing dictionary end as an empty list.
            for (INT_PTR i = 0; entries && i < entries->GetSize(); ++i) {
                COXObject* entry = entries->GetAt(i);
                if (!entry)
                    continue;
                COXToolBarComboItem item;
                item.strText = entry->GetValue(L"STATUSNAME");
                item.nData = COXStringHelper::ParseINT(entry->GetValue(L"SYSRESID").GetString());
                element.items.Add(item);
            }
            break;
        }
        case 2: {
            // The preset pieces come before the rows, and an index counts them too: with two
            // pieces, index 2 is the first row of the query.
            AddListItems(*button, button->GetProp(L"PresetListValue"), element.items);
            CString sql = button->GetProp(L"SQL");
            ISQLClient* client = GetSQLClient();
            // Leaves only the switch: the preset pieces stay and the default selection below can
            // still pick one of them.
            if (sql.IsEmpty() || !client)
                break;
            // Macros become bound values, never SQL text.
            COXObject runTime = RunTimeParams();
            CStringArray values;
            COXStringHelper::ReplaceSQLParam(sql, values, &runTime, CString());
            COXRecordSet rows;
            CString error;
            if (!client->ReadQueryRecords(sql.GetString(), values, &rows, PropInt(*button, L"SQLExePos"),
                                          &error)) {
                // A failed query is logged and costs only its rows; the preset pieces remain and
                // the bar goes on loading.
                g_AppLogger.LogError(L"Tool bar %d combo query failed: %s", m_nToolBarID, error);
                break;
            }
            CString label = button->GetProp(L"LabelFieldName");
            CString data = button->GetProp(L"DataFieldName");
            for (int i = 0; i < rows.GetCount(); ++i) {
                COXObject* row = rows.GetAt(i);
                if (!row)
                    continue;
                COXToolBarComboItem item;
                item.strText = row->GetValue(label.GetString());
                CString value = row->GetValue(data.GetString());
                item.nData = COXStringHelper::ParseINT(value.GetString());
                button->SetProp(L"HASDATA", value.IsEmpty() ? L"0" : L"1");
                element.items.Add(item);
            }
            break;
        }
        default:
            break;
    }
    // The default is applied last because both ways of reading it need the finished item list.
    CString defaultValue = button->GetProp(L"DefaultValue");
    if (defaultValue.IsEmpty())
        return;
    if (HasData(*button)) {
        // With data the default is a position counted from 0, so "1" selects the second item. An
        // index outside the list leaves the selection as it was.
        int index = COXStringHelper::ParseINT(defaultValue.GetString());
        if (index >= 0 && index < element.items.GetSize())
            element.nSelected = index;
        return;
    }
    // Without data the default is an item's text, compared exactly; of several equal texts the
    // first is selected.
    for (INT_PTR i = 0; i < element.items.GetSize(); ++i) {
        if (element.items[i].strText == defaultValue) {
            element.nSelected = static_cast<int>(i);
            break;
        }
    }
}

void COXToolBarModel::AddEdit(ISysToolBarBtn* button, COXToolBarElement& element) {
    element.nWidth = ElementWidth(*button);
    // A colour is taken over only when its own switch property is not 0, so text and background
    // can be set independently. As a COLORREF it has red in the lowest byte: 255 is pure red.
    if (PropInt(*button, L"UseTextColor")) {
        element.bUseTextColor = 1;
        element.clrText = static_cast<COLORREF>(PropInt(*button, L"TextColor"));
    }
    if (PropInt(*button, L"UseBkgndColor")) {
        element.bUseBkgndColor = 1;
        element.clrBkgnd = static_cast<COLORREF>(PropInt(*button, L"BkgndColor"));
    }
}

COXToolBarElement* COXToolBarModel::FindElement(UINT cmdId) {
    // Id 0 finds nothing, because labels carry it and must not be taken for a control. The pointer
    // goes into the element list and holds until the next load.
    for (INT_PTR i = 0; cmdId && i < m_elements.GetSize(); ++i) {
        if (m_elements[i].nCmdID == cmdId)
            return &m_elements[i];
    }
    return nullptr;
}

// Searches the pairs recorded at loading and not the elements, so it also answers for labels and
// for types that have no element.
ISysToolBarBtn* COXToolBarModel::GetButton(UINT cmdId) {
    for (INT_PTR i = 0; i < m_buttons.GetSize(); ++i) {
        if (m_buttons[i].cmdId == cmdId)
            return m_buttons[i].button;
    }
    return nullptr;
}

void COXToolBarModel::SetSelection(UINT cmdId, int index) {
    // An index outside the list becomes -1, after which the combo has no value. Only the model
    // changes here; telling the actions is left to a separate NotifyControlCommand.
    if (COXToolBarElement* element = FindElement(cmdId))
        element->nSelected = index >= 0 && index < element->items.GetSize() ? index : -1;
}

void COXToolBarModel::SetText(UINT cmdId, const CString& text) {
    // The text is stored whatever the element's kind, but ElementValue reads it for edits only.
    if (COXToolBarElement* element = FindElement(cmdId))
        element->strValue = text;
}

// Returns 1 only when value was written. An edit always has a value, even an empty one; a combo
// has one only while its selection lies inside the list; other kinds have none.
int COXToolBarModel::ElementValue(const COXToolBarElement& element, CString& value) {
    if (!element.pButton)
        return 0;
    if (element.nKind == COXToolBarElement::kEdit) {
        value = element.strValue;
        return 1;
    }
    if (element.nKind != COXToolBarElement::kCombo || element.nSelected < 0 ||
        element.nSelected >= element.items.GetSize())
        return 0;
    const COXToolBarComboItem& item = element.items[element.nSelected];
    // For an item Red with data 1 the value is "1" when the button has data and "Red" when it has
    // not.
    value = HasData(*element.pButton) ? CString(FormatText(L"%d", item.nData)) : item.strText;
    return 1;
}

// Fills the notice but runs nothing; RunNotice does that. Returns 0 only for a combo without a
// value. An unknown id returns 1 and leaves the notice untouched.
int COXToolBarModel::NotifyControlCommand(UINT cmdId, int code, COXToolBarNotice& notice) {
    ISysToolBarBtn* button = GetButton(cmdId);
    if (!button)
        return 1;
    COXToolBarElement* element = FindElement(cmdId);
    if (button->GetButtonType() != COXToolBarElement::kCombo || !element) {
        notice.bPostCommand = 1;
        // The layout of a WM_COMMAND wParam: the code in the high word and the id in the low word.
        // Code 1 with id 1000 gives 0x103E8. Both are cut to 16 bits so that neither spills into
        // the other.
        notice.wParam = (static_cast<WPARAM>(static_cast<UINT>(code) & 0xFFFF) << 16) | (cmdId & 0xFFFF);
        return 1;
    }
    CString value;
    if (!ElementValue(*element, value))
        return 0;
    // The combo's value is recorded under its name even when no action is attached to the code.
    notice.values.SetAt(element->strName.GetString(), value.GetString());
    const wchar_t* property = CodeProperty(code);
    CString ids = property ? button->GetProp(property) : CString();
    // Without a builder no action ids are collected, since RunNotice could not make a context for
    // them.
    if (!ids.IsEmpty() && m_builder) {
        CUIntArray numbers;
        COXStringHelper::Split(ids, L",", numbers);
        for (INT_PTR i = 0; i < numbers.GetSize(); ++i)
            notice.actInstIds.Add(static_cast<int>(numbers[i]));
    }
    return 1;
}

// Runs the collected actions in their listed order and returns how many were invoked, not how they
// ended. Without an application or a builder none is run.
int COXToolBarModel::RunNotice(COXToolBarNotice& notice) {
    IOXWinApp* app = GetAppInterface();
    if (!app || !m_builder)
        return 0;
    int ran = 0;
    for (INT_PTR i = 0; i < notice.actInstIds.GetSize(); ++i) {
        int id = notice.actInstIds[i];
        // Each action gets a context of its own, built just before its call from the same bag of
        // values.
        CString context = m_builder(&notice.values, id, m_cookie);
        app->ActInvoke(id, context.GetString());
        ++ran;
    }
    return ran;
}

// Gathers the current values by element name. An element without a name or a value is passed over,
// so an entry the bag already has for it stays. A null bag is accepted and also returns 1.
int COXToolBarModel::GetElementsValue(COXObject* bag) {
    if (!bag)
        return 1;
    for (INT_PTR i = 0; i < m_elements.GetSize(); ++i) {
        const COXToolBarElement& element = m_elements[i];
        CString value;
        if (!element.strName.IsEmpty() && ElementValue(element, value))
            bag->SetAt(element.strName.GetString(), value.GetString());
    }
    return 1;
}
