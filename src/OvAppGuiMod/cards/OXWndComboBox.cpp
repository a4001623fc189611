// COXWndComboBox (113): wxComboBox (simple, drop-down) or wxChoice (drop-down list), or the tree
// drop-down; CBN_SELCHANGE, CBN_KILLFOCUS; "ResetComboBoxContent", "ReSelectComboBoxItem".
#include <wx/choice.h>
#include <wx/combobox.h>

#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/gui/WindowHandles.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvAppGuiMod/cards/FieldOptionList.h"
#include "OvAppGuiMod/cards/OXCardWx.h"
#include "OvAppGuiMod/cards/OXWndKinds.h"
#include "OvAppGuiMod/cards/OXWndTreeComboBox.h"
#include "OvComClient/metadata/ActContextFrame.h"
#include "OvComClient/metadata/ISysActInstContext.h"
#include "OvComClient/services/ISQLClient.h"

namespace CommonControl {

// Offers a choice through one of three kinds of window picked by Type and hides the difference
// behind one value. Options arrive as parallel lists of texts and numbers, at creation or from a
// ResetContent call, and FillComboItems puts the texts in the window and the numbers in m_values.
// GetControlValue and SetControlValue then translate between the selected index and its text or
// number. User actions reach FireWndEvent through OnControlNotify, while a value set by code
// raises its event in SetControlValue.
IMPLEMENT_DYNCREATE(COXWndComboBox, CObject)

namespace {

// Gives the list side shared by wxChoice and wxComboBox, or null when there is no window or it has
// no such list; callers test for that.
wxItemContainer* Items(wxWindow* window) {
    return dynamic_cast<wxItemContainer*>(window);
}

const wchar_t* const kResetContent = L"ResetComboBoxContent";
const wchar_t* const kReselectItem = L"ReSelectComboBoxItem";

}  // namespace

BOOL COXWndComboBox::CreateControlWnd(CWnd* parent, int controlId, CONTEXTBUILDER builder,
                                      COXObject* builderData) {
    DestroyWindow();
    KeepBuilder(parent, builder, builderData);
    wxWindow* owner = WxWindowOf(parent);
    if (!owner)
        return FALSE;
    CRect rect;
    GetControlRect(rect);
    // Type 3 makes the tree drop-down, 2 a wxChoice, 0 a simple combo box, and other numbers an
    // editable drop-down.
    m_nType = IntProperty(L"Type");
    m_bReturnText = IntProperty(L"ReturnText");
    wxWindow* window = nullptr;
    if (m_nType == 3) {
        auto* tree = new COXWndTreeComboBox(owner, controlId, RectPos(rect), RectSize(rect));
        tree->SetReturnText(m_bReturnText);
        tree->SetSelectResID(IntProperty(L"SELECTRESID"));
        // The tree's context: in place inside the drop-down, for the navigation tree's act.
        int navTree = IntProperty(L"NaveTreeID");
        if (Builder() && navTree > 0) {
            COXObject params;
            params.SetAt(L"PAM_CREATEFLAG", L"64");
            params.SetAt(L"PAM_INPLACEWND", HandleToText(GetWindowHandle(tree)));
            tree->SetContextText(BuildContext(&params, navTree));
        }
        window = tree;
        // Closing the drop-down counts as a selection change, even when the choice is still the
        // same.
        tree->Bind(wxEVT_COMBOBOX_CLOSEUP, [this](wxCommandEvent&) {
            OnControlNotify(GetControlID(), kNotifySelChange, nullptr, nullptr);
        });
    } else {
        long style = 0;
        if (IntProperty(L"Sort"))
            style |= wxCB_SORT;
        if (m_nType == 2) {
            auto* choice = new wxChoice(owner, controlId, RectPos(rect), RectSize(rect), 0, nullptr, style);
            choice->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
                OnControlNotify(GetControlID(), kNotifySelChange, nullptr, nullptr);
            });
            window = choice;
        } else {
            style |= m_nType == 0 ? wxCB_SIMPLE : wxCB_DROPDOWN;
            auto* combo = new wxComboBox(owner, controlId, wxString(), RectPos(rect), RectSize(rect), 0,
                                         nullptr, style);
            combo->Bind(wxEVT_COMBOBOX, [this](wxCommandEvent&) {
                OnControlNotify(GetControlID(), kNotifySelChange, nullptr, nullptr);
            });
            window = combo;
        }
    }
    TakeWindow(window);
    window->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        // wx needs focus events passed on, or the window's own focus handling would not run.
        event.Skip();
        OnControlNotify(GetControlID(), kNotifyKillFocusCombo, nullptr, nullptr);
    });
    COLORREF colour = 0;
    if (ColourProperty(L"UseTextColor", L"TextColor", colour))
        window->SetForegroundColour(MakeWxColour(colour));
    if (ColourProperty(L"UseBackColor", L"BackColor", colour))
        window->SetBackgroundColour(MakeWxColour(colour));
    ApplyFontDesc();
    if (m_nType == 3)
        return TRUE;
    CStringArray texts;
    CUIntArray values;
    LoadFieldOptionList(GetProperties(), texts, values, BuilderData());
    FillComboItems(texts, values);
    return TRUE;
}

// Replaces the whole list. Options without numbers turn the box text-only, and m_values then stays
// empty.
BOOL COXWndComboBox::FillComboItems(const CStringArray& texts, const CUIntArray& values) {
    wxItemContainer* items = Items(AttachedWx());
    m_values.clear();
    if (items)
        items->Clear();
    if (!OptionsHaveValues(texts, values))
        m_bTextOnly = 1;
    for (INT_PTR i = 0; i < texts.GetSize(); ++i) {
        if (items)
            items->Append(ToWx(texts[i]));
        if (!m_bTextOnly)
            m_values.push_back(static_cast<int>(values[i]));
    }
    if (!m_bTextOnly) {
        // With the numbers 10, 20 and 30 and a default of "20", FindValue gives 1 and Select(1)
        // follows. Text-only lists skip this step and go on to the fallback.
        int found = FindValue(COXStringHelper::ParseINT(GetDefaultValue()));
        if (found >= 0) {
            Select(found);
            return TRUE;
        }
    }
    // Simple boxes and drop-down lists start on their first entry when no default matched; an
    // editable drop-down starts without a selection.
    if ((m_nType == 0 || m_nType == 2) && GetItemCount() > 0)
        Select(0);
    return TRUE;
}

int COXWndComboBox::GetItemCount() {
    wxItemContainer* items = Items(AttachedWx());
    return items ? static_cast<int>(items->GetCount()) : 0;
}

int COXWndComboBox::SelectedIndex() {
    wxItemContainer* items = Items(AttachedWx());
    return items ? items->GetSelection() : -1;
}

// -1 clears the selection, which is what a failed search passes in. wx sends no event for a
// selection made by code.
void COXWndComboBox::Select(int index) {
    if (wxItemContainer* items = Items(AttachedWx()))
        items->SetSelection(index);
}

CString COXWndComboBox::ItemText(int index) {
    wxItemContainer* items = Items(AttachedWx());
    if (!items || index < 0 || index >= static_cast<int>(items->GetCount()))
        return CString();
    return FromWx(items->GetString(static_cast<unsigned>(index)));
}

// An index out of range gives 0, which a caller cannot tell from an entry whose number is 0.
int COXWndComboBox::ItemValue(int index) {
    return index >= 0 && index < static_cast<int>(m_values.size()) ? m_values[static_cast<size_t>(index)] : 0;
}

// With duplicate numbers the first entry wins; -1 means not found.
int COXWndComboBox::FindValue(int value) {
    for (size_t i = 0; i < m_values.size(); ++i)
        if (m_values[i] == value)
            return static_cast<int>(i);
    return -1;
}

// Compares without case and takes the first entry that begins with the text: "red" against "Dark
// red", "Redwood" and "Red" gives 1. An empty text matches entry 0 of a list that has entries.
int COXWndComboBox::FindTextPrefix(const CString& text) {
    CString wanted = text;
    wanted.MakeLower();
    for (int i = 0; i < GetItemCount(); ++i) {
        CString item = ItemText(i);
        item.MakeLower();
        if (item.Left(wanted.GetLength()) == wanted)
            return i;
    }
    return -1;
}

// Simple boxes and drop-down lists answer from the selection, as its text or its number, and with
// an empty string when nothing is selected. The editable drop-down answers with the text in its
// edit part.
CString COXWndComboBox::GetControlValue() {
    wxWindow* window = AttachedWx();
    if (!window)
        return CString();
    if (m_nType == 3) {
        auto* tree = dynamic_cast<COXWndTreeComboBox*>(window);
        return tree ? tree->GetTreeValue() : CString();
    }
    if (m_nType == 0 || m_nType == 2) {
        int selected = SelectedIndex();
        if (selected < 0)
            return CString();
        if (m_bTextOnly || m_bReturnText)
            return ItemText(selected);
        return COXStringHelper::toString(ItemValue(selected));
    }
    return GetWindowText();
}

void COXWndComboBox::SetControlValue(const wchar_t* value) {
    CString text = value ? value : L"";
    // Setting the value the box already has, compared without case, does nothing and raises no
    // event.
    if (text.CompareNoCase(GetControlValue()) == 0)
        return;
    wxWindow* window = AttachedWx();
    if (m_nType == 3) {
        if (auto* tree = dynamic_cast<COXWndTreeComboBox*>(window))
            tree->SetTreeValue(text);
        return;
    }
    if (m_nType == 0 || m_nType == 2) {
        // With the numbers 10 and 20 and 10 selected, "20" finds index 1, selects it and raises
        // the event. "30" finds -1: a drop-down list keeps 10 and raises nothing, while a simple
        // box loses its selection and the event follows.
        int index = (m_bTextOnly || m_bReturnText) ? FindTextPrefix(text)
                                                   : FindValue(COXStringHelper::ParseINT(text));
        // A drop-down list always shows one of its entries: a value none of them has (empty, or a
        // preset that names no entry) keeps the one shown.
        if (index < 0 && m_nType == 2 && SelectedIndex() >= 0)
            return;
        Select(index);
    } else {
        SetWindowText(text);
        if (m_bTextOnly)
            if (wxItemContainer* items = Items(window))
                items->Append(ToWx(text));
    }
    FireWndEvent(L"CBN_SELCHANGE");
}

CString COXWndComboBox::GetWindowText() {
    if (auto* combo = dynamic_cast<wxComboBox*>(AttachedWx()))
        return FromWx(combo->GetValue());
    return COXWndControl::GetWindowText();
}

void COXWndComboBox::SetWindowText(const CString& text) {
    // This test has to come first: in wxGTK a wxComboBox is also a wxChoice and would otherwise be
    // turned away below.
    if (auto* combo = dynamic_cast<wxComboBox*>(AttachedWx())) {
        combo->ChangeValue(ToWx(text));
        return;
    }
    // A drop-down list has no text of its own.
    if (dynamic_cast<wxChoice*>(AttachedWx()))
        return;
    COXWndControl::SetWindowText(text);
}

BOOL COXWndComboBox::OnControlNotify(UINT commandId, int code, void*, void*) {
    if (!AcceptsNotify(commandId))
        return FALSE;
    if (code == kNotifySelChange)
        FireWndEvent(L"CBN_SELCHANGE");
    else if (code == kNotifyKillFocusCombo)
        FireWndEvent(L"CBN_KILLFOCUS");
    return TRUE;
}

// The list is emptied before the parameters are read, so an unknown method or a range whose end
// lies below its start leaves the box empty.
void COXWndComboBox::ResetContent(ISysActInstContext& context) {
    CStringArray texts;
    CUIntArray values;
    if (wxItemContainer* items = Items(AttachedWx()))
        items->Clear();
    m_values.clear();
    switch (context.GetIntParam(L"PAM_RESETMETHOD", 1)) {
        // A range of 3 to 5 adds "3", "4" and "5", with the same numbers as their values.
        case 0: {
            int low = context.GetIntParam(L"PAM_MINNUMBER", 1);
            int high = context.GetIntParam(L"PAM_MAXNUMBER", 1);
            if (high < low)
                return;
            for (int number = low; number <= high; ++number) {
                texts.Add(COXStringHelper::toString(number));
                values.Add(static_cast<UINT>(number));
            }
            break;
        }
        case 1:
            AppendLiteralOptions(context.GetParam(L"PAM_LISTVALUE", 1), texts, values);
            break;
        case 2: {
            COXObject source;
            source.SetAt(L"DataSource", L"1");
            source.SetAt(L"StatusGroupID", context.GetParam(L"PAM_SDICTGROUPID", 1));
            LoadFieldOptionList(&source, texts, values, nullptr);
            break;
        }
        case 3: {
            COXObject source;
            source.SetAt(L"DataSource", L"2");
            source.SetAt(L"PresetListValue", context.GetParam(L"PAM_PRESETLISTVALUE", 1));
            source.SetAt(L"SQL", context.GetParam(L"PAM_SQLQUERY", 1));
            source.SetAt(L"SQLExePos", context.GetParam(L"PAM_SQLEXEPOS", 1));
            // The query comes from the call, but the columns to read are the ones named in the
            // control's own properties.
            source.SetAt(L"LabelFieldName", GetPropertyValue(L"LabelFieldName"));
            source.SetAt(L"DataFieldName", GetPropertyValue(L"DataFieldName"));
            LoadFieldOptionList(&source, texts, values, BuilderData());
            break;
        }
        default:
            return;
    }
    // This also chooses the starting entry again, without raising CBN_SELCHANGE.
    FillComboItems(texts, values);
}

void COXWndComboBox::GetActionNames(CStringArray& names) {
    names.Add(kResetContent);
    names.Add(kReselectItem);
}

// Names are compared without case, an unknown one does nothing, and the answer is an empty string
// either way.
CString COXWndComboBox::ActInvoke(const wchar_t* function, const wchar_t* paramsXml) {
    CString name = function ? function : L"";
    if (name.CompareNoCase(kResetContent) == 0) {
        RunActContextFrame(paramsXml, [this](ISysActInstContext& context) {
            ResetContent(context);
            return CString();
        });
    } else if (name.CompareNoCase(kReselectItem) == 0) {
        RunActContextFrame(paramsXml, [this](ISysActInstContext& context) {
            // Method 0 selects by number, which a text-only list skips, and 1 by the beginning of
            // the text. A search without a match clears the selection.
            if (context.GetIntParam(L"PAM_SELECTMETHOD", 1) == 0) {
                if (!m_bTextOnly)
                    Select(FindValue(context.GetIntParam(L"PAM_SELECTITEMDATA", 1)));
            } else if (context.GetIntParam(L"PAM_SELECTMETHOD", 1) == 1) {
                Select(FindTextPrefix(context.GetParam(L"PAM_SELECTITEMTEXT", 1)));
            }
            return CString();
        });
    }
    return CString();
}

}  // namespace CommonControl
