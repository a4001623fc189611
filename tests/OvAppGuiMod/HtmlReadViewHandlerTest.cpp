// The HTML read view's handler over a recording surface: the read model and record methods, the
// same template not read again, refresh, web addresses, navigations only on request, presets and
// the macros of its contexts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "GridListWorld.h"
#include "OrvoCmnDll/markup/OXXMLResult.h"
#include "OvAppGuiMod/pages/HtmlPageCharset.h"
#include "OvAppGuiMod/pages/OXHtmlReadViewHandler.h"

using HtmlReadView::COXHtmlReadViewHandler;

namespace {

// The tests send named calls to the read handler and look at what reaches the surface, the
// recorded act calls and the message boxes. A load finds its template by address, query or act,
// gets its record from given elements, by resource and id or by query, fills the template and
// hands it to ShowPage; a web address goes to LoadURL instead. The handler keeps template, record
// and presets between calls, and refreshes, queries and act contexts build on them. Most tests
// therefore begin with a load, and the order of their steps matters.
class RecordingSurface : public HtmlReadView::IHtmlReadSurface {
public:
    void ShowPage(const CString& html, const CString& baseUrl) override {
        pages.push_back(html);
        base = baseUrl;
    }
    void LoadURL(const CString& url) override { urls.push_back(url); }
    void SetCaption(const CString& text) override { caption = text; }
    // Copied, so that the test can look at the values after the call without relying on the
    // caller's object.
    void UpdateToolContext(COXObject* values) override { toolValues = *values; }
    std::vector<CString> pages;
    std::vector<CString> urls;
    CString base;
    CString caption;
    COXObject toolValues;
};

TEST(HtmlPageCharsetTest, MetaCharsetsBecomeUtf8) {
    struct Case {
        const wchar_t* page;
        const wchar_t* expected;
    };
    // Only a charset inside a meta tag is changed: the same words in the paragraph stay, as do the
    // quotes and the case of the tag. A tag cut off after "charset=" comes back as it was.
    const Case cases[] = {
        {L"<META http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\"><p>charset=gb2312</p>",
         L"<META http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\"><p>charset=gb2312</p>"},
        {L"<meta charset='GBK'>", L"<meta charset='UTF-8'>"},
        {L"<p>no meta</p>", L"<p>no meta</p>"},
        {L"<meta charset=", L"<meta charset="},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HtmlReadView::SetPageCharsetUtf8(c.page), CString(c.expected)) << Utf8(c.page);
}

class HtmlReadViewHandlerTest : public GridListWorld {
protected:
    void SetUp() override {
        GridListWorld::SetUp();
        if (HasFatalFailure())
            return;
        AddArticleTemplates();
        AddArticles(3);
        // 5 answers the read model or the record; 9 holds the view; 7 and 8 record.
        AddActInst(5, 1);
        // The act's text consists of macros, so the recorded WHO shows what the handler put into
        // the context: "12/3/news" means resource 12, record 3 and preset SITE.
        AddActInst(7, 1, "<WHO>@PAM_RESID@/@PAM_RESINSTID@/@SITE@</WHO>");
        AddActInst(8, 1, "<WHO>eight</WHO>");
        AddActInst(9, 1);
        WriteTemplate("read.html", "<html><body><h1 id=TITLE>x</h1><p id=PID>y</p></body></html>");
        ASSERT_EQ(Start(), 1);
        ASSERT_TRUE(handler.CreateHtmlReadHandler(&surface, nullptr, ContextOf(9)));
    }
    void WriteTemplate(const char* name, const char* text) {
        std::ofstream(m_folder.path() / name, std::ios::binary) << text;
    }
    CString Load(std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> args) {
        return handler.ActInvoke(L"CallLoadModelAndDispRecord", ContextOf(9, args));
    }
    // With no page shown this gives an empty string, so a search in it fails as a plain
    // expectation; calling back() on an empty vector would be undefined.
    CString LastPage() const { return surface.pages.empty() ? CString() : surface.pages.back(); }

    // Declared before the handler, which calls it through a pointer, so that it outlives the
    // handler.
    RecordingSurface surface;
    COXHtmlReadViewHandler handler;
};

TEST_F(HtmlReadViewHandlerTest, ReadModelAndRecordMethods) {
    COXXMLResult modelAnswer;
    // This is what act 5 answers in the third case: the name of the template as a root parameter.
    modelAnswer.AddRootParam(L"PAM_READMODEL", L"read.html");
    struct Case {
        const char* what;
        std::vector<std::pair<const wchar_t*, const wchar_t*>> args;
        const wchar_t* title;
        int recordId;
    };
    // The three cases cover the three sources of a template and of a record. Elements without an
    // ID give record id 0; the other two read rows 2 and 3 of ARTICLE, whose titles are "t2" and
    // "t3".
    const Case cases[] = {
        {"address and key elements",
         {{L"PAM_READMODELURL", L"read.html"}, {L"PAM_READRECORDPROP", L"<TITLE>Given</TITLE>"}},
         L"Given",
         0},
        {"model by query, record of the template",
         {{L"PAM_LOADREADMODELMETHOD", L"1"},
          {L"PAM_READMODELSQL", L"SELECT 'read.html' AS READMODEL"},
          {L"PAM_READMODELSQLEXEPOS", L"1"},
          {L"PAM_READRECORDRESID", L"12"},
          {L"PAM_LOADREADRECORDMETHOD", L"1"},
          {L"PAM_READRECORDINSID", L"2"},
          {L"PAM_READRECORDSQLEXEPOS", L"1"}},
         L"t2",
         2},
        {"model by act, record by query",
         {{L"PAM_LOADREADMODELMETHOD", L"2"},
          {L"PAM_READMODELACTINSID", L"5"},
          {L"PAM_READRECORDRESID", L"12"},
          {L"PAM_LOADREADRECORDMETHOD", L"2"},
          {L"PAM_READRECORDSQL", L"SELECT * FROM ARTICLE WHERE ID=3"},
          {L"PAM_READRECORDXSQLEXEPOS", L"1"}},
         L"t3",
         3},
    };
    for (const Case& c : cases) {
        Acts().answers[L"Record"] = modelAnswer.GetDoc();
        CString xml;
        {
            IComClientObject* metadata = GetClientObject();
            auto* context = dynamic_cast<ISysActInstContext*>(app->CreateRuntimeObj(1020));
            ASSERT_NE(context, nullptr);
            context->SetActInst(metadata->GetSysActInst(9));
            for (auto [name, value] : c.args)
                context->SetArg(name, value);
            // The XML has to be built before the context is released; from then on the string is
            // all that the call needs.
            context->BuildCallerContextsXML(xml);
            context->Release();
        }
        EXPECT_TRUE(handler.ActInvoke(L"CallLoadModelAndDispRecord", xml).IsEmpty()) << c.what;
        EXPECT_NE(LastPage().Find(CString(L"<h1 id=TITLE>") + c.title + L"</h1>"), -1)
            << c.what << ": " << Utf8(LastPage());
        EXPECT_EQ(handler.GetRecordID(), c.recordId) << c.what;
        EXPECT_TRUE(host.Boxes().empty()) << c.what;
    }
    CString folder = CString::FromUtf8(m_folder.path().string());
    // The base is the template's folder as a file address. It must end in a slash, because
    // relative addresses are resolved by cutting the base after its last slash, and without one
    // the folder itself would be lost.
    EXPECT_EQ(surface.base.Find(L"file://"), 0);
    EXPECT_EQ(surface.base.Right(1), CString(L"/"));
    EXPECT_EQ(handler.GetTemplateURL(), folder + L"/read.html");
    // The record's values reach the tool bar's context with the presets.
    EXPECT_EQ(surface.toolValues.GetValue(L"TITLE"), CString(L"t3"));
}

TEST_F(HtmlReadViewHandlerTest, SameTemplateInOtherCaseIsNotReadAgain) {
    Load({{L"PAM_READMODELURL", L"read.html"}, {L"PAM_READRECORDPROP", L"<TITLE>One</TITLE>"}});
    // The file is changed between the two loads, so the `h1` found afterwards can only come from
    // the text kept since the first one.
    WriteTemplate("read.html", "<p id=TITLE>changed</p>");
    Load({{L"PAM_READMODELURL", L"READ.HTML"}, {L"PAM_READRECORDPROP", L"<TITLE>Two</TITLE>"}});
    EXPECT_NE(LastPage().Find(L"<h1 id=TITLE>Two</h1>"), -1) << Utf8(LastPage());
    // Refresh reads the template file again; a failed record read shows its error and keeps the
    // page.
    size_t shown = surface.pages.size();
    EXPECT_TRUE(handler.ActInvoke(L"CallRefreshHtmlReadRecord", ContextOf(9)).IsEmpty());
    EXPECT_EQ(surface.pages.size(), shown);
    EXPECT_EQ(host.Boxes().size(), 1u);
}

TEST_F(HtmlReadViewHandlerTest, RefreshRereadsTheRecordAndTheTemplate) {
    Load({{L"PAM_READMODELURL", L"read.html"},
          {L"PAM_READRECORDRESID", L"12"},
          {L"PAM_LOADREADRECORDMETHOD", L"1"},
          {L"PAM_READRECORDINSID", L"1"},
          {L"PAM_READRECORDSQLEXEPOS", L"1"}});
    // Both the row and the file change behind the handler's back. The whole page is compared
    // below, so a refresh that reread only one of them would fail.
    Sql(appDb, "UPDATE ARTICLE SET TITLE='new' WHERE ID=1");
    WriteTemplate("read.html", "<p id=TITLE>changed</p>");
    EXPECT_TRUE(handler.ActInvoke(L"CallRefreshHtmlReadRecord", ContextOf(9)).IsEmpty());
    EXPECT_EQ(LastPage(), CString(L"<p id=TITLE>new</p>"));
    EXPECT_TRUE(host.Boxes().empty());
}

TEST_F(HtmlReadViewHandlerTest, RefreshBeforeAnyLoadShowsTheError) {
    // A handler that has been created but has loaded nothing has no record source to repeat. The
    // call still answers with an empty string; the error goes into the one box, and no page is
    // shown.
    COXHtmlReadViewHandler fresh;
    ASSERT_TRUE(fresh.CreateHtmlReadHandler(&surface, nullptr, ContextOf(9)));
    EXPECT_TRUE(fresh.ActInvoke(L"CallRefreshHtmlReadRecord", ContextOf(9)).IsEmpty());
    EXPECT_EQ(host.Boxes().size(), 1u);
    EXPECT_TRUE(surface.pages.empty());
}

TEST_F(HtmlReadViewHandlerTest, NavigationsOnlyOnRequest) {
    handler.ActInvoke(L"CallReadViewNavigateToURL", ContextOf(9, {{L"PAM_NAVIGATEURL", L"read.html"}}));
    ASSERT_EQ(surface.pages.size(), 1u);
    // A load the browser did not ask for (its first blank page) keeps the request open.
    EXPECT_FALSE(handler.OnDocumentLoaded());
    // The page's own address passes while the request is open. The load reported next closes the
    // request, and from then on each navigation is refused and counted, which makes two.
    EXPECT_TRUE(handler.AllowNavigation(surface.base));
    EXPECT_TRUE(handler.OnDocumentLoaded());
    EXPECT_FALSE(handler.AllowNavigation(L"file:///etc/passwd"));
    EXPECT_FALSE(handler.AllowNavigation(L"https://e.org/"));
    EXPECT_EQ(handler.GetRefusedNavigations(), 2);
    // A web address is left alone and loaded by the browser itself.
    handler.ActInvoke(L"CallReadViewNavigateToURL",
                      ContextOf(9, {{L"PAM_NAVIGATEURL", L"https://e.org/read.html"}}));
    ASSERT_EQ(surface.urls.size(), 1u);
    EXPECT_EQ(surface.urls[0], CString(L"https://e.org/read.html"));
    EXPECT_EQ(handler.GetTemplateURL(), CString(L"https://e.org/read.html"));
    // The same host was refused above; it passes now because the call asked for this address and
    // so opened a new request.
    EXPECT_TRUE(handler.AllowNavigation(surface.urls[0]));
}

TEST_F(HtmlReadViewHandlerTest, PresetsAndContextMacros) {
    Load({{L"PAM_READMODELURL", L"read.html"},
          {L"PAM_PRESETVALUES", L"<SITE>news</SITE>"},
          {L"PAM_READRECORDRESID", L"12"},
          {L"PAM_LOADREADRECORDMETHOD", L"1"},
          {L"PAM_READRECORDINSID", L"3"},
          {L"PAM_READRECORDSQLEXEPOS", L"1"}});
    // A preset read by a query whose macro is a bound record value.
    handler.ActInvoke(L"CallSetContextPresetValue",
                      ContextOf(9, {{L"PAM_SETCTXVALMETHOD", L"1"},
                                    {L"PAM_VALUESQL", L"SELECT WNAME FROM WRITER WHERE WID=@WRITERID@"},
                                    {L"PAM_SQLEXEPOS", L"1"}}));
    EXPECT_EQ(handler.GetPresetValues().GetValue(L"WNAME"), CString(L"Ann"));
    struct Case {
        const char* what;
        std::vector<std::pair<const wchar_t*, const wchar_t*>> values;
        const wchar_t* who;
    };
    // In the second case the caller's 99 and "given" replace the resource and the preset, while
    // the record id was not given and is still the handler's own 3.
    const Case cases[] = {
        {"resource, record and preset", {}, L"12/3/news"},
        {"given values win", {{L"PAM_RESID", L"99"}, {L"SITE", L"given"}}, L"99/3/given"},
    };
    for (const Case& c : cases) {
        // Calls pile up over the whole test, so they are cleared before each run to make the count
        // of one and the index 0 refer to this case.
        Acts().calls.clear();
        COXObject values;
        for (auto [name, value] : c.values)
            values.SetAt(name, value);
        EXPECT_TRUE(handler.HandleHtmlReadActInsIDs(L"7", &values)) << c.what;
        ASSERT_EQ(Acts().calls.size(), 1u) << c.what;
        EXPECT_EQ(Acts().calls[0].args.GetValue(L"WHO"), CString(c.who)) << c.what;
    }
    // Without a resource both ids read "0".
    Load({{L"PAM_READMODELURL", L"read.html"}, {L"PAM_READRECORDPROP", L"<ID>3</ID>"}});
    Acts().calls.clear();
    handler.HandleHtmlReadActInsIDs(L"7", nullptr);
    ASSERT_EQ(Acts().calls.size(), 1u);
    // The ID element of 3 does not count as a record id here, since no resource goes with it. The
    // preset "news" comes from the first load and has outlived the second, which gave no presets.
    EXPECT_EQ(Acts().calls[0].args.GetValue(L"WHO"), CString(L"0/0/news"));
}

TEST_F(HtmlReadViewHandlerTest, CaseExpressionOverTheReadRecord) {
    Load({{L"PAM_READMODELURL", L"read.html"}, {L"PAM_READRECORDPROP", L"<PID>2</PID>"}});
    // `@PID@` is replaced by the record's 2, and that value picks the list in PAM_ACTINSTIDSC over
    // the one in PAM_ACTINSTIDS. Act 8 has a fixed text, so "eight" shows that it ran, and the
    // count of one that act 7 did not.
    handler.ActInvoke(L"CallHandleMultiActInsIDs", ContextOf(9, {{L"PAM_ACTINSTIDS", L"7"},
                                                                 {L"PAM_ACTINSTIDSC", L"8"},
                                                                 {L"PAM_HANDLECASEEXPR", L"@PID@"}}));
    ASSERT_EQ(Acts().calls.size(), 1u);
    EXPECT_EQ(Acts().calls[0].args.GetValue(L"WHO"), CString(L"eight"));
    handler.ActInvoke(L"CallSetMiniToolCaption", ContextOf(9, {{L"PAM_CAPTION", L"cap"}}));
    EXPECT_EQ(surface.caption, CString(L"cap"));
}

}  // namespace
