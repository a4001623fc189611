// CDBConnectDialog: the connection dialog's controls over its model.
#include "OvAppGuiMod/cards/DBConnectDialog.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valnum.h>

#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/core/Number.h"
#include "OrvoPlatform/gui/WindowHandles.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvComClient/services/ILanguagePackage.h"

namespace CommonTools {

namespace {

// Id that ties the event queued by the test thread to OnTestDone; the Bind call and the event must
// use the same one.
constexpr int kTestDoneEvent = 1;
constexpr int kLineTop = 203;

struct DuRect {
    int x, y, w, h;
};

// The places of the template, in dialog units.
wxRect Place(wxWindow* dialog, DuRect du) {
    // The pixel size of a dialog unit follows the dialog's font, so the conversion goes through
    // the dialog itself.
    wxPoint at = dialog->ConvertDialogToPixels(wxPoint(du.x, du.y));
    wxSize size = dialog->ConvertDialogToPixels(wxSize(du.w, du.h));
    return wxRect(at, size);
}

}  // namespace

// Build must come before SetConnInfo, because ShowModel writes through the control pointers that
// Build sets.
CDBConnectDialog::CDBConnectDialog(wxWindow* parent)
    : wxDialog(parent, 287, ToWx(CString(L"数据库连接设置")), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE) {
    m_model.port = 3306;
    Build();
    Bind(wxEVT_THREAD, &CDBConnectDialog::OnTestDone, this, kTestDoneEvent);
    if (ILanguagePackage* language = GetLanguagePackage())
        language->TranslateDialog(GetWindowHandle(this), L"ID_WIZPAGE_DBCONNECT", L"");
    SetConnInfo(m_info);
}

CDBConnectDialog::~CDBConnectDialog() {
    // Destroying a std::thread that is still joinable ends the program, and the worker queues its
    // event to this dialog. Destruction therefore waits until a running test has returned.
    JoinWorker();
}

// Blocks the calling thread until the worker ends; does nothing when no test was started or the
// last one is already joined.
void CDBConnectDialog::JoinWorker() {
    if (m_worker.joinable())
        m_worker.join();
}

// Creates the controls at fixed places in dialog units, then records the rectangles that
// ArrangeForEngine later changes, and binds the handlers. The windows belong to their parents,
// which delete them, so the member pointers are not owners.
void CDBConnectDialog::Build() {
    SetClientSize(ConvertDialogToPixels(wxSize(327, 229)));
    SetBackgroundColour(*wxWHITE);
    auto place = [this](wxWindow* window, DuRect du) { window->SetSize(Place(this, du)); };
    auto label = [&](int id, const CString& text, DuRect du, long style) {
        // Without wxST_NO_AUTORESIZE a label would resize itself to a new text and lose the width
        // that its right alignment relies on.
        auto* control = new wxStaticText(this, id, ToWx(text), wxDefaultPosition, wxDefaultSize,
                                         style | wxST_NO_AUTORESIZE);
        control->SetBackgroundColour(*wxWHITE);
        place(control, du);
        return control;
    };
    auto edit = [&](int id, DuRect du, long style = 0) {
        auto* control = new wxTextCtrl(this, id, wxEmptyString, wxDefaultPosition, wxDefaultSize, style);
        place(control, du);
        return control;
    };
    auto button = [&](wxWindow* parent, int id, const CString& text, wxPoint at, wxSize size) {
        return new wxButton(parent, id, ToWx(text), at, size);
    };

    // The picture on the left: the look is ours.
    auto* picture = new wxPanel(this, IDC_DBC_PICTURE);
    picture->SetBackgroundColour(wxColour(0x2F, 0x5F, 0x9F));
    place(picture, {0, 0, 102, 204});

    wxStaticText* prompt =
        label(IDC_DBC_TYPEPROMPT,
              CDBConnectModel::Text(L"IDD_CONNDBWIZPAGE_SELECTDBTYPE", L"请选择您的数据库类型:"),
              {110, 12, 89, 8}, wxALIGN_RIGHT);
    prompt->SetForegroundColour(wxColour(0, 128, 0));
    wxFont bold = prompt->GetFont();
    bold.SetWeight(wxFONTWEIGHT_BOLD);
    prompt->SetFont(bold);

    m_engine = new wxChoice(this, IDC_DBC_ENGINE);
    place(m_engine, {203, 10, 119, 12});
    // Entries are added in the model's order, because ShowModel and OnEngine use the list index
    // directly as the model's selection.
    for (const DBEngineItem& item : m_model.Engines())
        m_engine->Append(ToWx(item.text));

    // wxRB_GROUP starts the group, and the second radio button, made later without the style,
    // joins it. Another wxRB_GROUP button created between them would break the pair.
    m_bySettings = new wxRadioButton(this, IDC_DBC_BYSETTINGS, ToWx(CString(L"通过配置连接")),
                                     wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    place(m_bySettings, {109, 35, 213, 9});
    // The file fields share their area with the host and name fields: both prompts stand at height
    // 55, and the path and name edits both at 69. ArrangeForEngine decides which of them are
    // visible.
    label(IDC_DBC_FILEPROMPT, L"文件数据库路径:", {123, 55, 196, 8}, 0);
    label(IDC_DBC_HOSTPROMPT, L"数据库地址:", {113, 55, 71, 8}, wxALIGN_RIGHT);
    m_host = edit(IDC_DBC_HOST, {196, 52, 89, 13});
    m_port = edit(IDC_DBC_PORT, {287, 51, 33, 14});
    // The validator has no variable to fill, so it only restricts what can be typed; the value
    // itself is read by ReadControls.
    m_port->SetValidator(wxIntegerValidator<int>());
    m_file = edit(IDC_DBC_FILEPATH, {134, 69, 162, 14});
    place(button(this, IDC_DBC_BROWSE, L"浏览", wxDefaultPosition, wxDefaultSize), {297, 69, 24, 14});
    label(IDC_DBC_NAMEPROMPT, L"数据库名称:", {113, 71, 71, 8}, wxALIGN_RIGHT);
    m_name = edit(IDC_DBC_NAME, {196, 69, 125, 14});
    label(IDC_DBC_USERPROMPT, L"登录账号:", {113, 89, 71, 8}, wxALIGN_RIGHT);
    m_user = edit(IDC_DBC_USER, {196, 87, 125, 13});
    label(IDC_DBC_PASSWORDPROMPT, L"登录密码:", {113, 106, 71, 8}, wxALIGN_RIGHT);
    m_password = edit(IDC_DBC_PASSWORD, {196, 103, 125, 13}, wxTE_PASSWORD);
    label(IDC_DBC_CHARSETPROMPT, L"字符集:", {113, 122, 71, 8}, wxALIGN_RIGHT);
    // The combo box is editable, so a character set outside the list can be typed, and
    // ReadControls takes the text rather than an index.
    m_charset = new wxComboBox(this, IDC_DBC_CHARSET);
    place(m_charset, {196, 120, 125, 13});
    for (const CString& charset : CDBConnectModel::Charsets())
        m_charset->Append(ToWx(charset));
    m_byString = new wxRadioButton(this, IDC_DBC_BYSTRING, ToWx(CString(L"通过连接串连接")));
    place(m_byString, {109, 143, 213, 9});
    m_string = edit(IDC_DBC_CONNSTRING, {134, 156, 162, 13});
    place(button(this, IDC_DBC_CONFIGURE, L"配置", wxDefaultPosition, wxDefaultSize), {297, 156, 24, 13});

    // The lower area in the button face colour, below the etched line.
    auto* line = new wxStaticLine(this, IDC_DBC_LINE);
    place(line, {0, kLineTop, 327, 1});
    auto* lower = new wxPanel(this, wxID_ANY);
    lower->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    wxRect lowerRect = Place(this, {0, kLineTop + 1, 327, 229 - kLineTop - 1});
    lower->SetSize(lowerRect);
    // Children of the lower panel are placed relative to it, so the panel's top is taken off: a
    // button at 207 lies about 3 units below the panel's top at 204. The panel starts at x 0, so x
    // needs no change.
    auto inLower = [&](DuRect du) {
        wxRect rect = Place(this, du);
        rect.y -= lowerRect.y;
        return rect;
    };
    auto lowerButton = [&](int id, const CString& text, DuRect du) {
        wxRect rect = inLower(du);
        return button(lower, id, text, rect.GetPosition(), rect.GetSize());
    };
    lowerButton(IDC_DBC_INITIALISE, L"初始化", {109, 207, 50, 14})->Hide();
    lowerButton(IDC_DBC_TEST, L"连接测试", {164, 207, 50, 14});
    lowerButton(wxID_OK, L"确定", {217, 207, 50, 14});
    lowerButton(wxID_CANCEL, L"取消", {271, 207, 50, 14});
    SetAffirmativeId(wxID_OK);
    SetEscapeId(wxID_CANCEL);

    // The rectangles as first laid out. ArrangeForEngine starts from them each time, so repeated
    // engine changes do not add up; they must be taken before its first call.
    m_passwordPromptRect = FindWindow(IDC_DBC_PASSWORDPROMPT)->GetRect();
    m_passwordRect = m_password->GetRect();
    m_hostRect = m_host->GetRect();

    // Command events travel up from child to parent, so binding on the dialog by id also catches
    // the buttons that sit on the lower panel.
    Bind(wxEVT_CHOICE, &CDBConnectDialog::OnEngine, this, IDC_DBC_ENGINE);
    Bind(wxEVT_RADIOBUTTON, &CDBConnectDialog::OnRadio, this, IDC_DBC_BYSETTINGS);
    Bind(wxEVT_RADIOBUTTON, &CDBConnectDialog::OnRadio, this, IDC_DBC_BYSTRING);
    Bind(wxEVT_BUTTON, &CDBConnectDialog::OnBrowse, this, IDC_DBC_BROWSE);
    Bind(wxEVT_BUTTON, &CDBConnectDialog::OnConfigure, this, IDC_DBC_CONFIGURE);
    Bind(wxEVT_BUTTON, &CDBConnectDialog::OnTest, this, IDC_DBC_TEST);
    Bind(
        wxEVT_BUTTON, [](wxCommandEvent&) {}, IDC_DBC_INITIALISE);
    Bind(wxEVT_BUTTON, &CDBConnectDialog::OnOK, this, wxID_OK);
}

// Replaces the model and every field, so anything typed and not yet collected is lost.
void CDBConnectDialog::SetConnInfo(const DBCONNINFO& info) {
    m_info = info;
    m_model.Load(info);
    ShowModel();
}

void CDBConnectDialog::SetInitFlag(int flag) {
    m_initFlag = flag;
    // The initialise button has no function and stays hidden either way.
    if (!flag)
        FindWindow(IDC_DBC_INITIALISE)->Hide();
}

// Setting the choice and radio buttons from code sends no selection events, so the arranging and
// enabling that OnEngine and OnRadio would do is called here. ChangeValue likewise fills the edits
// without a text event.
void CDBConnectDialog::ShowModel() {
    m_engine->SetSelection(m_model.GetSelection() >= 0 ? m_model.GetSelection() : wxNOT_FOUND);
    m_host->ChangeValue(ToWx(m_model.host));
    m_port->ChangeValue(wxString::Format("%d", m_model.port));
    m_file->ChangeValue(ToWx(m_model.filePath));
    m_name->ChangeValue(ToWx(m_model.name));
    m_user->ChangeValue(ToWx(m_model.user));
    m_password->ChangeValue(ToWx(m_model.password));
    m_string->ChangeValue(ToWx(m_model.connectionString));
    m_charset->SetValue(ToWx(m_model.charset));
    (m_model.radio == 1 ? m_byString : m_bySettings)->SetValue(true);
    ArrangeForEngine();
    ApplyRadio();
}

// Copies the fields into the model, hidden and disabled ones included. The engine is not read
// here: the model learns of it through SelectEngine in OnEngine. Call this before using the model
// for anything that must reflect the screen.
void CDBConnectDialog::ReadControls() {
    m_model.host = FromWx(m_host->GetValue());
    m_model.port = TextToInt(FromWx(m_port->GetValue()));
    m_model.filePath = FromWx(m_file->GetValue());
    m_model.name = FromWx(m_name->GetValue());
    m_model.user = FromWx(m_user->GetValue());
    m_model.password = FromWx(m_password->GetValue());
    m_model.connectionString = FromWx(m_string->GetValue());
    m_model.charset = FromWx(m_charset->GetValue());
    m_model.radio = m_byString->GetValue() ? 1 : 0;
}

// Shows, moves and widens the fields for the model's selected engine. It sets visibility only;
// whether a field is enabled is left to ApplyRadio, so either can run without the other.
void CDBConnectDialog::ArrangeForEngine() {
    int kind = m_model.SelectedKind();
    // With a kind outside 0 to 5 the fields stay as they were last arranged.
    if (kind < 0 || kind > 5)
        return;
    DBFieldLayout layout = m_model.Layout();
    // The password prompt and edit are missing from this list on purpose of the code below: they
    // are moved between rows, not shown or hidden.
    for (int id : {IDC_DBC_FILEPROMPT, IDC_DBC_FILEPATH, IDC_DBC_BROWSE, IDC_DBC_HOSTPROMPT, IDC_DBC_HOST,
                   IDC_DBC_PORT, IDC_DBC_NAMEPROMPT, IDC_DBC_NAME, IDC_DBC_USERPROMPT, IDC_DBC_USER,
                   IDC_DBC_CHARSETPROMPT, IDC_DBC_CHARSET}) {
        FindWindow(id)->Show(layout.Shows(id));
    }
    wxWindow* passwordPrompt = FindWindow(IDC_DBC_PASSWORDPROMPT);
    // Only the vertical position comes from the user row; column and size stay as recorded. In
    // dialog units the prompt moves to 89 from 106 and the edit to 87 from 103.
    if (layout.passwordOnUserRow) {
        wxRect userPrompt = FindWindow(IDC_DBC_USERPROMPT)->GetRect();
        passwordPrompt->SetSize(m_passwordPromptRect.x, userPrompt.y, m_passwordPromptRect.width,
                                m_passwordPromptRect.height);
        m_password->SetSize(m_passwordRect.x, m_user->GetRect().y, m_passwordRect.width,
                            m_passwordRect.height);
    } else {
        passwordPrompt->SetSize(m_passwordPromptRect);
        m_password->SetSize(m_passwordRect);
    }
    wxRect host = m_hostRect;
    // GetRight is the last pixel inside the rectangle, hence the + 1. With the host at 196 and the
    // port at 287, 33 wide, the right edge is 319 and the width 319 - 196 + 1 = 124.
    if (layout.hostWide)
        host.width = m_port->GetRect().GetRight() - host.x + 1;
    m_host->SetSize(host);
    // For these two kinds the edit is refreshed from the model, so a port set by SelectEngine
    // appears at once; for the others the text stays as typed.
    if (kind == 3 || kind == 5)
        m_port->ChangeValue(wxString::Format("%d", m_model.port));
}

// Covers hidden fields too, so a field that a later engine change makes visible already has the
// right enabled state.
void CDBConnectDialog::ApplyRadio() {
    for (int id : {IDC_DBC_FILEPROMPT, IDC_DBC_FILEPATH, IDC_DBC_BROWSE, IDC_DBC_HOSTPROMPT, IDC_DBC_HOST,
                   IDC_DBC_NAMEPROMPT, IDC_DBC_NAME, IDC_DBC_USERPROMPT, IDC_DBC_USER, IDC_DBC_PASSWORDPROMPT,
                   IDC_DBC_PASSWORD, IDC_DBC_CHARSETPROMPT, IDC_DBC_CHARSET, IDC_DBC_PORT, IDC_DBC_CONNSTRING,
                   IDC_DBC_CONFIGURE}) {
        FindWindow(id)->Enable(m_model.IsEnabledByRadio(id));
    }
}

void CDBConnectDialog::OnEngine(wxCommandEvent&) {
    int selection = m_engine->GetSelection();
    if (selection == wxNOT_FOUND)
        return;
    // The typed values must reach the model before the engine changes, so that SelectEngine works
    // on what is on the screen and not on older values.
    ReadControls();
    m_model.SelectEngine(selection);
    ArrangeForEngine();
}

void CDBConnectDialog::OnRadio(wxCommandEvent& event) {
    // The model takes the choice from the event's id; the other fields are not read, since
    // enabling depends on the radio value alone.
    m_model.radio = event.GetId() == IDC_DBC_BYSTRING ? 1 : 0;
    ApplyRadio();
}

void CDBConnectDialog::OnBrowse(wxCommandEvent&) {
    CString filter = CDBConnectModel::Text(L"IDD_DBCONNWIZPAGE_ACCESSFILTER",
                                           L"文件数据库(*.mdb;*.cfg)|*.mdb;*.cfg|所有文件(*.*)|*.*||");
    // The Windows filter ends with "||"; wx takes none.
    while (filter.GetLength() > 0 && filter[filter.GetLength() - 1] == L'|')
        filter = filter.Left(filter.GetLength() - 1);
    wxFileDialog chooser(this, wxEmptyString, wxEmptyString, wxEmptyString, ToWx(filter), wxFD_OPEN);
    // Cancelling the chooser leaves the path as it was.
    if (chooser.ShowModal() == wxID_OK)
        m_file->ChangeValue(chooser.GetPath());
}

void CDBConnectDialog::OnConfigure(wxCommandEvent&) {
    CString connection, error;
    // The edit changes only when the call reports success, so an existing connection string
    // survives a cancelled setup.
    if (COXAppUtility::BrowseAndGetODBCConnectionStr(GetWindowHandle(this), connection, error))
        m_string->ChangeValue(ToWx(connection));
}

// Reads the fields first, so the result matches the screen. OnOK takes a nonzero result as
// acceptance.
int CDBConnectDialog::CollectConnInfo(DBCONNINFO& info) {
    ReadControls();
    return m_model.CollectConnInfo(info);
}

void CDBConnectDialog::ShowBox(const CString& text, bool error) {
    // Text and kind are recorded before the package is looked up, so they are kept even when there
    // is no package to show a box.
    m_lastMessage = text;
    m_lastError = error;
    if (ILanguagePackage* language = GetLanguagePackage())
        language->ShowBox(error ? ILanguagePackage::kErrorBox : ILanguagePackage::kInformationBox,
                          GetWindowHandle(this), text);
}

// Starts the connection test on a worker thread so the window keeps responding. Input that
// PrepareTest refuses is reported at once and no thread starts; otherwise the outcome arrives in
// OnTestDone, which ends the testing state.
void CDBConnectDialog::OnTest(wxCommandEvent&) {
    if (m_testing)
        return;
    ReadControls();
    DBCONNINFO info;
    CString message;
    if (!m_model.PrepareTest(info, message))
        return ShowBox(message, true);
    // Assigning to a std::thread that is still joinable ends the program, so the previous worker
    // must be joined before the new one is stored.
    JoinWorker();
    m_testing = true;
    FindWindow(IDC_DBC_TEST)->Disable();
    SetCursor(wxCursor(wxCURSOR_WAIT));
    // The worker gets its own copy of info and reads neither the model nor the controls, which
    // belong to the window's thread. It uses the dialog only as the target of the event, and the
    // destructor's join keeps the dialog alive until then.
    m_worker = std::thread([this, info] {
        DBConnectTestResult result = CDBConnectModel::RunConnectionTest(info);
        auto* done = new wxThreadEvent(wxEVT_THREAD, kTestDoneEvent);
        done->SetInt(result.success ? 1 : 0);
        done->SetString(ToWx(result.message));
        // wxQueueEvent may be called from another thread and takes ownership of the event, so it
        // is neither deleted nor used afterwards.
        wxQueueEvent(this, done);
    });
}

void CDBConnectDialog::OnTestDone(wxThreadEvent& event) {
    // Queuing the event is the worker's last step, so this wait is short.
    JoinWorker();
    m_testing = false;
    FindWindow(IDC_DBC_TEST)->Enable();
    SetCursor(wxNullCursor);
    // The event's number is 1 for success and 0 for failure, so 0 selects the error box.
    ShowBox(FromWx(event.GetString()), event.GetInt() == 0);
}

void CDBConnectDialog::OnOK(wxCommandEvent&) {
    // A zero result keeps the dialog open. On success m_info holds the collected settings before
    // the modal loop ends.
    if (CollectConnInfo(m_info))
        EndModal(wxID_OK);
}

}  // namespace CommonTools
