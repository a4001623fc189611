// Cards with their fields, reports with their pages and fields.
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OvComClient/metadata/SysCard.h"
#include "OvComClient/metadata/SysCardField.h"
#include "OvComClient/metadata/SysReport.h"
#include "OvComClient/metadata/SysReportField.h"
#include "OvComClient/metadata/SysReportPage.h"

// Builds cards, reports and report pages from record sets and keeps their children in lists
// searchable by id and name. The loaders share one path: clear the list, then for each row create
// the child, set its parent, load its properties and append it. They do not look for duplicates,
// whereas fields added singly pass through AddNamedField, which does.
IMPLEMENT_DYNCREATE(CSysCard, CObject)
IMPLEMENT_DYNCREATE(CSysCardField, CObject)
IMPLEMENT_DYNCREATE(CSysReport, CObject)
IMPLEMENT_DYNCREATE(CSysReportPage, CObject)
IMPLEMENT_DYNCREATE(CSysReportField, CObject)

namespace {

// The adding rules of card and report-page fields: 1 when added; 0 with the reason in *error.
template <class Field>
int AddNamedField(CChildList<Field>& fields, Field* field, CString* error) {
    auto refuse = [error](const wchar_t* text) {
        if (error)
            *error = text;
        return 0;
    };
    if (!field)
        return refuse(L"卡片字段指针为空");
    CString name = field->GetFieldName();
    // The id is checked before the name, so a field that clashes on both is refused for its id.
    if (fields.FindById(field->GetFieldID())) {
        g_AppLogger.LogError(L"已有相同编号的卡片字段,字段名称=%s", name);
        return refuse(L"已有相同编号的卡片字段");
    }
    // Fields without a name skip this check, so several of them can coexist as long as their ids
    // differ.
    if (!name.IsEmpty() && fields.FindByName(name)) {
        g_AppLogger.LogError(L"已有相同卡片名称的卡片字段,字段名称=%s", name);
        return refuse(L"已有相同卡片名称的卡片字段");
    }
    // Reached only after the checks pass; a refused field has not entered the list and stays with
    // the caller.
    fields.Append(field, field->GetFieldID(), name.IsEmpty() ? nullptr : name.GetString());
    return 1;
}

}  // namespace

// ---- Cards ----

int CSysCard::LoadFields(COXRecordSet* rows) {
    // The old fields go first, so a null record set leaves the card without fields and still
    // returns 1.
    m_fields.Clear();
    for (int i = 0; rows && i < rows->GetCount(); ++i) {
        auto* field = new CSysCardField;
        field->SetCard(this);
        field->InitProps(rows->GetAt(i));
        // The id and name are read after InitProps because the row supplies them.
        m_fields.Append(field, field->GetFieldID(), field->GetFieldName());  // empty names too
    }
    return 1;
}

int CSysCard::RemoveField(ISysCardField* field) {
    return field ? m_fields.Remove(field) : 0;
}

int CSysCard::AddField(ISysCardField* field, CString* error) {
    return AddNamedField(m_fields, field, error);
}

// ---- Reports ----

int CSysReport::LoadPages(COXRecordSet* rows) {
    m_pages.Clear();
    for (int i = 0; rows && i < rows->GetCount(); ++i) {
        auto* page = new CSysReportPage;
        page->SetReport(this);
        page->InitProps(rows->GetAt(i));
        // A page is indexed by its title, where fields use their name. The local string keeps the
        // text alive while Append reads the pointer.
        CString title = page->GetFieldTitle();
        m_pages.Append(page, page->GetFieldID(), title.IsEmpty() ? nullptr : title.GetString());
    }
    return 1;
}

int CSysReportPage::LoadFields(COXRecordSet* rows) {
    m_fields.Clear();
    for (int i = 0; rows && i < rows->GetCount(); ++i) {
        auto* field = new CSysReportField;
        field->SetReportPage(this);
        field->InitProps(rows->GetAt(i));
        CString name = field->GetFieldName();
        m_fields.Append(field, field->GetFieldID(), name.IsEmpty() ? nullptr : name.GetString());
    }
    return 1;
}

int CSysReportPage::RemoveField(ISysReportField* field) {
    return field ? m_fields.Remove(field) : 0;
}

int CSysReportPage::AddField(ISysReportField* field, CString* error) {
    return AddNamedField(m_fields, field, error);
}
