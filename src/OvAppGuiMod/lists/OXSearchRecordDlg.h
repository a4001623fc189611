// COXSearchRecordDlg: the advanced search dialog (resource 157 built in code, every control at its
// dialog-unit place with its id) over CSearchConditionModel. Add builds one comparison through the
// SQL builder with "?" for each value; the condition box shows values as literals and stays
// editable: typed text is checked as one expression on the form's table before Find answers it.
// COXStaticRefEdit: the value edit, a text box with a "..." button over CStaticRefModel.
// GUI thread only.
#pragma once

#include <wx/dialog.h>
#include <wx/panel.h>

#include <vector>

#include "OrvoPlatform/core/String.h"
#include "OvAppGuiMod/lists/BoundSql.h"
#include "OvAppGuiMod/lists/SearchConditionModel.h"
#include "OvAppGuiMod/lists/StaticRefModel.h"

class wxButton;
class wxCheckBox;
class wxChoice;
class wxDatePickerCtrl;
class wxStaticText;
class wxTextCtrl;
class ISysActInstContext;
class ISysTableField;

namespace SearchRecord {

class COXStaticRefEdit : public wxPanel {
public:
    COXStaticRefEdit(wxWindow* parent, int id, const wxPoint& at, const wxSize& size);
    CStaticRefModel& Model() { return m_model; }
    // Plain text (no reference): editable, no button; a reference: read-only with the button.
    void SetPlain();
    void SetReference(int refType, int refId, int refSqlExePos);
    CString GetRefInstIDs() const { return m_model.GetRefInstIDs(); }
    void SetRefInstIDs(const CString& ids);
    CString GetText() const;
    void SetText(const CString& text);
    // The browse button: the referenced resource's select act with the browse values.
    void OnBrowse();
    CString BuildCurrentContext(COXObject* values, int actInstId);

private:
    CStaticRefModel m_model;
    wxTextCtrl* m_text;
    wxButton* m_browse;
};

class COXSearchRecordDlg : public wxDialog {
public:
    COXSearchRecordDlg(wxWindow* parent, const CString& contextXml);
    ~COXSearchRecordDlg() override;

    // The filter of the Find that closed the dialog; empty until then.
    GridListCtrl::CBoundSql GetResultFilter() const { return m_result; }
    CSearchConditionModel& Model() { return m_model; }
    int GetCurrentFormId() const { return m_formId; }
    int LoadSearchFields(int formId);
    void SelectField(int index);
    // The buttons, as their clicks run them.
    void OnPiece(const wchar_t* piece);
    void OnAdd();
    void OnBack();
    void OnClear();
    void OnFind();
    int RunActInsIDs(const CString& ids, COXObject* values);
    CString BuildCurrentContext(COXObject* values, int actInstId);
    void ReplaceMacros(CString& text);

private:
    void ReadParams();
    void SetupForms();
    void OnFieldChange();
    void ShowMessage(const CString& text);
    void SyncConditionFromBox();
    void ShowCondition();
    ISysTableField* CurrentField() const;
    int DatabaseKind() const;
    int BuildComparison(ISysTableField* field, const CString& value, int op, SearchComparison& out,
                        CString& error) const;
    wxPoint At(int x, int y) const;
    wxSize Size(int w, int h) const;

    ISysActInstContext* m_context = nullptr;
    CSearchConditionModel m_model;
    GridListCtrl::CBoundSql m_result;
    CString m_formSql;
    int m_formSqlPos = 0;
    int m_formListVisible = 0;
    CString m_rangeField;
    int m_rangeVisible = 0;
    int m_secondVisible = 0;
    CString m_fieldFilter;
    CString m_onFindIds;
    int m_closeOnFind = 0;
    int m_formId = 0;
    int m_formPos = 0;
    std::vector<ISysTableField*> m_fields;
    std::vector<int> m_statusValues;
    std::vector<int> m_formIds;

    wxChoice* m_forms;
    wxStaticText* m_formLabel;
    wxChoice* m_fieldList;
    wxChoice* m_operators;
    COXStaticRefEdit* m_value;
    wxDatePickerCtrl* m_date;
    wxChoice* m_status;
    wxTextCtrl* m_condition;
    wxCheckBox* m_rangeCheck;
    wxDatePickerCtrl* m_rangeStart;
    wxDatePickerCtrl* m_rangeEnd;
    wxStaticText* m_fromLabel;
    wxStaticText* m_toLabel;
    wxCheckBox* m_secondCheck;
    std::vector<int> m_operatorCodes;
    bool m_settingText = false;
};

// Runs the dialog modally over the main window: 1 with filter set when Find closed it.
int RunSearchRecordDialog(const CString& contextXml, GridListCtrl::CBoundSql& filter);

}  // namespace SearchRecord
