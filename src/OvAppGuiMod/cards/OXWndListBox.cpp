// COXWndListBox (114): wxListBox or wxCheckListBox; CBN_SELCHANGE, LBN_DBCLK;
// "ResetListBoxContent", "ResetListBoxSelItem".
#include <wx/checklst.h>
#include <wx/listbox.h>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvAppGuiMod/cards/FieldOptionList.h"
#include "OvAppGuiMod/cards/OXCardWx.h"
#include "OvAppGuiMod/cards/OXWndKinds.h"
#include "OvComClient/metadata/ActContextFrame.h"
#include "OvComClient/metadata/ISysActInstContext.h"
#include "OvComClient/services/ISQLClient.h"

namespace CommonControl {

// Builds a plain or tickable list from card properties, fills it from a query or a status group,
// and turns its user events into card events. CreateControlWnd and the "ResetListBoxContent"
// action both fill the list through LoadListItems, which shows the texts and keeps their numbers
// in m_values. GetControlValue and SetControlValue then work by list position, taking either the
// item text or the number in m_values at that index. The window has to be attached before any of
// this, because the methods look it up again through AttachedWx().
IMPLEMENT_DYNCREATE(COXWndListBox, CObject)

BOOL COXWndListBox::CreateControlWnd(CWnd* parent, int controlId, CONTEXTBUILDER builder,
                                     COXObject* builderData) {
    // A repeated call replaces the earlier window. Without a wx parent the result is FALSE, and by
    // then the old window is gone and the new builder has been kept.
    DestroyWindow();
    KeepBuilder(parent, builder, builderData);
    wxWindow* owner = WxWindowOf(parent);
    if (!owner)
        return FALSE;
    CRect rect;
    GetControlRect(rect);
    long style = 0;
    // Any Selection value other than 1 or 2 gives a single-choice list, in which selecting one
    // item drops the previous selection.
    switch (IntProperty(L"Selection")) {
        case 1:
            style |= wxLB_MULTIPLE;
            break;
        case 2:
            style |= wxLB_EXTENDED;
            break;
        default:
            style |= wxLB_SINGLE;
            break;
    }
    if (IntProperty(L"VerticalScrollBar"))
        style |= wxLB_ALWAYS_SB;
    if (IntProperty(L"HorizontalScroll"))
        style |= wxLB_HSCROLL;
    if (IntProperty(L"Sort"))
        style |= wxLB_SORT;
    // ActInvoke reads this flag later to decide whether the tick actions apply, so it must match
    // the kind of window created below.
    m_bCheckBox = IntProperty(L"HasCheckBox") ? 1 : 0;
    wxListBox* list =
        m_bCheckBox ? new wxCheckListBox(owner, controlId, RectPos(rect), RectSize(rect), 0, nullptr, style)
                    : new wxListBox(owner, controlId, RectPos(rect), RectSize(rect), 0, nullptr, style);
    // Attach before loading: LoadListItems finds the list through AttachedWx() and would otherwise
    // fill m_values without showing any text.
    TakeWindow(list);
    // Both handlers capture this, so the window must not outlive the control object.
    list->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) {
        OnControlNotify(GetControlID(), kNotifySelChange, nullptr, nullptr);
    });
    list->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) {
        OnControlNotify(GetControlID(), kNotifyDblClick, nullptr, nullptr);
    });
    LoadListItems(*GetProperties());
    ApplyFontDesc();
    return TRUE;
}

// Takes its settings from source rather than from the control's properties, so an action can pass
// its own. Old items and numbers are cleared first, so an early return or a failed query leaves
// the list empty instead of showing stale rows.
void COXWndListBox::LoadListItems(COXObject& source) {
    auto* list = dynamic_cast<wxListBox*>(AttachedWx());
    if (list)
        list->Clear();
    m_values.clear();
    CStringArray texts;
    CUIntArray values;
    int dataSource = COXStringHelper::ParseINT(source.GetValue(L"DataSource"));
    if (dataSource == 0) {
        ISQLClient* client = GetSQLClient();
        CString sql = source.GetValue(L"LISTSQL");
        if (!client || sql.IsEmpty())
            return;
        CStringArray bound;
        // The SQL text and the bound values are prepared together from the builder data and must
        // reach ReadQueryRecords as a pair. This is why KeepBuilder runs before the first load.
        COXStringHelper::ReplaceSQLParam(sql, bound, BuilderData(), CString());
        COXRecordSet rows;
        CString error;
        if (!client->ReadQueryRecords(sql, bound, &rows,
                                      COXStringHelper::ParseINT(source.GetValue(L"SQLExePos")), &error)) {
            g_AppLogger.LogError(L"List query failed: %s", error.GetString());
            return;
        }
        for (int i = 0; i < rows.GetCount(); ++i) {
            COXObject* row = rows.GetAt(i);
            // A null row adds neither text nor number, which keeps the two arrays in step.
            if (!row)
                continue;
            texts.Add(row->GetValue(L"PAM_NAMEFIELD"));
            // The array holds unsigned numbers, and the cast back to int below restores negative
            // ones: -1 is stored as 4294967295 and becomes -1 again.
            values.Add(static_cast<UINT>(COXStringHelper::ParseINT(row->GetValue(L"PAM_DATAFIELD"))));
        }
    } else if (dataSource == 1) {
        int group = COXStringHelper::ParseINT(source.GetValue(L"SGROUPID"));
        // A group of zero or below names nothing to load, so the list stays empty.
        if (group <= 0)
            return;
        COXObject dict;
        dict.SetAt(L"DataSource", L"1");
        dict.SetAt(L"StatusGroupID", COXStringHelper::toString(group));
        LoadFieldOptionList(&dict, texts, values, nullptr);
    } else {
        return;
    }
    for (INT_PTR i = 0; i < texts.GetSize(); ++i) {
        if (list)
            list->Append(ToWx(texts[i]));
        // A text without a matching number gets 0, so m_values always has one entry for each
        // loaded text.
        m_values.push_back(i < values.GetSize() ? static_cast<int>(values[i]) : 0);
    }
}

// RETURNWHAT picks the items: 0 all, 1 selected, 2 ticked, 3 unticked; another number picks none.
// RETURNTYPE chooses text or number. With numbers 3, 7 and 9 and the last two ticked, RETURNWHAT 2
// and RETURNTYPE 0 give "7,9", while RETURNWHAT 3 gives "3".
CString COXWndListBox::GetControlValue() {
    auto* list = dynamic_cast<wxListBox*>(AttachedWx());
    auto* checks = dynamic_cast<wxCheckListBox*>(list);
    if (!list)
        return CString();
    int what = IntProperty(L"RETURNWHAT");
    bool texts = IntProperty(L"RETURNTYPE") != 0;
    CStringArray out;
    for (unsigned i = 0; i < list->GetCount(); ++i) {
        bool take = false;
        if (what == 0)
            take = true;
        else if (what == 1)
            take = list->IsSelected(static_cast<int>(i));
        else if (what == 2)
            take = checks && checks->IsChecked(i);
        else if (what == 3)
            take = checks && !checks->IsChecked(i);
        if (!take)
            continue;
        out.Add(texts ? FromWx(list->GetString(i))
                      : COXStringHelper::toString(i < m_values.size() ? m_values[i] : 0));
    }
    CString joined;
    for (INT_PTR i = 0; i < out.GetSize(); ++i) {
        if (i)
            joined += L",";
        joined += out[i];
    }
    return joined;
}

// Marks each item that matches a part of the comma-separated value. SETLISTTYPE chooses matching
// by text or number, SETLISTWHAT ticking or selecting. In number mode "7,9" marks the items whose
// m_values entry is 7 or 9.
void COXWndListBox::SetControlValue(const wchar_t* value) {
    auto* list = dynamic_cast<wxListBox*>(AttachedWx());
    auto* checks = dynamic_cast<wxCheckListBox*>(list);
    if (!list)
        return;
    bool byText = IntProperty(L"SETLISTTYPE") != 0;
    bool tick = IntProperty(L"SETLISTWHAT") != 0;
    CStringArray parts;
    COXStringHelper::Split(value ? value : L"", L",", parts);
    for (unsigned i = 0; i < list->GetCount(); ++i) {
        bool mark = false;
        for (INT_PTR p = 0; p < parts.GetSize() && !mark; ++p) {
            if (byText)
                mark = FromWx(list->GetString(i)) == parts[p];
            else
                mark = i < m_values.size() && m_values[i] == COXStringHelper::ParseINT(parts[p]);
        }
        if (!mark)
            continue;
        // Earlier marks stay.
        if (tick) {
            // Asking for ticks on a plain list changes nothing; it doesn't fall back to selecting.
            if (checks)
                checks->Check(i, true);
        } else {
            list->SetSelection(static_cast<int>(i), true);
        }
    }
}

// An accepted command is claimed even when its code fires no event.
BOOL COXWndListBox::OnControlNotify(UINT commandId, int code, void*, void*) {
    if (!AcceptsNotify(commandId))
        return FALSE;
    if (code == kNotifySelChange)
        FireWndEvent(L"CBN_SELCHANGE");
    else if (code == kNotifyDblClick)
        FireWndEvent(L"LBN_DBCLK");
    return TRUE;
}

// Names are matched without regard to case. The result is an empty string whether or not an action
// ran.
CString COXWndListBox::ActInvoke(const wchar_t* function, const wchar_t* paramsXml) {
    CString name = function ? function : L"";
    if (name.CompareNoCase(L"ResetListBoxContent") == 0) {
        RunActContextFrame(paramsXml, [this](ISysActInstContext& context) {
            // The parameters are copied under the keys LoadListItems reads, so this reload follows
            // the same path as the first load. The control's own properties aren't written.
            COXObject source;
            source.SetAt(L"DataSource", context.GetParam(L"PAM_DATASOURCE", 1));
            source.SetAt(L"LISTSQL", context.GetParam(L"PAM_LISTSQL", 1));
            source.SetAt(L"SQLExePos", context.GetParam(L"PAM_SQLExePos", 1));
            source.SetAt(L"SGROUPID", context.GetParam(L"PAM_SGROUPID", 1));
            LoadListItems(source);
            return CString();
        });
    } else if (name.CompareNoCase(L"ResetListBoxSelItem") == 0 && m_bCheckBox) {
        RunActContextFrame(paramsXml, [this](ISysActInstContext& context) {
            auto* checks = dynamic_cast<wxCheckListBox*>(AttachedWx());
            // Method 0 ticks every item, 1 inverts and 2 clears; other numbers leave the ticks
            // alone. Under method 1, on, off, on becomes off, on, off.
            int method = context.GetIntParam(L"PAM_RESETMETHOD", 1);
            for (unsigned i = 0; checks && i < checks->GetCount(); ++i) {
                if (method == 0)
                    checks->Check(i, true);
                else if (method == 1)
                    checks->Check(i, !checks->IsChecked(i));
                else if (method == 2)
                    checks->Check(i, false);
            }
            return CString();
        });
    }
    return CString();
}

}  // namespace CommonControl
