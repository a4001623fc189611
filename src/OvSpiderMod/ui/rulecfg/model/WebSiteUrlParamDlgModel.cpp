/*
 * Backs a dialog that edits a working copy of a list of URL parameter objects. The constructor
 * copies the listed objects' values into rows, Add and Delete work on those rows, and then Apply
 * rebuilds the opener's list from them or Cancel drops the work. Whichever of the two runs first
 * sets m_done, after which both do nothing. The destructor calls Cancel, so the parameters added
 * to a model that was not applied are released with it.
 */
#include "OvSpiderMod/ui/rulecfg/model/WebSiteUrlParamDlgModel.h"

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/siterule/IExtractURLParam.h"

namespace SpiderRuleCfg {

CString SiteUrlParamText(const wchar_t* key, const wchar_t* defaultText) {
    CString id;
    id.Format(L"ID_SITEURLPARAM_%s", key);
    return LookupLanguageText(id, defaultText, L"SPIDERCLIENT_SITEURLPARAM");
}

CWebSiteUrlParamDlgModel::CWebSiteUrlParamDlgModel(CArray<IExtractURLParam*>* list) : m_list(list) {
    if (!list)
        return;
    for (INT_PTR i = 0; i < list->GetSize(); ++i) {
        IExtractURLParam* param = list->GetAt(i);
        // A null entry gets no row, so it also disappears from the opener's list when Apply
        // rebuilds that list.
        if (!param)
            continue;
        UrlParamRow row;
        row.param = param;
        row.name = param->GetParamName();
        row.source = param->GetValueSource();
        row.preFix = param->GetExtractPreFix();
        row.includePreFix = param->GetIncludePreFix() ? 1 : 0;
        row.subFix = param->GetExtractSubFix();
        row.includeSubFix = param->GetIncludeSubFix() ? 1 : 0;
        rows.push_back(row);
    }
}

// After Apply this has no effect: the rows' parameters are in the opener's list by then and must
// not be released here.
CWebSiteUrlParamDlgModel::~CWebSiteUrlParamDlgModel() {
    Cancel();
}

CString CWebSiteUrlParamDlgModel::SourceText(int source) {
    switch (source) {
        case 0:
            return SiteUrlParamText(L"VALFROMBLOCK", L"从链接块");
        case 1:
            return SiteUrlParamText(L"VALFROMHTML", L"从网页源码");
        case 2:
            return SiteUrlParamText(L"VALFROMURLTITLE", L"从链接标题");
        case 3:
            return SiteUrlParamText(L"VALFROMURLHREF", L"从链接地址");
        default:
            return CString();
    }
}

CString CWebSiteUrlParamDlgModel::IncludeText(int include) {
    return include ? SiteUrlParamText(L"INCLUDEOPRT", L"包含") : SiteUrlParamText(L"EXCLUDEOPRT", L"不包含");
}

CString CWebSiteUrlParamDlgModel::CellText(const UrlParamRow& row, int column) {
    switch (column) {
        case 0:
            return row.name;
        case 1:
            return SourceText(row.source);
        case 2:
            return row.preFix;
        case 3:
            return IncludeText(row.includePreFix);
        case 4:
            return row.subFix;
        case 5:
            return IncludeText(row.includeSubFix);
        default:
            return CString();
    }
}

BOOL CWebSiteUrlParamDlgModel::Add(const CString& name, int source, const CString& preFix, int includePreFix,
                                   const CString& subFix, int includeSubFix) {
    // A finished model takes no more rows, since neither Apply nor Cancel would run again to hand
    // over or release the new object.
    if (!m_list || m_done)
        return FALSE;
    IOXWinApp* app = GetAppInterface();
    CObject* object = app ? app->CreateRuntimeObj(6005) : nullptr;
    auto* param = dynamic_cast<IExtractURLParam*>(object);
    if (!param) {
        delete object;
        return FALSE;
    }
    // The new object takes its values from a bag of texts: source 2 goes in as "2" and a nonzero
    // include flag as "1".
    COXObject bag;
    CString number;
    bag.SetValue(L"ParamName", name);
    number.Format(L"%d", source);
    bag.SetValue(L"ValueSource", number);
    bag.SetValue(L"ExtractPreFix", preFix);
    bag.SetValue(L"IncludePreFix", includePreFix ? L"1" : L"0");
    bag.SetValue(L"ExtractSubFix", subFix);
    bag.SetValue(L"IncludeSubFix", includeSubFix ? L"1" : L"0");
    param->InitProps(&bag);
    UrlParamRow row;
    row.param = param;
    row.added = true;
    row.name = name;
    row.source = source;
    row.preFix = preFix;
    row.includePreFix = includePreFix ? 1 : 0;
    row.subFix = subFix;
    row.includeSubFix = includeSubFix ? 1 : 0;
    rows.push_back(row);
    return TRUE;
}

void CWebSiteUrlParamDlgModel::Delete(int row) {
    if (row < 0 || row >= static_cast<int>(rows.size()))
        return;
    IExtractURLParam* param = rows[row].param;
    // An added parameter is known only to its row and can go at once. A listed one is still in the
    // opener's list, so it waits in m_deleted in case the dialog is cancelled.
    if (rows[row].added)
        param->Release();
    else
        m_deleted.push_back(param);
    rows.erase(rows.begin() + row);
}

void CWebSiteUrlParamDlgModel::Apply() {
    if (!m_list || m_done)
        return;
    m_done = true;
    // The list is rebuilt in row order. With A, B, C listed, B deleted and D added, it ends as A,
    // C, D, and B is released below.
    m_list->RemoveAll();
    for (UrlParamRow& row : rows) {
        row.param->SetParamName(row.name);
        row.param->SetValueSource(row.source);
        row.param->SetExtractPreFix(row.preFix);
        row.param->SetExtractSubFix(row.subFix);
        row.added = false;
        m_list->Add(row.param);
    }
    // Released only now that the opener's list no longer points at them.
    for (IExtractURLParam* param : m_deleted)
        param->Release();
    m_deleted.clear();
}

void CWebSiteUrlParamDlgModel::Cancel() {
    if (m_done)
        return;
    m_done = true;
    for (UrlParamRow& row : rows)
        if (row.added)
            row.param->Release();
    rows.clear();
    // Cleared without a release, because these parameters are still in the opener's list.
    m_deleted.clear();
}

}  // namespace SpiderRuleCfg
