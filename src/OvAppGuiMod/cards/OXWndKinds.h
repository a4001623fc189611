// The 22 card field control kinds (namespace CommonControl), each a COXWndControl and a CObject
// made by class id through the application's registry. The wx control behind each:
//   110 COXWndButton        wxButton (legend images as its bitmaps)
//   111 COXWndCheckBox      wxCheckBox, three states
//   112 COXWndEditBox       wxTextCtrl with our mask validator (COXMaskValidator)
//   113 COXWndComboBox      wxComboBox / wxChoice; the tree drop-down COXWndTreeComboBox
//   114 COXWndListBox       wxListBox / wxCheckListBox
//   115 COXWndGroupBox      wxStaticBox, a wxCheckBox as its label when it has one
//   116 COXWndRadioButton   wxRadioButton
//   117 COXWndStatic        a label drawn by us; wxHyperlinkCtrl for links
//   118 COXWndPicture       wxStaticBitmap, or drawn frames, lines and rectangles
//   119, 120, 124, 126      wxSlider, wxGauge, wxAnimationCtrl, wxCalendarCtrl
//   125 COXWndDateTimeCtrl  wxDatePickerCtrl + wxTimePickerCtrl
//   127 COXWndIPAddrCtrl    four numeric wxTextCtrl fields
//   128, 129                wxFontPickerCtrl, wxColourPickerCtrl
//   130, 131                wxDirPickerCtrl, wxFilePickerCtrl
//   132, 133                a wxTextCtrl and a "..." wxButton
//   134 COXUserCustomWnd    a COXCommonContainer panel hosting an act instance's window
// Each wx control's events are mapped to the notification codes of OnControlNotify (OXCardWx.h).
//
// Thread safety: GUI thread only.
#pragma once

#include <wx/bitmap.h>

#include <vector>

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/Object.h"
#include "OrvoPlatform/core/RuntimeClass.h"
#include "OvAppGuiMod/cards/OXTextLimit.h"
#include "OvAppGuiMod/cards/OXWndControl.h"

// Declares the control kinds a card can hold and the table that leads from a class id to the class
// to make. Once made, a kind gets its properties through CreateFromProperties of COXWndControl,
// which stores them and calls the kind's own CreateControlWnd to build the wx window. Values then
// pass through GetControlValue and SetControlValue, and events through OnControlNotify, where a
// code can become a named event for the handlers. What a kind does not override falls back to
// COXWndControl, whose value methods answer an empty string and ignore what is set.
class wxWindow;
class ISysActInstContext;

namespace CommonControl {

// The class ids of the kinds, in the order the module registers them.
struct ControlKind {
    // The rows in ControlKinds are filled by position, so the order of these two fields matters.
    int classId;
    // Points to the class's static runtime object; it is not owned and must not be deleted.
    CRuntimeClass* runtimeClass;
};
// Returns one shared table, not a copy.
const std::vector<ControlKind>& ControlKinds();

// CObject is the second base, as in the other kinds, so a CObject pointer from the runtime class
// is not the address of the COXWndControl part. Getting from one to the other needs a
// dynamic_cast, not a plain reinterpretation of the pointer.
class COXWndButton : public COXWndControl, public CObject {
    // Needs a matching IMPLEMENT_DYNCREATE in a source file and a default constructor;
    // RUNTIME_CLASS in ControlKinds relies on it.
    DECLARE_DYNCREATE(COXWndButton)

public:
    // Nameless, whatever "FieldName" or SetControlName says.
    CString GetControlName() override { return CString(); }
    BOOL CreateControlWnd(CWnd* parent, int controlId, CONTEXTBUILDER builder,
                          COXObject* builderData) override;
    BOOL OnControlNotify(UINT commandId, int code, void* extra, void* handlerInfo) override;
    void SetCheck(int check) override;
    virtual BOOL LoadButtonImages();
    // The legend's icon / bitmap at "IconWidth" x "IconHeight" (16 when not above 0); invalid when
    // the legend is missing or of the other kind.
    virtual wxBitmap GetLegendIcon(int legendId);
    virtual wxBitmap GetLegendBitmap(int legendId);
    // Answers the stored state and does not ask the wx button.
    int GetCheck() const { return m_nCheck; }

protected:
    // With false, CreateFromProperties keeps the old window while SetProperties runs, so that
    // window is still updated from the new properties before CreateControlWnd is called.
    bool DestroysFirst() override { return false; }

private:
    int m_bMiniTool = 0;
    int m_nCheck = 0;
};

class COXWndCheckBox : public COXWndControl, public CObject {
    DECLARE_DYNCREATE(COXWndCheckBox)

public:
    CString GetControlValue() override;
    void SetControlValue(const wchar_t* value) override;
    BOOL CreateControlWnd(CWnd* parent, int controlId, CONTEXTBUILDER builder,
                          COXObject* builderData) override;
    BOOL OnControlNotify(UINT commandId, int code, void* extra, void* handlerInfo) override;

protected:
    // An existing window stays until CreateControlWnd is reached, as for the button.
    bool DestroysFirst() override { return false; }
};

class COXWndEditBox : public COXWndControl, public CObject {
    DECLARE_DYNCREATE(COXWndEditBox)

public:
    CString GetControlValue() override;
    void SetControlValue(const wchar_t* value) override;
    BOOL CreateControlWnd(CWnd* parent, int controlId, CONTEXTBUILDER builder,
                          COXObject* builderData) override;
    BOOL OnControlNotify(UINT commandId, int code, void* extra, void* handlerInfo) override;

protected:
    // The old box is first updated by SetProperties and goes only when CreateControlWnd calls
    // DestroyWindow, so CreateControlWnd must keep that call at its start.
    bool DestroysFirst() override { return false; }
    // A text box has no separate label, so its text stands for the caption. UpdateControlWnd
    // compares "Caption" with it.
    CString GetWindowText() override { return GetControlValue(); }
    // Takes the same way as a value, so a "Caption" that differs from the text replaces it, and
    // one longer than the limit is shown whole.
    void SetWindowText(const CString& text) override { SetControlValue(text); }

private:
    // The text at the last focus gain, against which the loss of focus decides on EN_CHANGE. It is
    // empty until the box first gets the focus.
    CString m_strFocusText;
    // Attached to the new box each time CreateControlWnd runs. Text events, pastes and set values
    // all pass through it, so code that writes to the box directly would go round the limit.
    COXTextLimit m_limit;
};

class COXWndComboBox : public COXWndControl, public CObject {
    DECLARE_DYNCREATE(COXWndComboBox)

public:
    CString GetControlValue() override;
    void SetControlValue(const wchar_t* value) override;
    BOOL CreateControlWnd(CWnd* parent, int controlId, CONTEXTBUILDER builder,
                          COXObject* builderData) override;
    BOOL OnControlNotify(UINT commandId, int code, void* extra, void* handlerInfo) override;
    // The base version answers an empty string to each function name; a kind that can be called by
    // name replaces it.
    CString ActInvoke(const wchar_t* function, const wchar_t* paramsXml) override;
    // The names ActInvoke answers: "ResetComboBoxContent", "ReSelectComboBoxItem".
    static void GetActionNames(CStringArray& names);
    virtual BOOL FillComboItems(const CStringArray& texts, const CUIntArray& values);

    int IsTextOnly() const { return m_bTextOnly; }
    int GetComboType() const { return m_nType; }
    int GetItemCount();

protected:
    // The old window still takes the new properties, and UpdateControlWnd then uses the overrides
    // of GetWindowText and SetWindowText below.
    bool DestroysFirst() override { return false; }
    CString GetWindowText() override;
    // Called by UpdateControlWnd when "Caption" differs from what GetWindowText answers, so the
    // two must speak of the same text; otherwise each update writes again.
    void SetWindowText(const CString& text) override;

private:
    int SelectedIndex();
    void Select(int index);
    CString ItemText(int index);
    int ItemValue(int index);
    int FindValue(int value);
    int FindTextPrefix(const CString& text);
    // The context comes by reference, so a caller has to have one; the forward declaration above
    // is enough for this signature.
    void ResetContent(ISysActInstContext& context);

    int m_bReturnText = 0;
    int m_bTextOnly = 0;
    int m_nType = 1;
    std::vector<int> m_values;
};

class COXWndListBox : public COXWndControl, public CObject {
    DECLARE_DYNCREATE(COXWndListBox)

public:
    CString GetControlValue() override;
    void SetControlValue(const wchar_t* value) override;
    BOOL CreateControlWnd(CWnd* parent, int controlId, CONTEXTBUILDER builder,
                          COXObject* builderData) override;
    BOOL OnControlNotify(UINT commandId, int code, void* extra, void* handlerInfo) override;
    CString ActInvoke(const wchar_t* function, const wchar_t* paramsXml) override;
    // Refills the list from a source map ("DataSource", "LISTSQL", "SQLExePos", "SGROUPID").
    void LoadListItems(COXObject& source);

private:
    int m_bCheckBox = 0;
    std::vector<int> m_values;
};

class COXWndGroupBox : public COXWndControl, public CObject {
    DECLARE_DYNCREATE(COXWndGroupBox)

public:
    CString GetControlValue() override;
    void SetControlValue(const wchar_t* value) override;
    // Answers a name only with a check box, because only then is there a value to store.
    CString GetControlName() override;
    BOOL CreateControlWnd(CWnd* parent, int controlId, CONTEXTBUILDER builder,
                          COXObject* builderData) override;
    BOOL OnControlNotify(UINT commandId, int code, void* extra, void* handlerInfo) override;

protected:
    // With a check box the caption is the check box's.
    CString GetWindowText() override;
    // Must write to the same place GetWindowText reads, the check box or the frame, or
    // UpdateControlWnd would find a difference each time.
    void SetWindowText(const CString& text) override;

private:
    // Set from "HasCheckBox" when the window is made, and 0 before that.
    int m_bCheckBox = 0;
    // Child of the frame, which deletes it; the control does not. Null for a plain frame, and
    // reset before a new window is made.
    wxWindow* m_checkBox = nullptr;
};

class COXWndRadioButton : public COXWndControl, public CObject {
    DECLARE_DYNCREATE(COXWndRadioButton)

public:
    CString GetControlValue() override;
    void SetControlValue(const wchar_t* value) override;
    BOOL CreateControlWnd(CWnd* parent, int controlId, CONTEXTBUILDER builder,
                          COXObject* builderData) override;
    BOOL OnControlNotify(UINT commandId, int code, void* extra, void* handlerInfo) override;

private:
    int m_nRadioValue = -1;
};

class COXWndStatic : public COXWndControl, public CObject {
    DECLARE_DYNCREATE(COXWndStatic)

public:
    CString GetControlValue() override;
    void SetControlValue(const wchar_t* value) override;
    BOOL CreateControlWnd(CWnd* parent, int controlId, CONTEXTBUILDER builder,
                          COXObject* builderData) override;
    BOOL OnControlNotify(UINT commandId, int code, void* extra, void* handlerInfo) override;
    // Virtual in the base, so a call made through the base class reaches this version too.
    void ApplyFontDesc() override;

private:
    int m_bEnableValue = 0;
};

class COXWndPicture : public COXWndControl, public CObject {
    DECLARE_DYNCREATE(COXWndPicture)

public:
    // Takes a value but gives none back: GetControlValue is not overridden here and stays the
    // base's empty answer.
    void SetControlValue(const wchar_t* value) override;
    BOOL CreateControlWnd(CWnd* parent, int controlId, CONTEXTBUILDER builder,
                          COXObject* builderData) override;
    BOOL OnControlNotify(UINT commandId, int code, void* extra, void* handlerInfo) override;

private:
    int m_bPictureView = 0;
};

// The plain windows: no value, claim their commands, the owner's default font.
class COXPlainWndControl : public COXWndControl {
public:
    // Shared by the slider, progress, animation, calendar and address kinds, none of which
    // overrides it.
    BOOL OnControlNotify(UINT commandId, int code, void* extra, void* handlerInfo) override;
    BOOL CreateControlWnd(CWnd* parent, int controlId, CONTEXTBUILDER builder,
                          COXObject* builderData) override;

protected:
    // Pure, so this class cannot be made itself and has no class id; a plain kind supplies little
    // more than its window here.
    virtual wxWindow* MakeWindow(wxWindow* parent, int controlId, const CRect& rect) = 0;
};

// Has a name, from SetControlName or "FieldName", but no value: GetControlValue answers an empty
// string wherever the slider stands.
class COXWndSliderCtrl : public COXPlainWndControl, public CObject {
    DECLARE_DYNCREATE(COXWndSliderCtrl)

protected:
    wxWindow* MakeWindow(wxWindow* parent, int controlId, const CRect& rect) override;
};

class COXWndProgressCtrl : public COXPlainWndControl, public CObject {
    DECLARE_DYNCREATE(COXWndProgressCtrl)

public:
    // No name, as for the button; the slider, calendar and address kinds keep the base's.
    CString GetControlName() override { return CString(); }

protected:
    wxWindow* MakeWindow(wxWindow* parent, int controlId, const CRect& rect) override;
};

class COXWndAnimateCtrl : public COXPlainWndControl, public CObject {
    DECLARE_DYNCREATE(COXWndAnimateCtrl)

public:
    // Nameless too, so a "FieldName" among its properties is not answered as its name.
    CString GetControlName() override { return CString(); }

protected:
    wxWindow* MakeWindow(wxWindow* parent, int controlId, const CRect& rect) override;
};

// The day picked is not a value of the control: the value methods are the base's, which do
// nothing. The date kind is the one that reads and writes a date.
class COXWndCalendarCtrl : public COXPlainWndControl, public CObject {
    DECLARE_DYNCREATE(COXWndCalendarCtrl)

protected:
    wxWindow* MakeWindow(wxWindow* parent, int controlId, const CRect& rect) override;
};

// GetControlValue stays empty whatever the four fields hold, since this kind only supplies a
// window.
class COXWndIPAddrCtrl : public COXPlainWndControl, public CObject {
    DECLARE_DYNCREATE(COXWndIPAddrCtrl)

protected:
    wxWindow* MakeWindow(wxWindow* parent, int controlId, const CRect& rect) override;
};

class COXWndDateTimeCtrl : public COXWndControl, public CObject {
    DECLARE_DYNCREATE(COXWndDateTimeCtrl)

public:
    CString GetControlValue() override;
    void SetControlValue(const wchar_t* value) override;
    BOOL CreateControlWnd(CWnd* parent, int controlId, CONTEXTBUILDER builder,
                          COXObject* builderData) override;
    BOOL OnControlNotify(UINT commandId, int code, void* extra, void* handlerInfo) override;

protected:
    // The old panel gets the new properties first; CreateControlWnd then destroys it and clears
    // both picker pointers.
    bool DestroysFirst() override { return false; }

private:
    // Child of the panel and deleted with it. Null when the format has no date, and to be used
    // only after AttachedWx has answered a window, since the pointer does not clear itself.
    wxWindow* m_date = nullptr;
    // The same for the time; both are set in format 2 and neither in an unknown format.
    wxWindow* m_time = nullptr;
};

// Has a window and notifications but no value: both value methods are the base's.
class COXWndFontPicker : public COXWndControl, public CObject {
    DECLARE_DYNCREATE(COXWndFontPicker)

public:
    BOOL CreateControlWnd(CWnd* parent, int controlId, CONTEXTBUILDER builder,
                          COXObject* builderData) override;
    BOOL OnControlNotify(UINT commandId, int code, void* extra, void* handlerInfo) override;
};

class COXWndColorPicker : public COXWndControl, public CObject {
    DECLARE_DYNCREATE(COXWndColorPicker)

public:
    CString GetControlValue() override;
    void SetControlValue(const wchar_t* value) override;
    BOOL CreateControlWnd(CWnd* parent, int controlId, CONTEXTBUILDER builder,
                          COXObject* builderData) override;
    BOOL OnControlNotify(UINT commandId, int code, void* extra, void* handlerInfo) override;

protected:
    // An existing picker is updated by SetProperties before CreateControlWnd is called.
    bool DestroysFirst() override { return false; }
};

class COXWndFolderPicker : public COXWndControl, public CObject {
    DECLARE_DYNCREATE(COXWndFolderPicker)

public:
    CString GetControlValue() override;
    void SetControlValue(const wchar_t* value) override;
    BOOL CreateControlWnd(CWnd* parent, int controlId, CONTEXTBUILDER builder,
                          COXObject* builderData) override;
    // Claims no command, not even one with its own id, so this path fires no event to the
    // handlers.
    BOOL OnControlNotify(UINT, int, void*, void*) override { return FALSE; }
};

class COXWndFilePicker : public COXWndControl, public CObject {
    DECLARE_DYNCREATE(COXWndFilePicker)

public:
    CString GetControlValue() override;
    void SetControlValue(const wchar_t* value) override;
    BOOL CreateControlWnd(CWnd* parent, int controlId, CONTEXTBUILDER builder,
                          COXObject* builderData) override;
    BOOL OnControlNotify(UINT commandId, int code, void* extra, void* handlerInfo) override;

private:
    CString m_strFocusValue;
    int m_bRelativeMode = 1;
};

class COXDynamicRefPicker : public COXWndControl, public CObject {
    DECLARE_DYNCREATE(COXDynamicRefPicker)

public:
    CString GetControlValue() override;
    void SetControlValue(const wchar_t* value) override;
    BOOL CreateControlWnd(CWnd* parent, int controlId, CONTEXTBUILDER builder,
                          COXObject* builderData) override;
    // Refuses each command, as the folder picker does. Unlike COXStaticRefPicker, this kind also
    // keeps the base's ActInvoke, which answers an empty string.
    BOOL OnControlNotify(UINT, int, void*, void*) override { return FALSE; }
};

class COXStaticRefPicker : public COXWndControl, public CObject {
    DECLARE_DYNCREATE(COXStaticRefPicker)

public:
    CString GetControlValue() override;
    void SetControlValue(const wchar_t* value) override;
    BOOL CreateControlWnd(CWnd* parent, int controlId, CONTEXTBUILDER builder,
                          COXObject* builderData) override;
    BOOL OnControlNotify(UINT commandId, int code, void* extra, void* handlerInfo) override;
    CString ActInvoke(const wchar_t* function, const wchar_t* paramsXml) override;
    // The browse button: runs the selection (or custom browse) act; FALSE without a builder.
    virtual BOOL BrowseReference();

protected:
    // The old window still takes the new properties before CreateControlWnd is called.
    bool DestroysFirst() override { return false; }

private:
    CString EditText();
    void SetEditText(const CString& text);

    int m_bCustomBrowse = 0;
    int m_nBrowseActInst = 0;
    int m_nExePos = 0;
    int m_nRefResID = 0;
    int m_bMultiple = 0;
    CStringArray m_names;
    CUIntArray m_ids;
};

class COXUserCustomWnd : public COXWndControl, public CObject {
    DECLARE_DYNCREATE(COXUserCustomWnd)

public:
    CString GetControlValue() override;
    void SetControlValue(const wchar_t* value) override;
    BOOL CreateControlWnd(CWnd* parent, int controlId, CONTEXTBUILDER builder,
                          COXObject* builderData) override;
    BOOL OnControlNotify(UINT commandId, int code, void* extra, void* handlerInfo) override;
    CString ActInvoke(const wchar_t* function, const wchar_t* paramsXml) override;
    // The hosted window's handle; null without one.
    HWND GetHostedWnd() const { return m_hHosted; }

protected:
    // The window made before is still there while SetProperties runs.
    bool DestroysFirst() override { return false; }

private:
    // Null from the start, and answered by GetHostedWnd as stored, with no check that the window
    // still exists.
    HWND m_hHosted = nullptr;
};

}  // namespace CommonControl
