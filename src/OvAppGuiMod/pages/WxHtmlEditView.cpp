// The HTML content editor's view and container over wxWebView.
#include <webkit2/webkit2.h>
#include <wx/clrpicker.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/fontenum.h>
#include <wx/sizer.h>
#include <wx/textdlg.h>
#include <wx/tglbtn.h>
#include <wx/webview.h>
#include <wx/wrapsizer.h>

#include <algorithm>
#include <map>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoPlatform/core/Descriptors.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvAppGuiMod/pages/AppGuiModHelpers.h"
#include "OvAppGuiMod/pages/HtmlPageCharset.h"
#include "OvAppGuiMod/pages/OXHtmlEditView.h"
#include "OvComClient/metadata/ActContextFrame.h"

namespace HtmlEditView {

namespace {

// Turns a wxWebView into a rich text editor with a tool bar. The container relays private and
// command messages to the view, which makes its handler on the create message and passes content,
// function and act messages on to it. Editing runs the other way, from buttons and command ids
// through RunCommand and Exec into browser scripts. A document becomes editable, and the handler
// hears of it, only once the navigating and loaded events of LoadDocument have come in.
constexpr UINT kCreateHandlerMessage = 5131;
constexpr UINT kGetValueMessage = 5145;
constexpr UINT kSetValueMessage = 5146;
constexpr UINT kFunctionMessage = 5147;
constexpr UINT kClearMessage = 1283;
constexpr UINT kIdleUpdateMessage = 874;

// Ties a command id to the name given to document.execCommand. With check set, the command has an
// on/off state that IsCommandChecked may ask the browser for.
struct EditCommand {
    int id;
    const wchar_t* command;
    bool check;
};

// The editor's command ids and their browser editing commands.
const EditCommand kCommands[] = {
    {57634, L"copy", false},
    {57635, L"cut", false},
    {57637, L"paste", false},
    {57643, L"undo", false},
    {57644, L"redo", false},
    {57642, L"selectAll", false},
    {4097, L"indent", false},
    {4098, L"outdent", false},
    {4101, L"bold", true},
    {4102, L"italic", true},
    {4103, L"underline", true},
    {4104, L"insertUnorderedList", true},
    {4105, L"insertOrderedList", true},
    {4112, L"justifyLeft", true},
    {4113, L"justifyCenter", true},
    {4114, L"justifyRight", true},
};

// Gives null for ids outside the table; RunCommand then tries its own cases, such as 4099 for
// images.
const EditCommand* FindCommand(int id) {
    for (const EditCommand& command : kCommands)
        if (command.id == id)
            return &command;
    return nullptr;
}

// A JavaScript string literal of the text.
CString JsQuote(const CString& text) {
    CString out = L"\"";
    for (int i = 0; i < text.GetLength(); ++i) {
        wchar_t c = text[i];
        if (c == L'"' || c == L'\\')
            out.AppendFormat(L"\\%c", c);
        else if (c < 0x20 || c > 0x7E || c == L'<' || c == L'>' || c == L'&' || c == L'\'') {
            unsigned int code = static_cast<unsigned int>(c);
            if (code > 0xFFFF) {
                code -= 0x10000;
                out.AppendFormat(L"\\u%04X\\u%04X", 0xD800 + (code >> 10), 0xDC00 + (code & 0x3FF));
            } else {
                out.AppendFormat(L"\\u%04X", code);
            }
        } else {
            out.AppendChar(c);
        }
    }
    out += L"\"";
    return out;
}

CString FileUrl(const CString& path) {
    CString url = L"file://";
    CStringA bytes = path.ToUtf8();
    for (int i = 0; i < bytes.GetLength(); ++i) {
        // Without the unsigned cast a byte such as 0xE5 could be negative and print as %FFFFFFE5
        // instead of %E5.
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
            c == '-' || c == '.' || c == '_' || c == '~')
            url.AppendChar(static_cast<wchar_t>(c));
        else
            url.AppendFormat(L"%%%02X", c);
    }
    return url;
}

}  // namespace

COXHtmlEditView::COXHtmlEditView(wxWindow* parent, int id) : wxPanel(parent, id) {
    SetSizer(new wxBoxSizer(wxVERTICAL));
    // The browser's helper processes must not hold the program's connections open.
    KeepDescriptorsFromChildren();
    m_web =
        wxWebView::New(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, wxWebViewBackendDefault);
    // New can return null when no browser backend is available. The panel then stays empty, and
    // the other methods test m_web before using it.
    if (m_web) {
        // The editor's own scripts run; scripts in the edited content do not.
        if (auto* native = static_cast<WebKitWebView*>(m_web->GetNativeBackend()))
            webkit_settings_set_enable_javascript_markup(webkit_web_view_get_settings(native), FALSE);
        m_web->EnableContextMenu(false);
        GetSizer()->Add(m_web, 1, wxEXPAND);
        m_web->Bind(wxEVT_WEBVIEW_NAVIGATING, &COXHtmlEditView::OnNavigating, this);
        m_web->Bind(wxEVT_WEBVIEW_LOADED, &COXHtmlEditView::OnLoaded, this);
    }
}

COXHtmlEditView::~COXHtmlEditView() = default;

// Handles the editor's messages inside one try block, so an exception from the handler or a script
// is logged and answered with 0 instead of leaving through the message call. Messages that no case
// settles go to the base class.
LRESULT COXHtmlEditView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    try {
        switch (message) {
            case kCreateHandlerMessage:
                // Only the first create message counts; a repeat keeps the existing handler and
                // its content. The member is set before CreateHtmlEditHandler runs, so calls back
                // into the view during it already find the handler.
                if (!m_handler) {
                    const wchar_t* text = reinterpret_cast<const wchar_t*>(lParam);
                    m_handler = std::make_unique<COXHtmlEditViewHandler>();
                    m_handler->CreateHtmlEditHandler(this, GetSafeHwnd(), CString(text ? text : L""));
                }
                return 0;
            case kGetValueMessage:
                // lParam is the caller's CString, which receives the content. Without a handler it
                // is left untouched, though the answer is still 1.
                if (m_handler && lParam)
                    *reinterpret_cast<CString*>(lParam) = m_handler->GetContent();
                return 1;
            case kSetValueMessage:
                if (m_handler)
                    m_handler->SetContent(CString(lParam ? reinterpret_cast<const wchar_t*>(lParam) : L""));
                return 1;
            case kFunctionMessage:
                if (m_handler && wParam && lParam) {
                    // wParam points to two consecutive CStrings, both passed to ActInvoke, and
                    // lParam to the CString that takes the result. All three belong to the caller
                    // and must outlive the call.
                    const CString* call = reinterpret_cast<const CString*>(wParam);
                    *reinterpret_cast<CString*>(lParam) = m_handler->ActInvoke(call[0], call[1]);
                }
                return 1;
            case kClearMessage:
                if (m_handler)
                    m_handler->SetContent(CString());
                return 1;
            case WM_ACTCONTEXTMSG:
                if (m_handler)
                    m_handler->HandleActContextMessage(reinterpret_cast<ACTMSGCONTEXT*>(lParam),
                                                       GetSafeHwnd());
                return 0;
            case WM_DEALERQUERY:
                if (m_handler)
                    m_handler->HandleDealerQuery(reinterpret_cast<DEALERMSGCONTEXT*>(lParam), GetSafeHwnd());
                return 0;
            case kCommandMessage:
                // The low 16 bits carry the command id. The editor's own commands come first, so
                // the handler sees only ids that RunCommand does not know, and the base class only
                // those that both refuse.
                if (RunCommand(static_cast<int>(wParam & 0xFFFF)))
                    return 1;
                if (m_handler && m_handler->HandleCommandEvent(static_cast<int>(wParam & 0xFFFF)))
                    return 1;
                break;
            default:
                break;
        }
    } catch (...) {
        g_AppLogger.LogError(L"Html edit view message %u failed:%s", message,
                             CurrentExceptionText().GetString());
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// Runs the script and returns its result as text. A missing browser or a failed script gives an
// empty string, which callers cannot tell from an empty result; the yes/no queries compare with
// "true", so for them a failure reads as no.
CString COXHtmlEditView::Script(const CString& javascript) {
    wxString output;
    if (!m_web || !m_web->RunScript(ToWx(javascript), &output))
        return CString();
    return FromWx(output);
}

void COXHtmlEditView::LoadDocument(const CString& html) {
    if (!m_web)
        return;
    // This has to come before SetPage: OnNavigating vetoes whatever arrives while the state is
    // Idle, the editor's own page included. The state runs from Idle to Requested here, to Loading
    // on navigation, and back to Idle once loaded.
    m_load = Load::Requested;
    m_web->SetPage(ToWx(HtmlReadView::SetPageCharsetUtf8(html)), "file:///");
}

void COXHtmlEditView::OnNavigating(wxWebViewEvent& event) {
    // Only the documents the editor loads itself; links inside the content stay put.
    if (m_load == Load::Idle)
        event.Veto();
    else
        m_load = Load::Loading;
}

void COXHtmlEditView::OnLoaded(wxWebViewEvent& event) {
    (void)event;
    // The browser's own first blank page is no load of ours.
    if (m_load != Load::Loading)
        return;
    // Reset before the handler is called: if OnDocumentLoaded starts another LoadDocument, its
    // Requested state must not be overwritten with Idle afterwards.
    m_load = Load::Idle;
    // This runs from a browser event and not through WindowProc, so it needs its own catch.
    try {
        // The closing "true" gives the script a plain value to return. Editing is switched on
        // first, so the handler meets a document that is already editable.
        Script(L"document.body.contentEditable = 'true'; document.designMode = 'on'; true");
        if (m_handler)
            m_handler->OnDocumentLoaded();
    } catch (...) {
        g_AppLogger.LogError(L"Html edit view load failed:%s", CurrentExceptionText().GetString());
    }
}

CString COXHtmlEditView::GetBodyHtml() {
    return Script(L"document.body ? document.body.innerHTML : ''");
}

CString COXHtmlEditView::GetBodyText() {
    return Script(L"document.body ? document.body.innerText : ''");
}

// Both arguments go through JsQuote, so quotes or line breaks in a value stay inside the literal.
// Commands that need no value get an empty one. True means the browser reported success.
bool COXHtmlEditView::Exec(const CString& command, const CString& value) {
    return Script(L"document.execCommand(" + JsQuote(command) + L", false, " + JsQuote(value) + L")") ==
           L"true";
}

bool COXHtmlEditView::QueryState(const CString& command) {
    return Script(L"document.queryCommandState(" + JsQuote(command) + L")") == L"true";
}

CString COXHtmlEditView::QueryValue(const CString& command) {
    return Script(L"document.queryCommandValue(" + JsQuote(command) + L")");
}

bool COXHtmlEditView::IsEnabled(const CString& command) {
    return Script(L"document.queryCommandEnabled(" + JsQuote(command) + L")") == L"true";
}

// The result says whether the id is known, not whether the edit worked: the answer of Exec is
// dropped, and a cancelled dialog still counts as handled.
bool COXHtmlEditView::RunCommand(int commandId) {
    if (const EditCommand* command = FindCommand(commandId)) {
        Exec(command->command, CString());
        return true;
    }
    switch (commandId) {
        case 4099:
            InsertImage();
            return true;
        case 4100:
            InsertLink();
            return true;
        case 57636:
        case 57641:
            FindText();
            return true;
        default:
            return false;
    }
}

// Ids without the check flag, such as copy, answer false without a script call.
bool COXHtmlEditView::IsCommandChecked(int commandId) {
    const EditCommand* command = FindCommand(commandId);
    return command && command->check && QueryState(command->command);
}

void COXHtmlEditView::InsertImage() {
    CString path;
    bool chosen = false;
    // When m_chooseImage is set it replaces the file dialog: it fills in the path and returns
    // whether one was chosen.
    if (m_chooseImage) {
        chosen = m_chooseImage(path);
    } else {
        wxFileDialog dialog(this, ToWx(GetAppGuiModuleText(L"IDS_HTMLEDIT_IMAGE", L"插入图片")), wxString(),
                            wxString(), "*.png;*.jpg;*.jpeg;*.gif;*.bmp", wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        chosen = dialog.ShowModal() == wxID_OK;
        path = FromWx(dialog.GetPath());
    }
    if (!chosen || path.IsEmpty())
        return;
    // The handler gets the plain file path before the page changes, while the page itself refers
    // to the image by its file URL.
    if (m_handler)
        m_handler->AddInsertedFile(path);
    Exec(L"insertImage", FileUrl(path));
}

void COXHtmlEditView::InsertLink() {
    wxString url = wxGetTextFromUser(
        "URL:", ToWx(GetAppGuiModuleText(L"IDS_HTMLEDIT_HYPERLINK", L"插入链接")), "http://", this);
    // Cancelling the prompt gives an empty string, and then no link is made.
    if (!url.empty())
        Exec(L"createLink", FromWx(url));
}

void COXHtmlEditView::FindText() {
    wxString text =
        wxGetTextFromUser(ToWx(GetAppGuiModuleText(L"ID_APPGUIMOD_FINDWHAT", L"查找内容:")),
                          ToWx(GetAppGuiModuleText(L"ID_APPGUIMOD_FIND", L"查找")), wxString(), this);
    if (!text.empty() && m_web)
        m_web->Find(text);
}

COXHtmlEditViewContainer::COXHtmlEditViewContainer(wxWindow* parent, int id)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL) {
    SetSizer(new wxBoxSizer(wxVERTICAL));
}

// Builds the bar and puts it into the container's sizer, so Create calls it before adding the view
// to get the bar on top. The event lambdas read m_view when they fire, so it must be set by the
// time the user can reach a control.
void COXHtmlEditViewContainer::MakeToolBar() {
    m_bar = new wxPanel(this, wxID_ANY);
    auto* row = new wxWrapSizer(wxHORIZONTAL);
    wxArrayString fonts = wxFontEnumerator::GetFacenames();
    fonts.Sort();
    // Arial is moved to the front, or added if it is not installed, so that selection 0 below
    // always matches it. The Index test is there because Remove expects the entry to exist.
    if (fonts.Index("Arial") != wxNOT_FOUND)
        fonts.Remove("Arial");
    fonts.Insert("Arial", 0);
    m_font = new wxComboBox(m_bar, 4118, "Arial", wxDefaultPosition, wxSize(200, -1), fonts, wxCB_READONLY);
    m_font->SetSelection(0);
    wxArrayString sizes;
    // The fontSize command takes the HTML sizes 1 to 7, not points. Selection 1 below is therefore
    // size "2".
    for (int size = 1; size <= 7; ++size)
        sizes.Add(wxString::Format("%d", size));
    m_size = new wxComboBox(m_bar, 4119, "2", wxDefaultPosition, wxSize(60, -1), sizes, wxCB_READONLY);
    m_size->SetSelection(1);
    row->Add(m_font, 0, wxALL, 2);
    row->Add(m_size, 0, wxALL, 2);
    struct Tool {
        int id;
        const wchar_t* textId;
        const char* text;
        const char* label;
    };
    // The tool bar's order; 0 marks a separator.
    const Tool tools[] = {
        {4101, L"IDS_HTMLEDIT_BOLD", "加粗", "B"},
        {4102, L"IDS_HTMLEDIT_ITALIC", "斜体", "I"},
        {4103, L"IDS_HTMLEDIT_UNDERLINE", "加下划线", "U"},
        {0, nullptr, nullptr, nullptr},
        {4116, L"IDS_HTMLEDIT_COLOR", "文字颜色", nullptr},
        {4117, L"IDS_HTMLEDIT_TEXTBKCOLOR", "文字背景颜色", nullptr},
        {0, nullptr, nullptr, nullptr},
        {4105, L"IDS_HTMLEDIT_NUMBERLIST", "数字编号", "1."},
        {4104, L"IIDS_HTMLEDIT_BULLETLIST", "项目编号", "•"},
        {0, nullptr, nullptr, nullptr},
        {4098, L"IDS_HTMLEDIT_OUTDENT", "缩出", "⇤"},
        {4097, L"IDS_HTMLEDIT_INDENT", "缩进", "⇥"},
        {0, nullptr, nullptr, nullptr},
        {4112, L"IDS_HTMLEDIT_LEFTJUSTIFY", "左对齐", "≡←"},
        {4113, L"IDS_HTMLEDIT_CENTERJUSTIFY", "中间对齐", "≡"},
        {4114, L"IDS_HTMLEDIT_RIGHTJUSTIFY", "右对齐", "→≡"},
        {0, nullptr, nullptr, nullptr},
        {4099, L"IDS_HTMLEDIT_IMAGE", "插入图片", "▣"},
        {4100, L"IDS_HTMLEDIT_HYPERLINK", "插入链接", "URL"},
    };
    for (const Tool& tool : tools) {
        if (!tool.id) {
            row->AddSpacer(8);
            continue;
        }
        wxString tip = ToWx(GetAppGuiModuleText(tool.textId, CString::FromUtf8(tool.text)));
        wxWindow* control = nullptr;
        // The two colours need a value with their command, so they are not in kCommands and call
        // Exec directly. The HTML syntax gives that value as text, for example "#FF0000" for red.
        if (tool.id == 4116 || tool.id == 4117) {
            auto* picker = new wxColourPickerCtrl(m_bar, tool.id, tool.id == 4116 ? *wxBLACK : *wxWHITE,
                                                  wxDefaultPosition, wxSize(40, -1));
            picker->Bind(wxEVT_COLOURPICKER_CHANGED, [this, id = tool.id](wxColourPickerEvent& event) {
                // Commands 55 and 51: fore and back colour.
                m_view->Exec(id == 4116 ? L"foreColor" : L"hiliteColor",
                             FromWx(event.GetColour().GetAsString(wxC2S_HTML_SYNTAX)));
            });
            control = picker;
        } else {
            auto* button = new wxButton(m_bar, tool.id, wxString::FromUTF8(tool.label), wxDefaultPosition,
                                        wxSize(32, -1), wxBU_EXACTFIT);
            // The id is captured by value because the loop's tool entry is gone when the click
            // comes. The states are refreshed at once, so a click on bold shows without waiting
            // for the next update message.
            button->Bind(wxEVT_BUTTON, [this, id = tool.id](wxCommandEvent&) {
                m_view->RunCommand(id);
                UpdateToolStates();
            });
            control = button;
        }
        control->SetToolTip(tip);
        row->Add(control, 0, wxALL, 2);
    }
    m_font->Bind(wxEVT_COMBOBOX,
                 [this](wxCommandEvent&) { m_view->Exec(L"fontName", FromWx(m_font->GetValue())); });
    m_size->Bind(wxEVT_COMBOBOX,
                 [this](wxCommandEvent&) { m_view->Exec(L"fontSize", FromWx(m_size->GetValue())); });
    m_bar->SetSizer(row);
    GetSizer()->Add(m_bar, 0, wxEXPAND);
}

// Shows a command that is on by a bold button label. It does nothing until the handler reports
// ready, since each state is asked of the browser by script.
void COXHtmlEditViewContainer::UpdateToolStates() {
    if (!m_view || !m_view->GetHandler() || !m_view->GetHandler()->IsReady())
        return;
    // These are the ids marked check in kCommands. A new one has to be added in both places, or
    // its button never shows its state.
    for (int id : {4101, 4102, 4103, 4104, 4105, 4112, 4113, 4114}) {
        if (auto* button = dynamic_cast<wxButton*>(m_bar->FindWindow(id))) {
            wxFont font = button->GetFont();
            font.SetWeight(m_view->IsCommandChecked(id) ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL);
            button->SetFont(font);
        }
    }
}

COXHtmlEditViewContainer* COXHtmlEditViewContainer::Create(wxWindow* parent, int id,
                                                           const CString& contextXml) {
    // The context is parsed here only to test the XML. Bad input returns null before any window
    // exists, so there is nothing to destroy.
    ReleaseObjectPtr<ISysActInstContext> context(CreateActInstContext());
    if (!context || !context->InitFromXML(contextXml))
        return nullptr;
    auto* container = new COXHtmlEditViewContainer(parent, id);
    container->m_view = new COXHtmlEditView(container, GetGlobalResourceID());
    container->MakeToolBar();
    container->GetSizer()->Add(container->m_view, 1, wxEXPAND);
    // SendMessage returns after the view has handled the message, so the pointer into contextXml
    // needs to live only for this call. The handler therefore exists, or its failure is logged,
    // before the layout.
    SendMessage(container->m_view->GetSafeHwnd(), kCreateHandlerMessage, 0,
                reinterpret_cast<LPARAM>(contextXml.GetString()));
    container->Layout();
    return container;
}

// The update message stays here because the buttons belong to the container. Relayed messages
// return the view's own result, so a caller can address the container as if it were the editor;
// before the view exists they go to the base class.
LRESULT COXHtmlEditViewContainer::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kIdleUpdateMessage) {
        UpdateToolStates();
        return 0;
    }
    bool relayed =
        (message >= kFirstPrivateMessage && message <= kLastPrivateMessage) || message == kCommandMessage;
    if (relayed && m_view) {
        return SendMessage(m_view->GetSafeHwnd(), message, wParam, lParam);
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

}  // namespace HtmlEditView
