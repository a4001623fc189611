/*
 * Makes the widgets that draw and edit grid cells and hands them out with their references
 * counted. CGridCellEditors builds an editor on the first request for a column and kind, and a
 * renderer on the first request for a kind, then returns the stored object with one more
 * reference. The editors defined here read a cell's text from the grid's table and write the
 * result back with SetValue, so changes reach the model by way of the table. Font, colour, folder
 * and file cells have no in-place control: they call a replaceable chooser, shared by the whole
 * process behind a lock, which defaults to the wx dialogs.
 */
#include "OvAppGuiMod/lists/GridCellEditors.h"

#include <mutex>

#include <wx/colordlg.h>
#include <wx/datectrl.h>
#include <wx/dc.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/fontdlg.h>
#include <wx/textctrl.h>
#include <wx/timectrl.h>

#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvAppGuiMod/cards/OXCardWx.h"
#include "OvAppGuiMod/cards/OXMaskValidator.h"
#include "OvAppGuiMod/lists/MaskFormat.h"
#include "OvComClient/metadata/ISysDBGridField.h"

namespace GridListCtrl {

namespace {

// Held only while g_chooser is copied or replaced, not while a chooser runs, so a chooser may
// itself call SetGridCellChooser without deadlocking.
std::mutex g_chooserLock;
GridCellChooser g_chooser;

// Returns a copy, so replacing the chooser while a dialog is open does not destroy the function
// that is running.
GridCellChooser CurrentChooser() {
    std::lock_guard<std::mutex> guard(g_chooserLock);
    return g_chooser ? g_chooser : GridCellChooser(&ChooseWithDialogs);
}

// A password cell shows a fixed mask, never the text or its length.
class CPasswordRenderer : public wxGridCellStringRenderer {
public:
    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool isSelected) override {
        // Calls the root renderer, which paints only the background. The string renderer's own
        // Draw would also write the cell text.
        wxGridCellRenderer::Draw(grid, attr, dc, rect, row, col, isSelected);
        // An empty cell gets no mask, so a missing password can be told from one that is set.
        if (grid.GetCellValue(row, col).empty())
            return;
        SetTextColoursAndFont(grid, attr, dc, isSelected);
        grid.DrawTextRectangle(dc, "******", rect.Deflate(2, 0), wxALIGN_LEFT, wxALIGN_CENTRE);
    }
    wxGridCellRenderer* Clone() const override { return new CPasswordRenderer; }
};

// A colour cell: a swatch of the colour (a decimal COLORREF).
class CColourRenderer : public wxGridCellStringRenderer {
public:
    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool isSelected) override {
        wxGridCellRenderer::Draw(grid, attr, dc, rect, row, col, isSelected);
        wxString text = grid.GetCellValue(row, col);
        // Empty text means no colour and stops at the background; "0" is a real value and draws a
        // black swatch.
        if (text.empty())
            return;
        // Red sits in the low byte, so the text "255" gives pure red.
        COLORREF colour = static_cast<COLORREF>(COXStringHelper::ParseINT(FromWx(text)));
        wxRect swatch = rect.Deflate(3, 3);
        dc.SetPen(*wxBLACK_PEN);
        dc.SetBrush(wxBrush(CommonControl::MakeWxColour(colour)));
        dc.DrawRectangle(swatch);
    }
    wxGridCellRenderer* Clone() const override { return new CColourRenderer; }
};

// A font cell: the face and size, written in that font.
class CFontRenderer : public wxGridCellStringRenderer {
public:
    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool isSelected) override {
        wxGridCellRenderer::Draw(grid, attr, dc, rect, row, col, isSelected);
        LOGFONT described{};
        // Text that does not parse as a font description leaves just the background.
        if (!COXStringHelper::ParseFont(FromWx(grid.GetCellValue(row, col)), described))
            return;
        // Sets the colours and also the attribute's font, so the described font has to be selected
        // into the dc after this call.
        SetTextColoursAndFont(grid, attr, dc, isSelected);
        wxFont font = CommonControl::MakeWxFont(described);
        dc.SetFont(font);
        // The size in points as the description gives it (pixels at the screen's dpi).
        int height = described.lfHeight < 0 ? -described.lfHeight : described.lfHeight;
        // Adding half the dpi rounds to the nearest point: 13 pixels at 96 dpi is 9.75 points, and
        // (936 + 48) / 96 gives 10.
        int points = (height * 72 + COXStringHelper::GetScreenDpi() / 2) / COXStringHelper::GetScreenDpi();
        grid.DrawTextRectangle(dc, wxString::Format("%s %d", font.GetFaceName(), points), rect.Deflate(2, 0),
                               wxALIGN_LEFT, wxALIGN_CENTRE);
    }
    wxGridCellRenderer* Clone() const override { return new CFontRenderer; }
};

// A text editor whose control is made with extra styles (a password entry).
class CStyledTextEditor : public wxGridCellTextEditor {
public:
    explicit CStyledTextEditor(long style) : m_style(style) {}
    void Create(wxWindow* parent, wxWindowID id, wxEvtHandler* handler) override {
        // DoCreate is the base class's creation step that takes a window style; the inherited
        // Create has no way to pass one.
        DoCreate(parent, id, handler, m_style);
    }
    // The style has to go along, or a cloned password editor would show the typed text.
    wxGridCellEditor* Clone() const override { return new CStyledTextEditor(m_style); }

private:
    long m_style;
};

// Masked input: the cell shows the template with the value in its input positions (the model
// writes back what was typed); typed characters are checked by the card edit box's validator.
wxGridCellEditor* MakeMaskEditor(ISysDBGridField* field) {
    // The mask settings are read from the field once, when the editor is made. As the editor is
    // then cached, later changes to the field's mask show only after CGridCellEditors::Clear.
    CommonControl::COXMaskValidator::Settings settings;
    settings.mask = field->GetEditMask();
    settings.inputTemplate = field->GetEditTemplate();
    settings.placeholder = BCGPListCtrl::CMaskFormat::PlaceholderOf(field->GetDefaultChar());
    settings.maskEnabled = true;
    auto* editor = new wxGridCellTextEditor;
    // SetValidator keeps its own clone, so the temporary validator and the local settings may go
    // out of scope here.
    editor->SetValidator(CommonControl::COXMaskValidator(settings));
    return editor;
}

// A time of day with a time picker; the value is "%H:%M:%S".
class CTimeEditor : public wxGridCellEditor {
public:
    void Create(wxWindow* parent, wxWindowID id, wxEvtHandler* handler) override {
        // The picker must exist before the base Create runs, because that call pushes the grid's
        // event handler onto m_control.
        m_control = new wxTimePickerCtrl(parent, id);
        wxGridCellEditor::Create(parent, id, handler);
    }
    void SetSize(const wxRect& rect) override {
        wxSize best = Picker()->GetBestSize();
        // Grows the rectangle to the picker's best size, so in a narrow column the control
        // overlaps its neighbours instead of being cut off.
        wxGridCellEditor::SetSize(
            wxRect(rect.x, rect.y, std::max(rect.width, best.x), std::max(rect.height, best.y)));
    }
    void BeginEdit(int row, int col, wxGrid* grid) override {
        wxString text = grid->GetTable()->GetValue(row, col);
        // The time is the last piece of a date-time text.
        wxString time = text.AfterLast(' ');
        wxDateTime parsed;
        // "2024-05-01 08:30" is cut to "08:30", fails the format with seconds and passes the one
        // without. Empty or unreadable text starts at the current time.
        m_value = parsed.ParseFormat(time, "%H:%M:%S") || parsed.ParseFormat(time, "%H:%M")
                      ? parsed
                      : wxDateTime::Now();
        Picker()->SetValue(m_value);
        Picker()->SetFocus();
    }
    bool EndEdit(int, int, const wxGrid*, const wxString& oldval, wxString* newval) override {
        wxString value = Picker()->GetValue().Format("%H:%M:%S");
        // Compares with the time piece only, so "2024-05-01 08:30:00" with the picker at 08:30:00
        // counts as unchanged, and returning false makes the grid skip ApplyEdit.
        if (value == oldval.AfterLast(' '))
            return false;
        // Kept for ApplyEdit, which the grid calls afterwards without passing the new value, and
        // only if the change was not vetoed.
        m_text = value;
        if (newval)
            *newval = value;
        return true;
    }
    void ApplyEdit(int row, int col, wxGrid* grid) override { grid->GetTable()->SetValue(row, col, m_text); }
    // Goes back to the time BeginEdit started from, which is the current time if the cell had no
    // readable one.
    void Reset() override { Picker()->SetValue(m_value); }
    wxString GetValue() const override { return Picker()->GetValue().Format("%H:%M:%S"); }
    wxGridCellEditor* Clone() const override { return new CTimeEditor; }

private:
    // The cast holds because Create puts a wxTimePickerCtrl in m_control; before Create there is
    // no picker to return.
    wxTimePickerCtrl* Picker() const { return static_cast<wxTimePickerCtrl*>(m_control); }
    wxDateTime m_value;
    wxString m_text;
};

// wx's date editor, starting at the date part of a date-time text.
class CDateEditor : public wxGridCellDateEditor {
public:
    CDateEditor() : wxGridCellDateEditor("%Y-%m-%d") {}
    void BeginEdit(int row, int col, wxGrid* grid) override {
        // The base goes first because it sets the picker itself and would overwrite the date set
        // below. If the date part does not parse, the base's choice stands.
        wxGridCellDateEditor::BeginEdit(row, col, grid);
        wxDateTime date;
        if (date.ParseFormat(grid->GetTable()->GetValue(row, col).BeforeFirst(' '), "%Y-%m-%d"))
            DatePicker()->SetValue(date);
    }
    wxGridCellEditor* Clone() const override { return new CDateEditor; }
};

// A font, colour, folder or file cell: activating it opens the chooser; the choice is the value.
class CPickerEditor : public wxGridCellActivatableEditor {
public:
    explicit CPickerEditor(CellEditor kind) : m_kind(kind) {}
    // Runs the whole choice before the grid changes anything. DoChange hands the new text to the
    // grid, which calls DoActivate to write it unless the change is vetoed.
    wxGridActivationResult TryActivate(int row, int col, wxGrid* grid,
                                       const wxGridActivationSource& source) override {
        // Only key presses are filtered, so that ordinary typing in the cell does not open a
        // dialog; mouse and program activation go straight on.
        if (source.GetOrigin() == wxGridActivationSource::Key) {
            int key = source.GetKeyEvent().GetKeyCode();
            if (key != WXK_F2 && key != WXK_RETURN && key != WXK_NUMPAD_ENTER && key != WXK_SPACE)
                return wxGridActivationResult::DoNothing();
        }
        CString current = FromWx(grid->GetTable()->GetValue(row, col)), chosen;
        // A cancelled dialog and an unchanged choice both end here, so neither causes a write or a
        // change event.
        if (!CurrentChooser()(m_kind, grid, current, chosen) || chosen == current)
            return wxGridActivationResult::DoNothing();
        // Must be set before returning, since DoActivate gets no value and writes m_chosen. One
        // editor serves a whole column, so this holds only the latest choice.
        m_chosen = ToWx(chosen);
        return wxGridActivationResult::DoChange(m_chosen);
    }
    void DoActivate(int row, int col, wxGrid* grid) override {
        grid->GetTable()->SetValue(row, col, m_chosen);
    }
    wxString GetValue() const override { return m_chosen; }
    wxGridCellEditor* Clone() const override { return new CPickerEditor(m_kind); }

private:
    CellEditor m_kind;
    wxString m_chosen;
};

}  // namespace

// Takes effect at the next activation; a dialog that is already open keeps running on its own
// copy.
void SetGridCellChooser(GridCellChooser chooser) {
    std::lock_guard<std::mutex> guard(g_chooserLock);
    g_chooser = std::move(chooser);
}

// Turns the cell text into the dialog's starting state and the user's choice back into the same
// text form. On cancel, or for a kind without a dialog, it returns false and leaves chosen
// untouched.
bool ChooseWithDialogs(CellEditor kind, wxWindow* parent, const CString& current, CString& chosen) {
    switch (kind) {
        case CellEditor::Font: {
            wxFontData data;
            LOGFONT font{};
            // Without a readable description the dialog opens with its default font.
            if (!current.IsEmpty() && COXStringHelper::ParseFont(current, font))
                data.SetInitialFont(CommonControl::MakeWxFont(font));
            wxFontDialog dialog(parent, data);
            if (dialog.ShowModal() != wxID_OK)
                return false;
            wxFont picked = dialog.GetFontData().GetChosenFont();
            LOGFONT out{};
            wxString face = picked.GetFaceName();
            // Copies at most LF_FACESIZE - 1 characters; the structure was zeroed, so the name
            // stays terminated however long it is.
            for (size_t i = 0; i < face.length() && i + 1 < LF_FACESIZE; ++i)
                out.lfFaceName[i] = static_cast<wchar_t>(face[i].GetValue());
            // A negative LOGFONT height means character height in pixels; CFontRenderer drops the
            // sign before converting to points.
            out.lfHeight = -picked.GetPixelSize().GetHeight();
            // Only two weights are kept: semi-bold (600) becomes normal, extra bold (800) becomes
            // bold.
            out.lfWeight = picked.GetWeight() >= wxFONTWEIGHT_BOLD ? FW_BOLD : FW_NORMAL;
            out.lfItalic = picked.GetStyle() == wxFONTSTYLE_ITALIC;
            out.lfUnderline = picked.GetUnderlined();
            out.lfStrikeOut = picked.GetStrikethrough();
            out.lfCharSet = DEFAULT_CHARSET;
            chosen = COXStringHelper::toString(out);
            return true;
        }
        case CellEditor::Colour: {
            wxColourData data;
            data.SetChooseFull(true);  // the "Other" part shown
            if (!current.IsEmpty())
                data.SetColour(
                    CommonControl::MakeWxColour(static_cast<COLORREF>(COXStringHelper::ParseINT(current))));
            wxColourDialog dialog(parent, &data);
            if (dialog.ShowModal() != wxID_OK)
                return false;
            // Written as a decimal COLORREF, the form CColourRenderer reads back; pure green is
            // 65280.
            chosen.Format(L"%u", static_cast<unsigned>(
                                     CommonControl::FromWxColour(dialog.GetColourData().GetColour())));
            return true;
        }
        case CellEditor::Folder: {
            wxDirDialog dialog(parent, wxDirSelectorPromptStr, ToWx(current));
            if (dialog.ShowModal() != wxID_OK)
                return false;
            chosen = FromWx(dialog.GetPath());
            return true;
        }
        case CellEditor::File: {
            wxFileDialog dialog(parent, wxFileSelectorPromptStr, wxString(), ToWx(current));
            if (dialog.ShowModal() != wxID_OK)
                return false;
            chosen = FromWx(dialog.GetPath());
            return true;
        }
        default:
            return false;
    }
}

// Releases the cache's own references. A widget still held by a cell attribute lives on until that
// reference is dropped too.
CGridCellEditors::~CGridCellEditors() {
    Clear();
    for (auto& [kind, renderer] : m_renderers)
        renderer->DecRef();
}

// Needed whenever the columns change, because the cache is keyed by column index and an old entry
// would serve another field with the old labels, range or mask.
void CGridCellEditors::Clear() {
    for (auto& [key, editor] : m_editors)
        editor->DecRef();
    m_editors.clear();
}

wxGridCellEditor* CGridCellEditors::EditorFor(CRecordListModel& model, int display, int column,
                                              CellEditor kind) {
    if (kind == CellEditor::None || kind == CellEditor::Text)
        return nullptr;
    const auto& columns = model.GetColumns();
    if (column < 0 || column >= static_cast<int>(columns.size()))
        return nullptr;
    ISysDBGridField* field = columns[column].field;
    // The kind is part of the key because the cells of one column can ask for different editors.
    auto key = std::make_pair(column, static_cast<int>(kind));
    auto found = m_editors.find(key);
    if (found == m_editors.end()) {
        wxGridCellEditor* editor = nullptr;
        switch (kind) {
            case CellEditor::Bool:
                editor = new wxGridCellBoolEditor;
                break;
            case CellEditor::Password:
                editor = new CStyledTextEditor(wxTE_PASSWORD);
                break;
            case CellEditor::Mask:
                editor = MakeMaskEditor(field);
                break;
            case CellEditor::Spin:
                // The spin limits are fixed at this moment and shared by all rows of the column.
                editor = new wxGridCellNumberEditor(field->GetMinSpinValue(), field->GetMaxSpinValue());
                break;
            case CellEditor::Choice: {
                wxArrayString labels;
                // Without labels the list stays empty. The false below forbids text that is not in
                // the list.
                if (const CStringArray* options = model.GetChoiceLabels(column)) {
                    for (INT_PTR i = 0; i < options->GetSize(); ++i)
                        labels.Add(ToWx(options->GetAt(i)));
                }
                editor = new wxGridCellChoiceEditor(labels, false);
                break;
            }
            case CellEditor::Date:
                editor = new CDateEditor;
                break;
            case CellEditor::Time:
                editor = new CTimeEditor;
                break;
            default:
                // Each kind not named above gets a picker; one that has no dialog is refused by
                // ChooseWithDialogs, and its cell stays as it was.
                editor = new CPickerEditor(kind);
                break;
        }
        found = m_editors.emplace(key, editor).first;
    }
    (void)display;
    // A new widget starts with one reference, which the map keeps. This one is for the caller, so
    // after the first request the count is two.
    found->second->IncRef();
    return found->second;
}

// Keyed by kind alone, because these renderers hold no column data and one object can draw every
// column.
wxGridCellRenderer* CGridCellEditors::RendererFor(CellEditor kind) {
    if (kind != CellEditor::Bool && kind != CellEditor::Password && kind != CellEditor::Colour &&
        kind != CellEditor::Font)
        return nullptr;
    auto found = m_renderers.find(static_cast<int>(kind));
    if (found == m_renderers.end()) {
        wxGridCellRenderer* renderer = nullptr;
        if (kind == CellEditor::Bool)
            renderer = new wxGridCellBoolRenderer;
        else if (kind == CellEditor::Password)
            renderer = new CPasswordRenderer;
        else if (kind == CellEditor::Font)
            renderer = new CFontRenderer;
        else
            renderer = new CColourRenderer;
        found = m_renderers.emplace(static_cast<int>(kind), renderer).first;
    }
    found->second->IncRef();
    return found->second;
}

}  // namespace GridListCtrl
