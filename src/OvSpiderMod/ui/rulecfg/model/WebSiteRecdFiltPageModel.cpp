/*
 * Edits a site's record filters and some settings for saving records. SetResObject has to run
 * before Load, because Load takes the fields on offer from that sheet and FillRows looks up each
 * filter's field there. Add and Delete change the site's own list and then rebuild rows, while the
 * other settings wait in members until Save. Both fields and rows hold plain pointers to objects
 * owned elsewhere, so they are good only while the sheet and the site keep those objects.
 */
#include "OvSpiderMod/ui/rulecfg/model/WebSiteRecdFiltPageModel.h"

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvComClient/metadata/ISysTableFields.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISpiderFieldFilter.h"

namespace SpiderRuleCfg {

// The field must not be null; FillRows checks its lookup before calling this.
CString FieldCaption(ISysTableField* field) {
    const CString caption = field->GetFieldChnName();
    return caption.IsEmpty() ? field->GetFieldName() : caption;
}

CString RecordFilterText(const wchar_t* key, const wchar_t* defaultText) {
    CString id;
    id.Format(L"ID_RECORDFILTER_%s", key);
    return LookupLanguageText(id, defaultText, L"SPIDERCLIENT_RECORDFILTER");
}

void CWebSiteRecdFiltPageModel::Load(IOXSpiderSite* site) {
    if (!site)
        return;
    m_site = site;
    saveSnapshot = site->GetSaveSnashHtml() ? 1 : 0;
    useFilter = site->GetUseRecordFieldFilter() ? 1 : 0;
    const int action = site->GetUnmatchRecdFilterAction();
    // Only 0 and 1 are kept: a stored 2 becomes -1, and Save writes -1 back unless a choice is
    // made in between.
    unmatchedAction = action == 0 || action == 1 ? action : -1;
    snapshotFolder = site->GetSaveSnashHtmlFolder();
    attCountLimit = site->GetAttCountLimit() ? 1 : 0;
    limitAttCount = site->GetLimitAttCount();
    // Without a sheet or its field list this stays empty, and Add then returns null for any index.
    fields.clear();
    ISysTableFields* tableFields = m_sheet ? m_sheet->GetTableFields() : nullptr;
    CArray<ISysTableField*>* list = tableFields ? tableFields->GetFields() : nullptr;
    if (list)
        for (INT_PTR i = 0; i < list->GetSize(); ++i)
            if ((*list)[i] && COXStringHelper::ParseINT((*list)[i]->GetProp(L"SPIDERFLAG")))
                fields.push_back((*list)[i]);
    FillRows();
}

// Some filters get no row, so a row number is not an index into the site's list. Each row carries
// its filter's pointer, which is what Delete needs.
void CWebSiteRecdFiltPageModel::FillRows() {
    rows.clear();
    if (!m_site)
        return;
    CArray<ISpiderFieldFilter*>& filters = m_site->GetRecdFieldFilters();
    for (INT_PTR i = 0; i < filters.GetSize(); ++i) {
        ISpiderFieldFilter* filter = filters[i];
        if (!filter || filter->GetFieldName().IsEmpty() || filter->GetFilterKeywords().IsEmpty())
            continue;
        ISysTableField* field =
            m_sheet ? COvSpiderHelper::GetTableField(m_sheet, filter->GetFieldName()) : nullptr;
        if (!field)
            continue;
        RecordFilterRow row;
        row.filter = filter;
        row.texts[0] = FieldCaption(field);
        // Any operator other than 0 reads as excluding, not just 1; the save action below works
        // the same way.
        row.texts[1] = filter->GetFilterOperater() ? RecordFilterText(L"EXCLUDE", L"不包含")
                                                   : RecordFilterText(L"INCLUDE", L"包含");
        row.texts[2] = filter->GetFilterKeywords();
        row.texts[3] = filter->GetSaveAction() ? RecordFilterText(L"NOTSAVE", L"不保存")
                                               : RecordFilterText(L"SAVE", L"保存");
        rows.push_back(row);
    }
}

int CWebSiteRecdFiltPageModel::Save() {
    if (!m_site)
        return 0;
    m_site->SetUseRecordFieldFilter(useFilter ? 1 : 0);
    m_site->SetUnmatchRecdFilterAction(unmatchedAction);
    m_site->SetAttCountLimit(attCountLimit ? 1 : 0);
    m_site->SetLimitAttCount(limitAttCount);
    m_site->SetSaveSnashHtml(saveSnapshot ? 1 : 0);
    m_site->SetSaveSnashHtmlFolder(snapshotFolder);
    return 1;
}

ISpiderFieldFilter* CWebSiteRecdFiltPageModel::Add(int fieldIndex, int filterOperator,
                                                   const CString& keywords, int saveAction) {
    // fieldIndex counts in fields and not in the sheet's full list: when only the sheet's third
    // field is flagged, its index is 0.
    if (!m_site || fieldIndex < 0 || fieldIndex >= static_cast<int>(fields.size()) || keywords.IsEmpty())
        return nullptr;
    IOXWinApp* app = GetAppInterface();
    CObject* object = app ? app->CreateRuntimeObj(6007) : nullptr;
    auto* filter = dynamic_cast<ISpiderFieldFilter*>(object);
    if (!filter) {
        delete object;
        return nullptr;
    }
    COXObject bag;
    // The rule gets the field's name and not its caption, because FillRows finds the field again
    // by name.
    bag.SetValue(L"FieldName", fields[fieldIndex]->GetFieldName());
    bag.SetValue(L"FilterOperater", filterOperator ? L"1" : L"0");
    bag.SetValue(L"FilterKeywords", keywords);
    bag.SetValue(L"SaveAction", saveAction ? L"1" : L"0");
    filter->InitProps(&bag);
    m_site->GetRecdFieldFilters().Add(filter);
    // Every row is built anew, so references into rows taken before the call are no longer valid.
    FillRows();
    return filter;
}

BOOL CWebSiteRecdFiltPageModel::Delete(ISpiderFieldFilter* filter) {
    if (!m_site || !filter)
        return FALSE;
    CArray<ISpiderFieldFilter*>& filters = m_site->GetRecdFieldFilters();
    for (INT_PTR i = 0; i < filters.GetSize(); ++i) {
        if (filters[i] == filter) {
            filters.RemoveAt(i);
            filter->Release();
            // Until this call a row may still point at the filter just released, so the rebuild
            // has to follow the release directly.
            FillRows();
            return TRUE;
        }
    }
    return FALSE;
}

}  // namespace SpiderRuleCfg
