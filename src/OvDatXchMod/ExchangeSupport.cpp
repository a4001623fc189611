// Pieces shared by the exchange actions and jobs.
#include "OvDatXchMod/ExchangeSupport.h"

#include <cmath>
#include <cwchar>

#include "OrvoAppLib/IGuiHost.h"
#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXHtmlParser.h"
#include "OrvoCmnDll/markup/OXHtmlTag.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OrvoPlatform/core/OleDateTime.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysActInstContext.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvComClient/metadata/ISysTableFields.h"
#include "OvComClient/services/ILanguagePackage.h"

namespace DATAEXCHANGE {

// Holds the helpers that the exchange actions and jobs have in common. An action reads its
// template and fields through ReadActionTemplate, which on failure leaves the answer to send back.
// Column tests and the two date readers decide how a cell is stored: StoredDateText takes written
// dates, SerialDateText takes workbook day numbers. JobProgress reports through the GUI host found
// here and works without one. The remaining helpers build filters and keys, choose fields, read
// preset values and look for HTML markup.
IGuiHost* GuiHost() {
    IOXWinApp* app = GetAppInterface();
    return app ? app->GetGuiHost() : nullptr;
}

bool ReadActionTemplate(ISysActInstContext& context, const wchar_t* fixedKey, const wchar_t* dynamicKey,
                        ActionTemplate& out, CString& answer) {
    // A missing parameter counts as 1, so the dynamic id is the default.
    const bool dynamic = context.GetIntParam(L"PAM_GETRESID_METHOD", 1) != 0;
    out.resId = dynamic ? context.GetIntParam(dynamicKey, 1) : context.GetIntParam(fixedKey, 1);
    // A menu item of the main window takes the sheet of the records chosen last: none yet.
    if (dynamic && out.resId <= 0) {
        answer = COXXMLReturnError(0, NoRecordChosenText()).GetDoc();
        return false;
    }
    out.position = context.GetIntParam(L"PAM_RESPOSITION", 1);
    out.sqlExePos = context.GetIntParam(L"PAM_SQLEXEPOS", 1);
    IComClientObject* client = GetClientObject();
    CString error;
    // Without a client the error text stays empty, but the action still answers with an error
    // document.
    out.res = client ? client->GetResObject(out.resId, out.position, &error) : nullptr;
    if (!out.res) {
        answer = COXXMLReturnError(0, error).GetDoc();
        return false;
    }
    ISysTableFields* tableFields = out.res->GetTableFields();
    out.fields = tableFields ? tableFields->GetFields() : nullptr;
    if (!out.fields) {
        answer.Empty();
        return false;
    }
    return true;
}

CString NoRecordChosenText() {
    return GetLanguageText(L"ID_DATXCHMODULE_NORECORDCHOSEN", L"请先在记录列表中选中记录", L"DATXCHMODULE");
}

CString ExportName(IResObject* res) {
    if (!res)
        return CString();
    // A template without a name of its own is offered under its table's name.
    CString name = res->GetSysResName();
    return name.IsEmpty() ? res->GetTableName() : name;
}

bool IsDateColumn(ISysTableField* field) {
    if (!field)
        return false;
    if (field->GetFieldType() == 1)
        return true;
    const CString name = field->GetFieldName();
    return field->GetFieldType() == 0 &&
           (name.CompareNoCase(L"ADDDATETIME") == 0 || name.CompareNoCase(L"UPDDATETIME") == 0 ||
            name.CompareNoCase(L"PUBDATETIME") == 0);
}

bool IsNumberColumn(ISysTableField* field) {
    return field && (field->GetFieldType() == 2 || field->GetFieldType() == 3) && !field->GetLogicFlag();
}

bool StoredDateText(const CString& cell, CString& stored) {
    CString text(cell);
    text.Trim();
    COleDateTime date;
    // A clock time alone reads as a day of 1899: no date to store.
    if (text.IsEmpty() || !date.ParseDateTime(text.GetString()) || date.GetYear() < 1900)
        return false;
    // The colon in the cell's text decides the form, not the parsed time: "2026-1-5 8:30" gives
    // "2026-01-05 08:30:00", while a date alone gets no clock time.
    stored = date.Format(text.Find(L':') >= 0 ? L"%Y-%m-%d %H:%M:%S" : L"%Y-%m-%d");
    return true;
}

bool SerialDateText(const CString& cell, CString& stored) {
    CString text(cell);
    text.Trim();
    std::wstring_view view = text.view();
    // Digits with at most one point: no sign, exponent or blank.
    if (view.empty() || view.find_first_not_of(L"0123456789.") != std::wstring_view::npos ||
        view.find(L'.') != view.rfind(L'.') || view.front() == L'.' || view.back() == L'.')
        return false;
    const double serial = COXStringHelper::ParseDOUBLE(text.GetString());
    // Day 61 is 1900-03-01, where workbook day numbers meet the days since 1899-12-30; 2958465 is
    // 9999-12-31.
    if (!(serial >= 61.0 && serial < 2958466.0))
        return false;
    // Day and clock are both taken from the rounded total of seconds, so a fraction just short of
    // midnight moves to the next day and never shows 24:00:00: 46027.999999 becomes "2026-01-06".
    // For 46027.335417 the remainder is 28980 seconds, which is 08:03:00.
    const long long seconds = std::llround(serial * 86400.0);
    const COleDateTime day(static_cast<DATE>(seconds / 86400));
    const int clock = static_cast<int>(seconds % 86400);
    const COleDateTime date(day.GetYear(), day.GetMonth(), day.GetDay(), clock / 3600, clock / 60 % 60,
                            clock % 60);
    if (date.GetStatus() != COleDateTime::valid)
        return false;
    // A number without a point, or one that rounds to midnight, is stored as a date alone.
    stored = date.Format(view.find(L'.') != std::wstring_view::npos && clock != 0 ? L"%Y-%m-%d %H:%M:%S"
                                                                                  : L"%Y-%m-%d");
    return true;
}

CString JoinFilters(CString first, CString second) {
    // The closing bars go first, so that a single bar parts the two filters: "A|*.a||" and
    // "B|*.b||" give "A|*.a|B|*.b||".
    first.TrimRight(L'|');
    second.TrimRight(L'|');
    return first + L"|" + second + L"||";
}

CString TextKey(const CString& name) {
    CString key;
    key.Format(L"%s_T", name.GetString());
    return key;
}

bool IsFieldOffered(ISysTableField* field, int filter, const CString& expression, const CStringArray& names) {
    if (filter == 0)
        return true;
    if (filter == 1) {
        if (expression.IsEmpty())
            return true;
        long error = 0;
        return COXStringHelper::CalcBOOLExpress(expression, field->GetProps(), &error) != 0 || error != 0;
    }
    if (filter == 2) {
        if (names.GetCount() == 0)
            return true;
        for (int i = 0; i < names.GetCount(); ++i)
            if (names[i].CompareNoCase(field->GetFieldName()) == 0)
                return true;
    }
    return false;
}

// The preset text has no single root element, so one is put around it before parsing. An empty
// text leaves the bag as it was.
void ParsePresetValues(const CString& text, COXObject& bag) {
    if (!text.IsEmpty())
        COXStringHelper::ParseProperty(L"<ROOT>" + text + L"</ROOT>", &bag, 0);
}

// A job without a GUI host runs the same way: no window is begun, none is ended, and Step keeps
// answering true.
JobProgress::JobProgress(const CString& title, int total) : m_host(GuiHost()) {
    if (m_host)
        m_token = m_host->BeginProgress(title, total);
}

JobProgress::~JobProgress() {
    if (m_host)
        m_host->EndProgress(m_token);
}

// The count goes up before it is reported, so the first call reports 1. Call it once for each item
// done and stop the job when it answers false.
bool JobProgress::Step() {
    ++m_done;
    return !m_host || m_host->StepProgress(m_token, m_done, L"");
}

// Searches depth first and stops at the first hit. An element with an unknown name is no markup
// itself, but its children are still searched.
bool HoldsHtmlMarkup(const COXParserElement* element) {
    for (int i = 0; i < element->NumObjects(); ++i) {
        const COXParserObject* node = element->Object(i);
        // Flags other than 0 on a text mean that it carries a style, even where no element in the
        // tree shows it.
        if (node->GetType() == COXParserObject::OX_TEXT && node->GetFlags() != 0)
            return true;
        if (node->GetType() != COXParserObject::OX_ELEMENT)
            continue;
        const auto* child = static_cast<const COXParserElement*>(node);
        if (glbHtmlTagTable.GetTagDescriptor(child->GetName()) || HoldsHtmlMarkup(child))
            return true;
    }
    return false;
}

}  // namespace DATAEXCHANGE
