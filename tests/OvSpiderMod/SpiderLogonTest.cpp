// Post-data templates, check codes and site log-on of the rule helpers; log-ons go to a loopback
// server that records what it receives.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CrawlTestServer.h"
#include "OrvoNetLib/URLItem.h"
#include "OrvoPlatform/core/Clock.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/siterule/ExtractURLParam.h"
#include "OvSpiderMod/siterule/ISpiderProxies.h"
#include "OvSpiderMod/siterule/WebSpiderSiteInfo.h"
#include "SpiderModTestSupport.h"
#include "common/AppLogCapture.h"
#include "common/FakeGuiHost.h"
#include "common/ScopedTimeZone.h"

namespace {

using SiteRule = Owned<IOXSpiderSite>;
using Fields = COvSpiderHelper::PostFields;
using Pairs = std::vector<CString>;

// The "name=value" pairs of a post text, in order.
Pairs PairsOf(const CString& text) {
    // Tokenize skips empty pieces and sets start to -1 only on the call that finds nothing more,
    // so the last pair is still collected. "a=1&&b=2" gives two pairs and an empty text gives
    // none, so a doubled '&' can't be seen through this helper.
    Pairs pairs;
    int start = 0;
    for (CString piece = text.Tokenize(L"&", start); start >= 0; piece = text.Tokenize(L"&", start))
        pairs.push_back(piece);
    return pairs;
}

// Each call builds a fresh rule, and the wrapper takes the raw pointer at once. The fixtures call
// it from a member initializer, and gtest makes a new fixture for each test, so settings of one
// test don't reach the next.
SiteRule NewSite() {
    return SiteRule(new SpiderObjects::CWebSpiderSiteInfo);
}

// The parse is checked with EXPECT, not ASSERT: ASSERT returns from the function without a value,
// which a function that returns the fields can't do.
Fields FieldsOf(const wchar_t* tmpl) {
    Fields fields;
    EXPECT_EQ(COvSpiderHelper::GetPostDataFieldValue(tmpl, fields), 1);
    return fields;
}

// Forms send a name more than once and servers read the fields in order: both stay as written.
TEST(SpiderPostDataTest, ParsesAndRebuildsFields) {
    // A row is parsed into its fields and written back. The second text may differ from the first:
    // "a=1&&b= 2 &c" loses its empty piece and the blanks around the 2, and the bare name c comes
    // back as "c=".
    struct Case {
        const char* name;
        const wchar_t* tmpl;
        Fields fields;
        const wchar_t* rebuilt;
    };
    const Case cases[] = {
        {"empty pieces, blanks and a bare name",
         L"a=1&&b= 2 &c",
         {{L"a", L"1"}, {L"b", L"2"}, {L"c", L""}},
         L"a=1&b=2&c="},
        {"leading '=' skipped, value keeps later '='", L"==x=1=2", {{L"x", L"1=2"}}, L"x=1=2"},
        {"a repeated name keeps every value",
         L"cat=1&cat=2",
         {{L"cat", L"1"}, {L"cat", L"2"}},
         L"cat=1&cat=2"},
        {"the written order",
         L"z=1&m=2&a=3&k=4",
         {{L"z", L"1"}, {L"m", L"2"}, {L"a", L"3"}, {L"k", L"4"}},
         L"z=1&m=2&a=3&k=4"},
        {"names compared with case", L"A=1&a=2", {{L"A", L"1"}, {L"a", L"2"}}, L"A=1&a=2"},
        {"nothing", L"&&", {}, L""},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Fields fields = FieldsOf(row.tmpl);
        EXPECT_EQ(fields, row.fields);
        // The preset text shows that the call replaces the output and doesn't append to it. The
        // "&&" row depends on it: no fields must leave an empty text, not "stale".
        CString out = L"stale";
        EXPECT_EQ(COvSpiderHelper::CompactPostFieldValue(fields, out), 1);
        EXPECT_EQ(out, row.rebuilt);
    }
}

// Setting a field changes the first one of that name where it stands and leaves later ones alone:
// "code=&code=x" becomes "code=7&code=x". Only a name that isn't there yet is added, at the end.
TEST(SpiderPostDataTest, SetsTheFirstFieldOfAName) {
    struct Case {
        const char* name;
        const wchar_t* tmpl;
        const wchar_t* expected;
    };
    const Case cases[] = {
        {"in its place", L"user=a&code=&go=1", L"user=a&code=7&go=1"},
        {"the first of two", L"code=&code=x", L"code=7&code=x"},
        {"added at the end", L"user=a", L"user=a&code=7"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Fields fields = FieldsOf(row.tmpl);
        COvSpiderHelper::SetPostField(fields, L"code", L"7");
        CString out;
        COvSpiderHelper::CompactPostFieldValue(fields, out);
        EXPECT_EQ(out, row.expected);
    }
}

// A field whose value holds its own name as a token, such as "user=@user@", can be filled only
// from an input of the log-on page, so the answer 1 means that page has to be read before posting.
// References to other fields are settled within the template and answer 0, even when they run in a
// circle.
TEST(SpiderPostDataTest, SelfReferenceNeedsThePage) {
    struct Case {
        const char* name;
        const wchar_t* tmpl;
        int expected;
    };
    const Case cases[] = {
        {"own name", L"user=@user@", 1},
        {"own name in another case", L"a=1&User=x@USER@", 1},
        {"another field", L"user=@name@&name=x", 0},
        {"a cycle of two is no self reference", L"a=@b@&b=@a@", 0},
        {"no token", L"a=1", 0},
        {"empty", L"", 0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(COvSpiderHelper::IsNeedPreGetPostDataAtHtml(row.tmpl), row.expected);
    }
}

// A page sent on to "/login?next=/list" is the log-on page of a site whose log-on address is
// "/login": the crawler compared whole addresses and took it for a page of its own.
TEST(SpiderLogonPageTest, LandedAddressIsTheLogonPage) {
    struct Case {
        const char* name;
        const wchar_t* logon;
        const wchar_t* landed;
        bool expected;
    };
    // Scheme, host and path must agree without regard to case, and fragments don't count. The
    // landed address may carry more query than the log-on address, but must keep what that one
    // has: "?mod=logon&back=/a" still matches "?mod=logon", while "?mod=list" doesn't. An empty
    // log-on address matches nothing.
    const Case cases[] = {
        {"the same address", L"http://h/login", L"http://h/login", true},
        {"with the address to return to", L"http://h/login", L"http://h/login?next=%2Flist%3Fpage%3D2", true},
        {"another case and a fragment", L"http://h/Login#form", L"http://H/login?from=x#top", true},
        {"the log-on query kept", L"http://h/index.php?mod=logon", L"http://h/index.php?mod=logon&back=/a",
         true},
        {"another page of the same script", L"http://h/index.php?mod=logon", L"http://h/index.php?mod=list",
         false},
        {"another path", L"http://h/login", L"http://h/login/help", false},
        {"no log-on address", L"", L"http://h/login", false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(COvSpiderHelper::IsLogonPageAddress(row.logon, row.landed), row.expected);
    }
}

// A site that answers an ended session with its log-on form under the page's own address: the
// crawler took the form for the page.
TEST(SpiderLogonPageTest, TheLogonFormAnsweredInPlaceOfThePage) {
    struct Case {
        const char* name;
        const wchar_t* page;
        const wchar_t* address;
        bool expected;
        // Rows that give no success text pass null, which is a case of its own beside the row with
        // an empty text. Neither may turn a log-on form into a page of a user logged on.
        const wchar_t* loggedOnText = nullptr;
    };
    // The success text clears a page only when it stands outside the log-on form, since a form may
    // greet a known user while asking for the password. For a form without an end tag, the end of
    // the block around it closes it: text after that "</div>" counts as outside, text before it as
    // inside.
    const Case cases[] = {
        {"the form posting to the log-on address",
         L"<form method=post action='/login'><input name=u><input type=password name=p></form>",
         L"http://h/article/1", true},
        {"a relative action with the address to return to",
         L"<FORM ACTION=\"../login?next=/a/1\"><INPUT TYPE=\" Password \" NAME=p></FORM>", L"http://h/a/1",
         true},
        {"a form to another address", L"<form action='/account'><input type=password name=p></form>",
         L"http://h/article/1", false},
        {"a form without a password field", L"<form action='/login'><input name=q></form>",
         L"http://h/article/1", false},
        {"a form without an action", L"<form><input type=password name=p></form>", L"http://h/article/1",
         false},
        {"the log-on page itself", L"<form action='/login'><input type=password name=p></form>",
         L"http://h/login?next=/a", false},
        {"text that names the form", L"Log on at /login with your password", L"http://h/article/1", false},
        // A site that shows its log-on form on every page, also to a user logged on.
        {"the form beside the log-on's success text",
         L"<p>Welcome, reader</p><form action='/login'><input type=password name=p></form>",
         L"http://h/article/1", false, L"Welcome, reader"},
        {"the form without the log-on's success text",
         L"<form action='/login'><input type=password name=p></form>", L"http://h/article/1", true,
         L"Welcome, reader"},
        {"an empty success text", L"<form action='/login'><input type=password name=p></form>",
         L"http://h/article/1", true, L""},
        {"the success text only inside the form",
         L"<FORM action='/login'>Welcome back, alice<input name=u value='Welcome back, alice'>"
         L"<input type=password name=p></FORM><p>News</p>",
         L"http://h/article/1", true, L"Welcome back, alice"},
        // A form with no end tag took the rest of the page, and the success text after it.
        {"the success text after an unended form's block",
         L"<div><form action='/login'><input type=password name=p></div><p>Welcome, reader</p>",
         L"http://h/article/1", false, L"Welcome, reader"},
        {"the success text inside an unended form",
         L"<div><form action='/login'>Welcome, reader<input type=password name=p></div><p>News</p>",
         L"http://h/article/1", true, L"Welcome, reader"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(
            COvSpiderHelper::IsLogonFormPage(L"http://h/login", row.address, row.page, row.loggedOnText),
            row.expected);
    }
    // The first row's page is one that is recognised as a log-on form, so the empty log-on address
    // is what makes the answer false here.
    EXPECT_FALSE(COvSpiderHelper::IsLogonFormPage(L"", L"http://h/a", cases[0].page));
}

TEST(SpiderPostDataTest, ResolvesTokens) {
    // In the POSIX notation of time zones the sign is reversed: "UTC-8" lies eight hours east of
    // UTC. The zone is set before the local time is built, and the clock is declared before the
    // scope that points to it, so it outlives that scope.
    ScopedTimeZone zone("UTC-8");
    ManualClock clock{LocalTime(2012, 2, 5, 14, 3, 9)};
    ScopedClock scoped{&clock};
    // The inputs differ on purpose: "User" is spelled in another case than the token @user@, "ab
    // c" has a blank to encode, "cn" holds characters whose bytes depend on the encoding, and
    // "bare" comes twice, first without a value.
    const wchar_t* page =
        L"<form><input type=hidden NAME=\"User\" value=\"ab c\"><input name=\"cn\" value=\"中文\">"
        L"<input name=\"bare\"><input name=\"bare\" value=\"second\"></form>";
    struct Case {
        const char* name;
        const wchar_t* tmpl;
        const wchar_t* page;
        Pairs expected;
        // As the rows use it, 1 gives UTF-8 bytes, 2 GB18030 and 3 Big5. The default 0 gives
        // GB18030 as well. The choice shows only in characters outside ASCII: the same two
        // characters take six escapes in UTF-8 and four in the others.
        int siteEncode = 0;
    };
    // A value that took something from a form or a date is encoded as a whole, its fixed text
    // included: "a b @date:yyyy@" becomes "a%20b%202012". A value filled only from another field
    // stays as written, so "x @b@" with b = "y z" gives "x y z". Tokens that find nothing stay in
    // the text, and of the separators '/' is escaped and ':' is not.
    const Case cases[] = {
        {"form value URL-encoded", L"user=@user@", page, {L"user=ab%20c"}},
        {"form value kept as written without a page", L"user=@user@", L"", {L"user=@user@"}},
        {"form value in GB18030 bytes", L"cn=@cn@", page, {L"cn=%D6%D0%CE%C4"}},
        {"form value of a GBK site in GB18030 bytes", L"cn=@cn@", page, {L"cn=%D6%D0%CE%C4"}, 2},
        {"form value of a UTF-8 site in UTF-8 bytes", L"cn=@cn@", page, {L"cn=%E4%B8%AD%E6%96%87"}, 1},
        // A BIG5 server read the GB18030 bytes of a value taken from its own form as other words.
        {"form value of a BIG5 site in Big5 bytes", L"cn=@cn@", page, {L"cn=%A4%A4%A4%E5"}, 3},
        {"the first input of the name decides, even without value", L"bare=@bare@", page, {L"bare=@bare@"}},
        {"no such input", L"none=@none@", page, {L"none=@none@"}},
        {"date", L"d=@date:yyyy-mm-dd@", L"", {L"d=2012-02-05"}},
        {"date format read without case", L"d=@date:DD/MM/YYYY@", L"", {L"d=05%2F02%2F2012"}},
        {"time on the 24-hour clock", L"t=@time:hh:mm:ss@", L"", {L"t=14:03:09"}},
        {"whole value encoded with a date", L"q=a b @date:yyyy@", L"", {L"q=a%20b%202012"}},
        {"another field's value is not encoded", L"a=x @b@&b=y z", L"", {L"a=x y z", L"b=y z"}},
        {"repeated names and the order kept, values in their place",
         L"cat=1&z=@date:yyyy@&cat=2&user=@user@&a=0",
         page,
         {L"cat=1", L"z=2012", L"cat=2", L"user=ab%20c", L"a=0"}},
        {"empty template", L"", page, {}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // The helper takes the template by reference and writes the result back into it, so each
        // row works on its own copy. Both ways out are checked below and must agree.
        CString tmpl = row.tmpl;
        const CString result = COvSpiderHelper::GetRealPostData(tmpl, row.page, row.siteEncode);
        EXPECT_EQ(PairsOf(result), row.expected);
        EXPECT_EQ(tmpl, result);
    }
}

// A reference to a field that is still being resolved stays as a token, which is what ends a
// cycle. For "a=@b@&b=@a@", resolving a opens b, b meets @a@ while a is still open and keeps it,
// and so a becomes "@a@".
TEST(SpiderPostDataTest, FieldReferencesEndAtCycles) {
    struct Case {
        const char* name;
        const wchar_t* tmpl;
        const wchar_t* field;
        const wchar_t* expected;
    };
    // The chain row resolves from the inside out: c is "z", b is "z+", a is "z+-". In the cycle of
    // three the 1 behind @a@ in c travels back through b into a, giving "@a@1".
    const Case cases[] = {
        {"chain", L"a=@b@-&b=@c@+&c=z", L"a", L"z+-"},
        {"missing field", L"a=1", L"b", L""},
        {"empty field", L"a=", L"a", L""},
        {"a name that is no field stays", L"a=@nosuch@@date:yyyy@", L"a", L"@nosuch@@date:yyyy@"},
        {"self reference stays", L"a=x@a@", L"a", L"x@a@"},
        {"cycle of two", L"a=@b@&b=@a@", L"a", L"@a@"},
        {"cycle of three", L"a=@b@&b=@c@&c=@a@1", L"a", L"@a@1"},
        {"the first field of a repeated name", L"a=@b@&b=1&b=2", L"a", L"1"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Fields fields;
        COvSpiderHelper::GetPostDataFieldValue(row.tmpl, fields);
        EXPECT_EQ(COvSpiderHelper::GetPostFieldRealValue(fields, row.field), row.expected);
        // The same template also runs through the full resolver, with a page that has an input for
        // a. The result isn't compared; the call has to come back for each row, cycles included.
        CString tmpl = row.tmpl;
        COvSpiderHelper::GetRealPostData(tmpl, L"<input name=a value=1>");
    }
}

TEST(SpiderPostDataTest, DoublingReferencesStayBounded) {
    // Each field doubles the next: sixty fields would make 2^60 characters.
    CString tmpl;
    // Builds "f0=@f1@@f1@&f1=@f2@@f2@&" and so on up to f59. Each field names the next one twice,
    // so it is no cycle, and the rule that ends cycles doesn't stop the growth.
    for (int i = 0; i < 60; ++i)
        tmpl.AppendFormat(L"f%d=@f%d@@f%d@&", i, i + 1, i + 1);
    tmpl += L"f60=x";
    Fields fields;
    COvSpiderHelper::GetPostDataFieldValue(tmpl, fields);
    // The bound is 2 << 20, that is 2,097,152 characters. Resolving f0 also writes the values
    // found on the way back into the fields, which the next check reads: f60 is one x and each
    // step towards f0 doubles it, so f50 has 2^10 = 1024.
    EXPECT_LE(COvSpiderHelper::GetPostFieldRealValue(fields, L"f0").GetLength(), 2 << 20);
    // The fields near the end are resolved before the bound is reached.
    EXPECT_EQ(*COvSpiderHelper::FindPostField(fields, L"f50"), CString(L'x', 1024));
    // The full resolver gets a copy, as it rewrites the text it is given. Its bound is twice as
    // high, 4 << 20 or 4,194,304 characters, for the whole post text instead of one field.
    CString all = tmpl;
    EXPECT_LE(COvSpiderHelper::GetRealPostData(all, L"").GetLength(), 4 << 20);
}

// A check code is looked for only when the site needs both a log-on and a check code, so the
// fixture turns both on, and the test turns them off one at a time.
class CheckCodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        site->SetNeedLogin(1);
        site->SetNeedCheckCode(1);
    }
    SiteRule site = NewSite();
};

TEST_F(CheckCodeTest, ByMethodAndKind) {
    // The address ends in a file name inside "/dir/", so that relative picture addresses show how
    // they resolve: "code.jsp?r=1" lands in "/dir/", while "/img/c.png" starts again at the host.
    const wchar_t* pageURL = L"http://www.a.com/dir/login.htm";
    // The two pictures differ in the case of tag and attribute, and the lines end once in "\r\n"
    // and once in "\n". The row that asks for a whole line must return it without either line end.
    const wchar_t* page =
        L"<html><img src=\"/logo.gif\"><IMG SRC=\"code.jsp?r=1\">\r\n"
        L"<p>code: 4711 end</p>\nother line\n</html>";
    // As the rows use them, kind 0 yields a picture's absolute address, 1 the code's text and 2 a
    // line of the page. Method 2 takes what lies between two marks, 3 the first group of an
    // expression, 4 what contains a given text, and 5 the given address itself.
    struct Case {
        const char* name;
        int kind;
        int method;
        const wchar_t* first;
        const wchar_t* second;
        const wchar_t* expected;
    };
    // The expression row writes src in small letters and still finds "SRC=", so expressions match
    // without case. "/logo.gif" is passed over because the group has to start with "code".
    // Anything not found, and any method that doesn't fit the kind, gives an empty text.
    const Case cases[] = {
        {"picture by its address part", 0, 4, L"code.jsp", L"", L"http://www.a.com/dir/code.jsp?r=1"},
        {"picture part not found", 0, 4, L"nosuch", L"", L""},
        {"picture between marks", 0, 2, L"gif\"><IMG SRC=\"", L"\"", L"http://www.a.com/dir/code.jsp?r=1"},
        {"picture by expression", 0, 3, L"src=\"(code[^\"]*)\"", L"", L"http://www.a.com/dir/code.jsp?r=1"},
        {"fixed picture address", 0, 5, L"/img/c.png", L"", L"http://www.a.com/img/c.png"},
        {"unknown method", 0, 9, L"code", L"", L""},
        {"code between marks", 1, 2, L"code: ", L" end", L"4711"},
        {"code by expression", 1, 3, L"code: (\\d+)", L"", L"4711"},
        {"line holding the text", 2, 4, L"code:", L"", L"<p>code: 4711 end</p>"},
        {"fixed address is no code", 1, 5, L"/img/c.png", L"", L""},
    };
    for (const Case& row : cases) {
        // The rows share one rule object, so each sets all four values; one left out would carry
        // over from the row before.
        SCOPED_TRACE(row.name);
        site->SetCheckCodeType(row.kind);
        site->SetExtractCheckCodeMthd(row.method);
        site->SetExtractCheckCodeParam1(row.first);
        site->SetExtractCheckCodeParam2(row.second);
        EXPECT_EQ(COvSpiderHelper::DoGetCheckCodeURL(site.get(), pageURL, page), row.expected);
    }
    site->SetNeedCheckCode(0);
    EXPECT_EQ(COvSpiderHelper::DoGetCheckCodeURL(site.get(), pageURL, page), L"");
    site->SetNeedCheckCode(1);
    site->SetNeedLogin(0);
    EXPECT_EQ(COvSpiderHelper::DoGetCheckCodeURL(site.get(), pageURL, page), L"");
    EXPECT_EQ(COvSpiderHelper::DoGetCheckCodeURL(nullptr, pageURL, page), L"");
}

// A GUI host that answers the log-on questions as the test says and records them.
class LogonGuiHost : public FakeGuiHost {
public:
    // The answer set by a test is handed back unchanged. The address is kept so that the test can
    // compare it after the call.
    int ConfirmManualLogon(const wchar_t* address) override {
        manualAddress = address;
        return manualAnswer;
    }
    // The typed code is written even when the answer is 0. This lets a test show that the answer
    // decides, and that a code left over from a refused question isn't posted.
    int AskCheckCode(const wchar_t* imageAddress, const wchar_t* imageFile, const wchar_t* requestHeaders,
                     const wchar_t* postData, CString& code) override {
        // The four arguments are copied into strings in the order of the parameters, so they can
        // be compared after the pointers are gone. Each call adds one row, and the number of rows
        // is the number of questions asked.
        asked.push_back({imageAddress, imageFile, requestHeaders, postData});
        code = typedCode;
        return codeAnswer;
    }
    int manualAnswer = 0;
    CString manualAddress;
    int codeAnswer = 1;
    CString typedCode = L"9876";
    std::vector<std::vector<CString>> asked;
};

// A loopback site: GET /login is the log-on page, POST /login takes the form, /code shows the
// check code. Every request is recorded.
class LogonServerTest : public SpiderModTest {
protected:
    // A copy of what a test compares later. The server's own request object lives only as long as
    // its handler runs, so nothing here may point into it.
    struct Request {
        std::string method;
        std::string path;
        std::string referer;
        std::string body;
        httplib::Headers headers;
        std::string target;  // as the request line had it
    };

    void SetUp() override {
        SpiderModTest::SetUp();
        // A proxy named in the environment could take the requests meant for the loopback server,
        // which would then have nothing to record.
        UnsetProxyEnvironment();
        // The handlers run on the server's threads while the test reads the list from its own, so
        // the list is touched only under the mutex. The lambda is copied into each handler and
        // holds just the fixture's pointer, so the fixture must outlive the server's loop.
        auto record = [this](const httplib::Request& request) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.push_back({request.method, request.path, request.get_header_value("Referer"),
                                  request.body, request.headers, request.target});
        };
        // The page offers a value in two ways: an input named token, found by its name, and
        // "sid=abc123;" in a script, which only a parameter with marks can reach. The blank in "t
        // 1" shows whether a form value is encoded when posted.
        m_server.Get("/login", [record](const httplib::Request& request, httplib::Response& response) {
            record(request);
            response.set_content(
                "<html><form><input name=\"token\" value=\"t 1\"><script>sid=abc123;</script></form></html>",
                "text/html");
        });
        // The answer is read anew at each request and without a lock, so a test may change it
        // between two log-ons but not while one is running.
        m_server.Post("/login", [this, record](const httplib::Request& request, httplib::Response& response) {
            record(request);
            response.set_content(m_answer, "text/html");
        });
        // One page serves both kinds of check code: the picture whose address the user is shown,
        // and the text "code: 4711 end" from which the code is read directly.
        m_server.Get("/code", [record](const httplib::Request& request, httplib::Response& response) {
            record(request);
            response.set_content("<html><img src=\"/img/code.png?n=1\"><p>code: 4711 end</p></html>",
                                 "text/html");
        });
        // A log-on behind the server's own: 401 until the Basic answer of "用户 1" and "pw" comes.
        m_server.Get("/basic", [record](const httplib::Request& request, httplib::Response& response) {
            // Recorded before the check, so a refused request counts too and a test can see both
            // the 401 round and the one that answers it.
            record(request);
            if (request.get_header_value("Authorization") != "Basic 55So5oi3IDE6cHc=") {
                response.status = 401;
                response.set_header("WWW-Authenticate", "Basic realm=\"members\"");
                return;
            }
            response.set_content("<html>Welcome</html>", "text/html");
        });
        m_server.Get("/missing", [record](const httplib::Request& request, httplib::Response& response) {
            record(request);
            response.status = 404;
        });
        // Binding comes before the thread starts, so the port is known when the addresses are
        // built. Letting the system pick a free port keeps test programs that run side by side
        // apart.
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // Wait until the loop runs. A test that finished at once could otherwise stop the server
        // before it had started, and the join in TearDown would wait for a loop that nobody ends.
        while (!m_server.is_running())
            std::this_thread::yield();

        // The defaults give a log-on that works: needed, not manual, with a relative address that
        // has to be resolved against the site's. Its query "x=1" is there for parameters read from
        // the address, and the user name has Chinese characters and a blank to show the encoding.
        site->SetNeedLogin(1);
        site->SetManualLogon(0);
        site->SetSiteURL(Url("/"));
        site->SetSiteLoginURL(L"login?x=1");
        site->SetLogonUser(L"用户 1");
        site->SetLogonPswd(L"pw");
    }
    // Stop ends the loop so that the join can return, and the join comes before the fixture goes,
    // as the handlers use its list, mutex and answer.
    void TearDown() override {
        m_server.stop();
        m_thread.join();
        // The GUI hosts are local variables of the test bodies, so the application must not keep
        // such a pointer into the next test.
        app.SetGuiHost(nullptr);
        SpiderModTest::TearDown();
    }

    // The path must start with '/' and is read as UTF-8. The port is known only after SetUp has
    // bound the server, so this can't be used in member initializers.
    CString Url(const std::string& path) const {
        return CString::FromUtf8(("http://127.0.0.1:" + std::to_string(m_port) + path).c_str());
    }
    // Returns a copy taken under the lock, so callers can walk it without holding the mutex while
    // the server goes on recording.
    std::vector<Request> Requests() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }
    std::vector<Request> Posts() {
        std::vector<Request> posts;
        for (const Request& request : Requests())
            if (request.method == "POST")
                posts.push_back(request);
        return posts;
    }
    // For tests that post exactly once. The count is checked with EXPECT, which goes on after a
    // failure, so the empty case is caught before back() is called.
    Pairs PostedPairs() {
        std::vector<Request> posts = Posts();
        EXPECT_EQ(posts.size(), 1u);
        return posts.empty() ? Pairs() : PairsOf(CString::FromUtf8(posts.back().body.c_str()));
    }
    // As the tests use it, source 0 is the link block, 1 the page source, 2 the link title and 3
    // the link address. The value runs from behind the prefix to the suffix, and an empty suffix
    // takes the rest. The new object goes to the rule's list and isn't deleted here.
    void AddParam(const wchar_t* name, int source, const wchar_t* prefix, const wchar_t* suffix) {
        auto* param = new SpiderObjects::CExtractURLParam;
        param->SetParamName(name);
        param->SetValueSource(source);
        param->SetExtractPreFix(prefix);
        param->SetExtractSubFix(suffix);
        site->GetExtrLogonParams().Add(param);
    }

    SiteRule site = NewSite();
    std::string m_answer = "<html>Welcome 用户 1</html>";

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::vector<Request> m_requests;
};

// A site that needs no log-on counts as logged on: the result is 1 and the server hears nothing.
// Without a rule there is nothing to log on to, and the result is 0.
TEST_F(LogonServerTest, WithoutNeedLoginNoRequest) {
    site->SetNeedLogin(0);
    CString response = L"kept";
    EXPECT_EQ(COvSpiderHelper::DoLogonWebSite(site.get(), response), 1);
    EXPECT_TRUE(Requests().empty());
    EXPECT_EQ(COvSpiderHelper::DoLogonWebSite(nullptr, response), 0);
}

TEST_F(LogonServerTest, PostsPlaceholdersParametersAndFormValues) {
    // Names are looked up in several places: the user and password placeholders with their
    // functions, the parameters added below, and the inputs of the log-on page for @token@. A
    // token known to none of them, like @RUNTIME.NOSUCH@, is posted as it stands.
    site->SetSiteLoginData(
        L"u=@username@&uu=@utf8url(username)@&p=@password@&m=@md5(password)@&b=@base64(password)@"
        L"&token=@token@&s=@sid@&x=@fromaddress@&r=@RUNTIME.NOSUCH@");
    // The values are cut from different texts: sid from the page, where "sid=abc123;" gives
    // "abc123", and fromaddress from the log-on address, where what follows "x=" in "login?x=1" is
    // "1". The parameter without a name must leave the posted text as it is.
    AddParam(L"sid", 1, L"sid=", L";");
    AddParam(L"fromaddress", 3, L"x=", L"");
    AddParam(L"", 1, L"<", L">");
    CString response;
    ASSERT_EQ(COvSpiderHelper::DoLogonWebSite(site.get(), response), 1);
    EXPECT_EQ(response, L"<html>Welcome 用户 1</html>");

    std::vector<Request> requests = Requests();
    // One reading of the log-on page serves the form value and the parameters alike, so there are
    // two requests: the page and the post.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, "/login");
    EXPECT_EQ(requests[1].method, "POST");
    // The referrer is the site's address, not the log-on page that was read just before.
    EXPECT_EQ(requests[1].referer, Url("/").ToUtf8().GetString());
    // The posted text goes out in GB18030 bytes; compare it as such.
    const CString body = CString::FromAnsi(requests[1].body);
    // The blank shows three treatments: left alone in the plain user name, '+' from utf8url, and
    // "%20" in the form value. The MD5 is written in capital hex digits.
    EXPECT_EQ(PairsOf(body),
              (Pairs{L"u=用户 1", L"uu=%E7%94%A8%E6%88%B7+1", L"p=pw", L"m=8FE4C11451281C094A6578E6DDBF5EED",
                     L"b=cHc=", L"token=t%201", L"s=abc123", L"x=1", L"r=@RUNTIME.NOSUCH@"}));
}

// A password or token with '&', '+' or '%' went into the post as written: the server split the
// field at '&', read '+' as a blank and took '%' for an escape, and the log-on failed.
TEST_F(LogonServerTest, ValuesThatMeanSomethingInAFormArePostedAsThemselves) {
    // Posted raw, "p=a&b=c" would be read as p = "a" and a further field b = "c", and the token
    // "x%41y" would arrive as "xAy". Each row passes only if the server gets back the very text
    // that was set.
    struct Case {
        const char* name;
        const wchar_t* user;
        const wchar_t* password;
        const char* token;  // as the log-on page shows it
    };
    const Case cases[] = {
        {"a field break in the password", L"reader", L"a&b=c", "t1"},
        {"a plus and a percent", L"reader", L"1+1 is 100%", "t1"},
        {"a Chinese name and a base64 token", L"读者 甲", L"秘密", "ab+c/d=="},
        {"an escape in the token", L"reader", L"pw", "x%41y"},
    };
    std::string token;
    // Guards the token and the list of posts, which the server's handlers and the test body share.
    std::mutex held;
    std::vector<std::pair<std::string, std::string>> posted;
    httplib::Server server;
    server.Get("/form", [&](const httplib::Request&, httplib::Response& response) {
        std::lock_guard<std::mutex> lock(held);
        response.set_content(
            "<html><form><input type=hidden name=\"csrf\" value=\"" + token + "\"></form></html>",
            "text/html");
    });
    server.Post("/form", [&](const httplib::Request& request, httplib::Response& response) {
        // Read as servers read a form: fields apart at '&', the name up to the first '='.
        std::map<std::string, std::string> fields;
        std::istringstream body(request.body);
        for (std::string field; std::getline(body, field, '&');) {
            // Only the first '=' parts name and value, so the "==" at the end of a base64 token
            // stays in the value. The last argument of decode_url turns '+' into a blank, as form
            // decoding does; a plus that is meant has to arrive as "%2B".
            const size_t equals = field.find('=');
            if (equals != std::string::npos)
                fields[field.substr(0, equals)] = httplib::detail::decode_url(field.substr(equals + 1), true);
        }
        std::lock_guard<std::mutex> lock(held);
        posted.emplace_back(fields["u"], fields["p"]);
        // The token must come back unchanged by both ways, as a form value in csrf and as a
        // parameter in t. If either is damaged the page says "Bad token", the success text is
        // missing and the log-on answers 0.
        const bool ok = fields["csrf"] == token && fields["t"] == token;
        response.set_content(ok ? "<html>Welcome</html>" : "<html>Bad token</html>", "text/html");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&server] { server.listen_after_bind(); });
    while (!server.is_running())
        std::this_thread::yield();
    // With the site in UTF-8 the decoded bytes can be compared directly with the UTF-8 form of the
    // user name and password.
    site->SetSiteEncode(1);
    site->SetSiteLoginURL(CString::FromUtf8(("http://127.0.0.1:" + std::to_string(port) + "/form").c_str()));
    site->SetSiteLoginData(L"u=@username@&p=@password@&csrf=@csrf@&t=@tok@");
    site->SetLogonOKFlag(L"Welcome");
    AddParam(L"tok", 1, L"value=\"", L"\"");
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        {
            // The block frees the mutex before the log-on starts. The handlers need the same
            // mutex, so holding it across the call would leave the log-on waiting for an answer
            // that can't come.
            std::lock_guard<std::mutex> lock(held);
            token = row.token;
            posted.clear();
        }
        site->SetLogonUser(row.user);
        site->SetLogonPswd(row.password);
        CString response;
        EXPECT_EQ(COvSpiderHelper::DoLogonWebSite(site.get(), response), 1) << response.ToUtf8().GetString();
        std::lock_guard<std::mutex> lock(held);
        // The list was emptied for this row, so one entry means that the log-on posted once.
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0].first, CString(row.user).ToUtf8().GetString());
        EXPECT_EQ(posted[0].second, CString(row.password).ToUtf8().GetString());
    }
    // The handlers refer to local variables of this test, so the loop is stopped and its thread
    // joined before they go out of scope.
    server.stop();
    serving.join();
}

// A log-on parameter left at "link block" was posted empty without a word. A log-on follows no
// link: its block is the log-on page. A parameter that finds nothing is said (the notes the log-on
// test shows, a WARN line) and posted empty.
TEST_F(LogonServerTest, ParametersThatFindNothingAreSaid) {
    struct Case {
        const char* name;
        int source;
        const wchar_t* prefix;
        const wchar_t* posted;
        const wchar_t* note;
    };
    const Case cases[] = {
        {"link block: the log-on page", 0, L"sid=", L"s=abc123", L""},
        {"page source", 1, L"sid=", L"s=abc123", L""},
        {"link address", 3, L"x=", L"s=1", L""},
        {"page source without the marks", 1, L"nosuch=", L"s=", L"登录参数[sid]没有找到值,以空值提交"},
        {"link block without the marks", 0, L"nosuch=", L"s=", L"登录参数[sid]没有找到值,以空值提交"},
        {"link title", 2, L"sid=", L"s=", L"登录参数[sid]取自链接标题,登录没有链接,以空值提交"},
    };
    site->SetSiteLoginData(L"u=1&s=@sid@");
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // The parameter of the row before is removed, so each row has just one and its note can't
        // be mixed with another's.
        site->RemoveAllExtrLogonParams();
        // Prefixes starting with 'x' read from the address "login?x=1", which has no ';' to end
        // at, so they get an empty suffix. The others end at the ';' behind "sid=abc123".
        AddParam(L"sid", row.source, row.prefix, *row.prefix == L'x' ? L"" : L";");
        AppLogCapture log;
        // The notes start with a text of their own to show that a log-on with nothing to report
        // empties them.
        CString response, notes = L"stale";
        ASSERT_EQ(COvSpiderHelper::DoLogonWebSite(site.get(), response, &notes), 1);
        // Requests pile up over the rows, so the newest post is the one that belongs to this row.
        ASSERT_FALSE(Posts().empty());
        EXPECT_EQ(PairsOf(CString::FromAnsi(Posts().back().body)), (Pairs{L"u=1", row.posted}));
        EXPECT_EQ(notes, row.note);
        int warned = 0;
        // Counts the warnings that name the parameter. A row with a note needs exactly one, and a
        // row without a note none, so neither a missing nor a repeated warning passes.
        for (const CString& line : log.WideLines())
            warned += line.Left(4) == L"WARN" && line.Find(L"[sid]") >= 0 ? 1 : 0;
        EXPECT_EQ(warned, *row.note ? 1 : 0);
    }
}

// Post data went out in the ANSI code page whatever the site's encoding: a UTF-8 or BIG5 site's
// server read its Chinese values as garbage. The log-on post and a page posted as the site are
// sent in the site's encoding; a GB2312 or GBK site keeps the ANSI bytes.
TEST_F(LogonServerTest, PostDataGoesInTheSitesEncoding) {
    const std::string gb = "q=\xD6\xD0\xCE\xC4";  // 中文 in GB18030
    const struct {
        // The encodings as the rows use them: 0 and 2 send GB18030 bytes, 1 UTF-8, 3 Big5 and 4
        // ISO-8859-1, where é is the single byte E9. The expected bytes are held in a plain string
        // because they are compared as sent, without decoding.
        int encoding;
        const wchar_t* text;
        std::string sent;
    } rows[] = {
        {0, L"q=中文", gb},          {1, L"q=中文", "q=\xE4\xB8\xAD\xE6\x96\x87"},
        {2, L"q=中文", gb},          {3, L"q=中文", "q=\xA4\xA4\xA4\xE5"},
        {4, L"q=café", "q=caf\xE9"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.encoding);
        site->SetSiteEncode(row.encoding);
        site->SetSiteLoginData(row.text);
        // The recorded list grows over the rows, so its length before the row marks where this
        // row's two posts begin: first the log-on, then the page.
        const size_t before = Posts().size();
        CString response;
        ASSERT_EQ(COvSpiderHelper::DoLogonWebSite(site.get(), response), 1);
        // The post text makes this a POST to an address that answers one, so the same server
        // records both ways of sending.
        CURLItem page;
        page.m_strURL = Url("/login");
        page.m_strPostData = row.text;
        CString text;
        ASSERT_EQ(COvSpiderHelper::FetchSitePage(site.get(), page, text), 1);
        const std::vector<Request> posts = Posts();
        ASSERT_EQ(posts.size(), before + 2);
        EXPECT_EQ(posts[before].body, row.sent) << "the log-on";
        EXPECT_EQ(posts[before + 1].body, row.sent) << "a page posted as the site";
    }
}

// A site's address or link with Chinese in its query went out in UTF-8 for every site; a GBK or
// BIG5 server read garbage. The query goes out in the site's encoding, the path in UTF-8: a site
// left at GB2312 sent UTF-8 as long as no page of its origin had been read, and a BIG5 site
// sent GB18030 bytes.
TEST_F(LogonServerTest, AnAddressQueryGoesInTheSitesEncoding) {
    const struct {
        int encoding;
        // Compared with the raw target of the request line, as the server's path has the query cut
        // off and its parameters are already decoded; the escapes show which encoding was used.
        const char* sent;
    } rows[] = {
        {0, "/login?q=%D6%D0%CE%C4"}, {1, "/login?q=%E4%B8%AD%E6%96%87"}, {2, "/login?q=%D6%D0%CE%C4"},
        {3, "/login?q=%A4%A4%A4%E5"}, {4, "/login?q=%E4%B8%AD%E6%96%87"},
    };  // ISO-8859-1 lacks both characters: UTF-8
    for (const auto& row : rows) {
        SCOPED_TRACE(row.encoding);
        site->SetSiteEncode(row.encoding);
        const size_t before = Requests().size();
        CURLItem page;
        page.m_strURL = Url("/login?q=中文");
        CString text;
        ASSERT_EQ(COvSpiderHelper::FetchSitePage(site.get(), page, text), 1);
        const std::vector<Request> requests = Requests();
        ASSERT_EQ(requests.size(), before + 1);
        EXPECT_EQ(requests.back().target, row.sent);
    }
}

// The success text is filled from the placeholders before it is looked for, so "Welcome
// @username@" searches for "Welcome 用户 1". An empty text asks for nothing, and any page that
// arrives counts as success. The answer is handed out in either case, also when the result is 0.
TEST_F(LogonServerTest, SuccessText) {
    struct Case {
        const char* name;
        const wchar_t* flag;
        int expected;
    };
    const Case cases[] = {
        {"present, filled from the placeholders", L"Welcome @username@", 1},
        {"absent", L"Denied", 0},
        {"compared with case", L"welcome", 0},
        {"empty", L"", 1},
    };
    site->SetSiteLoginData(L"u=@username@");
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        site->SetLogonOKFlag(row.flag);
        CString response;
        EXPECT_EQ(COvSpiderHelper::DoLogonWebSite(site.get(), response), row.expected);
        EXPECT_EQ(response, L"<html>Welcome 用户 1</html>");
    }
    // No parameters and no form values: only the posts, no page read first.
    for (const Request& request : Requests())
        EXPECT_EQ(request.method, "POST");
    // The text the crawler looks for on a page to tell a live session.
    site->SetLogonOKFlag(L"Welcome @username@");
    EXPECT_EQ(COvSpiderHelper::LogonSuccessText(site.get()), L"Welcome 用户 1");
}

// The log-on goes on through a page in between that only asks to go on; an answer that is the
// members' own page is not left again, even when it holds a form of hidden fields and a button
// (a log-out) or a form to fill (a search).
TEST_F(LogonServerTest, OnlyAPageInBetweenIsSubmitted) {
    struct Case {
        const char* name;
        std::string answer;
    };
    // Each form leads to "/missing", so a form that was submitted would leave a recorded request
    // with another path or change the response. The first row has a link beside its form, the
    // second a field to fill and the third two forms; each is enough to keep the page from being
    // passed through.
    const Case cases[] = {
        {"a log-out form beside the page's links",
         "<html><body>Welcome <a href='/news'>News</a><form action='/missing'><input type='hidden' "
         "name='t' value='1'><input type='submit' value='Log out'></form></body></html>"},
        {"a search form with a field to fill",
         "<html><body>Welcome<form action='/missing'><input name='q'><button>Search</button></form>"
         "</body></html>"},
        {"two forms",
         "<html><body>Welcome<form action='/missing'><button>A</button></form><form "
         "action='/missing'><button>B</button></form></body></html>"},
    };
    site->SetSiteLoginData(L"u=@username@");
    site->SetLogonOKFlag(L"Welcome");
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        m_answer = row.answer;
        CString response;
        EXPECT_EQ(COvSpiderHelper::DoLogonWebSite(site.get(), response), 1);
        // The response must be the answer to the post itself, with no later page in its place.
        EXPECT_EQ(response, CString::FromUtf8(row.answer.c_str()));
    }
    for (const Request& request : Requests())
        EXPECT_EQ(request.path, "/login") << request.method;
}

TEST_F(LogonServerTest, FailedFetchesAnswerZero) {
    struct Case {
        const char* name;
        const wchar_t* loginURL;
        int needCheckCode;
        bool withParam;
    };
    // The rows fail at different steps. A parameter makes the log-on read its page first, so the
    // second row already ends at the GET; in the third the log-on address is good and the page for
    // the check code is the one that answers 404.
    const Case cases[] = {
        {"post fails", L"missing", 0, false},
        {"log-on page fails", L"missing", 0, true},
        {"check-code page fails", L"login", 1, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // The rows share one rule, so address, check-code need and parameters are all set again
        // each time.
        site->SetSiteLoginURL(row.loginURL);
        site->SetNeedCheckCode(row.needCheckCode);
        site->SetCheckCodeAtURL(Url("/missing"));
        site->RemoveAllExtrLogonParams();
        if (row.withParam)
            AddParam(L"sid", 1, L"sid=", L";");
        CString response;
        EXPECT_EQ(COvSpiderHelper::DoLogonWebSite(site.get(), response), 0);
    }
    // The log-on page of the last row could take a post, but the failed check-code page must end
    // the log-on before anything is sent there.
    EXPECT_TRUE(Posts().empty());
}

// The code "4711" is cut from the text between the marks and takes the place of "old" in the vc
// field. This happens before references are resolved, so "again=@vc@" posts 4711 too.
TEST_F(LogonServerTest, CheckCodeReadFromItsPage) {
    site->SetNeedCheckCode(1);
    site->SetCheckCodeType(1);
    site->SetCheckCodeAtURL(Url("/code"));
    site->SetExtractCheckCodeMthd(2);
    site->SetExtractCheckCodeParam1(L"code: ");
    site->SetExtractCheckCodeParam2(L" end");
    site->SetCheckCodeParamName(L"vc");
    site->SetSiteLoginData(L"u=@username@&vc=old&again=@vc@");
    site->SetLogonOKFlag(L"Welcome");
    CString response;
    ASSERT_EQ(COvSpiderHelper::DoLogonWebSite(site.get(), response), 1);
    std::vector<Request> requests = Requests();
    ASSERT_FALSE(requests.empty());
    // The check-code page is the first request, with the site's address as referrer.
    EXPECT_EQ(requests[0].path, "/code");
    EXPECT_EQ(requests[0].referer, Url("/").ToUtf8().GetString());
    EXPECT_EQ(PairsOf(CString::FromAnsi(Posts().at(0).body)),
              (Pairs{L"u=用户 1", L"vc=4711", L"again=4711"}));
}

// For a picture the address is worked out from the page and the user types what it shows. The
// field vc isn't in the template, so the typed code is added at the end: "u=1" becomes
// "u=1&vc=9876".
TEST_F(LogonServerTest, CheckCodeTypedByTheUser) {
    site->SetNeedCheckCode(1);
    site->SetCheckCodeType(0);
    site->SetCheckCodeAtURL(Url("/code"));
    site->SetExtractCheckCodeMthd(4);
    site->SetExtractCheckCodeParam1(L"code.png");
    site->SetCheckCodeParamName(L"vc");
    site->SetSiteLoginData(L"u=1");

    // The headless host answers 0: nothing is posted.
    CString response;
    EXPECT_EQ(COvSpiderHelper::DoLogonWebSite(site.get(), response), 0);
    EXPECT_TRUE(Posts().empty());

    LogonGuiHost host;
    app.SetGuiHost(&host);
    // The host still hands over a typed code here, but its answer 0 calls the log-on off.
    host.codeAnswer = 0;
    EXPECT_EQ(COvSpiderHelper::DoLogonWebSite(site.get(), response), 0);
    EXPECT_TRUE(Posts().empty());

    host.codeAnswer = 1;
    ASSERT_EQ(COvSpiderHelper::DoLogonWebSite(site.get(), response), 1);
    // This helper expects a single post in the whole test, which also confirms that the two
    // refused log-ons sent none.
    EXPECT_EQ(PostedPairs(), (Pairs{L"u=1", L"vc=9876"}));
    // The first log-on ran before this host was set, so it has seen two questions. The second is
    // checked: an absolute picture address, no image file, the referrer as a header line and no
    // post data.
    ASSERT_EQ(host.asked.size(), 2u);
    const CString referer = L"Referer:" + Url("/") + L"\r\n";
    EXPECT_EQ(host.asked[1], (std::vector<CString>{Url("/img/code.png?n=1"), L"", referer, L""}));
}

TEST_F(LogonServerTest, TheLogonGoesThroughTheSitesProxies) {
    // The proxy answers for the site: the log-on page with its form value, and the welcome.
    CrawlTestServer proxy;
    std::mutex mutex;
    std::vector<std::string> authorizations, bodies;
    proxy.Handle("login", [&](const httplib::Request& request, httplib::Response& response) {
        std::lock_guard<std::mutex> hold(mutex);
        authorizations.push_back(request.get_header_value("Proxy-Authorization"));
        bodies.push_back(request.body);
        response.set_content("<html><input name=\"token\" value=\"t1\">Welcome</html>", "text/html");
    });
    // The server lives only inside the block. Its port number is kept after it has gone, which
    // gives a proxy address where nothing answers.
    int dead = 0;
    {
        CrawlTestServer gone;
        dead = gone.Port();
    }
    site->SetUseProxy(1);
    // The dead proxy is entered first, so a log-on has to get past it to reach the live one. An
    // empty user stands for a proxy without authentication, and the flag and password follow from
    // it.
    for (const auto& [port, user] : {std::pair{dead, L""}, std::pair{proxy.Port(), L"pu"}}) {
        COXObject row;
        row.SetAt(L"ProxyServer", L"127.0.0.1");
        row.SetParamValue(L"ProxyPort", port);
        row.SetAt(L"ProxyUserName", user);
        row.SetAt(L"ProxyUserPswd", *user ? L"pp" : L"");
        row.SetAt(L"ProxyNeedAuth", *user ? L"1" : L"0");
        ASSERT_NE(site->GetSiteProxies()->AddProxy(&row), nullptr);
    }
    site->SetSiteLoginData(L"u=@username@&token=@token@");
    site->SetLogonOKFlag(L"Welcome");
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);  // each log-on passes over the dead one again
        CString response;
        ASSERT_EQ(COvSpiderHelper::DoLogonWebSite(site.get(), response), 1);
    }
    EXPECT_TRUE(Requests().empty());  // nothing went around the proxies
    // Two log-ons with one page and one post each make four requests. The handler takes both
    // methods, so entry 0 is the first page and entry 1 the first post, whose body is compared
    // below.
    EXPECT_EQ(proxy.Count("/login"), 4);
    std::lock_guard<std::mutex> hold(mutex);
    for (const std::string& authorization : authorizations)
        EXPECT_EQ(authorization, "Basic cHU6cHA=");  // pu:pp
    ASSERT_EQ(bodies.size(), 4u);
    EXPECT_EQ(PairsOf(CString::FromAnsi(bodies[1])), (Pairs{L"u=用户 1", L"token=t1"}));
}

// In a manual log-on the host's answer is the result, and the server gets no request at all.
// Without a host that answers, the result is 0. The host is given the address in its absolute
// form, "login?x=1" resolved against the site.
TEST_F(LogonServerTest, ManualLogonAsksTheHost) {
    site->SetManualLogon(1);
    CString response;
    EXPECT_EQ(COvSpiderHelper::DoLogonWebSite(site.get(), response), 0);
    LogonGuiHost host;
    app.SetGuiHost(&host);
    for (int answer : {0, 1}) {
        host.manualAnswer = answer;
        EXPECT_EQ(COvSpiderHelper::DoLogonWebSite(site.get(), response), answer);
    }
    EXPECT_EQ(host.manualAddress, Url("/login?x=1"));
    EXPECT_TRUE(Requests().empty());
}

// The site's log-on header lines go with the requests of its log-on (the log-on page and the
// post), their placeholders filled; a site's own Referer line is the referrer. A value with a
// line break leaves its line out instead of adding a header line of its own.
TEST_F(LogonServerTest, HeaderLinesGoWithTheLogonRequests) {
    // The second user name tries to add a header. @username@ puts it in as it is, so the X-Name
    // line is left out; utf8url escapes the line break, so X-User stays one line and is sent.
    struct Case {
        const char* name;
        const wchar_t* user;
        const char* encodedUser;
        bool nameLine;
    };
    const Case cases[] = {
        // The test server reads the %XX escapes of a header value back.
        {"plain values", L"用户 1", "用户+1", true},
        {"a line break in the user name", L"r\r\nX-Injected: 1", "r\r\nX-Injected:+1", false},
    };
    // The lines end in "\r\n", "\n" and "\r" by turns, with an empty line in between, so each of
    // these must part two headers and the empty one must not end the list.
    site->SetSiteLoginRequest(
        L"X-Client: orvo\r\nX-User: @utf8url(username)@\nX-Name: @username@\rX-Sid: @sid@\r\n\r\n"
        L"Referer: http://127.0.0.1/own\r\n");
    site->SetSiteLoginData(L"u=@username@&token=@token@");
    AddParam(L"sid", 1, L"sid=", L";");
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const size_t before = Requests().size();
        site->SetLogonUser(row.user);
        CString response;
        ASSERT_EQ(COvSpiderHelper::DoLogonWebSite(site.get(), response), 1);
        const std::vector<Request> requests = Requests();
        // Without a field or parameter to fill from the page there would be no GET; with them each
        // log-on makes two requests, and the header lines are checked on both.
        ASSERT_EQ(requests.size() - before, 2u);
        for (size_t i = before; i < requests.size(); ++i) {
            const Request& request = requests[i];
            SCOPED_TRACE(request.method);
            EXPECT_EQ(request.headers.count("X-Client"), 1u);
            EXPECT_EQ(request.headers.count("X-Injected"), 0u);
            EXPECT_EQ(request.headers.count("X-Name"), row.nameLine ? 1u : 0u);
            ASSERT_EQ(request.headers.count("X-User"), 1u);
            EXPECT_EQ(request.headers.find("X-User")->second, row.encodedUser);
            ASSERT_EQ(request.headers.count("X-Sid"), 1u);
        }
        // The log-on page is read before the page's values are known; the post has them.
        EXPECT_EQ(requests[before].headers.find("X-Sid")->second, "@sid@");
        EXPECT_EQ(requests[before + 1].headers.find("X-Sid")->second, "abc123");
        // The site's own Referer line wins over the site address that is otherwise sent.
        EXPECT_EQ(requests[before + 1].referer, "http://127.0.0.1/own");
    }
}

// A log-on address behind the server's own log-on (401, Basic): the site's user and password
// answer it, after a first request without them.
TEST_F(LogonServerTest, TheServersOwnLogonIsAnswered) {
    site->SetSiteLoginURL(L"basic");
    site->SetSiteLoginData(L"");
    site->SetLogonOKFlag(L"Welcome");
    CString response;
    ASSERT_EQ(COvSpiderHelper::DoLogonWebSite(site.get(), response), 1);
    EXPECT_EQ(response, L"<html>Welcome</html>");
    // The first request goes out bare and gets the 401, the second repeats it with the
    // credentials. With a wrong password the server keeps answering 401 and the log-on gives 0.
    const std::vector<Request> requests = Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].headers.count("Authorization"), 0u);
    EXPECT_EQ(requests[1].headers.count("Authorization"), 1u);

    site->SetLogonPswd(L"wrong");
    EXPECT_EQ(COvSpiderHelper::DoLogonWebSite(site.get(), response), 0);
}

}  // namespace
