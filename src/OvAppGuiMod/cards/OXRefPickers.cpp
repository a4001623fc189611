// The reference pickers: COXDynamicRefPicker (132) and COXStaticRefPicker (133), each a wxTextCtrl
// with a "..." wxButton. The static picker shows the names of the chosen records of its resource
// and chooses them through the resource's selection act.
#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXXMLParam.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvAppGuiMod/cards/FieldOptionList.h"
#include "OvAppGuiMod/cards/OXCardWx.h"
#include "OvAppGuiMod/cards/OXWndKinds.h"
#include "OvComClient/metadata/ActContextFrame.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysActInstContext.h"
#include "OvComClient/metadata/ISysStatusDict.h"
#include "OvComClient/services/ISQLClient.h"

namespace CommonControl {

// Puts a reference into a text box with a browse button beside it. The dynamic picker treats the
// text itself as its value. The static picker picks one of two modes when its window is made: in
// custom mode the text is the value, otherwise the value is the id list in m_ids and the text only
// shows the names looked up for those ids. Browsing and resetting both hand their result to
// SetControlValue, so ids, names, shown text and the change event are updated in one place.
// CreateControlWnd has to run first, because it reads the mode and the resource id the other
// methods rely on.
IMPLEMENT_DYNCREATE(COXDynamicRefPicker, CObject)
IMPLEMENT_DYNCREATE(COXStaticRefPicker, CObject)

namespace {

// A text field with a browse button.
class COXBrowseEdit : public wxPanel {
public:
    // Both children belong to this panel and go away with it. The text has proportion 1 and takes
    // the spare width, while the button keeps its own.
    COXBrowseEdit(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size)
        : wxPanel(parent, id, pos, size, wxTAB_TRAVERSAL) {
        text = new wxTextCtrl(this, wxID_ANY);
        button = new wxButton(this, wxID_ANY, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
        auto* sizer = new wxBoxSizer(wxHORIZONTAL);
        sizer->Add(text, 1, wxEXPAND);
        sizer->Add(button, 0, wxEXPAND);
        SetSizer(sizer);
        Layout();
    }

    wxTextCtrl* text;
    wxButton* button;
};

// The comma form that SetControlValue splits again. Order counts where two joined lists are
// compared: 3,7 and 7,3 differ.
CString JoinIds(const CUIntArray& ids) {
    return COXStringHelper::Union(L",", ids);
}

}  // namespace

// ---- COXDynamicRefPicker

BOOL COXDynamicRefPicker::CreateControlWnd(CWnd* parent, int controlId, CONTEXTBUILDER builder,
                                           COXObject* builderData) {
    // Creating again on the same object replaces the earlier window, so that one goes first.
    DestroyWindow();
    KeepBuilder(parent, builder, builderData);
    wxWindow* owner = WxWindowOf(parent);
    if (!owner)
        return FALSE;
    CRect rect;
    GetControlRect(rect);
    auto* edit = new COXBrowseEdit(owner, controlId, RectPos(rect), RectSize(rect));
    TakeWindow(edit);
    if (m_pDefaultFont)
        edit->SetFont(MakeWxFont(*m_pDefaultFont));
    return TRUE;
}

CString COXDynamicRefPicker::GetControlValue() {
    auto* edit = dynamic_cast<COXBrowseEdit*>(AttachedWx());
    return edit ? FromWx(edit->text->GetValue()) : CString();
}

void COXDynamicRefPicker::SetControlValue(const wchar_t* value) {
    // ChangeValue raises no text event, so a value set by code is not taken for typing.
    if (auto* edit = dynamic_cast<COXBrowseEdit*>(AttachedWx()))
        edit->text->ChangeValue(ToWx(value ? value : L""));
}

// ---- COXStaticRefPicker

BOOL COXStaticRefPicker::CreateControlWnd(CWnd* parent, int controlId, CONTEXTBUILDER builder,
                                          COXObject* builderData) {
    DestroyWindow();
    KeepBuilder(parent, builder, builderData);
    wxWindow* owner = WxWindowOf(parent);
    if (!owner)
        return FALSE;
    CRect rect;
    GetControlRect(rect);
    auto* edit = new COXBrowseEdit(owner, controlId, RectPos(rect), RectSize(rect));
    TakeWindow(edit);
    // The text shows names, which could not be turned back into ids if edited, so typing is off.
    // Custom mode decides again below from "ReadOnly".
    edit->text->SetEditable(false);
    m_bCustomBrowse = IntProperty(L"CustomBrowseMode") ? 1 : 0;
    if (m_bCustomBrowse) {
        m_nBrowseActInst = IntProperty(L"BrowseActInsID");
        edit->text->SetEditable(IntProperty(L"ReadOnly") == 0);
        wxBitmap image = LegendBitmap(IntProperty(L"BrowseLegendID"), 0, 16, 16);
        if (image.IsOk())
            edit->button->SetBitmap(image);
    } else {
        // These are read in this mode only; BrowseReference and SetControlValue use them to find
        // the selection act and the names.
        m_nExePos = IntProperty(L"SQLExePos");
        m_nRefResID = IntProperty(L"RefResID");
        m_bMultiple = IntProperty(L"MultiResIns");
    }
    COLORREF colour = 0;
    if (ColourProperty(L"UseTextColor", L"TextColor", colour))
        edit->text->SetForegroundColour(MakeWxColour(colour));
    if (ColourProperty(L"UseBkgndColor", L"BkgndColor", colour))
        edit->text->SetBackgroundColour(MakeWxColour(colour));
    ApplyFontDesc();
    // The handlers capture this picker, so it must outlive the widgets they are bound to.
    edit->button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { BrowseReference(); });
    edit->text->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
        // Focus events must be skipped on, or the native text control does not handle its own
        // focus and caret.
        event.Skip();
        OnControlNotify(GetControlID(), kNotifySetFocus, nullptr, nullptr);
    });
    edit->text->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        event.Skip();
        OnControlNotify(GetControlID(), kNotifyKillFocus, nullptr, nullptr);
    });
    return TRUE;
}

CString COXStaticRefPicker::EditText() {
    auto* edit = dynamic_cast<COXBrowseEdit*>(AttachedWx());
    return edit ? FromWx(edit->text->GetValue()) : CString();
}

void COXStaticRefPicker::SetEditText(const CString& text) {
    if (auto* edit = dynamic_cast<COXBrowseEdit*>(AttachedWx()))
        edit->text->ChangeValue(ToWx(text));
}

// With ids 3 and 7 shown as "A,B" this answers "3,7"; in custom mode it answers the text as it
// stands.
CString COXStaticRefPicker::GetControlValue() {
    return m_bCustomBrowse ? EditText() : JoinIds(m_ids);
}

void COXStaticRefPicker::SetControlValue(const wchar_t* value) {
    CString text = value ? value : L"";
    // Taken before anything changes, because the event at the end depends on the difference in
    // shown text, ignoring case.
    CString before = EditText();
    if (m_bCustomBrowse) {
        SetEditText(text);
    } else {
        m_ids.RemoveAll();
        m_names.RemoveAll();
        COXStringHelper::Split(text, L",", m_ids);
        ISQLClient* client = GetSQLClient();
        CString shown;
        // Without a resource id the ids are still kept, but no names are looked up and the text
        // becomes empty.
        if (m_ids.GetSize() > 0 && m_nRefResID >= 1) {
            for (INT_PTR i = 0; i < m_ids.GetSize(); ++i) {
                CString error;
                // One lookup for each id. Without a client the name is empty but still added, so
                // m_names keeps the same indexes as m_ids; two ids then show as a lone comma.
                CString name = client ? client->GetResInstName(m_nRefResID, static_cast<int>(m_ids[i]),
                                                               m_nExePos, &error)
                                      : CString();
                m_names.Add(name);
                if (i)
                    shown += L",";
                shown += name;
            }
        }
        SetEditText(shown);
    }
    if (EditText().CompareNoCase(before) != 0)
        FireWndEvent(L"SR_SELCHANGED");
}

BOOL COXStaticRefPicker::OnControlNotify(UINT commandId, int code, void*, void*) {
    if (!AcceptsNotify(commandId))
        return FALSE;
    if (code == kNotifySetFocus) {
        FireWndEvent(L"SR_SETFOCUS");
        return TRUE;
    }
    if (code == kNotifyKillFocus) {
        FireWndEvent(L"SR_KILLFOCUS");
        return TRUE;
    }
    return FALSE;
}

// FALSE means no act was started: no builder, application, act or resource. Once the act has run
// the answer is TRUE, even if the value stayed as it was.
BOOL COXStaticRefPicker::BrowseReference() {
    if (!Builder())
        return FALSE;
    IOXWinApp* app = GetAppInterface();
    if (!app)
        return FALSE;
    if (m_bCustomBrowse) {
        if (m_nBrowseActInst <= 0)
            return FALSE;
        COXObject params;
        // The act gets the current value under the field's own name, so the parameter's name
        // varies with the card.
        params.SetAt(GetPropertyValue(L"FIELDNAME"), GetControlValue());
        CString answer = app->ActInvoke(m_nBrowseActInst, BuildContext(&params, m_nBrowseActInst));
        CString returned;
        // An answer without this parameter leaves the value alone.
        if (ReadAnswerParam(answer, L"PAM_RETURNVALUE", returned))
            SetControlValue(returned);
        return TRUE;
    }
    if (m_nRefResID <= 0)
        return FALSE;
    COXObject params;
    CString resId = COXStringHelper::toString(m_nRefResID);
    // The first chosen id stands for the current record; the complete choice follows in the list
    // parameters.
    if (m_ids.GetSize() > 0) {
        CString first = COXStringHelper::toString(static_cast<int>(m_ids[0]));
        params.SetAt(L"PAM_RESID", resId);
        params.SetAt(L"PAM_REFRESID", resId);
        params.SetAt(L"PAM_RESINSTID", first);
        params.SetAt(L"PAM_REFRESINSTID", first);
    }
    params.SetAt(L"PAM_CREATEFLAG", L"24");
    CString resIds;
    // Repeats the resource id once per chosen id so that the two lists pair up by position:
    // resource 12 with ids 3,7,9 gives "12,12,12".
    for (INT_PTR i = 0; i < m_ids.GetSize(); ++i)
        resIds += (i ? L"," : L"") + resId;
    params.SetAt(L"SELECTEDRESIDS", resIds);
    params.SetAt(L"REFSELECTEDRESIDS", resIds);
    params.SetAt(L"SELECTEDINSTIDS", JoinIds(m_ids));
    params.SetAt(L"REFSELECTEDINSTIDS", JoinIds(m_ids));
    IComClientObject* metadata = ::GetClientObject();
    CString error;
    IResObject* resource = metadata ? metadata->GetResObject(m_nRefResID, 0, &error) : nullptr;
    int selectAct = resource ? resource->GetSelectInsID() : 0;
    if (!resource || selectAct <= 0)
        return FALSE;
    CString answer = app->ActInvoke(selectAct, BuildContext(&params, selectAct));
    // An empty or unreadable answer keeps the present choice.
    if (answer.IsEmpty())
        return TRUE;
    COXXMLParam doc;
    if (!doc.InitFromXML(answer))
        return TRUE;
    CString result;
    // Only a "PAM_RESULT" that is there and false stops here; an answer without it counts as a
    // choice made.
    if (ReadAnswerParam(answer, L"PAM_RESULT", result) && !COXStringHelper::ParseBOOL(result))
        return TRUE;
    int answeredRes = doc.GetIntParam(L"PAM_RESID");
    int answeredId = doc.GetIntParam(L"PAM_RESINSTID");
    // Example for resource 12: a single answer of 5 with the lists "12,12,8" and "5,9,4" gives
    // 5,9. The second 5 is a duplicate and 4 belongs to resource 8.
    if (m_bMultiple) {
        CUIntArray ids;
        if (answeredRes == m_nRefResID && answeredId > 0)
            ids.Add(static_cast<UINT>(answeredId));
        CUIntArray resList, idList;
        COXStringHelper::Split(doc.GetStringParam(L"SELECTEDRESIDS"), L",", resList);
        COXStringHelper::Split(doc.GetStringParam(L"SELECTEDINSTIDS"), L",", idList);
        // The lists are matched by position, so with different lengths no pair can be relied on
        // and only the single answer counts.
        if (resList.GetSize() == idList.GetSize()) {
            for (INT_PTR i = 0; i < idList.GetSize(); ++i) {
                if (static_cast<int>(resList[i]) != m_nRefResID)
                    continue;
                bool known = false;
                for (INT_PTR k = 0; k < ids.GetSize() && !known; ++k)
                    known = ids[k] == idList[i];
                if (!known)
                    ids.Add(idList[i]);
            }
        }
        // No id left clears the value. An unchanged list is not set again, which saves the name
        // lookups.
        if (ids.GetSize() == 0)
            SetControlValue(L"");
        else if (JoinIds(ids) != JoinIds(m_ids))
            SetControlValue(JoinIds(ids));
        return TRUE;
    }
    // In single mode an answer for another resource clears the value, and the id already chosen is
    // left as it is.
    if (answeredRes == m_nRefResID) {
        if (!(m_ids.GetSize() == 1 && static_cast<int>(m_ids[0]) == answeredId))
            SetControlValue(COXStringHelper::toString(answeredId));
    } else {
        SetControlValue(L"");
    }
    return TRUE;
}

// Knows one function, matched without regard to case, and answers empty text whatever happens. It
// points the picker at another resource.
CString COXStaticRefPicker::ActInvoke(const wchar_t* function, const wchar_t* paramsXml) {
    CString name = function ? function : L"";
    if (name.CompareNoCase(L"ResetStaticPickerResID") != 0)
        return CString();
    RunActContextFrame(paramsXml, [this](ISysActInstContext& context) {
        m_bMultiple = context.GetIntParam(L"PAM_MULTIRESINS", 1);
        // Method 0 names the new resource directly. Other methods take it from the expression
        // value of a status dictionary item, chosen by "PAM_SYSRESID".
        if (context.GetIntParam(L"PAM_RESETMETHOD", 1) == 0) {
            m_nRefResID = context.GetIntParam(L"PAM_REFRESID", 1);
            SetControlValue(L"");
            return CString();
        }
        int group = context.GetIntParam(L"PAM_SDICTGROUPID", 1);
        // Without a group both the resource and the value stay; only the multiple flag has changed
        // by now.
        if (group < 1)
            return CString();
        IComClientObject* metadata = ::GetClientObject();
        ISysStatusDict* dict = metadata ? metadata->GetSysStatusDict(group) : nullptr;
        if (dict) {
            CString text;
            dict->GetItemExprValue(text, context.GetIntParam(L"PAM_SYSRESID", 1));
            m_nRefResID = COXStringHelper::ParseINT(text);
        }
        // The ids belonged to the former resource, so the value is cleared, also when no
        // dictionary was found and the resource id stayed.
        SetControlValue(L"");
        return CString();
    });
    return CString();
}

}  // namespace CommonControl
