// The embedded browser dialogs' rules without a browser: the form a page reports and the post
// data made of it, when an address closes the browse dialog, the auto log-on's page test and
// its script (values only as JSON strings), and the cookie lines handed to the HTTP client.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OvSpiderMod/ui/rulecfg/model/WebBrowseModel.h"

namespace {

using namespace SpiderRuleCfg;

// Names and values are encoded one by one and then joined, so "&" or "=" inside a value cannot
// pass for a separator: "x&y=z" becomes x%26y%3Dz. The page's character set decides the bytes: "中"
// gives E4 B8 AD in UTF-8 and D6 D0 in GBK. A space becomes %20, not "+".
TEST(WebBrowseModel, AFormReportIsPostDataInThePagesCharacterSet) {
    const struct {
        const char* name;
        const wchar_t* message;
        bool parsed;
        // A GET form yields encoded fields as well, so post data alone does not make a post; the
        // method does, in upper or lower case.
        bool post;
        const wchar_t* postData;
    } rows[] = {
        {"fields in order, duplicates kept, each part encoded",
         LR"({"action":"http://127.0.0.1/logon","method":"POST","charset":"UTF-8",
              "fields":[["user","a b"],["pswd","x&y=z"],["user","中"],["go",""]]})",
         true, true, L"user=a%20b&pswd=x%26y%3Dz&user=%E4%B8%AD&go="},
        {"a GBK page posts GBK bytes",
         LR"({"action":"http://127.0.0.1/f","method":"post","charset":"GBK","fields":[["q","中"]]})", true,
         true, L"q=%D6%D0"},
        {"a name that needs encoding",
         LR"({"action":"http://h/","method":"post","charset":"utf-8","fields":[["a=b",1]]})", true, true,
         L"a%3Db=1"},
        {"a form without fields", LR"({"action":"http://h/","method":"post","charset":"utf-8","fields":[]})",
         true, true, L""},
        {"a GET form is no post",
         LR"({"action":"http://h/s","method":"get","charset":"utf-8","fields":[["q","1"]]})", true, false,
         L"q=1"},
        {"no action", LR"({"method":"post","fields":[["a","1"]]})", false, false, L""},
        {"not JSON", L"user=a", false, false, L""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CapturedForm form;
        ASSERT_EQ(form.Parse(row.message), row.parsed);
        if (!row.parsed)
            continue;
        EXPECT_EQ(form.IsPost(), row.post);
        EXPECT_EQ(form.PostData().str(), row.postData);
    }
}

TEST(WebBrowseModel, TheCloseTextEndsTheDialogOnlyWhenClosingOnTheAddress) {
    const BrowseOptions user = BrowseOptions::ForExecuteHtml(L"http://h/a", L"");
    EXPECT_EQ(user.closeOnAddress, 0);
    EXPECT_EQ(user.width, -1);
    EXPECT_EQ(user.closeSeconds, 0);
    // A close text switches the address rule on, shrinks the window to 1 by 1 and sets a time of 8
    // seconds; without one the rule stays off.
    const BrowseOptions script = BrowseOptions::ForExecuteHtml(L"http://h/a", L"done=1");
    EXPECT_EQ(script.closeOnAddress, 1);
    EXPECT_EQ(script.width, 1);
    EXPECT_EQ(script.height, 1);
    EXPECT_EQ(script.closeSeconds, 8);
    // The rule is set by hand because ForExecuteHtml leaves it off for an empty text. An empty
    // text is contained in any address, so it matches at once.
    BrowseOptions anyAddress;
    anyAddress.closeOnAddress = 1;
    const struct {
        const char* name;
        // Only a reference, so the options must be declared before the table and outlive it.
        const BrowseOptions& options;
        const wchar_t* address;
        bool closes;
    } rows[] = {
        {"no close rule", user, L"http://h/x?done=1", false},
        {"the text in the address", script, L"http://h/x?done=1&b", true},
        {"case counts", script, L"http://h/x?DONE=1", false},
        {"the text elsewhere", script, L"http://h/x", false},
        {"an empty text closes at any address", anyAddress, L"http://h/", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.options.ClosesAt(row.address), row.closes);
    }
}

TEST(WebBrowseModel, TheLogOnPageIsKnownByItsAddress) {
    const struct {
        const wchar_t* document;
        const wchar_t* logon;
        bool same;
    } rows[] = {
        {L"http://h:8/logon.php", L"http://h:8/logon.php", true},
        {L"HTTP://H:8/Logon.php", L"http://h:8/logon.php", true},
        {L"http://h:8/", L"http://h:8", true},  // the browser adds "/" to a bare host
        {L"http://h:8/a/", L"http://h:8/a", false},
        {L"http://h:8/home", L"http://h:8/logon.php", false},  // redirected before it finished
        {L"http://h:8/", L"", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(CString(row.document).ToUtf8().GetString());
        EXPECT_EQ(IsLogonPageAddress(row.document, row.logon), row.same);
    }
}

// Beyond the quote and the backslash, "<", ">" and "&" are escaped so that a value cannot end a
// script element or open a comment in HTML. U+2028 and U+2029 are escaped because JavaScript
// treats them as line ends.
TEST(WebBrowseModel, ValuesReachScriptsOnlyAsJsonStrings) {
    const struct {
        const wchar_t* text;
        const wchar_t* quoted;
    } rows[] = {
        {L"plain", LR"("plain")"},
        {L"a\"b\\c", LR"("a\"b\\c")"},
        {L"l1\nl2\r\t", LR"("l1\u000Al2\u000D\u0009")"},
        {L"</script><!--&", LR"("\u003C/script\u003E\u003C!--\u0026")"},
        {L"\u2028\u2029中", L"\"\\u2028\\u2029中\""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(CString(row.text).ToUtf8().GetString());
        EXPECT_EQ(JsonQuote(row.text).str(), row.quoted);
    }
    // Starts with a quote that would end a string literal, so a value pasted in unquoted would run
    // as code of its own.
    const CString hostile = L"\");document.title='x';(\"";
    const CString script = FillFormScript(L"user", L"pswd", L"go", L"a", hostile);
    EXPECT_GE(script.Find(JsonQuote(hostile)), 0);
    // The quoted form has a backslash before its last inner quote, so it does not contain the raw
    // text; finding that would mean a second, unquoted copy.
    EXPECT_EQ(script.Find(hostile), -1);
    EXPECT_EQ(FormCaptureScript(L"h\"x").Find(L"h\"x"), -1);
}

// The script's answer may come as a bare digit or as a JSON string holding it. Anything
// unexpected, an empty answer or an error text included, counts as an unreadable document, so a
// failed script is not taken for a submitted form.
TEST(WebBrowseModel, TheFillScriptsAnswerGivesTheLogLine) {
    const struct {
        const wchar_t* answer;
        FillResult result;
        const wchar_t* line;
    } rows[] = {
        {L"0", kFillSubmitted, L""},
        {L"\"0\"", kFillSubmitted, L""},
        {L"1", kFillNoDocument, L"登录填表时无法读取HTML表单"},
        {L"2", kFillNoForms, L"登录填表时无法读取HTML表单元素"},
        {L"3", kFillNoElements, L"登录填表时无法读取HTML表单元素列表"},
        {L"4", kFillNoSubmit, L""},
        {L"", kFillNoDocument, L"登录填表时无法读取HTML表单"},
        {L"TypeError: x", kFillNoDocument, L"登录填表时无法读取HTML表单"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(CString(row.answer).ToUtf8().GetString());
        EXPECT_EQ(ReadFillResult(row.answer), row.result);
        // A form without a submit element has a result of its own but no log line, so an empty
        // line does not prove that the form was submitted.
        EXPECT_EQ(FillErrorText(ReadFillResult(row.answer)).str(), row.line);
    }
}

// The seven fields are separated by tabs: domain, subdomain flag, path, secure flag, expiry, name
// and value. The subdomain flag is TRUE for the domain with a leading dot, and an expiry of 0
// marks a session cookie. A cookie whose text would break this layout, or that has no name, gives
// an empty line.
TEST(WebBrowseModel, BrowserCookiesBecomeNetscapeLines) {
    const struct {
        const char* name;
        BrowserCookie cookie;
        const char* line;
    } rows[] = {
        {"session cookie", {L"127.0.0.1", L"/", L"sid", L"abc"}, "127.0.0.1\tFALSE\t/\tFALSE\t0\tsid\tabc"},
        {"domain cookie, secure, http-only, expiring",
         {L".example.test", L"/app", L"k", L"v=1", true, true, 1893456000},
         "#HttpOnly_.example.test\tTRUE\t/app\tTRUE\t1893456000\tk\tv=1"},
        {"no path is the root", {L"h", L"", L"n", L""}, "h\tFALSE\t/\tFALSE\t0\tn\t"},
        {"non-ASCII value in UTF-8", {L"h", L"/", L"n", L"中"}, "h\tFALSE\t/\tFALSE\t0\tn\t\xE4\xB8\xAD"},
        {"a tab would shift the fields", {L"h", L"/", L"n", L"a\tb"}, ""},
        {"a line break would start a line", {L"h", L"/", L"n\n", L"v"}, ""},
        {"no name", {L"h", L"/", L"", L"v"}, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(std::string(NetscapeCookieLine(row.cookie).GetString()), row.line);
    }
    // Four cookies give two lines: the repeated one is written once, and the one with a line break
    // is left out without leaving a blank line. The same name under another path is a cookie of
    // its own and stays.
    const std::vector<BrowserCookie> twice = {{L"h", L"/", L"a", L"1"},
                                              {L"h", L"/", L"b", L"\n"},
                                              {L"h", L"/", L"a", L"1"},
                                              {L"h", L"/x", L"a", L"2"}};
    EXPECT_EQ(std::string(NetscapeCookieLines(twice).GetString()),
              "h\tFALSE\t/\tFALSE\t0\ta\t1\nh\tFALSE\t/x\tFALSE\t0\ta\t2");
}

}  // namespace
