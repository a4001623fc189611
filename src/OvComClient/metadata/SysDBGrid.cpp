// Record grids and their columns.
#include "OvComClient/metadata/SysDBGrid.h"

#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OvComClient/metadata/SysDBGridField.h"

// Loads record grids and their columns by layering defaults, the row and its property document in
// one bag, so that later layers win. The grid then derives a flat colour record from the merged
// properties. That record is a snapshot: after a colour property changes, InitGridStyle has to run
// again before GetGridColorData shows it.
IMPLEMENT_DYNCREATE(CSysDBGrid, CObject)
IMPLEMENT_DYNCREATE(CSysDBGridField, CObject)

namespace {

// The groups of five colour values, in the record's order, by property prefix.
const wchar_t* const kColorGroups[] = {L"EventRows",          L"OddRows",      L"Group",
                                       L"SelectedGroup",      L"SelectedRows", L"Headeritem",
                                       L"SelectedHeaderItem", L"LeftOffset"};

}  // namespace

// Until the grid is loaded, the whole record reads -1, the value InitGridStyle uses for a colour
// that is switched off.
CSysDBGrid::CSysDBGrid() {
    for (int32_t& value : m_colors.values)
        value = -1;
}

int CSysDBGrid::InitProps(COXObject* row) {
    static const wchar_t* const kDefaults[][2] = {
        {L"LoadData", L"1"},     {L"ReadOnly", L"1"},       {L"ShowAsPage", L"1"},   {L"PageSize", L"20"},
        {L"EnableHeader", L"1"}, {L"HeaderBold", L"1"},     {L"VerticalGrid", L"1"}, {L"HorizontGrid", L"1"},
        {L"MoveColumn", L"1"},   {L"SelectWholeRow", L"1"},
    };
    COXObject defaults;
    for (const auto& entry : kDefaults)
        defaults.SetAt(entry[0], entry[1]);
    LoadRow(&defaults);
    // The false keeps the defaults stored just before, so a property missing from both row and
    // document retains its default, such as a PageSize of 20.
    LoadRowAndDocument(row, L"GridProp", false);
    SetProp(L"GridProp", L"");
    // Runs last because it reads the Use flags and colours that the row and document may have set.
    InitGridStyle();
    return 1;
}

void CSysDBGrid::InitGridStyle() {
    // A colour when its Use flag reads non-zero, else -1.
    auto colour = [this](const CString& use, const CString& value) { return Int(use) ? Int(value) : -1; };
    int32_t* out = m_colors.values;
    out[0] = colour(L"UseBkgndColor", L"GridBkgndColor");
    out[1] = colour(L"UseTextColor", L"GridTextColor");
    out[2] = colour(L"UseHeaderTextColor", L"HeaderTextColor");
    // Slots 0 to 2 hold single colours, and the eight groups of five fill 3 to 42. SelectedRows,
    // the fifth group, starts at 3 + 4 * 5 = 23, so its text colour is in slot 24. Another group
    // would run into the fixed slots 43 to 45.
    int at = 3;
    for (const wchar_t* prefix : kColorGroups) {
        CString p(prefix);
        // The even rows' border colour is stored under its own spelling.
        CString border = p == L"EventRows" ? CString(L"EnventRowsBorderColor") : p + L"BorderColor";
        // The group's own flag overrides the finer ones: with UseOddRowsColor at 0,
        // UseOddRowsTextColor has no effect.
        if (Int(L"Use" + p + L"Color")) {
            out[at] = colour(L"Use" + p + L"BkgndColor", p + L"BkgndColor");
            out[at + 1] = colour(L"Use" + p + L"TextColor", p + L"TextColor");
            out[at + 2] = colour(L"Use" + p + L"Gradient", p + L"Gradient");
            // The angle has no Use flag of its own and is copied as it reads; a disabled group
            // gets 0 instead of -1.
            out[at + 3] = Int(p + L"GradientAngle");
            out[at + 4] = colour(L"Use" + p + L"BorderColor", border);
        } else {
            out[at] = out[at + 1] = out[at + 2] = out[at + 4] = -1;
            out[at + 3] = 0;
        }
        at += 5;
    }
    out[43] = colour(L"UseGridHorzLineColor", L"GridHorzLineColor");
    out[44] = colour(L"UseGridVertLineColor", L"GridVertLineColor");
    out[45] = colour(L"UsePreviewTextColor", L"PreviewTextColor");
}

int CSysDBGrid::LoadFields(COXRecordSet* rows) {
    // Returns before the list is cleared, so a null or empty record set leaves the present columns
    // in place.
    if (!rows || rows->GetCount() == 0)
        return 0;
    m_fields.Clear();
    for (int i = 0; i < rows->GetCount(); ++i) {
        auto* field = new CSysDBGridField;
        field->InitProps(rows->GetAt(i));
        m_fields.Append(field, field->GetFieldID(), field->GetFieldName());
    }
    return 1;
}

int CSysDBGrid::AddField(ISysDBGridField* field) {
    if (!field)
        return 0;
    return m_fields.Add(field, field->GetFieldID(), field->GetFieldName(), true);
}

int CSysDBGrid::RemoveField(ISysDBGridField* field) {
    if (!field)
        return 0;
    return m_fields.Remove(field);
}

ISysDBGridField* CSysDBGrid::GetFieldByName(const wchar_t* name) {
    // An empty name finds nothing, even though LoadFields may have appended columns whose name is
    // empty.
    if (!name || !*name)
        return nullptr;
    return m_fields.FindByName(name);
}

int CSysDBGridField::InitProps(COXObject* row) {
    COXObject defaults;
    defaults.SetAt(L"EditForeColor", L"-1");
    defaults.SetAt(L"EditBkgndColor", L"-1");
    LoadRow(&defaults);
    LoadRowAndDocument(row, L"FieldProp", false);
    // Checked after the row and document are merged, so either can supply the display name; a
    // column with only the FieldName Price is displayed as Price.
    if (GetDispFieldName().IsEmpty())
        SetDispFieldName(GetFieldName());
    return 1;
}
