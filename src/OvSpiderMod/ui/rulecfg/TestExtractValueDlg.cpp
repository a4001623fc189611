/*
 * Builds a test window in which a page is fetched or pasted, cut into blocks and run through one
 * of four extraction methods. The controls hold the working state: each action first copies them
 * into m_model through ReadControls, and the model then does the cutting and extracting. A
 * finished fetch fills the source box and goes straight on to SplitRecords, while RunExtraction
 * reads the blocks back from the list box. Busy events from the page job drive m_busyCount, which
 * decides through IsFetching whether a fetch, a split or a close is accepted.
 */
#include "OvSpiderMod/ui/rulecfg/TestExtractValueDlg.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "OrvoAppLib/IGuiHost.h"
#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvSpiderMod/ui/common/SpiderUiText.h"
#include "OvSpiderMod/ui/rulecfg/WebBlockListBox.h"
#include "OvSpiderMod/ui/rulecfg/WizardPage.h"

namespace SpiderRuleCfg {

namespace {

constexpr const wchar_t* kWord = L"TESTEXTRACT";

using SpiderUi::Tagged;

// The height also picks the style: the default -1 gives a single-line box, while any positive
// height, such as 40 for the post data, gives a multi-line one.
wxTextCtrl* Edit(wxWindow* parent, int id, int height = -1) {
    return Tagged(new wxTextCtrl(parent, wxID_ANY, wxString(), wxDefaultPosition, wxSize(-1, height),
                                 height > 0 ? wxTE_MULTILINE : 0),
                  id);
}

wxStaticText* Label(wxWindow* parent, int id, const wchar_t* text) {
    return Tagged(new wxStaticText(parent, wxID_ANY, text), id);
}

}  // namespace

CTestExtractValueDlg::CTestExtractValueDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, L"信息提取测试", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_job(this, this) {
    auto* sourceBox = new wxStaticBoxSizer(wxVERTICAL, this, L"信息源");
    SpiderUi::SetResourceId(sourceBox->GetStaticBox(), kSourceBox);
    auto* fetchRow = new wxBoxSizer(wxHORIZONTAL);
    fetchRow->Add(Label(this, kURLLabel, L"链接地址:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    fetchRow->Add(m_url = Edit(this, kURL), 1, wxRIGHT, 4);
    // This button and the split button below have no member pointer. ApplyEnabling, OnBusy and
    // OnButton find them again by resource id, so the tags must stay unique among the dialog's
    // children.
    auto* fetch = Tagged(new wxButton(this, wxID_ANY, L"开始采集"), kFetch);
    fetchRow->Add(fetch);
    sourceBox->Add(fetchRow, 0, wxEXPAND | wxALL, 4);
    auto* postRow = new wxBoxSizer(wxHORIZONTAL);
    postRow->Add(m_usePostData = Tagged(new wxCheckBox(this, wxID_ANY, L"访问数据:"), kUsePostData), 0,
                 wxRIGHT, 4);
    postRow->Add(m_postData = Edit(this, kPostData, 40), 1, wxEXPAND);
    sourceBox->Add(postRow, 0, wxEXPAND | wxALL, 4);
    sourceBox->Add(m_source = Edit(this, kSource, 140), 1, wxEXPAND | wxALL, 4);
    auto* blockRow = new wxBoxSizer(wxHORIZONTAL);
    blockRow->Add(m_perBlock = Tagged(new wxCheckBox(this, wxID_ANY, L"页内多条记录循环标识"), kPerBlock), 0,
                  wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    blockRow->Add(m_marker = Edit(this, kMarker), 1, wxRIGHT, 4);
    auto* split = Tagged(new wxButton(this, wxID_ANY, L"提取测试"), kSplit);
    blockRow->Add(split);
    sourceBox->Add(blockRow, 0, wxEXPAND | wxALL, 4);
    m_blocks = Tagged(new CWebBlockListBox(this, wxID_ANY, wxSize(-1, 90)), kBlocks);
    sourceBox->Add(m_blocks, 0, wxEXPAND | wxALL, 4);

    auto* resultBox = new wxStaticBoxSizer(wxVERTICAL, this, L"提取结果值");
    SpiderUi::SetResourceId(resultBox->GetStaticBox(), kResultBox);
    resultBox->Add(m_result = Edit(this, kResult, 90), 1, wxEXPAND | wxALL, 4);

    auto* methodBox = new wxStaticBoxSizer(wxVERTICAL, this, L"提取方式");
    SpiderUi::SetResourceId(methodBox->GetStaticBox(), kMethodBox);
    // The position in these two arrays is the method number. ReadControls and ShowMethod use the
    // same number as the index into m_methods and m_methodWindows, so texts, ids and the
    // TESTEXTRACT constants must keep one order.
    const wchar_t* methodTexts[] = {L"使用正则表达式", L"使用智能标签", L"使用特征符", L"使用前后标识符"};
    const int methodIds[] = {1358, 1359, 1360, 1362};
    methodBox->Add(RadioRow(this, m_methods, methodTexts, methodIds,
                            [this](wxCommandEvent&, int method) {
                                // The typed texts are saved first, then the method is set from the
                                // callback's own argument, so the clicked choice wins over
                                // whatever ReadControls found in the radio buttons.
                                ReadControls();
                                m_model.method = method;
                                ShowMethod();
                            }),
                   0, wxALL, 4);
    auto* boxes = new wxFlexGridSizer(3, wxSize(6, 4));
    boxes->AddGrowableCol(1);
    // Adds one grid row and registers its windows under the method, so that ShowMethod can show or
    // hide them together. A method may own several rows: the two TESTEXTRACT_MARKS calls below
    // leave six windows in its list, a label, a box and a check box for each mark.
    auto addRow = [&](int method, int labelId, const wchar_t* text, wxTextCtrl* edit, wxWindow* extra) {
        wxStaticText* label = Label(this, labelId, text);
        boxes->Add(label, 0, wxALIGN_CENTER_VERTICAL);
        boxes->Add(edit, 1, wxEXPAND);
        // The grid has three columns and fills them in order, so a row without a check box needs
        // an empty third cell. Without it the next label would slide up into this row.
        if (extra)
            boxes->Add(extra, 0, wxALIGN_CENTER_VERTICAL);
        else
            boxes->AddSpacer(0);
        m_methodWindows[method].insert(m_methodWindows[method].end(), {label, edit});
        if (extra)
            m_methodWindows[method].push_back(extra);
    };
    addRow(TESTEXTRACT_REGEXPR, 1444, L"正则表达式", m_regExpr = Edit(this, kRegExpr), nullptr);
    addRow(TESTEXTRACT_FIELDTAG, 1477, L"智能标签", m_fieldTag = Edit(this, kFieldTag), nullptr);
    addRow(TESTEXTRACT_CHARACTER, 1413, L"特征符", m_character = Edit(this, kCharacter), nullptr);
    addRow(TESTEXTRACT_MARKS, 1414, L"前标识", m_preFix = Edit(this, kPreFix, 40),
           m_incPreFix = Tagged(new wxCheckBox(this, wxID_ANY, L"包含前标识符"), kIncPreFix));
    addRow(TESTEXTRACT_MARKS, 1416, L"后标识", m_subFix = Edit(this, kSubFix, 40),
           m_incSubFix = Tagged(new wxCheckBox(this, wxID_ANY, L"包含后标识符"), kIncSubFix));
    methodBox->Add(boxes, 0, wxEXPAND | wxALL, 4);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    AddCloseButtons(this, buttons, L"确定", L"取消");

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(sourceBox, 1, wxEXPAND | wxALL, 8);
    sizer->Add(methodBox, 0, wxEXPAND | wxLEFT | wxRIGHT, 8);
    sizer->Add(resultBox, 0, wxEXPAND | wxALL, 8);
    sizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
    SetSizer(sizer);
    SpiderUi::TranslateWindow(this, kWord);

    for (wxCheckBox* box : {m_usePostData, m_perBlock})
        box->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { ApplyEnabling(); });
    Bind(wxEVT_BUTTON, &CTestExtractValueDlg::OnButton, this);
    Bind(SpiderUi::EVT_WIZARD_BUSY, &CTestExtractValueDlg::OnBusy, this);
    // The windows of the unused methods are hidden before Fit measures the dialog, so the first
    // size is made for the selected method only.
    ShowMethod();
    ApplyEnabling();
    Fit();
}

// The job's work and its answer both hold this dialog's pointer, so the job is waited for while
// the controls and the model still exist.
CTestExtractValueDlg::~CTestExtractValueDlg() {
    m_job.Wait();
}

// Copies every input into the model, except the post data check box, which only matters for
// enabling. Only the address is trimmed; blanks in the marker, the marks and the expressions are
// kept, since they can be part of what is searched for.
void CTestExtractValueDlg::ReadControls() {
    m_model.url = FromWx(m_url->GetValue()).Trim();
    m_model.postData = FromWx(m_postData->GetValue());
    m_model.source = FromWx(m_source->GetValue());
    m_model.perBlock = m_perBlock->GetValue() ? 1 : 0;
    m_model.marker = FromWx(m_marker->GetValue());
    // If no radio button is set, the model keeps the method it had.
    for (int i = 0; i < 4; ++i)
        if (m_methods[i]->GetValue())
            m_model.method = i;
    m_model.regExpr = FromWx(m_regExpr->GetValue());
    m_model.fieldTag = FromWx(m_fieldTag->GetValue());
    m_model.character = FromWx(m_character->GetValue());
    m_model.preFix = FromWx(m_preFix->GetValue());
    m_model.subFix = FromWx(m_subFix->GetValue());
    m_model.incPreFix = m_incPreFix->GetValue() ? 1 : 0;
    m_model.incSubFix = m_incSubFix->GetValue() ? 1 : 0;
}

// Makes the radio buttons and the visible rows follow m_model.method, so the model must be up to
// date before this is called. Layout then closes the gaps left by hidden windows.
void CTestExtractValueDlg::ShowMethod() {
    for (int i = 0; i < 4; ++i) {
        m_methods[i]->SetValue(i == m_model.method);
        for (wxWindow* window : m_methodWindows[i])
            window->Show(i == m_model.method);
    }
    Layout();
}

// Safe to repeat at any time, as it derives every state from the check boxes and the busy count.
// The split button needs both conditions: with the marker box ticked it is still disabled during a
// fetch, and comes back when OnBusy calls this again.
void CTestExtractValueDlg::ApplyEnabling() {
    m_postData->Enable(m_usePostData->GetValue());
    const bool perBlock = m_perBlock->GetValue();
    m_marker->Enable(perBlock);
    m_blocks->Enable(perBlock);
    // GetChildren lists direct children only. The search works because the buttons are created
    // with the dialog as parent, not with the static box around them.
    for (wxWindow* child : GetChildren())
        if (SpiderUi::GetResourceId(child) == kSplit)
            child->Enable(perBlock && !IsFetching());
}

// Does nothing for a blank address or while another fetch is running, so answers of two fetches
// cannot overwrite each other.
void CTestExtractValueDlg::FetchSourcePage() {
    ReadControls();
    if (m_model.url.IsEmpty() || IsFetching())
        return;
    // The job gets copies of the strings, because the model may be rewritten by ReadControls while
    // the page is loading.
    const CString url = m_model.url;
    const CString postData = m_model.postData;  // sent whether 1361 is ticked or not
    m_job.Start([this, url, postData]() -> SpiderUi::CPageJob::Answer {
        const CString page = CTestExtractValueModel::FetchSourcePage(url, postData);
        // The work only returns this closure and touches no control itself. The controls are
        // changed when the job hands the answer back, which has to happen on the GUI thread.
        return [this, page] {
            m_source->ChangeValue(ToWx(page));
            SplitRecords();
        };
    });
}

void CTestExtractValueDlg::SplitRecords() {
    ReadControls();
    // An empty source leaves the list as it was; the old blocks are cleared only once there is
    // text to cut.
    if (m_model.source.IsEmpty())
        return;
    m_blocks->Clear();
    CStringArray blocks;
    CTestExtractValueModel::SplitRecords(m_model.source, m_model.marker, blocks);
    for (INT_PTR i = 0; i < blocks.GetSize(); ++i)
        m_blocks->Append(ToWx(blocks[i]));
}

// On success the result box is replaced as a whole; on failure it keeps the text of the previous
// run.
void CTestExtractValueDlg::RunExtraction() {
    ReadControls();
    CStringArray blocks;
    // The blocks are passed on whether or not the per-block box is ticked; the model holds that
    // flag in perBlock.
    for (unsigned int i = 0; i < m_blocks->GetCount(); ++i)
        blocks.Add(FromWx(m_blocks->GetString(i)));
    if (!m_model.RunExtraction(blocks)) {
        // The message needs the application and its GUI host. If either is absent, the failure
        // ends here without a message.
        IOXWinApp* app = GetAppInterface();
        if (IGuiHost* host = app ? app->GetGuiHost() : nullptr)
            host->MessageBox(nullptr, m_model.errorText, CString(), MB_OK | MB_ICONERROR);
        return;
    }
    m_result->ChangeValue(ToWx(m_model.resultText));
}

void CTestExtractValueDlg::OnButton(wxCommandEvent& event) {
    // The fetch and split buttons were made with wxID_ANY, so only their resource ids identify
    // them, while OK and Cancel are told apart by their wx ids.
    const int id = SpiderUi::GetResourceId(dynamic_cast<wxWindow*>(event.GetEventObject()));
    if (id == kFetch) {
        FetchSourcePage();
    } else if (id == kSplit) {
        SplitRecords();
    } else if (event.GetId() == wxID_OK) {
        RunExtraction();  // stays open
    } else if (event.GetId() == wxID_CANCEL) {
        // Closing is refused while a fetch runs, because its answer would still write into this
        // dialog.
        if (!IsFetching())
            EndModal(wxID_CANCEL);
    } else {
        event.Skip();
    }
}

void CTestExtractValueDlg::OnBusy(wxCommandEvent& event) {
    // A nonzero value counts one job in and zero counts one out: 0, 1, 0 for a single fetch. The
    // lower bound of 0 keeps a surplus end event from making the count negative, which would break
    // the idle test.
    m_busyCount = std::max(0, m_busyCount + (event.GetInt() ? 1 : -1));
    const bool idle = m_busyCount == 0;
    for (wxWindow* child : GetChildren())
        if (const int id = SpiderUi::GetResourceId(child); id == kFetch || id == 2)
            child->Enable(idle);
    // Must follow the count change, since the split button's state depends on IsFetching.
    ApplyEnabling();
}

}  // namespace SpiderRuleCfg
