// The generated views of a gathering sheet: its read-model page, its record grid and its record
// card, made from the sheet's field dictionary; and the clearing of the grid and card caches.
#include <memory>

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXMarkup.h"
#include "OrvoSpider/SpiderClientExp.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysCard.h"
#include "OvComClient/metadata/ISysDBGrid.h"
#include "OvComClient/metadata/ISysDBGridField.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvComClient/metadata/ISysTableFields.h"
#include "OvComClient/services/ISQLClient.h"

namespace SpiderClient {

namespace {

// Turns a sheet's field dictionary into three views. SheetResource finds the sheet's metadata and
// SheetFields its field list; each Build method walks that list with its own filter and turns the
// fields that pass into HTML rows, grid columns or card rows. The page is written to disk, then
// recorded in the sheet register, then on the metadata object; the grid and the card are handed to
// the caller as new objects to release. The Build methods neither read nor fill the cached maps,
// which the two Clear methods release and empty, each under its own lock.
constexpr wchar_t kTableStart[] =
    L"<TABLE width=95% align='center' border=1 cellPadding=1 cellSpacing=0 borderColor=\"#ff922c\" "
    L"style=\"BORDER-COLLAPSE: collapse\">\r\n<TBODY>\r\n";
// Both row formats take the caption and then the cell name twice, as id and as name, so one
// FormatText call can use either. This one also aligns the caption to the top, for cells that grow
// tall.
constexpr wchar_t kLongTextRow[] =
    L"<TR>\r\n<TD valign=\"top\" width=\"150\" align=\"right\" "
    L"class=\"jnfont6\"><strong>%s:</strong></TD>\r\n"
    L"<TD class=\"jnfont6\" id=\"%s\" name=\"%s\">&nbsp;</TD>\r\n</TR>\r\n";
constexpr wchar_t kPlainRow[] =
    L"<TR>\r\n<TD width=\"150\" align=\"right\" class=\"jnfont6\"><strong>%s:</strong></TD>\r\n"
    L"<TD class=\"jnfont6\" id=\"%s\" name=\"%s\">&nbsp;</TD>\r\n</TR>\r\n";
constexpr wchar_t kTableEnd[] = L"</TBODY>\r\n</TABLE>";
// Takes the title, the style block and the table, in this order. They go in as arguments and are
// not read as formats themselves, so the "95%" in kTableStart needs no doubled percent sign. The
// charset named here must agree with the UTF-8 bytes that BuildSheetReadModel writes.
constexpr wchar_t kPage[] =
    L"<html>\r\n<head>\r\n<title>%s</title>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; "
    L"charset=utf-8\">%s</head>\r\n<body>\r\n%s\r\n</body>\r\n</html>\r\n";
constexpr wchar_t kStyle[] =
    L"<style type=\"text/css\">\r\nbody {background-color: #FFFFCC;}\r\n.jnfont6 {FONT-SIZE: 10pt; "
    L"FILTER: dropshadow(color=#cccccc,offx=1,offy=1); COLOR: #000000; FONT-FAMILY: \"宋体\"}\r\n</style>";

// The news fields that a default sheet's card leaves to the article recognition.
constexpr const wchar_t* kNewsFields[] = {L"NEWSTITLE",   L"NEWSAUTHOR",   L"NEWSSOURCE",  L"NEWSCONTENT",
                                          L"PUBDATETIME", L"NEWSKEYWORDS", L"NEWSABSTRACT"};

void SetError(CString* error, const CString& text) {
    if (error)
        *error = text;
}

// A new object of the class id cast to T, or null (what was made is deleted).
template <class T>
T* CreateDescriptor(int classId) {
    IOXWinApp* app = GetAppInterface();
    CObject* object = app ? app->CreateRuntimeObj(classId) : nullptr;
    T* typed = dynamic_cast<T*>(object);
    if (!typed)
        delete object;
    return typed;
}

// Lets a unique_ptr give a half-built grid or card back through Release on an early return. It
// needs no null test, because unique_ptr does not call its deleter for a null pointer.
struct ReleaseObject {
    void operator()(IComObjBase* object) const { object->Release(); }
};

// Null for an id of zero or less and when there is no metadata client. SheetFields accepts that
// null, so the two can be chained.
IResObject* SheetResource(int sheetId) {
    IComClientObject* metadata = GetClientObject();
    return sheetId > 0 && metadata ? metadata->GetResObject(sheetId, 1, nullptr) : nullptr;
}

CArray<ISysTableField*>* SheetFields(IResObject* sheet) {
    ISysTableFields* fields = sheet ? sheet->GetTableFields() : nullptr;
    return fields ? fields->GetFields() : nullptr;
}

bool IsNewsField(const CString& name) {
    for (const wchar_t* news : kNewsFields)
        if (name.CompareNoCase(news) == 0)
            return true;
    return false;
}

// The mask of a date, a time or both, its default the current local time.
void SetMask(COXObject& row, const wchar_t* inputTemplate, const wchar_t* mask, const wchar_t* format) {
    // The time is read once, so MaskTemplate and DefaultValue hold the same moment: that of
    // building the card, not of opening it. The format must give a text as long as the mask:
    // "%H:%M:%S" gives, say, "14:05:09", eight characters like "dd:dd:dd" and "__:__:__".
    CString now = COXStringHelper::GetCurrentDateTime(format);
    row.SetAt(L"EnableMask", L"1");
    row.SetAt(L"ValidCharacter", L"1234567890");
    row.SetAt(L"InputTemplate", inputTemplate);
    row.SetAt(L"Mask", mask);
    row.SetAt(L"MaskTemplate", now);
    row.SetAt(L"DefaultValue", now);
}

void SetDateTimeMask(COXObject& row) {
    SetMask(row, L"____-__-__ __:__:__", L"dddd-dd-dd dd:dd:dd", L"%Y-%m-%d %H:%M:%S");
}

// The card row of one table field at position order.
COXObject CardRow(ISysTableField* field, int sheetId, const CString& table, int order) {
    COXObject row;
    CString name = field->GetFieldName();
    int inputType = COXStringHelper::ParseINT(field->GetProp(L"FLDINPUTTYPE"));
    int fieldType = field->GetFieldType();
    row.SetAt(L"FIELDID", COXStringHelper::toString(field->GetFieldID()));
    row.SetAt(L"SYSCARDID", COXStringHelper::toString(sheetId));
    row.SetAt(L"FIELDCODE", name);
    row.SetAt(L"FIELDNAME", name);
    row.SetAt(L"CAPTION", field->GetFieldChnName());
    row.SetAt(L"DISPORDER", COXStringHelper::toString(order));
    row.SetAt(L"VISIBLE", L"1");
    // The dictionary's default goes in first; the number branches below set the key again to "0",
    // and the mask branches to the current time.
    row.SetAt(L"DefaultValue", field->GetProp(L"FLDDEFAULTVALUE"));
    row.SetAt(L"INPUTTYPE", inputType == 2 ? L"113" : L"112");
    // The order of the tests decides. Stored types 2, 3 and 1 come before the input type, so a
    // type 1 field with input type 4 gets the full date and time mask, not the date mask. Input
    // type 2 in turn comes before type 4, so such a field becomes a list and not a multiline box.
    if (fieldType == 2) {
        row.SetAt(L"ValidCharacter", L"1234567890-");
        row.SetAt(L"DefaultValue", L"0");
    } else if (fieldType == 3) {
        row.SetAt(L"ValidCharacter", L".1234567890-");
        row.SetAt(L"DefaultValue", L"0");
    } else if (fieldType == 1) {
        SetDateTimeMask(row);
    } else if (inputType == 2) {
        row.SetAt(L"Type", L"2");
        row.SetAt(L"DataSource", L"2");
        // The alias gives the result column one fixed name, whatever the field is called.
        row.SetAt(L"SQL", CString(FormatText(L"SELECT DISTINCT(%s) AS LabelFieldName FROM %s", name, table)));
        row.SetAt(L"SQLExePos", L"1");
    } else if (fieldType == 4 || inputType == 1) {
        row.SetAt(L"Multiline", L"1");
    } else if (inputType == 3) {
        SetDateTimeMask(row);
    } else if (inputType == 4) {
        SetMask(row, L"____-__-__", L"dddd-dd-dd", L"%Y-%m-%d");
    } else if (inputType == 5) {
        SetMask(row, L"__:__:__", L"dd:dd:dd", L"%H:%M:%S");
    }
    // Stands outside the chain above, so a type 0 field gets its length limit in addition to a
    // list, a multiline box or a mask.
    if (fieldType == 0)
        row.SetAt(L"LimitLength", COXStringHelper::toString(field->GetFieldLen()));
    row.SetAt(L"UseTextColor", L"1");
    row.SetAt(L"UseBkgndColor", L"1");
    row.SetAt(L"TextColor", L"255");
    row.SetAt(L"BkgndColor", L"15780518");
    row.SetAt(L"EditBoldFont", L"1");
    row.SetAt(L"InitSelAll", L"1");
    return row;
}

}  // namespace

// Returns 1 with path set, or 0 with path left as it was. The checks put their reason into error,
// which may be null; an exception gives 0 and no text.
int CSpiderClientExp::BuildSheetReadModel(int sheetId, CString& path, CString* error) {
    try {
        if (sheetId <= 0) {
            SetError(error, GetSpiderLangText(L"ID_OVSPIDER_DELFIELDSHEET", L"未指定待创建阅读模板的表单"));
            return 0;
        }
        IComClientObject* metadata = GetClientObject();
        IResObject* reg = metadata ? metadata->GetResObjectByCode(L"RES_SYSSHEETINFO", 0, nullptr) : nullptr;
        if (!reg) {
            SetError(error, GetSpiderLangText(L"ID_SPIDERMOD_NOSHEETRESTEMPL", L"未定义采集表单资源模板"));
            return 0;
        }
        IResObject* sheet = SheetResource(sheetId);
        if (!sheet) {
            SetError(error, GetSpiderLangText(L"ID_OVSPIDER_NOSHEET", L"不存在采集表单"));
            return 0;
        }
        CArray<ISysTableField*>* fields = SheetFields(sheet);
        if (!fields) {
            SetError(error, GetSpiderLangText(L"ID_OVSPIDER_NOSHEETDICT", L"不存在采集表单数据字典"));
            return 0;
        }
        // The file is named after the table; a name that is no SQL name makes no file name.
        CString table = sheet->GetTableName();
        if (!COXStringHelper::IsSQLName(table)) {
            SetError(error, CString(FormatText(L"invalid sheet name: %s", table)));
            return 0;
        }
        CString rows = kTableStart;
        for (INT_PTR i = 0; i < fields->GetSize(); ++i) {
            ISysTableField* field = fields->GetAt(i);
            // Fields flagged exactly 1 stay off the page. BuildSheetCard tests the same property
            // differently: it drops values above 0 but lets two named fields through.
            if (!field || COXStringHelper::ParseINT(field->GetProp(L"SYSFIELDFLAG")) == 1)
                continue;
            CString cell = field->GetFieldName();
            // The cell is then named after the display text, not the stored value: a field AREA
            // with reference type 2 gets the cell AREA_T.
            if (field->GetRefType() == 2)
                cell += L"_T";
            // Captions and the title are free text, and a "<" or "&" in them would otherwise be
            // read as markup.
            CString caption = COXMarkup::EscapeText(field->GetFieldChnName().GetString());
            rows += CString(
                FormatText(field->GetFieldType() == 4 ? kLongTextRow : kPlainRow, caption, cell, cell));
        }
        rows += kTableEnd;
        CString title = COXMarkup::EscapeText(sheet->GetSysResName().GetString());
        CString page(FormatText(kPage, title, kStyle, rows));

        // The relative path is what gets stored, so the record does not depend on the installation
        // folder. A table "Sheet_News" gives "models/sheet_news.htm".
        CString relative = L"models/" + COXStringHelper::MakeLower(table) + L".htm";
        CString file = COXAppUtility::GetAbsoluteFilePath(relative);
        COXAppUtility::CreateDerectory(COXAppUtility::GetAbsoluteFilePath(CString(L"models")));
        if (!COXAppUtility::WriteToUTF8File(file, page.ToUtf8())) {
            SetError(error, CString(FormatText(L"cannot write %s", file)));
            return 0;
        }
        ISQLClient* sql = GetSQLClient();
        COXObject values;
        values.SetAt(L"READMODEL", relative);
        CString sqlError;
        // The register is updated after the file is written, so it does not point at a page that
        // could not be made. If the update fails, the file stays on disk, but the metadata object
        // and path keep their old values.
        if (!sql ||
            !sql->UpdateResTableRecord(reg->GetSYSRESID(), sheetId, &values, 1, 0, &sqlError, nullptr)) {
            SetError(error, sqlError);
            return 0;
        }
        sheet->SetProp(L"READMODEL", relative);
        path = relative;
        return 1;
    } catch (...) {
        return 0;
    }
}

// Null when the sheet, the grid object or a requested template is missing. With a templateGridId
// of zero or less the grid starts without stored properties or columns.
ISysDBGrid* CSpiderClientExp::BuildSheetGrid(int sheetId, int templateGridId) {
    IResObject* sheet = SheetResource(sheetId);
    if (!sheet)
        return nullptr;
    std::unique_ptr<ISysDBGrid, ReleaseObject> grid(CreateDescriptor<ISysDBGrid>(1013));
    if (!grid)
        return nullptr;
    if (templateGridId > 0) {
        ISQLClient* sql = GetSQLClient();
        COXObject row;
        if (!sql ||
            !sql->ReadQueryRecord(
                FormatText(L"SELECT * FROM SYSDBGRID WHERE DBGRIDID=%d", templateGridId).c_str(), &row, 0,
                nullptr) ||
            row.IsEmpty())
            return nullptr;
        // The template supplies properties and columns first; the setters below then put the
        // sheet's own ids and name over them, and the sheet's columns are added after the
        // template's. A failed column query does not stop the build, unlike a missing template
        // row.
        grid->InitProps(&row);
        COXRecordSet columns;
        if (sql->ReadQueryRecords(
                FormatText(L"SELECT * FROM SYSDBGRIDFIELD WHERE DBGRIDID=%d ORDER BY DISPORDER",
                           templateGridId)
                    .c_str(),
                &columns, 0, nullptr))
            grid->LoadFields(&columns);
    }
    // Without a style of its own the grid opens as a grid, not as a tree list.
    if (grid->GetProp(L"GridStyle").IsEmpty())
        grid->SetGridStyle(1);
    CString table = sheet->GetTableName();
    grid->SetDisableLanguage(1);
    grid->SetSysResID(sheetId);
    // The grid id is derived from the sheet id: sheet 25 gives grid 1025. The columns below still
    // carry the plain sheet id, 25, as their grid id.
    grid->SetDBGridID(sheetId + 1000);
    grid->SetSQLExePos(1);
    grid->SetResAtPos(1);
    grid->SetGridName(sheet->GetSysResName());

    CArray<ISysTableField*>* fields = SheetFields(sheet);
    bool legendGiven = false;
    for (INT_PTR i = 0; fields && i < fields->GetSize(); ++i) {
        ISysTableField* field = fields->GetAt(i);
        if (!field || !COXStringHelper::ParseBOOL(field->GetProp(L"ISCANLIST")))
            continue;
        ISysDBGridField* column = CreateDescriptor<ISysDBGridField>(1014);
        if (!column)
            continue;
        COXObject empty;
        column->InitProps(&empty);
        CString name = field->GetFieldName();
        int refType = field->GetRefType();
        // The column id is the negated field id: field 42 becomes column -42.
        column->SetFieldID(-field->GetFieldID());
        column->SetFieldName(name);
        column->SetDispFieldName(refType == 2 || refType == 3 ? name + L"_T" : name);
        column->SetGridID(sheetId);
        // The order is the field's place in the dictionary, so skipped fields leave gaps: if just
        // fields 0 and 3 can be listed, the orders are 0 and 3.
        column->SetDispOrder(static_cast<int>(i));
        column->SetFieldCode(CString(FormatText(L"ID_TABLE_%s_%s", table, name)).MakeUpper());
        column->SetFieldTitle(field->GetFieldChnName());
        column->SetVisible(1);
        column->SetColumnAlign(COXStringHelper::ParseINT(field->GetProp(L"LISTALIGNFMT")));
        column->SetColumnWidth(COXStringHelper::ParseINT(field->GetProp(L"LISTWIDTH")));
        // A column the grid does not accept still belongs to this loop and must be released here.
        // An accepted one is left to the grid.
        if (!grid->AddField(column)) {
            column->Release();
            continue;
        }
        // The row image goes to the first column that was really added, so a refused first field
        // passes it on to the next.
        if (!legendGiven) {
            column->SetRowColHasImage(1);
            column->SetRowColLegendMthd(1);
            column->SetRowColLegendField(L"LEGENDID");
            legendGiven = true;
        }
    }
    return grid.release();
}

ISysCard* CSpiderClientExp::BuildSheetCard(int sheetId) {
    IResObject* sheet = SheetResource(sheetId);
    if (!sheet)
        return nullptr;
    std::unique_ptr<ISysCard, ReleaseObject> card(CreateDescriptor<ISysCard>(1008));
    if (!card)
        return nullptr;
    COXObject props;
    props.SetAt(L"SYSCARDID", COXStringHelper::toString(sheetId));
    props.SetAt(L"CARDNAME", sheet->GetSysResName());
    card->InitProps(&props);
    CArray<ISysTableField*>* fields = SheetFields(sheet);
    // A sheet without a dictionary still gives a card with its id and name, but no rows.
    if (!fields)
        return card.release();
    bool defaultSheet = COXStringHelper::ParseINT(sheet->GetProp(L"DEFAULTSHEET")) != 0;
    CString table = sheet->GetTableName();
    COXRecordSet rows;
    for (INT_PTR i = 0; i < fields->GetSize(); ++i) {
        ISysTableField* field = fields->GetAt(i);
        if (!field)
            continue;
        CString name = field->GetFieldName();
        // System fields are left out except the address and the time of adding. The names are
        // compared without regard to case.
        if (COXStringHelper::ParseINT(field->GetProp(L"SYSFIELDFLAG")) > 0 &&
            name.CompareNoCase(L"URLADDR") != 0 && name.CompareNoCase(L"ADDDATETIME") != 0)
            continue;
        if (defaultSheet && IsNewsField(name))
            continue;
        // The position counts the skipped fields too, so DISPORDER can have gaps but keeps the
        // dictionary's order.
        rows.Add(new COXObject(CardRow(field, sheetId, table, static_cast<int>(i))));
    }
    card->LoadFields(&rows);
    return card.release();
}

int CSpiderClientExp::ClearSheetGrids() {
    ScopedLock<CMutex> lock(m_gridLock);
    // The map holds plain pointers, so each grid must be released before the map is cleared. Both
    // maps are emptied under the one lock, so no other holder of it sees one filled and the other
    // empty.
    for (auto& [sheetId, grid] : m_grids)
        if (grid)
            grid->Release();
    m_grids.clear();
    m_gridFields.clear();
    return 1;
}

int CSpiderClientExp::ClearSheetCards() {
    // The cards have a lock of their own, so clearing them does not wait for work on the grids.
    ScopedLock<CMutex> lock(m_cardLock);
    for (auto& [sheetId, card] : m_cards)
        if (card)
            card->Release();
    m_cards.clear();
    m_cardFields.clear();
    return 1;
}

}  // namespace SpiderClient
