// COXWndDateTimeCtrl (125): a wxDatePickerCtrl and a wxTimePickerCtrl side by side as "Format"
// asks; its value "%Y-%m-%d", "%H:%M:%S" or both.
#include <wx/datectrl.h>
#include <wx/dateevt.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/timectrl.h>

#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/core/OleDateTime.h"
#include "OvAppGuiMod/cards/OXCardWx.h"
#include "OvAppGuiMod/cards/OXWndKinds.h"

namespace CommonControl {

// Shows a date, a time or both in one panel and turns them into text and back. CreateControlWnd
// picks the pickers from the properties and hands the panel to TakeWindow; GetControlValue and
// SetControlValue then work on whichever pickers exist. The picker pointers are plain ones into
// the panel, so both methods ask AttachedWx first, which is null once the panel is gone.
IMPLEMENT_DYNCREATE(COXWndDateTimeCtrl, CObject)

BOOL COXWndDateTimeCtrl::CreateControlWnd(CWnd* parent, int controlId, CONTEXTBUILDER builder,
                                          COXObject* builderData) {
    DestroyWindow();
    // The old pickers went with their panel, and a new format may make only one of them, so
    // neither pointer may stay.
    m_date = m_time = nullptr;
    KeepBuilder(parent, builder, builderData);
    wxWindow* owner = WxWindowOf(parent);
    if (!owner)
        return FALSE;
    CRect rect;
    GetControlRect(rect);
    auto* panel = new wxPanel(owner, controlId, RectPos(rect), RectSize(rect), wxTAB_TRAVERSAL);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    // "WINDATETIME" forces the date alone, whatever "Format" says; GetControlValue repeats the
    // same choice so that text and pickers agree.
    int format = IntProperty(L"WINDATETIME") ? 0 : IntProperty(L"Format");
    long dateStyle = wxDP_DROPDOWN | wxDP_SHOWCENTURY;
    // Gives the date picker a box the user can clear, which is the case where it holds no date.
    if (IntProperty(L"ShowCheckBox"))
        dateStyle |= wxDP_ALLOWNONE;
    // 0 makes the date, 1 the time, 2 both. Another number makes an empty panel, whose value is an
    // empty string.
    if (format == 0 || format == 2) {
        m_date = new wxDatePickerCtrl(panel, wxID_ANY, wxDateTime::Now(), wxDefaultPosition, wxDefaultSize,
                                      dateStyle);
        sizer->Add(m_date, 1, wxEXPAND);
    }
    if (format == 1 || format == 2) {
        m_time = new wxTimePickerCtrl(panel, wxID_ANY, wxDateTime::Now());
        sizer->Add(m_time, 1, wxEXPAND);
    }
    panel->SetSizer(sizer);
    // The pickers keep their whole width: a smaller rectangle grows to them.
    wxSize size = RectSize(rect);
    size.IncTo(sizer->GetMinSize());
    panel->SetSize(size);
    panel->Layout();
    // Must come before ApplyFontDesc, which finds the panel through AttachedWx.
    TakeWindow(panel);
    ApplyFontDesc();
    return TRUE;
}

CString COXWndDateTimeCtrl::GetControlValue() {
    if (!AttachedWx())
        return CString();
    int format = IntProperty(L"WINDATETIME") ? 0 : IntProperty(L"Format");
    // Starts from now so that a time alone has a valid day to sit on; that day is not printed in
    // format 1.
    wxDateTime value = wxDateTime::Now();
    if (auto* date = dynamic_cast<wxDatePickerCtrl*>(m_date)) {
        wxDateTime day = date->GetValue();
        // A picker whose box is cleared holds no value.
        if (!day.IsValid())
            return CString();
        value = day;
    }
    if (auto* time = dynamic_cast<wxTimePickerCtrl*>(m_time)) {
        int hour = 0, minute = 0, second = 0;
        time->GetTime(&hour, &minute, &second);
        value.SetHour(static_cast<wxDateTime::wxDateTime_t>(hour));
        value.SetMinute(static_cast<wxDateTime::wxDateTime_t>(minute));
        value.SetSecond(static_cast<wxDateTime::wxDateTime_t>(second));
    }
    CString text;
    switch (format) {
        case 0:
            // wxDateTime counts months from 0, hence the + 1: 5 March 2024 has month 2 and gives
            // "2024-03-05".
            text.Format(L"%04d-%02d-%02d", value.GetYear(), value.GetMonth() + 1, value.GetDay());
            break;
        case 1:
            text.Format(L"%02d:%02d:%02d", value.GetHour(), value.GetMinute(), value.GetSecond());
            break;
        case 2:
            text.Format(L"%04d-%02d-%02d %02d:%02d:%02d", value.GetYear(), value.GetMonth() + 1,
                        value.GetDay(), value.GetHour(), value.GetMinute(), value.GetSecond());
            break;
        default:
            break;
    }
    return text;
}

// Null, empty or unreadable text leaves the pickers as they are, so this cannot clear a date.
void COXWndDateTimeCtrl::SetControlValue(const wchar_t* value) {
    CString text = value ? value : L"";
    if (text.IsEmpty() || !AttachedWx())
        return;
    COleDateTime parsed;
    if (!parsed.ParseDateTime(text) || parsed.GetStatus() != COleDateTime::valid)
        return;
    // COleDateTime counts months from 1 and wxDateTime from 0: March goes from 3 to 2.
    wxDateTime when(static_cast<wxDateTime::wxDateTime_t>(parsed.GetDay()),
                    static_cast<wxDateTime::Month>(parsed.GetMonth() - 1), parsed.GetYear(),
                    static_cast<wxDateTime::wxDateTime_t>(parsed.GetHour()),
                    static_cast<wxDateTime::wxDateTime_t>(parsed.GetMinute()),
                    static_cast<wxDateTime::wxDateTime_t>(parsed.GetSecond()));
    if (auto* date = dynamic_cast<wxDatePickerCtrl*>(m_date))
        date->SetValue(when);
    if (auto* time = dynamic_cast<wxTimePickerCtrl*>(m_time))
        time->SetTime(parsed.GetHour(), parsed.GetMinute(), parsed.GetSecond());
}

// Claims the commands that carry its own id but fires no event to the handlers.
BOOL COXWndDateTimeCtrl::OnControlNotify(UINT commandId, int, void*, void*) {
    return AcceptsNotify(commandId) ? TRUE : FALSE;
}

}  // namespace CommonControl
