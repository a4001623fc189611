// The script edit control, its go-to-line dialog, the script editor view and its container.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvAppGuiMod/cards/OXBCGPMiniTool.h"
#include "OvAppGuiMod/pages/AppGuiModHelpers.h"
#include "OvAppGuiMod/pages/CustomEditCtrl.h"
#include "OvAppGuiMod/pages/ScriptSyntaxSettings.h"
#include "OvAppGuiMod/pages/WxViewContainer.h"
#include "OvComClient/metadata/ActContextFrame.h"

namespace MacroEditCtrl {

namespace {

// Private message that makes CMacrosEditView build its handler; lParam points to the context text
// as wide characters. The Create methods below send it once the view exists, because the handler
// is given the view's edit control and window handle.
constexpr UINT kCreateHandlerMessage = 0x140B;
// Marker numbers of the control for the marker bits.
constexpr int kBreakpointMarker = 1;
constexpr int kLineColourMarker = 2;
constexpr int kKeptMarker = 3;

// Turns one marker bit of the public interface into the control's marker number, which is a bit
// position in MarkerGet's mask: kLineColour gives 2, so its mask is 1 << 2 = 4. Anything but the
// three known bits gives -1, which must not reach a shift, so callers pass the bits one at a time.
int MarkerOf(unsigned int bit) {
    switch (bit) {
        case CCustomEditCtrl::kBreakpoint:
            return kBreakpointMarker;
        case CCustomEditCtrl::kLineColour:
            return kLineColourMarker;
        case CCustomEditCtrl::kKept:
            return kKeptMarker;
        default:
            return -1;
    }
}

// The settings hold a colour with red in the high byte: 0xFF8000 becomes red 255, green 128, blue
// 0.
wxColour Rgb(CScriptSyntaxSettings::Colour colour) {
    return wxColour((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF);
}

}  // namespace

// The button ids double as the modal results, 1 for OK and 2 for Cancel, and DoModal tests for the
// same numbers. Changing an id means changing the Bind calls, the affirmative and escape ids and
// DoModal together.
CGotoLineDlg::CGotoLineDlg(wxWindow* parent)
    : wxDialog(parent, 8004, "Go To", wxDefaultPosition, wxDefaultSize, wxCAPTION | wxSYSTEM_MENU) {
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(new wxStaticText(this, wxID_ANY, "&Enter line number:"), 0, wxALL, 6);
    m_edit = new wxTextCtrl(this, 8003, "1", wxDefaultPosition, wxSize(200, -1));
    left->Add(m_edit, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    auto* ok = new wxButton(this, 1, ToWx(GetAppGuiModuleText(L"ID_APPGUIMOD_OK", L"确定")));
    buttons->Add(ok, 0, wxALL, 4);
    buttons->Add(new wxButton(this, 2, ToWx(GetAppGuiModuleText(L"ID_APPGUIMOD_CANCEL", L"取消"))), 0, wxALL,
                 4);
    sizer->Add(left, 1, wxEXPAND);
    sizer->Add(buttons, 0);
    SetSizerAndFit(sizer);
    ok->SetDefault();
    SetAffirmativeId(1);
    // The Escape key acts as a press of button 2, so it ends with the Cancel result.
    SetEscapeId(2);
    // OK closes only over an integer.
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            if (ReadLine())
                EndModal(1);
            else
                wxBell();
        },
        1);
    Bind(
        wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(2); }, 2);
}

// Parses the field into m_line and leaves m_line alone on failure. Blanks at both ends are dropped
// first, so " 12 " gives 12, while an empty field or "12a" is refused. The range is not checked
// here; GoToLineDialog clamps the number.
bool CGotoLineDlg::ReadLine() {
    long value = 0;
    wxString text = m_edit->GetValue();
    text.Trim().Trim(false);
    if (!text.ToLong(&value))
        return false;
    m_line = static_cast<int>(value);
    return true;
}

int CGotoLineDlg::DoModal() {
    int answer = ShowModal();
    // A dialog answered without being shown still reads its field.
    if (answer == 1 && !ReadLine())
        return 2;
    // Any result other than 1 counts as Cancel, so callers need to compare with 1 only.
    return answer == 1 ? 1 : 2;
}

// Sets up Lua highlighting, the three markers and the breakpoint margin, then applies the default
// syntax settings. The key and double-click handlers are bound on the control itself, so a handler
// that an owner binds later runs before them.
CCustomEditCtrl::CCustomEditCtrl(wxWindow* parent, int id) : wxStyledTextCtrl(parent, id) {
    SetLexer(wxSTC_LEX_LUA);
    MarkerDefine(kBreakpointMarker, wxSTC_MARK_CIRCLE, wxColour(133, 11, 13), wxColour(201, 50, 50));
    MarkerDefine(kLineColourMarker, wxSTC_MARK_BACKGROUND, *wxWHITE, wxColour(127, 0, 0));
    MarkerDefine(kKeptMarker, wxSTC_MARK_EMPTY);
    SetMarginType(1, wxSTC_MARGIN_SYMBOL);
    SetMarginWidth(1, 16);
    // The mask 1 << 1 = 2 admits only the breakpoint circle to this margin. The line colour marker
    // is left out and shows as the background of the row instead.
    SetMarginMask(1, 1 << kBreakpointMarker);
    SetMarginSensitive(1, true);
    LoadSettings(CString());
    Bind(wxEVT_KEY_DOWN, &CCustomEditCtrl::OnKeyDown, this);
    Bind(wxEVT_LEFT_DCLICK, &CCustomEditCtrl::OnDoubleClick, this);
}

// Returns the previous setting, so a caller can restore it later. The flag governs double clicks
// in the margin only; ToggleBreakpoint and SetMarker work whatever its value.
bool CCustomEditCtrl::EnableBreakpointToggle(bool enable) {
    bool previous = m_toggle;
    m_toggle = enable;
    return previous;
}

// Rows count from 0, and a negative row means the line of the caret. The result is the new state:
// 1 when the breakpoint was set, 0 when it was removed. Circle and line colour are set and removed
// together, and the circle alone decides which way the toggle goes.
int CCustomEditCtrl::ToggleBreakpoint(int row) {
    if (row < 0)
        row = GetCurrentLine();
    if (MarkerGet(row) & (1 << kBreakpointMarker)) {
        MarkerDelete(row, kBreakpointMarker);
        MarkerDelete(row, kLineColourMarker);
        return 0;
    }
    MarkerAdd(row, kBreakpointMarker);
    MarkerAdd(row, kLineColourMarker);
    return 1;
}

// Unlike SetMarker, this clears rows that carry the kept marker too; the kept marker itself stays.
void CCustomEditCtrl::DeleteAllBreakpoints() {
    MarkerDeleteAll(kBreakpointMarker);
    MarkerDeleteAll(kLineColourMarker);
}

void CCustomEditCtrl::GoToLineDialog() {
    CGotoLineDlg dialog(this);
    if (dialog.DoModal() != 1)
        return;
    // The dialog counts lines from 1 and the control from 0. In a script of 120 lines, 500 is
    // clamped to 120 and goes to row 119, and 0 or -5 is clamped to 1 and goes to row 0.
    int line = std::max(1, std::min(dialog.GetLine(), GetLineCount()));
    GotoLine(line - 1);
}

void CCustomEditCtrl::OnKeyDown(wxKeyEvent& event) {
    // The kit's keys (Ctrl A, C, V, X, Y, Z among them) are the control's own.
    if ((wxGetKeyState(WXK_CONTROL) || event.ControlDown()) && !event.AltDown() &&
        event.GetKeyCode() == 'G') {
        GoToLineDialog();
        return;
    }
    // Without Skip the control would never see the key, and typing and its built-in shortcuts
    // would stop working.
    event.Skip();
}

void CCustomEditCtrl::OnDoubleClick(wxMouseEvent& event) {
    int margins = 0;
    // The text begins after all five margins, numbers 0 to 4. With widths 30 and 16 and the rest
    // at 0, the sum is 46.
    for (int margin = 0; margin < 5; ++margin)
        margins += GetMarginWidth(margin);
    if (m_toggle && event.GetX() < margins) {
        // The row is looked up from a point just inside the text at the height of the click,
        // because a point in the margin is not over text. With margins of 46 the lookup uses x =
        // 47.
        int row = LineFromPosition(PositionFromPoint(wxPoint(margins + 1, event.GetY())));
        GotoLine(row);
        // GotoLine has just moved the caret to the clicked row, so -1 names that row.
        ToggleBreakpoint(-1);
    }
    event.Skip();
}

CString CCustomEditCtrl::GetText() {
    // The class name in front picks the base method; without it this method would call itself.
    // SetText and GetSelectedText do the same.
    return FromWx(wxStyledTextCtrl::GetText());
}

void CCustomEditCtrl::SetText(const CString& text) {
    wxStyledTextCtrl::SetText(ToWx(text));
}

CString CCustomEditCtrl::GetSelectedText() {
    return FromWx(wxStyledTextCtrl::GetSelectedText());
}

// Sets or clears several marker bits on one row; bits outside the three known ones are ignored.
void CCustomEditCtrl::SetMarker(int row, unsigned int marker, bool on) {
    for (unsigned int bit : {kBreakpoint, kLineColour, kKept}) {
        if (!(marker & bit))
            continue;
        // Adding is unconditional, but a row that carries the kept marker refuses removal of every
        // bit, the kept marker included.
        if (on)
            MarkerAdd(row, MarkerOf(bit));
        else if (!(MarkerGet(row) & (1 << kKeptMarker)))
            MarkerDelete(row, MarkerOf(bit));
    }
}

// The reverse of MarkerOf over the whole row: the control's mask is translated back into the
// public bits, and markers other than the three are dropped.
unsigned int CCustomEditCtrl::GetMarkers(int row) {
    int mask = MarkerGet(row);
    unsigned int bits = 0;
    for (unsigned int bit : {kBreakpoint, kLineColour, kKept})
        if (mask & (1 << MarkerOf(bit)))
            bits |= bit;
    return bits;
}

// Applies a settings text, or the defaults of CScriptSyntaxSettings when the text is empty, which
// counts as success and returns 1. Otherwise the result is that of Load. Keywords and colours are
// applied whatever Load returned, from what the settings object then holds.
int CCustomEditCtrl::LoadSettings(const CString& text) {
    CScriptSyntaxSettings settings;
    int read = text.IsEmpty() ? 1 : settings.Load(text);
    for (int set = 0; set < 4; ++set)
        SetKeyWords(set, ToWx(settings.GetKeywords(set)));
    StyleSetForeground(wxSTC_STYLE_DEFAULT, Rgb(settings.GetColour(L"default")));
    // StyleClearAll copies the default style over all the others, so the default colour must be
    // set before it and the token colours after it.
    StyleClearAll();
    StyleSetForeground(wxSTC_LUA_COMMENT, Rgb(settings.GetColour(L"comment")));
    StyleSetForeground(wxSTC_LUA_COMMENTLINE, Rgb(settings.GetColour(L"comment")));
    StyleSetForeground(wxSTC_LUA_STRING, Rgb(settings.GetColour(L"string")));
    StyleSetForeground(wxSTC_LUA_NUMBER, Rgb(settings.GetColour(L"number")));
    StyleSetForeground(wxSTC_LUA_WORD, Rgb(settings.GetColour(L"keyword")));
    StyleSetForeground(wxSTC_LUA_OPERATOR, Rgb(settings.GetColour(L"operator")));
    // Restyles the text from the start to the end (-1), so text already loaded takes the new
    // keywords and colours at once.
    Colourise(0, -1);
    return read;
}

// Builds the edit control only. The handler comes later, through kCreateHandlerMessage, so until
// then m_handler is null and each use of it has to allow for that.
CMacrosEditView::CMacrosEditView(wxWindow* parent, int id) : wxPanel(parent, id) {
    SetSizer(new wxBoxSizer(wxVERTICAL));
    m_edit = new CCustomEditCtrl(this, wxID_ANY);
    wxFont font(wxFontInfo(9).FaceName("Courier New").Weight(400));
    m_edit->StyleSetFont(wxSTC_STYLE_DEFAULT, font);
    m_edit->SetMarginType(0, wxSTC_MARGIN_NUMBER);
    m_edit->SetMarginWidth(0, 30);
    // Double clicks in the margin set no breakpoints in this view unless the toggle is switched on
    // again.
    m_edit->EnableBreakpointToggle(false);
    m_edit->DeleteAllBreakpoints();
    GetSizer()->Add(m_edit, 1, wxEXPAND);
    // Bound after the control's own key handler, so this one runs first: it can consume a key, or
    // skip it on to the Ctrl G handling and then to the editor.
    m_edit->Bind(wxEVT_KEY_DOWN, &CMacrosEditView::OnKeyDown, this);
    m_edit->Bind(wxEVT_CONTEXT_MENU, &CMacrosEditView::OnContextMenu, this);
    // The control's built-in menu is switched off, leaving the one that OnContextMenu builds.
    m_edit->UsePopUp(wxSTC_POPUP_NEVER);
}

CMacrosEditView::~CMacrosEditView() = default;

// Takes messages in order: creation of the handler, act messages and dealer queries, then
// commands. What none of these takes goes to CWnd::WindowProc. Exceptions stop here: they are
// logged and the message returns 0.
LRESULT CMacrosEditView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        if (message == kCreateHandlerMessage) {
            // The handler is made once; a repeated creation message changes nothing and also
            // returns 0.
            if (!m_handler) {
                const wchar_t* text = reinterpret_cast<const wchar_t*>(lParam);
                m_handler = std::make_unique<COXMacrosEditHandler>();
                COXMacrosEditHandler::Dialogs dialogs;
                dialogs.openFile = [this](const CString& filter, CString& path) {
                    wxFileDialog dialog(this, wxFileSelectorPromptStr, wxString(), wxString(), ToWx(filter),
                                        wxFD_OPEN | wxFD_FILE_MUST_EXIST);
                    if (dialog.ShowModal() != wxID_OK)
                        return false;
                    // The path is written only after the user has confirmed, so a cancelled dialog
                    // leaves the caller's value as it was.
                    path = FromWx(dialog.GetPath());
                    return true;
                };
                dialogs.saveFile = [this](const CString& filter, CString& path) {
                    wxFileDialog dialog(this, wxFileSelectorPromptStr, wxString(), wxString(), ToWx(filter),
                                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
                    if (dialog.ShowModal() != wxID_OK)
                        return false;
                    path = FromWx(dialog.GetPath());
                    return true;
                };
                dialogs.askSave = [this](const CString& question) {
                    return wxMessageBox(ToWx(question), wxTheApp->GetAppDisplayName(),
                                        wxYES_NO | wxICON_QUESTION, this) == wxYES;
                };
                // The sink is looked up at each call, so it may be set after the handler exists.
                // Without one, as in COXMacroEditFrame, the caption is dropped.
                dialogs.setCaption = [this](const CString& name) {
                    if (m_caption)
                        m_caption(name);
                };
                // The dialogs are handed over before the handler is started with its context, so
                // they are in place for anything it does from then on. They capture this view,
                // which owns the handler.
                m_handler->SetDialogs(std::move(dialogs));
                m_handler->CreateMacrosEditHandler(m_edit, GetSafeHwnd(), CString(text ? text : L""));
            }
            return 0;
        }
        if (ViewContainer::RouteToHandler(m_handler.get(), GetSafeHwnd(), message, lParam))
            return 0;
        if (message == kCommandMessage) {
            // The command id is the low 16 bits of wParam. Ids 1874 to 1877 are the entries of the
            // context menu and are handled here; others are offered to the handler, and one it
            // declines falls through to the base class.
            switch (wParam & 0xFFFF) {
                case 1874:
                    m_edit->Cut();
                    return 1;
                case 1875:
                    m_edit->Copy();
                    return 1;
                case 1876:
                    m_edit->Paste();
                    return 1;
                case 1877:
                    m_edit->GoToLineDialog();
                    return 1;
                default:
                    if (m_handler && m_handler->HandleCommandEvent(static_cast<int>(wParam & 0xFFFF)))
                        return 1;
            }
        }
    } catch (...) {
        g_AppLogger.LogError(L"Script editor message %u failed:%s", message,
                             CurrentExceptionText().GetString());
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// Ctrl S and Ctrl F4 save and come before any registered key. A key that is consumed returns
// without Skip, so the editor does not act on it too. If a handler throws, the error is logged and
// the key still goes on to the editor.
void CMacrosEditView::OnKeyDown(wxKeyEvent& event) {
    try {
        // The key state, or the event's own modifier for keys that were sent.
        bool control = wxGetKeyState(WXK_CONTROL) || event.ControlDown();
        int key = event.GetKeyCode();
        if (control && (key == 'S' || key == WXK_F4) && m_handler) {
            m_handler->SaveScript();
            return;
        }
        // Registered keys run their act instances; Shift, Ctrl and Alt alone are not keys.
        if (m_handler && key != WXK_SHIFT && key != WXK_CONTROL && key != WXK_ALT &&
            m_handler->HandleKeydownActInst(key))
            return;
    } catch (...) {
        g_AppLogger.LogError(L"Script editor key failed:%s", CurrentExceptionText().GetString());
    }
    event.Skip();
}

void CMacrosEditView::OnContextMenu(wxContextMenuEvent& event) {
    (void)event;
    wxMenu menu;
    menu.Append(1874, "Cu&t");
    menu.Append(1875, "&Copy");
    menu.Append(1876, "&Paste");
    menu.AppendSeparator();
    menu.Append(1877, "&Go to line...");
    menu.Enable(1874, !m_edit->GetSelectedText().IsEmpty());
    menu.Enable(1875, !m_edit->GetSelectedText().IsEmpty());
    menu.Enable(1876, m_edit->CanPaste());
    // The menu returns wxID_NONE when it is dismissed. A chosen id goes through WindowProc, so
    // menu entries and sent commands share one path and its exception handling.
    int chosen = GetPopupMenuSelectionFromUser(menu);
    if (chosen != wxID_NONE)
        WindowProc(kCommandMessage, static_cast<WPARAM>(chosen), 0);
}

COXMacroEditContainer::COXMacroEditContainer(wxWindow* parent, int id)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL) {
    SetSizer(new wxBoxSizer(wxVERTICAL));
}

// Returns null, with no window made, when the context text cannot be read. Otherwise the order
// matters: the tool bar goes in first so that it sits above the view, and the caption sink is set
// before the handler is created, so a caption set during creation already reaches the bar.
COXMacroEditContainer* COXMacroEditContainer::Create(wxWindow* parent, int id, const CString& contextXml) {
    ReleaseObjectPtr<ISysActInstContext> context(CreateActInstContext());
    if (!context || !context->InitFromXML(contextXml))
        return nullptr;
    auto* container = new COXMacroEditContainer(parent, id);
    container->m_miniTool = ViewContainer::AddMiniTool(container, *context, contextXml);
    container->m_view = new CMacrosEditView(container, GetGlobalResourceID());
    container->GetSizer()->Add(container->m_view, 1, wxEXPAND);
    AutoCardDialog::COXBCGPMiniTool* tool = container->m_miniTool;
    container->m_view->SetCaptionSink(
        [tool](const CString& name) { ViewContainer::SetMiniToolCaption(tool, name); });
    // The message passes a bare pointer into contextXml, good only while that string lives; the
    // view makes its own CString from it.
    SendMessage(container->m_view->GetSafeHwnd(), kCreateHandlerMessage, 0,
                reinterpret_cast<LPARAM>(contextXml.GetString()));
    // The handler exists only after the message above, so the tool bar can be connected to it no
    // earlier. Both may be null: the bar when the context asks for none, the handler when its
    // creation failed.
    if (tool && container->m_view->GetHandler())
        tool->SetOXEventHandler(container->m_view->GetHandler());
    container->Layout();
    return container;
}

// A relayed message returns 1 whatever the view answered, so the sender cannot read the view's own
// result here.
LRESULT COXMacroEditContainer::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (ViewContainer::RelayToView(m_view, message, wParam, lParam))
        return 1;
    return CWnd::WindowProc(message, wParam, lParam);
}

COXMacroEditFrame::COXMacroEditFrame(wxWindow* parent, int id)
    : wxPanel(parent, id, wxDefaultPosition, parent ? parent->GetClientSize() : wxDefaultSize,
              wxTAB_TRAVERSAL) {
    SetSizer(new wxBoxSizer(wxVERTICAL));
}

// The page form of the editor: the same view and creation message as in the container, but with no
// tool bar and no caption sink. A parent is required, and its client size is the starting size.
COXMacroEditFrame* COXMacroEditFrame::Create(wxWindow* parent, int id, const CString& contextXml) {
    ReleaseObjectPtr<ISysActInstContext> context(CreateActInstContext());
    if (!parent || !context || !context->InitFromXML(contextXml))
        return nullptr;
    auto* frame = new COXMacroEditFrame(parent, id);
    frame->m_view = new CMacrosEditView(frame, GetGlobalResourceID());
    frame->GetSizer()->Add(frame->m_view, 1, wxEXPAND);
    SendMessage(frame->m_view->GetSafeHwnd(), kCreateHandlerMessage, 0,
                reinterpret_cast<LPARAM>(contextXml.GetString()));
    frame->Layout();
    return frame;
}

LRESULT COXMacroEditFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (ViewContainer::RelayToView(m_view, message, wParam, lParam))
        return 1;
    return CWnd::WindowProc(message, wParam, lParam);
}

}  // namespace MacroEditCtrl
