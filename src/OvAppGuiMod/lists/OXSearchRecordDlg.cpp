/*
 * Lets the user put together a search condition on one form's table and hands it back as bound
 * SQL. The chosen form fills the field list, the chosen field decides the operators and which
 * value control is visible, and adding turns field, operator and value into a comparison for the
 * condition model. The condition box and the model hold the same text, so handlers that change the
 * condition pull the box into the model, change the model and write the text back. Finding joins
 * the condition with the date range, may run configured acts with the filter, and ends the dialog
 * when the model's verdict says so. Lists shown to the user run beside vectors of ids, codes or
 * pointers with the same index and must be filled and cleared together.
 */
#include "OvAppGuiMod/lists/OXSearchRecordDlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/datectrl.h>
#include <wx/dateevt.h>
#include <wx/dcclient.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXErrorBoxes.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXMarkup.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OrvoPlatform/gui/WindowHandles.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvAppGuiMod/pages/AppGuiModHelpers.h"
#include "OvAppGuiMod/pages/OXHandlerBase.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysActInst.h"
#include "OvComClient/metadata/ISysStatusDict.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvComClient/metadata/ISysTableFields.h"
#include "OvComClient/services/ILanguagePackage.h"
#include "OvComClient/services/ISQLBuilder.h"
#include "OvComClient/services/ISQLClient.h"

namespace SearchRecord {

namespace {

CString Decimal(int value) {
    CString text;
    text.Format(L"%d", value);
    return text;
}

// wxDateTime counts months from 0 and COleDateTime from 1, hence the added 1: January comes as 0
// and is passed as 1. The time is set to midnight whatever the picker holds.
COleDateTime FromPicker(wxDatePickerCtrl* picker) {
    wxDateTime value = picker->GetValue();
    return COleDateTime(value.GetYear(), value.GetMonth() + 1, value.GetDay(), 0, 0, 0);
}

// Texts of the section "APPGUIMODULE" have their own lookup; for the others the section goes along
// to GetLanguageText. Both get the default text as well.
CString MessageOf(int message) {
    const SearchMessageText& text = CSearchConditionModel::MessageText(message);
    CString section = text.section;
    if (section == L"APPGUIMODULE")
        return GetAppGuiModuleText(text.id, text.defaultText);
    return GetLanguageText(text.id, text.defaultText, text.section);
}

}  // namespace

// ---- the value edit

COXStaticRefEdit::COXStaticRefEdit(wxWindow* parent, int id, const wxPoint& at, const wxSize& size)
    : wxPanel(parent, id, at, size) {
    // The model turns instance ids into names through this callback. It captures nothing, and
    // without an SQL client the name is empty; an error of the lookup is not shown.
    m_model.SetNameLookup([](int resId, int instId, int position) {
        ISQLClient* sql = GetSQLClient();
        CString error;
        return sql ? sql->GetResInstName(resId, instId, position, &error) : CString();
    });
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    m_text = new wxTextCtrl(this, wxID_ANY);
    m_browse =
        new wxButton(this, wxID_ANY, "...", wxDefaultPosition, wxSize(size.y + 4, size.y), wxBU_EXACTFIT);
    // Only the text has a stretch factor, so it takes over the width of the browse button when
    // that is hidden and Layout runs.
    sizer->Add(m_text, 1, wxEXPAND);
    sizer->Add(m_browse, 0, wxEXPAND);
    SetSizer(sizer);
    m_browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); });
    SetPlain();
}

// Changes the controls alone and leaves the model's reference setup as it was. ChangeValue is used
// because, unlike SetValue, it sends no text event.
void COXStaticRefEdit::SetPlain() {
    m_text->SetEditable(true);
    m_text->ChangeValue(wxString());
    m_browse->Hide();
    Layout();
}

// The model learns the reference type before the ids are emptied, so the text drawn next belongs
// to the new reference. The box becomes read-only because the value is the list of ids held by the
// model, and typed text would not change it.
void COXStaticRefEdit::SetReference(int refType, int refId, int refSqlExePos) {
    m_model.SetupForRefType(refType, refId, refSqlExePos);
    SetRefInstIDs(CString());
    m_text->SetEditable(false);
    m_browse->Show();
    Layout();
}

// The box shows the model's text for the ids, not the ids themselves; callers that need the value
// read the ids back from the model.
void COXStaticRefEdit::SetRefInstIDs(const CString& ids) {
    m_model.SetRefInstIDs(ids);
    m_text->ChangeValue(ToWx(m_model.Text()));
}

CString COXStaticRefEdit::GetText() const {
    return FromWx(m_text->GetValue());
}

void COXStaticRefEdit::SetText(const CString& text) {
    m_text->ChangeValue(ToWx(text));
}

// Builds the context XML for the select act. The entries of values become arguments; the result is
// empty when the act or the context is not to be had.
CString COXStaticRefEdit::BuildCurrentContext(COXObject* values, int actInstId) {
    IComClientObject* metadata = ::GetClientObject();
    ISysActInst* inst = metadata ? metadata->GetSysActInst(actInstId) : nullptr;
    ReleaseObjectPtr<ISysActInstContext> context(CreateActInstContext());
    if (!inst || !context)
        return CString();
    context->SetActInst(inst);
    context->SetContextName(L"CTX_StaticRefEdit");
    // Parent and top window are both the window that holds this control; only the current window
    // is the control itself.
    HWND parent = GetWindowHandle(GetParent());
    context->SetParentWnd(parent);
    context->SetTopWnd(parent);
    context->SetCurWnd(GetWindowHandle(this));
    if (values) {
        POSITION pos = values->GetStartPosition();
        while (pos) {
            CString key, value;
            values->GetNextAssoc(pos, key, value);
            context->SetArg(key, value);
        }
    }
    CString xml;
    context->BuildCallerContextsXML(xml);
    return xml;
}

// Runs the select act of the referenced resource with the model's browse values as arguments and
// lets the model merge the answer. The text is rewritten only when the merge reports success, so
// otherwise the earlier choice stays on screen.
void COXStaticRefEdit::OnBrowse() {
    if (m_model.RefResId() < 1)
        return;
    COXObject values;
    m_model.BrowseValues(values);
    IComClientObject* metadata = ::GetClientObject();
    IResObject* res = metadata ? metadata->GetResObject(m_model.RefResId(), 0, nullptr) : nullptr;
    int selectId = res ? res->GetSelectInsID() : 0;
    IOXWinApp* app = GetAppInterface();
    // The order of the tests matters: selectId can be above 0 only when metadata gave a resource,
    // so metadata is not null by the time it is used here.
    if (selectId <= 0 || !metadata->GetSysActInst(selectId) || !app)
        return;
    CString answer = app->ActInvoke(selectId, BuildCurrentContext(&values, selectId));
    if (m_model.MergeAnswer(answer, false))
        m_text->ChangeValue(ToWx(m_model.Text()));
}

// ---- the dialog

wxPoint COXSearchRecordDlg::At(int x, int y) const {
    // Positions and sizes in this dialog are in dialog units, so the layout follows the dialog
    // font instead of being fixed in pixels.
    return ConvertDialogToPixels(wxPoint(x, y));
}

wxSize COXSearchRecordDlg::Size(int w, int h) const {
    return ConvertDialogToPixels(wxSize(w, h));
}

// Makes the controls first, then reads the context and fills them. SetupForms needs both the
// controls and the parameters of ReadParams, and the final OnFieldChange needs the fields that
// SetupForms loaded.
COXSearchRecordDlg::COXSearchRecordDlg(wxWindow* parent, const CString& contextXml)
    : wxDialog(parent, 157, ToWx(CString(L"查找记录"))) {
    SetClientSize(Size(351, 231));
    SetBackgroundColour(*wxWHITE);
    // The lower strip below the separator has the button face.
    auto* face = new wxPanel(this, wxID_ANY, At(0, 205), Size(351, 26));
    face->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
    // The strip covers y 205 to 231, where the find and cancel buttons lie at y 211, so it has to
    // sit below them in the window order.
    face->Lower();
    auto label = [this](int id, const wchar_t* text, int x, int y, int w, int h, long style = 0) {
        return new wxStaticText(this, id, ToWx(CString(text)), At(x, y), Size(w, h), style);
    };
    auto button = [this](int id, const wchar_t* text, int x, int y, int w, int h) {
        return new wxButton(this, id, ToWx(CString(text)), At(x, y), Size(w, h));
    };
    auto* picture = new wxPanel(this, 5001, At(0, 0), Size(102, 204));
    picture->SetBackgroundColour(wxColour(0, 128, 0));
    wxStaticText* title = label(1344, L"静态", 110, 11, 235, 8);
    title->SetLabel(ToWx(GetAppGuiModuleText(L"ID_SEARCHDIALOG_SEARCHWIZTITLE", L"请设置表单信息查询条件:")));
    wxFont bold = title->GetFont();
    bold.SetWeight(wxFONTWEIGHT_BOLD);
    title->SetFont(bold);
    title->SetForegroundColour(wxColour(0, 128, 0));
    m_formLabel = label(1168, L"选择查询表单", 109, 31, 51, 8, wxALIGN_RIGHT);
    m_forms = new wxChoice(this, 1138, At(163, 29), Size(183, 12));
    label(1486, L"字段:", 162, 47, 72, 10);
    label(1607, L"操作符:", 235, 46, 40, 12);
    label(1608, L"值:", 277, 47, 68, 10);
    m_fieldList = new wxChoice(this, 1139, At(163, 62), Size(72, 12));
    m_operators = new wxChoice(this, 1141, At(236, 62), Size(40, 12));
    // The value edit, the date picker and the status list share one place at (277, 61).
    // OnFieldChange shows the one that fits the field; until then the value edit is the visible
    // one.
    m_value = new COXStaticRefEdit(this, 1058, At(277, 61), Size(69, 14));
    m_date = new wxDatePickerCtrl(this, 1173, wxDefaultDateTime, At(277, 61), Size(68, 14));
    m_date->Hide();
    m_status = new wxChoice(this, 1059, At(277, 61), Size(68, 12));
    m_status->Hide();
    // The pieces bring their own leading blank, which parts a word from the text before it. The
    // closing bracket has none because it may follow the text directly.
    button(4022, L"并且", 108, 76, 25, 15)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnPiece(L" AND"); });
    button(4023, L"或者", 134, 76, 25, 15)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnPiece(L" OR"); });
    button(4014, L"非(NOT)", 108, 94, 52, 15)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        OnPiece(L" NOT");
    });
    button(4024, L"(", 108, 111, 25, 15)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnPiece(L" ("); });
    button(4025, L")", 134, 111, 25, 15)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnPiece(L")"); });
    button(4026, L"增加", 108, 129, 25, 15)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAdd(); });
    button(4027, L"后退", 134, 129, 25, 15)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBack(); });
    button(4028, L"清    空", 108, 146, 52, 15)->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnClear(); });
    m_condition = new wxTextCtrl(this, 4032, wxString(), At(163, 76), Size(183, 85), wxTE_MULTILINE);
    // Passes typing on to the model as it happens. ShowCondition sets m_settingText, so text
    // written from the model is not taken back as typed text.
    m_condition->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        if (!m_settingText)
            m_model.SetConditionText(FromWx(m_condition->GetValue()));
    });
    m_rangeCheck = new wxCheckBox(this, 1145, ToWx(CString(L"设定日期")), At(108, 173), Size(48, 10));
    m_fromLabel = label(1171, L"从", 164, 174, 9, 8);
    m_rangeStart = new wxDatePickerCtrl(this, 1164, wxDefaultDateTime, At(182, 171), Size(66, 15));
    m_toLabel = label(1172, L"到", 254, 174, 15, 8);
    m_rangeEnd = new wxDatePickerCtrl(this, 1165, wxDefaultDateTime, At(274, 171), Size(72, 15));
    m_secondCheck = new wxCheckBox(this, 1144, ToWx(CString(L"二次查找")), At(108, 190), Size(239, 10));
    new wxStaticLine(this, 8009, At(0, 204), Size(355, 1));
    auto* find = button(wxID_OK, L"查找", 236, 211, 50, 14);
    find->SetDefault();
    // The handler does not skip the event, so the default wxDialog treatment of wxID_OK does not
    // run and the dialog stays open until OnFind ends it. Cancel has no handler here and relies on
    // that default treatment.
    find->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnFind(); });
    button(wxID_CANCEL, L"取消", 289, 211, 50, 14);
    // The choice entries and m_formIds are filled row by row together, so the selection index
    // gives the form id.
    m_forms->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) {
        int at = m_forms->GetSelection();
        if (at >= 0 && at < static_cast<int>(m_formIds.size())) {
            m_formId = m_formIds[at];
            LoadSearchFields(m_formId);
        }
    });
    m_fieldList->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnFieldChange(); });
    m_rangeCheck->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        bool on = m_rangeCheck->GetValue();
        for (wxWindow* window :
             std::initializer_list<wxWindow*>{m_fromLabel, m_toLabel, m_rangeStart, m_rangeEnd})
            window->Show(on);
    });

    // Start: translation, parameters, forms, hidden parts, the start operators.
    m_context = CreateActInstContext();
    // A context that does not load is dropped, leaving m_context null. The later users test for
    // that: ReadParams returns at once, and the contexts built for acts get no caller.
    if (m_context && !m_context->InitFromXML(contextXml)) {
        m_context->Release();
        m_context = nullptr;
    }
    if (ILanguagePackage* language = GetLanguagePackage())
        language->TranslateDialog(GetWindowHandle(this), L"ID_SEARCHDIALOG", L"");
    ReadParams();
    SetupForms();
    for (wxWindow* window :
         std::initializer_list<wxWindow*>{m_fromLabel, m_toLabel, m_rangeStart, m_rangeEnd})
        window->Hide();
    m_rangeCheck->Show(m_rangeVisible != 0);
    m_secondCheck->Show(m_secondVisible != 0);
    // A second search makes sense only after a first one, so the box starts disabled and OnFind
    // enables it when the model allows it.
    m_secondCheck->Disable();
    std::vector<SearchOperator> operators;
    CSearchConditionModel::StartOperators(operators);
    // These operators stand until OnFieldChange replaces them with those of a field. The last one
    // is preselected, and with an empty list the index becomes -1, which means no selection.
    for (const SearchOperator& op : operators) {
        m_operators->Append(ToWx(op.textId.IsEmpty() ? op.text : GetAppGuiModuleText(op.textId, op.text)));
        m_operatorCodes.push_back(op.code);
    }
    m_operators->SetSelection(static_cast<int>(m_operatorCodes.size()) - 1);
    // Selecting an entry in code sends no wxEVT_CHOICE, so the operators and value control for the
    // first field have to be set up by this direct call.
    OnFieldChange();
    m_model.SetCloseOnFind(m_closeOnFind != 0);
    // The callback reads m_formId when it is called, so the condition is tested against the form
    // chosen at that moment. It holds this, so the model must not call it after the dialog is
    // gone.
    m_model.SetConditionCheck([this](const CString& condition, CString& error) {
        IComClientObject* metadata = ::GetClientObject();
        IResObject* res = metadata ? metadata->GetResObject(m_formId, m_formPos, nullptr) : nullptr;
        ISQLClient* sql = GetSQLClient();
        // The table name is pasted into the statement as text, so it has to pass as a plain SQL
        // name before the query is built.
        if (!res || !sql || !COXStringHelper::IsSQLName(res->GetTableName())) {
            error = MessageOf(SEARCHMSG_SELECTSHEET);
            return 0;
        }
        // Reads no row: only whether the text prepares as one expression on the table, in the
        // application database whose engine the comparisons are written for.
        CString check =
            L"SELECT COUNT(*) FROM " + res->GetTableName() + L" WHERE (" + condition + L") AND 1=0";
        // The brackets put around the condition matter: with "A=1 OR B=2" and no brackets, AND 1=0
        // would bind to B=2 alone and rows with A=1 would still be counted.
        COXObject record;
        CStringArray none;
        return sql->ReadQueryRecord(check, none, &record, 1, &error);
    });
}

COXSearchRecordDlg::~COXSearchRecordDlg() {
    // The dialog holds the context as a plain pointer and has to release it itself; it is null
    // when the XML did not load.
    if (m_context)
        m_context->Release();
}

// Without a context the members keep the values they had. Has to run before SetupForms, which uses
// the form id, its position, the form SQL and the field filter read here.
void COXSearchRecordDlg::ReadParams() {
    if (!m_context)
        return;
    m_formSql = m_context->GetParam(L"PAM_SELECTRESSQL", 1);
    m_formSqlPos = m_context->GetIntParam(L"PAM_SELECTRESSQLEXEPOS", 1);
    m_formListVisible = m_context->GetIntParam(L"PAM_TABLECOMBBOXVISIBLE", 1);
    m_rangeField = m_context->GetParam(L"PAM_DATERANGEFIELD", 1);
    m_rangeVisible = m_context->GetIntParam(L"PAM_DATERANGEVISIBLE", 1);
    m_secondVisible = m_context->GetIntParam(L"PAM_SECONDSEARCHVISIBLE", 1);
    m_fieldFilter = m_context->GetParam(L"PAM_LISTFIELDSFILTER", 1);
    m_onFindIds = m_context->GetParam(L"PAM_ONOKACTINSIDS", 1);
    m_closeOnFind = m_context->GetIntParam(L"PAM_ONOKCLOSEDIALOG", 1);
    // PAM_GETINITSEARCHRESID picks the source of the initial form: when it is not 0 the id comes
    // from PAM_SELINITSEARCHRESID, otherwise from PAM_INITSEARCHRESID.
    m_formId = m_context->GetIntParam(L"PAM_GETINITSEARCHRESID", 1)
                   ? m_context->GetIntParam(L"PAM_SELINITSEARCHRESID", 1)
                   : m_context->GetIntParam(L"PAM_INITSEARCHRESID", 1);
    m_formPos = m_context->GetIntParam(L"PAM_SEARCHRESATPOS", 1);
}

void COXSearchRecordDlg::SetupForms() {
    // The form choice is hidden only when the initial form really loads. If it does not, the
    // choice stays visible and is filled below, so the user can still pick a form.
    if (!m_formListVisible && LoadSearchFields(m_formId)) {
        m_formLabel->Hide();
        m_forms->Hide();
        return;
    }
    if (!m_formSql.IsEmpty()) {
        ISQLClient* sql = GetSQLClient();
        COXRecordSet rows;
        CString error;
        if (!sql || !sql->ReadQueryRecords(m_formSql, &rows, m_formSqlPos, &error)) {
            ShowMessage(error);
        } else {
            // Each row adds one entry to the choice and one id to m_formIds, which keeps the row
            // number valid as the index of both. If several rows carry the initial id, the last of
            // them is selected.
            for (int i = 0; i < rows.GetCount(); ++i) {
                COXObject* row = rows.GetAt(i);
                int id = COXStringHelper::ParseINT(row->GetValue(L"PAM_ITEMDATA"));
                m_forms->Append(ToWx(row->GetValue(L"PAM_ITEMTEXT")));
                m_formIds.push_back(id);
                if (id == m_formId)
                    m_forms->SetSelection(i);
            }
        }
    }
    // Fields are loaded here only when the initial form was among the rows. Otherwise nothing is
    // selected and the field list stays empty until the user picks a form.
    int at = m_forms->GetSelection();
    if (at >= 0) {
        m_formId = m_formIds[at];
        LoadSearchFields(m_formId);
    }
}

// Returns 1 once the form is found, even if the filter leaves no field. On 0 the lists are
// untouched, since both early returns come before the clearing.
int COXSearchRecordDlg::LoadSearchFields(int formId) {
    if (formId <= 0)
        return 0;
    IComClientObject* metadata = ::GetClientObject();
    IResObject* res = metadata ? metadata->GetResObject(formId, m_formPos, nullptr) : nullptr;
    if (!res)
        return 0;
    m_fieldList->Clear();
    m_fields.clear();
    // The status values belong to a field of the form shown before, so they go together with the
    // field list.
    m_status->Clear();
    m_statusValues.clear();
    ISysTableFields* fields = res->GetTableFields();
    CArray<ISysTableField*>* list = fields ? fields->GetFields() : nullptr;
    for (INT_PTR i = 0; list && i < list->GetSize(); ++i) {
        ISysTableField* field = list->GetAt(i);
        // The filter is an expression worked out on the properties of each field. Only a result of
        // 1 keeps the field, so any other result drops it; an empty filter keeps all.
        if (!m_fieldFilter.IsEmpty() &&
            COXStringHelper::CalcBOOLExpress(m_fieldFilter, field->GetProps()) != 1)
            continue;
        m_fieldList->Append(
            ToWx(field->GetFieldChnName().IsEmpty() ? field->GetFieldName() : field->GetFieldChnName()));
        // Must follow each Append, because CurrentField finds the field by the index of the
        // choice. The dialog keeps bare pointers and does not release them.
        m_fields.push_back(field);
    }
    if (!m_fields.empty())
        m_fieldList->SetSelection(0);
    m_value->SetText(CString());
    return 1;
}

// Null when nothing is selected, as the selection is then -1; callers have to test for it.
ISysTableField* COXSearchRecordDlg::CurrentField() const {
    int at = m_fieldList->GetSelection();
    return at >= 0 && at < static_cast<int>(m_fields.size()) ? m_fields[at] : nullptr;
}

void COXSearchRecordDlg::SelectField(int index) {
    m_fieldList->SetSelection(index);
    OnFieldChange();
}

// Fits the operators and the value control to the chosen field. Without a field, everything stays
// as it was.
void COXSearchRecordDlg::OnFieldChange() {
    ISysTableField* field = CurrentField();
    if (!field)
        return;
    int refType = field->GetRefType();
    std::vector<int> codes;
    // Gives up only when there are no operator codes and the reference type is also outside 0 to
    // 4. A type within that range goes on even without codes; the operator list is then empty and
    // OnAdd asks for an operator.
    if (!CSearchConditionModel::OperatorCodes(refType, field->GetFieldType(), codes) && refType != 0 &&
        refType != 1 && refType != 2 && refType != 3 && refType != 4)
        return;
    m_status->Clear();
    m_statusValues.clear();
    m_operators->Clear();
    m_operatorCodes.clear();
    // Hides the other two controls in the same pass, since all three lie on top of each other.
    auto show = [this](wxWindow* shown) {
        for (wxWindow* window : std::initializer_list<wxWindow*>{m_value, m_date, m_status})
            window->Show(window == shown);
    };
    // Reference type 1 offers the entries of a status dictionary. The list shows STATUSNAME while
    // m_statusValues keeps the SYSRESID that goes into the comparison.
    if (refType == 1) {
        show(m_status);
        IComClientObject* metadata = ::GetClientObject();
        ISysStatusDict* dict = metadata ? metadata->GetSysStatusDict(field->GetRefID()) : nullptr;
        CArray<COXObject*>* items = dict ? dict->GetItems() : nullptr;
        for (INT_PTR i = 0; items && i < items->GetSize(); ++i) {
            m_status->Append(ToWx(items->GetAt(i)->GetValue(L"STATUSNAME")));
            m_statusValues.push_back(COXStringHelper::ParseINT(items->GetAt(i)->GetValue(L"SYSRESID")));
        }
        if (!m_statusValues.empty())
            m_status->SetSelection(0);
    } else if (refType >= 2 && refType <= 4) {
        show(m_value);
        // Also empties the ids chosen for an earlier field, so they cannot end up in a comparison
        // on this one.
        m_value->SetReference(refType, field->GetRefID(), field->GetRefSQLExePos());
    } else if (refType == 0) {
        int type = field->GetFieldType();
        if (type == 1)
            show(m_date);
        else if (type == 0 || type == 2 || type == 3 || type == 4)
            show(m_value);
        // Undoes what a reference field may have left behind: the read-only text and the visible
        // browse button.
        m_value->SetPlain();
    }
    for (int code : codes) {
        const SearchMessageText& text = CSearchConditionModel::OperatorText(code);
        m_operators->Append(ToWx(GetAppGuiModuleText(text.id, text.defaultText)));
        m_operatorCodes.push_back(code);
    }
    if (!m_operatorCodes.empty())
        m_operators->SetSelection(0);
    Layout();
}

// The text is passed as an argument and not as the format, so a percent sign in it, as in a LIKE
// pattern, is not read as a placeholder. Without a language package nothing is shown.
void COXSearchRecordDlg::ShowMessage(const CString& text) {
    if (ILanguagePackage* language = GetLanguagePackage())
        language->ShowErrorBox(GetWindowHandle(this), L"%s", text);
}

void COXSearchRecordDlg::ShowCondition() {
    m_settingText = true;
    m_condition->ChangeValue(ToWx(m_model.ConditionText()));
    m_settingText = false;
}

// What stands in the box wins over the model. The model is set only when the two differ, so a
// condition the user did not edit is not handed back as typed text.
void COXSearchRecordDlg::SyncConditionFromBox() {
    CString box = FromWx(m_condition->GetValue());
    if (box != m_model.ConditionText())
        m_model.SetConditionText(box);
}

// The order is pull, change, show. Without the pull, ShowCondition would overwrite any text in the
// box that the model does not have yet.
void COXSearchRecordDlg::OnPiece(const wchar_t* piece) {
    SyncConditionFromBox();
    m_model.AppendPiece(piece);
    ShowCondition();
}

// One source for the kind of database, so that building, quoting and writing the filter agree on
// the engine. Without a client the kind is taken as 4.
int COXSearchRecordDlg::DatabaseKind() const {
    ISQLClient* sql = GetSQLClient();
    return sql ? sql->GetConnDatabaseType(1) : 4;
}

// Fills out with two forms of one comparison: bound text with its values for running, and a
// literal form for the condition box. Returns 0 when the builder is missing or refuses the value.
int COXSearchRecordDlg::BuildComparison(ISysTableField* field, const CString& value, int op,
                                        SearchComparison& out, CString& error) const {
    ISQLBuilder* builder = GetSQLBuilder();
    if (!builder)
        return 0;
    int kind = DatabaseKind();
    // Clears what an earlier use left in out, so a failed build does not leave old values there.
    out = SearchComparison();
    if (!builder->BuildWhere(field, kind, value, op, &out.bound, &out.values, &error))
        return 0;
    std::function<CString(const CString&)> quote = [kind](const CString& v) {
        return COXStringHelper::QuoteSQLString(v, kind);
    };
    // A copy that joins text and values only to make the readable form; out itself keeps them
    // apart. The quoting follows the same database kind as the built text.
    GridListCtrl::CBoundSql bound(out.bound);
    bound.values.Copy(out.values);
    out.shown = CSearchConditionModel::LiteralForm(bound, quote);
    return 1;
}

// Checks form, field, operator and value in turn. The first one missing is reported and ends the
// call before the model is touched, so a refused comparison leaves the condition as it was.
void COXSearchRecordDlg::OnAdd() {
    if (m_formId <= 0)
        return ShowMessage(MessageOf(SEARCHMSG_SELECTSHEET));
    ISysTableField* field = CurrentField();
    if (!field)
        return ShowMessage(MessageOf(SEARCHMSG_SELECTFIELD));
    int opAt = m_operators->GetSelection();
    if (opAt < 0 || opAt >= static_cast<int>(m_operatorCodes.size()))
        return ShowMessage(MessageOf(SEARCHMSG_SELECTOPERATOR));
    int op = m_operatorCodes[opAt];
    CString value;
    int refType = field->GetRefType();
    if (refType == 1) {
        int at = m_status->GetSelection();
        if (at < 0 || at >= static_cast<int>(m_statusValues.size()))
            return ShowMessage(MessageOf(SEARCHMSG_SELECTITEM));
        value = Decimal(m_statusValues[at]);
    } else if (refType >= 2 && refType <= 4) {
        value = m_value->GetRefInstIDs();
    } else if (field->GetFieldType() == 1) {
        // The date goes in as text at midnight: 5 March 2024 becomes "2024-03-05 00:00:00". This
        // branch is reached only for fields whose reference type is not 1 to 4.
        value = FromPicker(m_date).Format(L"%Y-%m-%d 00:00:00");
    } else {
        value = m_value->GetText();
        // Text that does not suit the field type is refused here, with the text put into the
        // message in place of its %s. An empty value is let through and left to the builder.
        if (refType == 0 && !CSearchConditionModel::IsNumberFor(field->GetFieldType(), value) &&
            !value.IsEmpty()) {
            CString message = MessageOf(SEARCHMSG_NOTANUMBER);
            message.Replace(L"%s", value);
            return ShowMessage(message);
        }
    }
    SearchComparison comparison;
    CString error;
    if (!BuildComparison(field, value, op, comparison, error))
        return ShowMessage(error);
    SyncConditionFromBox();
    // Only typed text is emptied for the next comparison; a chosen status or reference stays
    // selected.
    if (refType == 0)
        m_value->SetText(CString());
    m_model.AppendComparison(comparison);
    ShowCondition();
}

void COXSearchRecordDlg::OnBack() {
    SyncConditionFromBox();
    m_model.Back();
    ShowCondition();
}

void COXSearchRecordDlg::OnClear() {
    SyncConditionFromBox();
    m_model.Clear();
    ShowCondition();
}

void COXSearchRecordDlg::OnFind() {
    IComClientObject* metadata = ::GetClientObject();
    IResObject* res =
        m_formId > 0 && metadata ? metadata->GetResObject(m_formId, m_formPos, nullptr) : nullptr;
    if (!res)
        return;
    SyncConditionFromBox();
    ISysTableFields* fields = res->GetTableFields();
    // Stays null when no range field is named or the form has no field of that name.
    ISysTableField* rangeField =
        fields && !m_rangeField.IsEmpty() ? fields->GetFieldByName(m_rangeField) : nullptr;
    // The model gets the range on every search, with flags for whether the range is offered,
    // ticked and backed by a field. The last flag matters because the callback would otherwise
    // pass a null field to the builder.
    m_model.SetDateRange(
        m_rangeVisible && !m_rangeField.IsEmpty(), m_rangeCheck->GetValue(), FromPicker(m_rangeStart),
        FromPicker(m_rangeEnd), rangeField != nullptr,
        [this, rangeField](const CString& value, int op, SearchComparison& out, CString& error) {
            return BuildComparison(rangeField, value, op, out, error);
        });
    m_model.SetSecondSearch(m_secondVisible != 0, m_secondCheck->GetValue());
    GridListCtrl::CBoundSql filter;
    CString message;
    // A verdict below 0 is a refusal with a message and ends the search. 1 stores the filter and
    // closes the dialog; any other verdict leaves it open for a further search.
    int verdict = m_model.Find(filter, message);
    if (verdict < 0)
        return ShowMessage(message);
    m_secondCheck->Enable(m_model.SecondSearchEnabled());
    // The acts run while the dialog is still open, so the window handles in their context are
    // valid. Their outcome does not decide whether the dialog closes.
    if (!m_onFindIds.IsEmpty()) {
        COXObject values;
        CSearchConditionModel::WriteFilter(filter, DatabaseKind(), values);
        RunActInsIDs(m_onFindIds, &values);
    }
    if (verdict == 1) {
        m_result = filter;
        EndModal(wxID_OK);
    }
}

// Runs the acts of a comma-separated list in order. With "12,0,15" the 0 is passed over; if 12
// fails, 15 is not run and the result is 0. The result is 1 once the list has been gone through.
int COXSearchRecordDlg::RunActInsIDs(const CString& ids, COXObject* values) {
    CStringArray texts;
    COXStringHelper::Split(ids, L",", texts);
    if (texts.GetSize() == 0)
        return 0;
    IComClientObject* metadata = ::GetClientObject();
    IOXWinApp* app = GetAppInterface();
    for (INT_PTR i = 0; i < texts.GetSize(); ++i) {
        int id = COXStringHelper::ParseINT(texts[i]);
        if (id <= 0 || !metadata || !metadata->GetSysActInst(id) || !app)
            continue;
        // Made before the act is invoked and anew for each id, so what an earlier act showed does
        // not silence the failure of this one.
        const COXErrorBoxWatch boxes;
        CString answer = app->ActInvoke(id, BuildCurrentContext(values, id));
        // An empty answer is not a failure; the next act runs.
        if (answer.IsEmpty())
            continue;
        COXXMLReturnError verdict(answer);
        if (!verdict.IsSuccessed()) {
            // An act that said its failure in a box of its own is not said twice.
            if (const CString text(verdict.GetErrorString()); !boxes.Said(text.GetString()))
                ShowMessage(text);
            return 0;
        }
        // An answer can report success and still stop the list: a PAM_RESULT element that reads as
        // false ends it without a message. An answer without that element lets the list go on.
        COXMarkup doc(answer);
        if (doc.FindElem() && doc.IntoElem() && doc.FindElem(L"PAM_RESULT") &&
            !COXStringHelper::ParseBOOL(doc.GetData().GetString()))
            return 0;
    }
    return 1;
}

// Puts the context together in layers: the caller's contexts, the act's own parameters with macros
// replaced, then the given values. Unlike the value edit, it still builds a context when the act
// is not found, only without parameters.
CString COXSearchRecordDlg::BuildCurrentContext(COXObject* values, int actInstId) {
    IComClientObject* metadata = ::GetClientObject();
    ISysActInst* inst = metadata ? metadata->GetSysActInst(actInstId) : nullptr;
    ReleaseObjectPtr<ISysActInstContext> context(CreateActInstContext());
    if (!context)
        return CString();
    if (m_context)
        context->AddCallerContexts(m_context, 0);
    context->SetActInst(inst);
    context->SetContextName(L"CTX_SEARCHRECORDDIALOG");
    HWND self = GetWindowHandle(this);
    context->SetParentWnd(self);
    context->SetTopWnd(self);
    context->SetCurWnd(self);
    if (inst) {
        COXObject params;
        inst->GetParams(&params);
        POSITION pos = params.GetStartPosition();
        while (pos) {
            CString key, value;
            params.GetNextAssoc(pos, key, value);
            // Works on a local copy taken from params, so the parameters stored with the act keep
            // their macros for the next run.
            ReplaceMacros(value);
            context->SetArg(key, value);
        }
    }
    if (values) {
        POSITION pos = values->GetStartPosition();
        while (pos) {
            CString key, value;
            values->GetNextAssoc(pos, key, value);
            context->SetArg(key, value);
        }
    }
    CString xml;
    context->BuildCallerContextsXML(xml);
    return xml;
}

void COXSearchRecordDlg::ReplaceMacros(CString& text) {
    COXObject bag;
    if (m_context) {
        m_context->CopyArgs(&bag);
        m_context->CopyInputParams(&bag);
    }
    // Set after the caller's entries, so the form chosen in the dialog takes their place: with
    // PAM_RESID 10 from the caller and form 25 chosen, the macro gives 25.
    bag.SetAt(L"PAM_RESID", Decimal(m_formId));
    COXStringHelper::ReplaceParam(text, &bag, CString());
}

// Returns 1 and fills filter only when the dialog ended by a search; on cancel it returns 0 and
// filter keeps its old content. The result is copied out before the dialog on the stack is
// destroyed.
int RunSearchRecordDialog(const CString& contextXml, GridListCtrl::CBoundSql& filter) {
    IOXWinApp* app = GetAppInterface();
    wxWindow* parent = app ? GetHandleWindow(app->GetMainWindow()) : nullptr;
    COXSearchRecordDlg dialog(parent, contextXml);
    if (dialog.ShowModal() != wxID_OK)
        return 0;
    filter = dialog.GetResultFilter();
    return 1;
}

}  // namespace SearchRecord
