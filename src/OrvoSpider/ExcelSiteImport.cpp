// News sites from a workbook: one site per row (province, city, category, address, address words,
// page-address template), filed under a category channel made on first use within the run.
#include <map>
#include <memory>

#include "OrvoAppLib/IGuiHost.h"
#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OrvoSpider/ClientProgress.h"
#include "OrvoSpider/NewsSiteTemplate.h"
#include "OrvoSpider/SpiderClientExp.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysActInstContext.h"
#include "OvComClient/services/ILanguagePackage.h"
#include "OvComClient/services/ISQLClient.h"
#include "OvDatXchMod/IDataExchange.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISpiderObject.h"
#include "OvSpiderMod/siterule/ISpiderSiteField.h"
#include "OvSpiderMod/siterule/ISpiderSitePage.h"

namespace SpiderClient {

namespace {

CString ErrorDoc(const CString& text) {
    return COXXMLReturnError(0, text).GetDoc();
}

// Lets a unique_ptr hold a site rule, which is given back with Release instead of delete.
struct ReleaseSite {
    void operator()(IOXSpiderSite* site) const {
        if (site)
            site->Release();
    }
};

// Makes an object by its class number and answers it as T, or null when there is no application,
// no object or an object of another type. The caller owns the result.
template <class T>
T* CreateItem(int classId) {
    IOXWinApp* app = GetAppInterface();
    CObject* object = app ? app->CreateRuntimeObj(classId) : nullptr;
    T* item = dynamic_cast<T*>(object);
    // An object of the wrong type would have no owner after this point; deleting null does
    // nothing.
    if (!item)
        delete object;
    return item;
}

// Tries the language package first, then the GUI host, and writes to the log when there is
// neither. The text is passed as an argument of "%s", so a percent sign in it is not read as a
// format.
void ShowError(HWND parent, const CString& text) {
    if (ILanguagePackage* language = GetLanguagePackage()) {
        language->ShowErrorBox(parent, L"%s", text);
        return;
    }
    IOXWinApp* app = GetAppInterface();
    IGuiHost* host = app ? app->GetGuiHost() : nullptr;
    if (host)
        host->MessageBox(parent, text, L"", MB_OK | MB_ICONERROR);
    else
        g_AppLogger.LogError(L"%s", text);
}

// Appends the extra fields of an imported site and turns NEWSSOURCE into the site name; false
// when a field cannot be made.
bool AddImportFields(IOXSpiderSite* site, const CString& siteName, const CString& province,
                     const CString& city, const CString& category) {
    // Only a NEWSSOURCE field that is already in the site is changed, so the template's fields
    // must be added before this runs.
    for (INT_PTR i = 0; i < site->GetSiteFields().GetSize(); ++i) {
        ISpiderSiteField* field = site->GetSiteFields().GetAt(i);
        if (field && field->GetFieldName() == L"NEWSSOURCE") {
            field->SetExtractFieldMethod(5);
            field->SetExtractParam1(L"6");
            field->SetExtractParam2(siteName);
            field->SetDefaultValue(siteName);
        }
    }
    // Each row becomes one field: code goes into the first extract parameter and argument into the
    // second. For a row with province 广东, TARGETAREA gets "796" and "广东".
    const struct {
        const wchar_t* name;
        const wchar_t* code;
        CString argument;
    } extras[] = {
        {L"TARGETAREA", L"796", province},
        {L"TARGESUBAREA", L"796", city},
        {L"LASTMODIFYDATE", L"4", L""},
        {L"ITEMNAME", L"806", category},
    };
    for (const auto& extra : extras) {
        ISpiderSiteField* field = CreateItem<ISpiderSiteField>(6002);
        if (!field)
            return false;
        field->SetFieldName(extra.name);
        field->SetSheetID(site->GetSYSRESID());
        field->SetExtractFieldMethod(5);
        field->SetExtractParam1(extra.code);
        field->SetExtractParam2(extra.argument);
        field->SetDefaultValue(L"");
        site->GetSiteFields().Add(field);
    }
    ISpiderSiteField* text = CreateItem<ISpiderSiteField>(6002);
    if (!text)
        return false;
    text->SetFieldName(L"NEWSTEXT");
    text->SetSheetID(site->GetSYSRESID());
    text->SetExtractFieldMethod(1);
    text->SetExtractParam1(L"TEXTCONTENT");
    text->SetKeepHtmlTag(0);
    text->SetExtractFieldAtt(0);
    text->SetCombinNextPage(1);
    site->GetSiteFields().Add(text);
    return true;
}

}  // namespace

// Asks for a workbook, checks the forms and services it needs, reads all rows and then saves one
// site per usable row. Missing forms are answered as an error document, and import errors are
// shown in a box. A bad row is logged and skipped, while a site or field object that cannot be
// made ends the run. Sites saved before that, or before a cancel, are not undone.
CString CSpiderClientExp::CallAddSpiderSiteByExcel(const wchar_t* paramsXml) {
    return RunActionFrame(paramsXml, [this](ISysActInstContext& context) -> CString {
        IOXWinApp* app = GetAppInterface();
        IGuiHost* host = app ? app->GetGuiHost() : nullptr;
        const CString filter = GetSpiderLangText(
            L"ID_SPIDERCLIENT_IMPFROMEXCEL", L"Excel工作簿(*.xlsx;*.xls)|*.xlsx;*.xls;|所有文件(*.*)|*.*;||");
        // Without a GUI host the path is empty, which ends the action just as a cancelled file
        // choice does.
        const CString path = host ? host->ChooseFileToOpen(context.GetCurWnd(), L"", filter) : CString();
        if (path.IsEmpty())
            return CString();
        IComClientObject* metadata = GetClientObject();
        IResObject* news = metadata ? metadata->GetResObjectByCode(L"TBLTEXTSHEET", 1, nullptr) : nullptr;
        if (!news)
            return ErrorDoc(GetSpiderLangText(L"ID_SPIDERCLIENT_NOTEXTSHEET", L"未配置新闻采集表单记录模板"));
        // metadata cannot be null here, since news would then be null and the method would have
        // returned.
        IResObject* items = metadata->GetResObjectByCode(L"RES_SYSITEMINFO", 0, nullptr);
        if (!items)
            return ErrorDoc(
                GetSpiderLangText(L"ID_SPIDERCLIENT_NOSYSITEMINFO", L"未配置采集频道分类表单模板"));
        IDataExchange* exchange = GetDataExchange();
        if (!exchange) {
            ShowError(context.GetCurWnd(),
                      GetSpiderLangText(L"ID_SPIDERCLIENT_NODATAXCHMOD", L"未加载数据交换模块"));
            return CString();
        }
        // The keys are the names under which the row values are read below, so a key must be
        // changed in both places.
        const struct {
            const wchar_t* key;
            const wchar_t* id;
            const wchar_t* title;
        } columns[] = {
            {L"SHENG", L"ID_SPIDERCLIENT_SHENG", L"省"},
            {L"SHI", L"ID_SPIDERCLIENT_SHI", L"市"},
            {L"FENLEI", L"ID_SPIDERCLIENT_FENLEI", L"分类"},
            {L"SITEURL", L"ID_SPIDERCLIENT_SITEURL", L"站点地址"},
            {L"INWORDS", L"ID_SPIDERCLIENT_INWORDS", L"地址包含才采集"},
            {L"PAGEURL", L"ID_SPIDERCLIENT_PAGEURL", L"分页模板"},
        };
        // Each entry is the key, a comma and the title, such as "SHENG,省".
        CStringArray fields;
        for (const auto& column : columns)
            fields.Add(CString(column.key) + L"," + GetSpiderLangText(column.id, column.title));
        CArray<COXObject*> rows;
        // The array holds plain pointers, so this guard deletes the row objects on every way out,
        // exceptions included. It refers to the array itself and therefore sees the rows that
        // ImportExcelRecords adds later.
        struct FreeRows {
            CArray<COXObject*>& rows;
            ~FreeRows() {
                for (INT_PTR i = 0; i < rows.GetSize(); ++i)
                    delete rows[i];
            }
        } freeRows{rows};
        CString error;
        if (!exchange->ImportExcelRecords(path, fields, rows, &error)) {
            ShowError(context.GetCurWnd(), error);
            return CString();
        }
        ISQLClient* sql = GetSQLClient();
        ISpiderObject* facade = GetSpiderObject();
        if (!sql || !facade)
            return CString();
        // Channel ids by category name, for this run only. Rows with categories A, A, B create two
        // channels: the second A finds the id stored by the first.
        std::map<CString, int> categories;
        CClientProgress progress(*this,
                                 GetSpiderLangText(L"ID_SPIDERMOD_CREATESPIDERSITE", L"正在生成采集站点..."),
                                 static_cast<int>(rows.GetSize()));
        for (INT_PTR i = 0; i < rows.GetSize(); ++i) {
            // Reports the row before working on it: with three rows the steps are 1, 2 and 3. A
            // cancel takes effect between rows, so no site is left half made.
            if (!progress.Step(static_cast<int>(i) + 1))
                break;
            // The %d in the log texts needs an int, while INT_PTR can be wider.
            const int row = static_cast<int>(i);
            COXObject* values = rows[i];
            const CString province = values->GetValue(L"SHENG");
            const CString city = values->GetValue(L"SHI");
            const CString category = values->GetValue(L"FENLEI");
            const CString url = values->GetValue(L"SITEURL");
            const CString words = values->GetValue(L"INWORDS");
            const CString pageUrl = values->GetValue(L"PAGEURL");
            // Address, category and province are required; city, address words and page template
            // may be empty. These checks come before the channel is made, so a rejected row
            // creates none.
            if (url.IsEmpty()) {
                g_AppLogger.LogError(GetSpiderLangText(L"ID_SPIDERCLIENT_IMPORTNOSITEURL",
                                                       L"导入生成站点时第%d行的站点地址是空的"),
                                     row);
                continue;
            }
            if (category.IsEmpty()) {
                g_AppLogger.LogError(GetSpiderLangText(L"ID_SPIDERCLIENT_IMPORTNOFENLEI",
                                                       L"导入生成站点时第%d行的情报分类是空的"),
                                     row);
                continue;
            }
            if (province.IsEmpty()) {
                g_AppLogger.LogError(GetSpiderLangText(L"ID_SPIDERCLIENT_IMPORTNOSHENG",
                                                       L"导入生成站点时第%d行的所属省份是空的"),
                                     row);
                continue;
            }
            // count is asked first because operator[] would insert an entry for an unknown
            // category.
            int itemId = categories.count(category) ? categories[category] : 0;
            if (itemId <= 0) {
                COXObject item;
                item.SetAt(L"PARENTID", L"0");
                item.SetAt(L"ITEMNAME", category);
                item.SetAt(L"LEGENDID", L"62");
                item.SetAt(L"SHEETID", COXStringHelper::toString(news->GetSYSRESID()));
                // A false answer counts as a failure only when no id came back; with false and an
                // itemId of 57 the row goes on. After a failure nothing is stored in the map, so
                // the next row of that category tries again.
                if (!sql->AddNewResTableRecord(items->GetSYSRESID(), &itemId, &item, 1, 0, &error, nullptr) &&
                    itemId <= 0) {
                    g_AppLogger.LogError(GetSpiderLangText(L"ID_SPIDERCLIENT_IMPORTITEMFAILED",
                                                           L"导入生成站点时第%d行时创建情报分类发生错误:%s"),
                                         row, error);
                    continue;
                }
                categories[category] = itemId;
            }
            // The site is released at the end of each pass, whether it was saved or not.
            std::unique_ptr<IOXSpiderSite, ReleaseSite> site(NewSpiderSiteRule());
            if (!site)
                return CString();
            // Province 广东 and city 广州 give 广东广州; with an empty city the name is just the province.
            const CString siteName = province + city;
            NewsSiteOptions options;
            options.siteUrl = url;
            options.siteName = siteName;
            options.sheetId = news->GetSYSRESID();
            options.itemId = itemId;
            // The depth of a new site (the shipped 2): at 1 the start page's links are not followed
            // and a site of a news list gathers nothing.
            options.depth = GetAppUserParam(L"SPIDERDEPTH", 1);
            options.attFileSaveMode = 2;
            options.recognition = NewsSiteOptions::Recognition::AfterUseProxy;
            ApplyNewsSiteTemplate(site.get(), options);
            if (!words.IsEmpty())
                AddSiteURLFilters(site.get(), words, 0);
            if (!pageUrl.IsEmpty()) {
                ISpiderSitePage* page = CreateItem<ISpiderSitePage>(6004);
                // A page that cannot be made is left out and the site is still saved, unlike a
                // missing field, which ends the import.
                if (page) {
                    page->SetPageURL(pageUrl);
                    page->SetSpiderAction(1);
                    page->SetRequestHeader(L"");
                    page->SetPostData(L"");
                    site->GetSitePages().Add(page);
                }
            }
            // The order matters: AddImportFields rewrites NEWSSOURCE among the fields present, so
            // the template fields go in first. If they fail, || skips the second call.
            if (!AddNewsTemplateFields(site.get(), L"", siteName) ||
                !AddImportFields(site.get(), siteName, province, city, category))
                return CString();
            // A failed save is logged with its row, and the loop goes on with the next one.
            if (!facade->SaveSpiderSiteInfo(site.get(), 1, &error))
                g_AppLogger.LogError(GetSpiderLangText(L"ID_SPIDERCLIENT_IMPORTSITEFAILED",
                                                       L"导入生成站点时第%d行时创建情报站点发生错误:%s"),
                                     row, error);
        }
        return CString();
    });
}

}  // namespace SpiderClient
