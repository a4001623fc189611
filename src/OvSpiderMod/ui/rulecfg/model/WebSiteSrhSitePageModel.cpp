/*
 * Edits a search site: its name, addresses, sheets and request settings, and its list of search
 * parameters. SetSheetQuery has to come before Load, since Load fills the sheet lists from that
 * query and then selects the site's sheets by record id. The site's values wait in members until
 * Save has checked them, while AddParam, DeleteParam and SetParamCell change the parameters at
 * once. m_rows holds the parameters that had a name when they were added to it, and the row
 * numbers of the cell methods count in it.
 */
#include "OvSpiderMod/ui/rulecfg/model/WebSiteSrhSitePageModel.h"

#include <cwctype>

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvComClient/services/ISQLClient.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISiteSearchParam.h"

namespace SpiderRuleCfg {

namespace {

// A reply sheet makes the site's records threads with replies.
constexpr int kReplySiteType = 2;

struct TextRow {
    const wchar_t* key;
    const wchar_t* text;
};

// A row's position is the number of its encode method, so UTF8URLENCODE, the fourth row, is method
// 3. The order must stay as it is, or numbers already stored in sites would show another label.
const TextRow kMethods[CWebSiteSrhSitePageModel::kEncodeMethods] = {
    {L"NONEENCODE", L"不编码"},          {L"UNICODEENCODE", L"UNICODE URL编码"},
    {L"UTF8ENCODE", L"UTF8编码"},        {L"UTF8URLENCODE", L"UTF8 URL编码"},
    {L"URLENCODE", L"URL编码"},          {L"HTMLENCODE", L"HTML编码"},
    {L"NUMBERENCODE", L"UTF8 数字编码"},
};

}  // namespace

CString SrchSiteText(const wchar_t* key, const wchar_t* defaultText) {
    CString id;
    id.Format(L"ID_SRCHSITECFG_%s", key);
    return LookupLanguageText(id, defaultText, L"SPIDERCLIENT_SRCHSITECFG");
}

CWebSiteSrhSitePageModel::CWebSiteSrhSitePageModel()
    : hasSubSheet(GetSpiderModFlag(L"PAM_SPIDER_ENABLESUBSHEET")) {
    for (const TextRow& row : kMethods)
        methods.Add(SrchSiteText(row.key, row.text));
    optionUses.Add(SrchSiteText(L"USEOPTIONDATA", L"使用数据"));
    optionUses.Add(SrchSiteText(L"USEOPTIONNAME", L"使用名称"));
}

// Only keeps the query; the sheet lists change when FillSheetLists next runs.
void CWebSiteSrhSitePageModel::SetSheetQuery(const CString& sql, int position) {
    m_sheetSql = sql;
    m_sqlPos = position;
}

void CWebSiteSrhSitePageModel::FillSheetLists() {
    sheets.RemoveAll();
    replySheets.RemoveAll();
    // This entry with value 0 puts replySheets one ahead of sheets: the first record is at 0 in
    // sheets and at 1 in replySheets.
    replySheets.Add(WizListEntry{SrchSiteText(L"NOSUBSHEET", L"无"), 0});
    // Both selections are reset before the early returns, so without a query, a client or a
    // readable result there is no sheet selected and the reply selection is the entry for none.
    sheetIndex = -1;
    replyIndex = 0;
    ISQLClient* client = GetSQLClient();
    if (m_sheetSql.IsEmpty() || !client)
        return;
    COXRecordSet rows;
    if (!client->ReadQueryRecords(m_sheetSql, &rows, m_sqlPos, nullptr))
        return;
    // Without a site both ids are 0, so among records with a positive id only the preset can
    // select one.
    const int siteSheet = m_site ? m_site->GetSYSRESID() : 0;
    const int siteReply = m_site ? m_site->GetSubSheetID() : 0;
    for (int r = 0; r < rows.GetCount(); ++r) {
        WizListEntry entry;
        entry.text = rows.GetAt(r)->GetValue(L"PAM_SHOWNAME");
        entry.value = COXStringHelper::ParseINT(rows.GetAt(r)->GetValue(L"PAM_RECORDID"));
        sheets.Add(entry);
        replySheets.Add(entry);
        // The loop goes on after a match, so if the site's sheet and the preset are both listed,
        // the later record wins here. Load then looks up the site's own sheet again and gives it
        // precedence.
        if (entry.value == siteSheet || (m_presetSheet > 0 && entry.value == m_presetSheet))
            sheetIndex = static_cast<int>(sheets.GetSize()) - 1;
        if (entry.value == siteReply)
            replyIndex = static_cast<int>(replySheets.GetSize()) - 1;
    }
    // With no match the first sheet is selected; an empty list keeps -1.
    if (sheetIndex < 0 && sheets.GetSize() > 0)
        sheetIndex = 0;
}

void CWebSiteSrhSitePageModel::Load(IOXSpiderSite* site) {
    if (!site)
        return;
    // Set before FillSheetLists, which reads the site's sheet ids through m_site.
    m_site = site;
    FillSheetLists();
    // Kept for Save, which writes this type back when no reply sheet is chosen.
    loadedSiteType = site->GetSiteType();
    engineURL = site->GetEngineURL();
    siteName = site->GetSiteName();
    queryTemplate = site->GetSiteURL();
    requestHeader = site->GetRequestHeader();
    delaySeconds = site->GetDelaySeconds();
    needPostData = site->GetNeedPostData() ? 1 : 0;
    needScript = site->GetNeedScript() ? 1 : 0;
    needLogin = site->GetNeedLogin() ? 1 : 0;
    delayGather = site->GetDelayGather() ? 1 : 0;
    const int sheet = CWebSiteInfoWizPageModel::IndexOf(sheets, site->GetSYSRESID());
    if (sheet >= 0)
        sheetIndex = sheet;
    const int reply = site->GetSubSheetID();
    // An id of 0 or less means no reply sheet and selects entry 0. An id that is not in the list
    // gives a negative index, which the next line also turns into entry 0.
    const int replyAt = reply > 0 ? CWebSiteInfoWizPageModel::IndexOf(replySheets, reply) : 0;
    replyIndex = replyAt >= 0 ? replyAt : 0;
    m_rows.clear();
    CArray<ISiteSearchParam*>& params = site->GetSiteSearchParams();
    for (INT_PTR i = 0; i < params.GetSize(); ++i)
        AppendRow(params[i]);
}

// A parameter without a name stays in the site's list but gets no row. If the first of three has
// no name, row 0 is the site's second parameter.
void CWebSiteSrhSitePageModel::AppendRow(ISiteSearchParam* param) {
    if (param && !param->GetParamName().IsEmpty())
        m_rows.push_back(param);
}

// These are the same three conditions that Save checks, so a change to one belongs in the other as
// well.
BOOL CWebSiteSrhSitePageModel::IsComplete() const {
    return !siteName.IsEmpty() && !engineURL.IsEmpty() &&
           CWebSiteInfoWizPageModel::ValueAt(sheets, sheetIndex) > 0;
}

int CWebSiteSrhSitePageModel::Save() {
    errorId.Empty();
    errorText.Empty();
    if (!m_site)
        return 0;
    const TextRow checks[] = {{L"INPUTSITENAME", L"请输入一个用于标该站点的名称"},
                              {L"INPUTSITEURL", L"请输入该站点的采集入口地址"},
                              {L"INPUTSHEET", L"请选择一个表单用于保存站点的采集信息"}};
    const bool failed[] = {siteName.IsEmpty(), engineURL.IsEmpty(),
                           CWebSiteInfoWizPageModel::ValueAt(sheets, sheetIndex) <= 0};
    // failed and checks go together by index, and the first failure ends the save: with both name
    // and address missing, only the name is reported. Nothing has been written to the site at this
    // point, so a refused save leaves it as it was.
    for (int i = 0; i < 3; ++i) {
        if (failed[i]) {
            errorId.Format(L"ID_%s_%s", L"SRCHSITECFG", checks[i].key);
            errorText = SrchSiteText(checks[i].key, checks[i].text);
            return 0;
        }
    }
    // An index outside the list leaves the site's reply sheet and type as they are.
    if (replyIndex >= 0 && replyIndex < replySheets.GetSize()) {
        const int reply = replySheets[replyIndex].value;
        m_site->SetSubSheetID(reply);
        m_site->SetSiteType(reply > 0 ? kReplySiteType : loadedSiteType);
    }
    m_site->SetSYSRESID(CWebSiteInfoWizPageModel::ValueAt(sheets, sheetIndex));
    m_site->SetExtractSpecialURL(1);
    m_site->SetSiteName(siteName);
    m_site->SetSiteURL(queryTemplate);
    m_site->SetEngineURL(engineURL);
    // The flag follows the text, so emptying the header also switches its use off.
    m_site->SetUseReqHeader(requestHeader.IsEmpty() ? 0 : 1);
    m_site->SetRequestHeader(requestHeader);
    m_site->SetNeedScript(needScript ? 1 : 0);
    m_site->SetNeedLogin(needLogin ? 1 : 0);
    m_site->SetDelaySeconds(delaySeconds);
    m_site->SetDelayGather(delayGather ? 1 : 0);
    m_site->SetNeedPostData(needPostData ? 1 : 0);
    return 1;
}

ISiteSearchParam* CWebSiteSrhSitePageModel::AddParam() {
    if (!m_site || newName.IsEmpty() || newMethod < 0 || newMethod >= kEncodeMethods)
        return nullptr;
    IOXWinApp* app = GetAppInterface();
    CObject* object = app ? app->CreateRuntimeObj(6013) : nullptr;
    auto* param = dynamic_cast<ISiteSearchParam*>(object);
    // An object of the wrong type is not in any list yet and is deleted here. Once a parameter is
    // in the site's list, DeleteParam releases it instead.
    if (!param) {
        delete object;
        return nullptr;
    }
    COXObject bag;
    bag.SetValue(L"ParamName", newName);
    // Each new parameter starts with this sample value, which CellText encodes for the kColEncoded
    // column until the value is edited.
    bag.SetValue(L"ParamValue", L"测试");
    bag.SetParamValue(L"EncodeMethod", newMethod);
    bag.SetValue(L"ParamOptions", newOptions);
    bag.SetParamValue(L"SelectOption", newSelectOption);
    param->InitProps(&bag);
    m_site->GetSiteSearchParams().Add(param);
    AppendRow(param);
    // Only the name is emptied; the method, options and option use stay for the next add. A failed
    // add returns earlier and keeps the name too.
    newName.Empty();
    return param;
}

BOOL CWebSiteSrhSitePageModel::DeleteParam(int row) {
    // The pointer is fetched before the row is erased, because afterwards the same number stands
    // for the row that followed.
    ISiteSearchParam* param = RowParam(row);
    if (!param || !m_site)
        return FALSE;
    m_rows.erase(m_rows.begin() + row);
    CArray<ISiteSearchParam*>& params = m_site->GetSiteSearchParams();
    for (INT_PTR i = 0; i < params.GetSize(); ++i) {
        // Searched by pointer, since the row number need not be the parameter's position in the
        // site's list.
        if (params[i] == param) {
            params.RemoveAt(i);
            param->Release();
            break;
        }
    }
    return TRUE;
}

ISiteSearchParam* CWebSiteSrhSitePageModel::RowParam(int row) const {
    return row >= 0 && row < RowCount() ? m_rows[static_cast<size_t>(row)] : nullptr;
}

BOOL CWebSiteSrhSitePageModel::SetParamCell(int row, int column, const CString& text) {
    ISiteSearchParam* param = RowParam(row);
    if (!param)
        return FALSE;
    switch (column) {
        case kColName:
            param->SetParamName(text);
            return TRUE;
        case kColMethod: {
            const int method = MethodOf(text);
            if (method < 0)
                return FALSE;
            param->SetEncodeMethod(method);
            return TRUE;
        }
        case kColTestData:
            param->SetParamValue(text);
            return TRUE;
        // kColEncoded and kColOptions end here as well: the encoded text is worked out by
        // CellText, and the options are not changed through a cell.
        default:
            return FALSE;
    }
}

CString CWebSiteSrhSitePageModel::CellText(int row, int column) const {
    ISiteSearchParam* param = RowParam(row);
    if (!param)
        return CString();
    switch (column) {
        case kColName:
            return param->GetParamName();
        case kColMethod:
            return MethodText(param->GetEncodeMethod());
        case kColTestData:
            return param->GetParamValue();
        case kColEncoded:
            // Encoded anew on each call from the stored value and method, so an edit of either
            // shows the next time the cell is read.
            return COvSpiderHelper::EncodeString(param->GetParamValue(), param->GetEncodeMethod());
        case kColOptions:
            return param->GetParamOptions();
        default:
            return CString();
    }
}

// A number outside the table, such as 9, gives an empty text.
CString CWebSiteSrhSitePageModel::MethodText(int method) const {
    return method >= 0 && method < methods.GetSize() ? methods[method] : CString();
}

// Takes a label or a number: the label of entry 3 and the text 3 both give 3, while 9 is past the
// table and gives -1. Labels are compared first, in the language the constructor loaded them in.
int CWebSiteSrhSitePageModel::MethodOf(const CString& text) const {
    for (INT_PTR i = 0; i < methods.GetSize(); ++i)
        if (methods[i] == text)
            return static_cast<int>(i);
    if (text.IsEmpty())
        return -1;
    // Each character must be a digit before ParseINT sees the text, so -1, 3a or a text with a
    // space is refused whatever ParseINT would make of it.
    for (int i = 0; i < text.GetLength(); ++i)
        if (!std::iswdigit(text[i]))
            return -1;
    const int method = COXStringHelper::ParseINT(text);
    return method < kEncodeMethods ? method : -1;
}

}  // namespace SpiderRuleCfg
