// The tree-list view's in-place editors.
#include <wx/app.h>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/textctrl.h>

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/gui/WindowMessage.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvAppGuiMod/cards/FieldOptionList.h"
#include "OvAppGuiMod/cards/OvMultiLineEditDlg.h"
#include "OvAppGuiMod/lists/CellEditRules.h"
#include "OvAppGuiMod/lists/GridListTable.h"
#include "OvAppGuiMod/lists/OXBCGPInPlaceEdit.h"
#include "OvAppGuiMod/lists/OXBCGPListCtrl.h"
#include "OvAppGuiMod/lists/OXListHandler.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysActInst.h"
#include "OvComClient/metadata/ISysDBGrid.h"
#include "OvComClient/metadata/ISysDBGridField.h"
#include "OvComClient/metadata/ISysNavTreeNode.h"
#include "OvComClient/metadata/ISysTableDict.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvComClient/metadata/ISysTableFields.h"
#include "OvComClient/services/ILanguagePackage.h"
#include "OvComClient/services/ISQLClient.h"

namespace BCGPListCtrl {

namespace {

// In pixels; SetSize takes this much off the right of the text box for the browse button.
constexpr int kButtonWidth = 24;

bool PropTrue(ISysDBGridField* field, const wchar_t* name) {
    return COXStringHelper::ParseBOOL(field->GetProp(name).GetString()) != 0;
}

// Ends the grid's edit, then asks the view to move to the next cell (message 1457).
void MoveFrom(COXBCGPListCtrl* owner, int direction, int row, int column) {
    // The move waits in the event queue until the key event has returned, because ending the edit
    // takes away the control that is still handling that key. The lambda captures values and the
    // owner, not the editor, which may be gone by then.
    owner->CallAfter([owner, direction, row, column] {
        if (owner->IsCellEditControlEnabled())
            owner->DisableCellEditControl();
        // The message carries a pointer to this stack array, so it has to be processed
        // synchronously. Queued instead, it would be read after the array is gone.
        int cell[2] = {row, column};
        COXWindowMessageEvent message(1457, static_cast<WPARAM>(direction), reinterpret_cast<LPARAM>(cell));
        owner->GetEventHandler()->ProcessEvent(message);
    });
}

// The reference a type-133 cell edits: defaults from the table field, overrides from the field.
bool SetupStaticRef(COXBCGPListCtrl* owner, ISysDBGridField* field, int row,
                    SearchRecord::CStaticRefModel& refs) {
    CTreeListView& view = owner->GetView();
    COXListHandler* handler = view.GetHandler();
    ISysDBGrid* grid = view.GetSysDBGrid();
    COXObject* record = view.RecordOfRow(row);
    IComClientObject* metadata = ::GetClientObject();
    if (!handler || !grid || !record || !metadata)
        return false;
    // The grid's own resource is the default. In a grid of style 4 with auto tree method 1 the
    // table comes from the row's tree node instead, so two rows of one grid can lead to different
    // tables.
    int resId = grid->GetSysResID(), resPos = grid->GetResAtPos();
    if (grid->GetGridStyle() == 4 && grid->GetAutoTreeMethod() == 1) {
        ISysNavTreeNode* node = handler->GetRowDataTreeNode(record);
        if (!node)
            return false;
        resId = node->GetResID(), resPos = node->GetResAtPos();
    }
    // Any missing link, from resource to field list to field, ends in false, and the constructor
    // then sets an empty reference.
    IResObject* res = resId > 0 ? metadata->GetResObject(resId, resPos, nullptr) : nullptr;
    ISysTableFields* fields = res ? res->GetTableFields() : nullptr;
    ISysTableField* tableField = fields ? fields->GetFieldByName(field->GetFieldName()) : nullptr;
    if (!tableField)
        return false;
    int refId = tableField->GetRefID(), refPos = tableField->GetRefSQLExePos();
    bool multiple = tableField->GetRefType() == 4;
    CString value;
    // Each property overrides its default separately, and an empty one leaves the table field's
    // setting alone. With RefResID "120" and the other two empty, the reference id becomes 120
    // while the position and the multiple flag stay as the table field gave them.
    if (!(value = field->GetProp(L"RefResID")).IsEmpty())
        refId = COXStringHelper::ParseINT(value);
    if (!(value = field->GetProp(L"StaticRefMultiResInst")).IsEmpty())
        multiple = COXStringHelper::ParseBOOL(value.GetString()) != 0;
    if (!(value = field->GetProp(L"RefResAtPos")).IsEmpty())
        refPos = COXStringHelper::ParseINT(value);
    // The lookup captures nothing and asks for the SQL client on every call, so no client pointer
    // is kept in the editor. Without a client the name is empty.
    refs.SetNameLookup([](int ref, int id, int position) {
        ISQLClient* client = GetSQLClient();
        return client ? client->GetResInstName(ref, id, position, nullptr) : CString();
    });
    refs.SetReference(refId, refPos, multiple);
    // The record's own value is only the fallback. For a row with an instance id of 1 or more the
    // field is read again by key: field F of table T with key K and id 7 gives SELECT F FROM T
    // WHERE K=7. The result wins only if the query succeeds and returns that field.
    int instId = COXStringHelper::ParseINT(record->GetValue(L"PAM_RESINSTID"));
    CString current = record->GetValue(field->GetFieldName());
    ISysTableDict* dict = res->GetTableDict();
    ISQLClient* client = GetSQLClient();
    if (instId >= 1 && dict && client) {
        // Names come from the metadata, the id is an integer: nothing typed reaches the text.
        CString sql;
        sql.Format(L"SELECT %s FROM %s WHERE %s=%d", field->GetFieldName().GetString(),
                   res->GetTableName().GetString(), dict->GetKeyFieldName().GetString(), instId);
        COXObject read;
        if (client->ReadQueryRecord(sql, &read, tableField->GetRefSQLExePos(), nullptr) &&
            read.Lookup(field->GetFieldName(), value))
            current = value;
    }
    refs.SetRefInstIDs(current);
    return true;
}

}  // namespace

// ---- COXBCGPInPlaceEdit

COXBCGPInPlaceEdit::COXBCGPInPlaceEdit(COXBCGPListCtrl* owner, ISysDBGridField* field,
                                       const INPLACEEDITINFO& info)
    : m_owner(owner), m_info(info) {
    // The settings are copied out of the field here and the field pointer is not kept, so later
    // steps work from the members alone.
    m_inputType = field->GetInputType();
    m_multiLine = field->GetMultiLine() != 0;
    // A multi-line field asks for its browse kind whatever its input type. Otherwise only types
    // from INPUT_FOLDER to INPUT_STATICREF do, which relies on the order of those constants.
    m_browseKind = m_multiLine || (m_inputType >= INPUT_FOLDER && m_inputType <= INPUT_STATICREF)
                       ? CCellEditRules::BrowseKindFor(m_inputType, m_multiLine)
                       : BROWSE_NONE;
    m_title = field->GetFieldTitle();
    m_defaultExt = field->GetDefaultFileExt();
    m_fileFilter = field->GetProp(L"FileFilter");
    m_save = PropTrue(field, L"SaveOrOpen");
    m_multipleFiles = PropTrue(field, L"ENABLEMULTFILE");
    m_customBrowse = PropTrue(field, L"CUSTOMBROWSEPICKER");
    m_browseActInsId = COXStringHelper::ParseINT(field->GetProp(L"BrowseActInsID"));
    m_initSelAll = field->GetInitSelAll() != 0;
    m_limit = field->GetLimitLength();
    m_bold = field->GetEditBoldFont() != 0;
    // The colours are taken only when the matching property is a non-zero number; Create then
    // applies a colour only if it is 0 or more.
    if (COXStringHelper::ParseINT(field->GetProp(L"UseForeColor")))
        m_fore = field->GetEditForeColor();
    if (COXStringHelper::ParseINT(field->GetProp(L"UseBkgndColor")))
        m_back = field->GetEditBkgndColor();
    // A mask is set only where there is no browse button, so text put in by a dialog is not forced
    // through a mask.
    if (m_browseKind == BROWSE_NONE && field->GetEnableMask())
        m_mask.SetMask(field->GetEditMask(), field->GetEditTemplate(),
                       CMaskFormat::PlaceholderOf(field->GetDefaultChar()), field->GetValidChar());
    // The reference is loaded once, for info.row, and BeginEdit does not load it again, so an
    // editor object serves that one row. If the setup fails, the reference gets id 0, and OnBrowse
    // looks up a resource only for an id above 0.
    if (m_inputType == INPUT_STATICREF && !m_customBrowse && !SetupStaticRef(owner, field, info.row, m_refs))
        m_refs.SetReference(0, 1, false);
}

// The override has to run here, since the base destructor can no longer reach it and would leave
// the key handler and the button behind. Destroy clears its pointers, so it may run twice.
COXBCGPInPlaceEdit::~COXBCGPInPlaceEdit() {
    Destroy();
}

// The keys' handler sits above the grid's own: it leaves first.
void COXBCGPInPlaceEdit::Destroy() {
    // The base Destroy pops and deletes the topmost handler. With m_keys still in place it would
    // take that one and leave the grid's handler on the control.
    if (m_control && m_keys) {
        m_control->RemoveEventHandler(m_keys);
        delete m_keys;
        m_keys = nullptr;
    }
    // The button is a child of the grid's window and not of the text control, so the base class
    // does not destroy it.
    if (m_button) {
        m_button->Destroy();
        m_button = nullptr;
    }
    wxGridCellEditor::Destroy();
}

// The cast holds because Create makes nothing but a wxTextCtrl. The result is null before Create
// and after the control has been destroyed.
wxTextCtrl* COXBCGPInPlaceEdit::Text() const {
    return static_cast<wxTextCtrl*>(m_control);
}

void COXBCGPInPlaceEdit::Create(wxWindow* parent, wxWindowID, wxEvtHandler* evtHandler) {
    // Without the two process flags Enter and Tab could be used up by dialog navigation before
    // OnKey sees them.
    long style = wxTE_PROCESS_ENTER | wxTE_PROCESS_TAB | wxBORDER_NONE;
    if (!m_multiLine) {
        const auto& columns = m_owner->GetView().GetColumns();
        // A column index past the end of the view's columns falls back to left alignment; 2 is
        // right, 1 is centre, anything else left.
        int align = m_info.column < static_cast<int>(columns.size()) ? columns[m_info.column].align : 0;
        style |= align == 2 ? wxTE_RIGHT : align == 1 ? wxTE_CENTRE : 0;
    }
    // Reference text can only change through a browse, because a typed name would have no instance
    // id to go with it.
    bool readOnly = m_inputType == INPUT_STATICREF || m_inputType == INPUT_DYNAMICREF;
    if (readOnly)
        style |= wxTE_READONLY;
    m_control = new wxTextCtrl(parent, kInPlaceEditorId, wxString(), wxDefaultPosition, wxDefaultSize, style);
    // Only a plain text box is limited: a browse puts in what it picked, a mask has its own length.
    m_length.Attach(Text(), m_browseKind == BROWSE_NONE && !m_mask.IsMasked() ? m_limit : 0);
    if (m_fore >= 0)
        m_control->SetForegroundColour(GridListCtrl::ColourOf(static_cast<COLORREF>(m_fore)));
    if (m_back >= 0)
        m_control->SetBackgroundColour(GridListCtrl::ColourOf(static_cast<COLORREF>(m_back)));
    if (m_bold)
        m_control->SetFont(m_control->GetFont().Bold());
    if (m_browseKind != BROWSE_NONE) {
        m_button =
            new wxButton(parent, wxID_ANY, "...", wxDefaultPosition, wxSize(kButtonWidth, -1), wxBU_EXACTFIT);
        // The button stays hidden until Show, so it does not appear before SetSize has placed it
        // in the cell.
        m_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); });
        m_button->Hide();
    }
    // The base class pushes the grid's handler here, and m_keys is pushed after it further down.
    // That order puts m_keys on top, where it sees each event first.
    wxGridCellEditor::Create(parent, kInPlaceEditorId, evtHandler);
    // Ahead of the grid's own handler of the editor: the keys of the tree-list, and no commit
    // while a browse dialog has the focus.
    auto* keys = m_keys = new wxEvtHandler;
    // In these bindings Skip passes the event on to the grid's handler and the text control; a
    // return without Skip swallows it.
    keys->Bind(wxEVT_KEY_DOWN, &COXBCGPInPlaceEdit::OnKey, this);
    keys->Bind(wxEVT_CHAR, [this](wxKeyEvent& event) {
        // Tab, Return and Escape are dealt with on key down. They are dropped here too, so that
        // none of them enters the text as a character when OnKey let the key pass.
        int key = event.GetKeyCode();
        if (key == WXK_TAB || key == WXK_RETURN || key == WXK_ESCAPE)
            return;
        // The mask judges only codes from 32 up to WXK_START, without Delete. A 7, code 55, is
        // tested at the insertion point and swallowed if refused, while an arrow key lies above
        // WXK_START and passes untested.
        if (m_mask.IsMasked() && key >= 32 && key != WXK_DELETE && key != WXK_BACK && key < WXK_START &&
            !m_mask.Accept(static_cast<wchar_t>(event.GetUnicodeKey()),
                           static_cast<int>(Text()->GetInsertionPoint())))
            return;
        event.Skip();
    });
    keys->Bind(wxEVT_TEXT, [this](wxCommandEvent& event) {
        if (m_length.Accept(Text()))
            event.Skip();
    });
    // When m_length reports that it has done the paste, the control's own paste is suppressed;
    // otherwise the text would go in twice.
    keys->Bind(wxEVT_TEXT_PASTE, [this](wxClipboardTextEvent& event) {
        if (!m_length.Paste(Text()))
            event.Skip();
    });
    keys->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        // A focus loss that arrives after the grid moved to another cell's editor is not ours.
        wxWindow* to = event.GetWindow();
        // The grid's handler ends the edit on a focus loss. A click on the browse button also
        // takes the focus, so that case is held back as well, or the edit would be over before
        // OnBrowse starts.
        bool current = m_owner->IsCellEditControlEnabled() && m_owner->GetGridCursorRow() == m_info.row &&
                       m_owner->GetGridCursorCol() == m_info.column;
        if (current && !m_browsing && !(to && to == m_button))
            event.Skip();
    });
    m_control->PushEventHandler(keys);
    // The grid's window may go before the editor does: the handlers leave with the control.
    keys->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& event) {
        event.Skip();
        // Destroy events travel up from child windows, so only the control's own one counts. A
        // null m_keys means the handlers have already left.
        if (event.GetEventObject() != m_control || !m_keys)
            return;
        m_control->RemoveEventHandler(m_keys);
        // This lambda belongs to m_keys and is still running, so the handler is deleted later by
        // the application and not on the spot.
        wxTheApp->ScheduleForDestruction(m_keys);
        m_keys = nullptr;
        // This takes the grid's handler off and deletes it, which the base Destroy would otherwise
        // do. With the pointers null, a later Destroy no longer touches windows that are gone.
        m_control->PopEventHandler(true);
        m_control = nullptr;
        m_button = nullptr;
    });
}

void COXBCGPInPlaceEdit::SetSize(const wxRect& rect) {
    // The cell's last pixel column and row stay uncovered. In a cell at x 0 that is 100 wide, the
    // box shrinks to 99 and then to 75 beside a button; its right edge is 74, so the button covers
    // 75 to 98.
    wxRect box = rect;
    box.width -= 1, box.height -= 1;
    if (m_button) {
        box.width -= kButtonWidth;
        m_button->SetSize(box.GetRight() + 1, box.y, kButtonWidth, box.height);
    }
    wxGridCellEditor::SetSize(box);
}

void COXBCGPInPlaceEdit::Show(bool show, wxGridCellAttr* attr) {
    wxGridCellEditor::Show(show, attr);
    if (m_button)
        m_button->Show(show);
}

void COXBCGPInPlaceEdit::BeginEdit(int row, int col, wxGrid* grid) {
    // An earlier Escape or Reset may have left the flag set, and EndEdit would then throw the new
    // edit away.
    m_cancelled = false;
    m_info.row = row, m_info.column = col;
    // This text is the baseline: EndEdit compares with it to detect a change, and Reset puts it
    // back.
    m_info.text = FromWx(grid->GetTable()->GetValue(row, col));
    CString shown = m_inputType == INPUT_STATICREF && !m_customBrowse ? m_refs.Text() : m_info.text;
    // A cell stored longer than the limit is edited whole; typing still stops at the limit.
    m_length.SetText(Text(), ToWx(m_mask.IsMasked() ? m_mask.Display(shown) : shown));
    // Focus first: a GTK entry selects everything when it takes the focus.
    m_control->SetFocus();
    if (m_initSelAll)
        Text()->SelectAll();
    else
        Text()->SetInsertionPointEnd();
}

CString COXBCGPInPlaceEdit::CommittedText() const {
    // A reference is committed as an XML document holding both ids and names, because the names
    // shown in the box do not identify the instances. Any other field commits its text, with a
    // mask's formatting taken out by m_mask.
    if ((m_browseKind == BROWSE_REFERENCE || m_browseKind == BROWSE_DYNAMICREF) && !m_customBrowse) {
        COXObject doc;
        doc.SetAt(L"SELECTEDINSTIDS", m_refs.GetRefInstIDs());
        doc.SetAt(L"PAM_SELECTEDRESINSNAMES", m_refs.Text());
        return doc.ToXML();
    }
    CString text = FromWx(Text()->GetValue());
    return m_mask.IsMasked() ? m_mask.Value(text) : text;
}

bool COXBCGPInPlaceEdit::EndEdit(int, int, const wxGrid*, const wxString&, wxString* newval) {
    // False tells the grid that nothing changed, and it then does not call ApplyEdit, so the cell
    // keeps its value.
    if (m_cancelled)
        return false;
    CString text = CommittedText();
    bool reference =
        (m_browseKind == BROWSE_REFERENCE || m_browseKind == BROWSE_DYNAMICREF) && !m_customBrowse;
    // For a reference the names are compared, since the committed XML would differ from the cell's
    // text even after an edit that changed nothing.
    if (reference ? m_refs.Text() == m_info.text : text == m_info.text)
        return false;
    // ApplyEdit is given no value by the grid, so the text waits here between the two calls.
    m_value = text;
    if (newval)
        *newval = ToWx(text);
    return true;
}

void COXBCGPInPlaceEdit::ApplyEdit(int row, int col, wxGrid* grid) {
    // The table receives what EndEdit stored, which for a reference is the XML document and not
    // the names.
    grid->GetTable()->SetValue(row, col, ToWx(m_value));
}

void COXBCGPInPlaceEdit::Reset() {
    // The flag makes a following EndEdit report no change, whatever the box contains.
    m_cancelled = true;
    m_length.SetText(Text(), ToWx(m_info.text));
}

wxString COXBCGPInPlaceEdit::GetValue() const {
    return ToWx(CommittedText());
}

wxGridCellEditor* COXBCGPInPlaceEdit::Clone() const {
    // An editor is tied to the control and state of one cell, so no copy is made, and a caller has
    // to expect null.
    return nullptr;
}

void COXBCGPInPlaceEdit::OnKey(wxKeyEvent& event) {
    int key = event.GetKeyCode();
    if (key == WXK_ESCAPE) {
        // The flag must be set before the queued call ends the edit, because EndEdit runs inside
        // that call and reads it. The focus goes back to the grid so that its own keys work again.
        m_cancelled = true;
        m_owner->CallAfter([owner = m_owner] {
            if (owner->IsCellEditControlEnabled())
                owner->DisableCellEditControl();
            owner->SetFocus();
        });
        return;
    }
    // Enter commits and stays on the cell. In a multi-line field it is not caught here but goes on
    // to the key rules below.
    if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && !m_multiLine) {
        m_owner->CallAfter([owner = m_owner] {
            if (owner->IsCellEditControlEnabled())
                owner->DisableCellEditControl();
        });
        return;
    }
    // CCellEditRules has its own codes for Tab and the arrows; other keys go through with their wx
    // code.
    int code = key == WXK_TAB     ? kKeyTab
               : key == WXK_LEFT  ? kKeyLeft
               : key == WXK_RIGHT ? kKeyRight
               : key == WXK_UP    ? kKeyUp
               : key == WXK_DOWN  ? kKeyDown
                                  : key;
    long from = 0, to = 0;
    // With nothing selected both ends equal the caret position. The key rules get them together
    // with the text length, and fill in direction for a move.
    Text()->GetSelection(&from, &to);
    int direction = MOVE_NONE;
    int action = CCellEditRules::EditorKey(code, event.ShiftDown(), event.ControlDown(),
                                           static_cast<int>(from), static_cast<int>(to),
                                           static_cast<int>(Text()->GetLastPosition()), direction);
    switch (action) {
        case KEYACT_MOVE:
            MoveFrom(m_owner, direction, m_info.row, m_info.column);
            return;
        case KEYACT_UPPER:
        case KEYACT_LOWER: {
            // The change of case covers the whole text, not just the selection.
            CString text = FromWx(Text()->GetValue());
            action == KEYACT_UPPER ? text.MakeUpper() : text.MakeLower();
            m_length.SetText(Text(), ToWx(text));
            return;
        }
        default:
            event.Skip();
    }
}

void COXBCGPInPlaceEdit::OnBrowse() {
    // While this is set, the focus lost to a dialog does not end the edit. Each case below leaves
    // with break and not with return, so that the flag is cleared after the switch.
    m_browsing = true;
    wxWindow* parent = m_owner;
    CString text = FromWx(Text()->GetValue());
    switch (m_browseKind) {
        case BROWSE_FOLDER: {
            CString title = GetLanguageText(L"IDD_TEXT_BROWSEFLOLDER", L"选择目录:", L"APPGUIDBLIST");
            wxDirDialog dialog(parent, ToWx(title), ToWx(text));
            if (dialog.ShowModal() == wxID_OK)
                Text()->SetValue(dialog.GetPath());
            break;
        }
        case BROWSE_FILE: {
            // Several files can be picked only when opening; a save dialog yields one path and
            // asks before overwriting.
            long style = m_save ? wxFD_SAVE | wxFD_OVERWRITE_PROMPT
                                : wxFD_OPEN | (m_multipleFiles ? wxFD_MULTIPLE : 0);
            wxFileDialog dialog(
                parent, ToWx(GetLanguageText(L"IDD_TEXT_BROWSEFILE", L"选择文件:", L"APPGUIDBLIST")),
                wxString(), wxString(),
                m_fileFilter.IsEmpty() ? wxString(wxFileSelectorDefaultWildcardStr) : ToWx(m_fileFilter),
                style);
            if (!m_defaultExt.IsEmpty())
                dialog.SetWildcard(dialog.GetWildcard());
            if (dialog.ShowModal() == wxID_OK) {
                wxArrayString paths;
                if (m_multipleFiles && !m_save)
                    dialog.GetPaths(paths);
                else
                    paths.Add(dialog.GetPath());
                // Paths are joined with commas: /a/x.txt and /a/y.txt become /a/x.txt,/a/y.txt.
                // wxJoin puts a backslash before a comma that is part of a name, which code
                // splitting this text has to undo.
                Text()->SetValue(wxJoin(paths, ','));
            }
            break;
        }
        case BROWSE_MULTILINE: {
            CommonControl::COvMultiLineEditDlg dialog(parent);
            dialog.m_strText = text;
            dialog.m_strTitle = m_title;
            if (dialog.ShowModal() == wxID_OK)
                Text()->SetValue(ToWx(dialog.m_strText));
            break;
        }
        case BROWSE_REFERENCE: {
            COXListHandler* handler = m_owner->GetHandler();
            IOXWinApp* app = GetAppInterface();
            IComClientObject* metadata = ::GetClientObject();
            if (!handler || !app || !metadata)
                break;
            // A custom browse runs the field's own action with the current text under the field's
            // name. The text is replaced only if the answer contains PAM_RETURNVALUE.
            if (m_customBrowse) {
                if (m_browseActInsId <= 0)
                    break;
                COXObject values;
                values.SetAt(m_info.fieldName, text);
                CString answer = app->ActInvoke(
                    m_browseActInsId,
                    handler->BuildCurrentContext(&values, metadata->GetSysActInst(m_browseActInsId)));
                CString value;
                if (ReadAnswerParam(answer, L"PAM_RETURNVALUE", value))
                    Text()->SetValue(ToWx(value));
                break;
            }
            IResObject* ref =
                m_refs.RefResId() > 0 ? metadata->GetResObject(m_refs.RefResId(), 0, nullptr) : nullptr;
            // The picker is the select action of the referenced resource; without a resource or
            // such an action the button does nothing.
            int select = ref ? ref->GetSelectInsID() : 0;
            if (select <= 0)
                break;
            COXObject values;
            m_refs.BrowseValues(values);
            CString answer = app->ActInvoke(
                select, handler->BuildCurrentContext(&values, metadata->GetSysActInst(select)));
            // The ids stay in m_refs and the box gets only the names. ChangeValue sends no text
            // event, unlike SetValue, so the length check is not triggered by names.
            if (m_refs.MergeAnswer(answer, true))
                Text()->ChangeValue(ToWx(m_refs.Text()));
            break;
        }
        default:
            break;
    }
    m_browsing = false;
    // The control can be destroyed while a modal dialog runs, and the destroy binding then leaves
    // m_control null.
    if (m_control)
        m_control->SetFocus();
}

// ---- COXBCGPInPlaceCombo

COXBCGPInPlaceCombo::COXBCGPInPlaceCombo(COXBCGPListCtrl* owner, ISysDBGridField* field,
                                         const INPLACEEDITINFO& info)
    : m_owner(owner), m_info(info) {
    // The field's combo settings are packed into a property bag, the form in which
    // LoadFieldOptionList takes them.
    COXObject props;
    props.SetAt(L"DataSource", FormatText(L"%d", field->GetComboBoxDataSource()).c_str());
    props.SetAt(L"ListValue", field->GetComboBoxListValue());
    props.SetAt(L"StatusGroupID", FormatText(L"%d", field->GetComboBoxSGroupID()).c_str());
    props.SetAt(L"SQL", field->GetComboBoxSQL());
    props.SetAt(L"SQLExePos", FormatText(L"%d", field->GetComboBoxSQLExePos()).c_str());
    COXListHandler* handler = owner->GetHandler();
    LoadFieldOptionList(&props, m_labels, m_values, handler ? handler->GetPresetValues() : nullptr);
    // A list without values counts as valid, because then the label alone is committed. Once there
    // are values, they have to match the labels.
    m_valid = m_values.GetSize() == 0 || OptionsHaveValues(m_labels, m_values);
    // Here a negative colour means none; the separate use flags of the text editor are not
    // consulted.
    if (field->GetEditForeColor() >= 0)
        m_fore = field->GetEditForeColor();
    if (field->GetEditBkgndColor() >= 0)
        m_back = field->GetEditBkgndColor();
}

wxComboBox* COXBCGPInPlaceCombo::Combo() const {
    return static_cast<wxComboBox*>(m_control);
}

void COXBCGPInPlaceCombo::Create(wxWindow* parent, wxWindowID, wxEvtHandler* evtHandler) {
    wxArrayString labels;
    for (INT_PTR i = 0; i < m_labels.GetSize(); ++i)
        labels.Add(ToWx(m_labels[i]));
    // The items are added in the order of m_labels, and CommittedText relies on it by using the
    // selection as an index into that array.
    m_control = new wxComboBox(parent, kInPlaceEditorId, wxString(), wxDefaultPosition, wxDefaultSize, labels,
                               wxCB_READONLY | wxCB_DROPDOWN);
    if (m_fore >= 0)
        m_control->SetForegroundColour(GridListCtrl::ColourOf(static_cast<COLORREF>(m_fore)));
    if (m_back >= 0)
        m_control->SetBackgroundColour(GridListCtrl::ColourOf(static_cast<COLORREF>(m_back)));
    wxGridCellEditor::Create(parent, kInPlaceEditorId, evtHandler);
    // Picking an item commits it.
    m_control->Bind(wxEVT_COMBOBOX_CLOSEUP, [this](wxCommandEvent& event) {
        event.Skip();
        // The edit ends whenever the list closes, even if the same item stays selected. It is
        // queued because the combo is still handling its own event.
        m_owner->CallAfter([owner = m_owner] {
            if (owner->IsCellEditControlEnabled())
                owner->DisableCellEditControl();
        });
    });
}

void COXBCGPInPlaceCombo::BeginEdit(int row, int col, wxGrid* grid) {
    m_cancelled = false;
    m_info.row = row, m_info.column = col;
    m_info.text = FromWx(grid->GetTable()->GetValue(row, col));
    // The first label that begins with the cell's text wins, ignoring case: "app" among Grape,
    // Apple and Application selects index 1. An empty cell selects nothing, since an empty prefix
    // would match the first label.
    int selected = wxNOT_FOUND;
    for (INT_PTR i = 0; i < m_labels.GetSize() && selected == wxNOT_FOUND; ++i)
        if (!m_info.text.IsEmpty() &&
            m_labels[i].Left(m_info.text.GetLength()).CompareNoCase(m_info.text) == 0)
            selected = static_cast<int>(i);
    Combo()->SetSelection(selected);
    m_control->SetFocus();
}

CString COXBCGPInPlaceCombo::CommittedText() const {
    int selected = Combo()->GetSelection();
    if (selected == wxNOT_FOUND || selected >= m_labels.GetSize())
        return CString();
    CString text = m_labels[selected];
    // With values present the text is label, comma, value, so label Open with value 3 gives
    // "Open,3". m_values runs parallel to m_labels and is read at the same index.
    if (m_values.GetSize() > 0)
        text += FormatText(L",%u", m_values[selected]).c_str();
    return text;
}

bool COXBCGPInPlaceCombo::EndEdit(int, int, const wxGrid*, const wxString&, wxString* newval) {
    // The old text is not compared, so choosing the same item again still writes the cell. Only a
    // cancel or an empty selection leaves it alone.
    if (m_cancelled || Combo()->GetSelection() == wxNOT_FOUND)
        return false;
    m_value = CommittedText();
    if (newval)
        *newval = ToWx(m_value);
    return true;
}

void COXBCGPInPlaceCombo::ApplyEdit(int row, int col, wxGrid* grid) {
    grid->GetTable()->SetValue(row, col, ToWx(m_value));
}

void COXBCGPInPlaceCombo::Reset() {
    // The selection is not put back; the flag alone keeps EndEdit from storing it.
    m_cancelled = true;
}

wxString COXBCGPInPlaceCombo::GetValue() const {
    return ToWx(CommittedText());
}

wxGridCellEditor* COXBCGPInPlaceCombo::Clone() const {
    return nullptr;
}

}  // namespace BCGPListCtrl
