// The news-site template.
#include "OrvoSpider/NewsSiteTemplate.h"

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXDataEncrypt.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISpiderSiteField.h"
#include "OvSpiderMod/siterule/ISpiderURLFilter.h"

namespace SpiderClient {

namespace {

// Builds the rule of a news site in memory; saving or crawling it is left to the caller. The calls
// have an order: NewSpiderSiteRule makes the rule, ApplyNewsSiteTemplate puts settings and sheet
// id on it, and AddNewsTemplateFields then copies that sheet id into each field. AddSiteURLFilters
// needs only the site itself. Rules, fields and filters are all created by class id through
// CreateSiteItem, which gives null when the application object is missing or the object has
// another type.
template <class T>
T* CreateSiteItem(int classId) {
    IOXWinApp* app = GetAppInterface();
    CObject* object = app ? app->CreateRuntimeObj(classId) : nullptr;
    T* typed = dynamic_cast<T*>(object);
    // An object of an unexpected type is destroyed here, as no caller would ever see it; deleting
    // null does nothing.
    if (!typed)
        delete object;
    return typed;
}

// Pairs a field of the news sheet with the name of the recognised article part that fills it.
struct NewsField {
    const wchar_t* name;
    const wchar_t* recognised;
};

// The fields are appended to the site in this order. The names are compared again in
// AddNewsTemplateFields, so renaming one here also means changing its branch there.
constexpr NewsField kNewsFields[] = {
    {L"NEWSTITLE", L"TEXTTITLE"},     {L"NEWSAUTHOR", L"TEXTAUTHOR"},     {L"NEWSSOURCE", L"TEXTSOURCE"},
    {L"NEWSCONTENT", L"TEXTCONTENT"}, {L"NEWSKEYWORDS", L"TEXTKEYWORDS"}, {L"NEWSABSTRACT", L"TEXTABSTRACT"},
    {L"PUBDATETIME", L"TEXTPUBDATE"},
};

}  // namespace

IOXSpiderSite* NewSpiderSiteRule() {
    IOXSpiderSite* site = CreateSiteItem<IOXSpiderSite>(6001);
    if (site) {
        COXObject empty;
        site->InitProps(&empty);
    }
    return site;
}

int ApplyNewsSiteTemplate(IOXSpiderSite* site, const NewsSiteOptions& options) {
    if (!site)
        return 0;
    using Recognition = NewsSiteOptions::Recognition;
    // The flag is set at one of two points, here or after SetUseProxy, depending on the caller's
    // choice. With Off neither call is made and the site keeps the flag it came with.
    if (options.recognition == Recognition::BeforeTemplate)
        site->SetHasAutoRegField(1);
    site->SetEnableFlag(1);
    site->SetUseProxy(0);
    if (options.recognition == Recognition::AfterUseProxy)
        site->SetHasAutoRegField(1);
    site->SetSpiderPeriod(1);
    // The test is whether a value was given, not whether it is nonzero, so an explicit 0 also
    // overrides the user parameter.
    site->SetAttFileSaveMode(options.attFileSaveMode ? *options.attFileSaveMode
                                                     : GetAppUserParam(L"ATTSAVEMETHOD", 2));
    site->SetAttFileSaveFolder(GetAppUserParam(L"ATTSAVEFOLDER", options.attSaveFolderDefault));
    if (options.setCreateSubFolder)
        site->SetCreateSubFolder(GetAppUserParam(L"CREATESUBFOLDER", 1));
    site->SetCompactAttFile(GetAppUserParam(L"COMPACTATTFILE", 1));
    // The extension list read as a number: its usual value reads as 0.
    CString attExtensions = GetAppUserParam(L"SPIDERATTFILEEXT", L"jpg;gif;bmp;jpeg;png;");
    site->SetExtractAttFileMethod(COXStringHelper::ParseINT(attExtensions));
    site->SetSpiderCycVal(GetAppUserParam(L"CHECKSITECYCLE", 20));
    site->SetSpiderCycUnit(GetAppUserParam(L"CHECKSITECYCUNIT", 1));
    site->SetExtractAttFileParam(attExtensions);
    site->SetSpiderOtherSite(GetAppUserParam(L"SPIDEROTHERSITE", 0));
    CString pageExtensions = GetAppUserParam(L"SPIDERURLFILEEXT", L"htm;html;shtml;asp;jsp;php;txt;aspx;");
    site->SetSpiderFileExt(pageExtensions);
    // An empty extension list switches the restriction off instead of leaving a filter with
    // nothing in it.
    site->SetSpiderOnlyFileExt(pageExtensions.IsEmpty() ? 0 : 1);
    site->SetTextAuthorTag(GetAppUserParam(L"TEXTAUTHORTAG", L"作者;记者;编辑;录入;通讯员;"));
    site->SetTextSourceTag(GetAppUserParam(L"TEXTSOURCETAG", L"来源;摘自;源于;出处;稿源;"));
    site->SetTextPubDateTag(GetAppUserParam(L"PUBDATETAG", L"发布日期;发布时间;"));
    if (options.renameAttFileRule)
        site->SetRenameAttFileRule(*options.renameAttFileRule);
    site->SetSiteURL(options.siteUrl);
    site->SetSiteName(options.siteName);
    site->SetSYSRESID(options.sheetId);
    site->SetUSERITEMID(options.itemId);
    site->SetResAtPos(1);
    site->SetSiteType(0);
    site->SetMaxSpiderDepth(options.depth);
    site->SetSpiderHtmlNextPage(1);
    // Zero or a negative number makes no call, so the rule keeps its own paging limit.
    if (options.nextPages > 0)
        site->SetMaxURLNextPageCount(options.nextPages);
    // The hash is made from the address exactly as given, by the same function ReferringSite uses,
    // so both kinds of site get the same code for the same address.
    site->SetHashCode(DataEncrypt::COXDataEncrypt::MakeStringHash(options.siteUrl));
    return 1;
}

int AddNewsTemplateFields(IOXSpiderSite* site, const wchar_t* author, const wchar_t* source) {
    if (!site)
        return 0;
    for (const NewsField& news : kNewsFields) {
        ISpiderSiteField* field = CreateSiteItem<ISpiderSiteField>(6002);
        if (!field)
            return 0;
        field->SetFieldName(news.name);
        // The rule's own sheet: a field rule of no sheet is dropped when the rule is saved.
        field->SetSheetID(site->GetSYSRESID());
        field->SetExtractFieldMethod(1);
        field->SetExtractParam1(news.recognised);
        CString name = news.name;
        // The wide literals are compared as CString, by content. Only author and source take the
        // caller's defaults, and a null pointer counts as an empty text.
        if (name == L"NEWSAUTHOR") {
            field->SetDefaultValue(author ? author : L"");
        } else if (name == L"NEWSSOURCE") {
            field->SetDefaultValue(source ? source : L"");
        } else if (name == L"NEWSCONTENT") {
            field->SetKeepHtmlTag(1);
            field->SetExtractFieldAtt(1);
            field->SetCombinNextPage(1);
        } else if (name == L"PUBDATETIME") {
            field->SetDefaultValue(L"12");
        }
        // Added only after it is fully set up; the site's list holds the bare pointer and nothing
        // here deletes it.
        site->GetSiteFields().Add(field);
    }
    return 1;
}

void AddSiteURLFilters(IOXSpiderSite* site, const wchar_t* words, int operater) {
    if (!site || !words)
        return;
    // Makes one filter per call; the operator is captured, so all filters from one list share it.
    auto add = [&](const CString& keywords) {
        ISpiderURLFilter* filter = CreateSiteItem<ISpiderURLFilter>(6006);
        if (!filter)
            return;
        filter->SetFilterPosition(0);
        filter->SetFilterOperater(operater);
        filter->SetFilterKeywords(keywords);
        filter->SetFilterAction(2);
        site->GetURLFilters().Add(filter);
    };
    // A link passes only every filter, and a filter's blank-separated words are alternatives:
    // the words to contain go into one filter (any of them lets a link through, as the site
    // dialog's preview shows), each word not to contain into one of its own.
    CString alternatives;
    const CString list(words);
    int start = 0;
    // The bound includes the length itself, so a list ending in a comma gets one more pass, whose
    // empty word is skipped.
    while (start <= list.GetLength()) {
        int comma = list.Find(L',', start);
        CString word = comma < 0 ? list.Mid(start) : list.Mid(start, comma - start);
        // After the last word the start moves past the length, which ends the loop.
        start = comma < 0 ? list.GetLength() + 1 : comma + 1;
        word.Trim();
        if (word.IsEmpty())
            continue;
        // For the list "a, b", operator 1 adds two filters, "a" and "b", while operator 0 collects
        // "a b" for a single filter after the loop.
        if (operater != 0) {
            add(word);
            continue;
        }
        if (!alternatives.IsEmpty())
            alternatives += L" ";
        alternatives += word;
    }
    // Filled only for operator 0. A list of nothing but commas and blanks adds no filter, so it
    // doesn't restrict the links.
    if (!alternatives.IsEmpty())
        add(alternatives);
}

}  // namespace SpiderClient
