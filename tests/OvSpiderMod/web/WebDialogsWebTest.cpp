// The embedded browser's dialogs on WebKitGTK under Xvfb, against a loopback log-on site: a form
// posted in the browse dialog is captured and its session cookie reaches the crawler's HTTP
// client; the auto log-on fills and submits the form by itself; "ExecuteHtml" closes on its
// address or its timer; the check-code dialog downloads its picture; the GUI host's questions
// reach these dialogs, and a question on screen is cancelled when the crawler stops; the post-data
// and log-on pages capture through the browse dialog. Every wait is for a browser or server
// event, bounded only against hangs.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/textctrl.h>
#include <wx/webview.h>

#include "CrawlTestServer.h"
#include "OrvoAppLib/wx/OXWxGuiHost.h"
#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoNetLib/HttpClient.h"
#include "OvComClient/metadata/SysActInstContext.h"
#include "OvSpiderMod/OvSpiderModExp.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/engine/crawl/ISpiderClient.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISpiderProxies.h"
#include "OvSpiderMod/ui/rulecfg/AutoLogonDialog.h"
#include "OvSpiderMod/ui/rulecfg/OvWebDialogs.h"
#include "OvSpiderMod/ui/rulecfg/WebBrowseCtrl.h"
#include "OvSpiderMod/ui/rulecfg/WebBrowseDialog.h"
#include "OvSpiderMod/ui/rulecfg/WebSiteChkCodePage.h"
#include "OvSpiderMod/ui/rulecfg/WebSiteLogonDlg.h"
#include "OvSpiderMod/ui/rulecfg/WebSitePostDatPage.h"
#include "RuleCfgWindowSupport.h"
#include "common/SpiderAppWorld.h"

namespace {

using namespace RuleCfgTest;
using namespace SpiderRuleCfg;

// The log-on form of the simple page: a user, a password, a hidden field and the submit button.
constexpr const char* kSimpleForm =
    "<html><head><meta charset=\"utf-8\"><title>logon</title></head><body>"
    "<form method=\"post\" action=\"/logon/post\">"
    "<input name=\"user\"> <input type=\"password\" name=\"pswd\">"
    "<input type=\"hidden\" name=\"token\" value=\"t 1\">"
    "<input type=\"submit\" id=\"go\" name=\"go\" value=\"Go\"></form></body></html>";
// The auto log-on's page: a second input of the user's name (hidden, another case) and a text
// input of the password's name, which must stay empty.
constexpr const char* kDecoyForm =
    "<html><head><meta charset=\"utf-8\"><title>logon</title></head><body>"
    "<form method=\"post\" action=\"/logon/post\">"
    "<input name=\"user\"><input type=\"hidden\" name=\"USER\" value=\"\">"
    "<input type=\"text\" name=\"pswd\" value=\"\"><input type=\"password\" name=\"pswd\">"
    "<input type=\"hidden\" name=\"token\" value=\"t 1\">"
    "<input type=\"submit\" id=\"go\" value=\"Go\"></form></body></html>";

// A one-pixel GIF.
const std::string& Gif() {
    static const unsigned char bytes[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80,
                                          0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x21, 0xF9, 0x04,
                                          0x01, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01,
                                          0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
    // The length is passed because the bytes contain zeros; a string made from the pointer alone
    // would stop at the first of them.
    static const std::string gif(reinterpret_cast<const char*>(bytes), sizeof bytes);
    return gif;
}

// A crawler whose run status the test sets.
class StatusCrawler : public CObject, public ISpiderClient {
public:
    int GetSpiderRunStatus() override { return status.load(); }
    // Atomic because a test changes it on the GUI thread while code on another thread may be
    // asking for the status.
    std::atomic<int> status{3};
};

// Runs the steps inside the modal loop of each dialog of the type shown while it lives; a dialog
// they leave open is cancelled. (A dialog that holds a browser cannot be waited for from a call
// queued before it is made: making a web view runs the event loop.)
template <class Dialog>
class OnModal : public wxModalDialogHook {
public:
    // The hook is active from here until the destructor, so its scope decides which dialogs it
    // acts on. The queued call below uses both the hook and the dialog, so both must still exist
    // when it runs.
    explicit OnModal(std::function<void(Dialog*)> steps) : m_steps(std::move(steps)) { Register(); }
    ~OnModal() override { Unregister(); }
    int Enter(wxDialog* dialog) override {
        // Enter is called for each modal dialog of the program before its loop starts. The cast
        // passes over other types, such as message boxes, and CallAfter puts the steps off until
        // the dialog's own loop handles events.
        if (auto* wanted = dynamic_cast<Dialog*>(dialog))
            wxTheApp->CallAfter([this, wanted] {
                m_steps(wanted);
                // The steps have often closed the dialog themselves by now, and EndModal may only
                // be called on a dialog that is still modal.
                if (wanted->IsModal())
                    wanted->EndModal(wxID_CANCEL);
            });
        // wxID_NONE lets the dialog be shown as usual; another value would be returned from
        // ShowModal at once, without showing it.
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}

private:
    std::function<void(Dialog*)> m_steps;
};

// The fixture runs on the GUI thread. The server's handlers run on the server's threads and leave
// what they saw in posted and referer, while questions to the GUI host often come from a worker
// thread, during which the test has to keep pumping events so that the dialog can be made and
// answered.
class WebDialogsWebTest : public SpiderAppWorld {
protected:
    void SetUp() override {
        if (!WxTestHasDisplay())
            GTEST_SKIP() << "no display: set DISPLAY or run under xvfb-run";
        SpiderAppWorld::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be checked here before anything builds on it.
        if (IsSkipped() || HasFatalFailure())
            return;
        app.SetGuiHost(&wxHost);
        // The actions' context (the communication client's class).
        app.RegisterRuntimeObj(1020, RUNTIME_CLASS(CSysActInstContext));
        // The cookies are shared between HTTP clients and would outlast a test; a leftover sid
        // would spoil the checks that no cookie has been handed over.
        CHttpClient::ClearSharedCookies();
        dialogs = GetWebDialogs();
        ASSERT_NE(dialogs, nullptr) << "the module entry registers the web dialogs under the wx host";
        server.Handle("logon", [this](const httplib::Request& request, httplib::Response& response) {
            const std::string path = CrawlTestServer::PathOf(request);
            if (path == "/logon/post") {
                std::lock_guard<std::mutex> hold(m_lock);
                // Only the latest post is kept, so Posted() never mixes the fields of two
                // submissions.
                posted.clear();
                for (const auto& [name, value] : request.params)
                    posted.emplace(name, value);
                // This cookie marks a log-on that went through. The browser receives it first;
                // finding it in the crawler's requests shows that it was handed over.
                response.set_header("Set-Cookie", "sid=s3cret; Path=/");
                response.set_content("<html><body>welcome</body></html>", "text/html; charset=utf-8");
            } else if (path == "/logon/echo") {
                // Sends the request's Cookie header back as the body, which lets CrawlerCookies()
                // read what a client sent.
                response.set_content(request.get_header_value("Cookie"), "text/plain");
            } else if (path == "/logon/redirect") {
                response.set_redirect("/logon/page");
            } else {
                // Only /logon/page gets the decoy form. Any other path not handled above,
                // /logon/simple included, gets the simple one.
                response.set_content(path == "/logon/page" ? kDecoyForm : kSimpleForm,
                                     "text/html; charset=utf-8");
            }
        });
        server.Pages("exec", [](const std::string& path) -> std::string {
            // The start page replaces itself by script, so the browser passes through two
            // addresses: /exec/start and then /exec/done?ok=1.
            if (path == "/exec/start")
                return "<html><body><script>location.replace('/exec/done?ok=1')</script></body></html>";
            return "<html><body>done</body></html>";
        });
        server.Handle("img", [this](const httplib::Request& request, httplib::Response& response) {
            std::lock_guard<std::mutex> hold(m_lock);
            // Kept so that a test can tell whether the headers given with a picture's address were
            // really sent.
            referer = request.get_header_value("Referer");
            response.set_content(Gif(), "image/gif");
        });
    }
    void TearDown() override {
        // Destroying a frame is put off until events are handled, hence the pump after it. The
        // page inside was given a bare pointer to the site, so the site is released only after
        // that.
        if (frame)
            frame->Destroy();
        PumpPending();
        site.reset();
        // A test may have registered a crawler that lives on its own stack; the next test must not
        // find that pointer.
        SetSpiderClient(nullptr);
        // The pointer is null when SetUp ended early. The dialogs object is borrowed from the
        // module, so times changed by one test would otherwise carry over to the next.
        if (dialogs)
            dialogs->SetTimesForTests(0, 0);
        // The host is a member of this fixture, so the application must let go of it before the
        // fixture is destroyed.
        app.SetGuiHost(nullptr);
        CHttpClient::ClearSharedCookies();
        SpiderAppWorld::TearDown();
    }

    // What the crawler's HTTP client sends as cookies to the site.
    CString CrawlerCookies() {
        CString url = server.WUrl("/logon/echo");
        CString text;
        // A fresh client has no cookies of its own, so whatever the echo page returns comes from
        // the shared ones. Without any cookie the text is empty and Find gives -1.
        CHttpClient client;
        EXPECT_EQ(client.GetHtmlFromUrl(url, text), 1);
        return text;
    }
    std::multimap<std::string, std::string> Posted() {
        // Returns a copy made under the lock, so the caller can compare it while the server goes
        // on running.
        std::lock_guard<std::mutex> hold(m_lock);
        return posted;
    }

    // Waits until the browser has loaded an address holding path.
    static void WaitLoaded(wxWebView* web, const wchar_t* path) {
        ASSERT_NE(web, nullptr);
        // Both conditions are needed: the view is also idle before a load has begun, and the
        // address alone does not say that the page is complete.
        ASSERT_TRUE(PumpUntil([&] { return !web->IsBusy() && FromWx(web->GetCurrentURL()).Find(path) >= 0; }))
            << FromWx(web->GetCurrentURL()).ToUtf8().GetString();
    }
    // The user fills the simple form and submits it; waits for the answer page.
    static void SubmitSimpleForm(CWebBrowseDialog* dialog, const wchar_t* shot = nullptr) {
        wxWebView* web = dialog->GetBrowser()->GetWebView();
        WaitLoaded(web, L"/logon/simple");
        if (shot)
            Screenshot(dialog, shot);
        // Setting the values and clicking the button in one script leaves no gap for other events.
        // The closing 1 gives the script a plain value as its result.
        ASSERT_TRUE(
            web->RunScript(wxString::FromUTF8("document.getElementsByName('user')[0].value = 'a中';"
                                              "document.getElementsByName('pswd')[0].value = 'b';"
                                              "document.getElementById('go').click(); 1")));
        // The captured data alone could be there before the server has answered. Waiting for the
        // answer's address and an idle view as well means that the response, and the cookie in it,
        // has arrived.
        ASSERT_TRUE(PumpUntil([&] {
            return !dialog->GetPostData().IsEmpty() && dialog->GetLastAddress().Find(L"/logon/post") >= 0 &&
                   !web->IsBusy();
        }));
    }

    // The user logs on in the dialog and confirms it.
    static void LogOnAndConfirm(CWebBrowseDialog* dialog) {
        SubmitSimpleForm(dialog);
        Click(dialog, 1);
        // Waits for the dialog to end by itself. Returning earlier would let OnModal cancel it,
        // and the caller would see a cancelled dialog instead of a confirmed one.
        EXPECT_TRUE(PumpUntil([&] { return !dialog->IsModal(); }));
    }

    template <class Page>
    Page* OpenPage(int key) {
        // Kept in the member so that TearDown can destroy it; the page is its child and goes with
        // it. A test that opens a second page must destroy the first frame itself, since this
        // overwrites the pointer.
        frame = new wxFrame(nullptr, wxID_ANY, L"登录", wxDefaultPosition, wxSize(760, 620));
        auto* page = new Page(frame, key, L"登录");
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(page, 1, wxEXPAND);
        frame->SetSizer(sizer);
        // The page gets a bare pointer, so site must be set before this call and must outlive the
        // page.
        page->LoadSiteRule(site.get());
        frame->Show();
        frame->Layout();
        PumpSettled();
        return page;
    }

    static CString ActionContext(const std::vector<std::pair<const wchar_t*, CString>>& inputs) {
        CString bag;
        for (const auto& [name, value] : inputs) {
            CString escaped = value;
            // The ampersand has to be replaced first. Done last, it would also change the
            // ampersands of the other replacements: a < already turned into &lt; would become
            // &amp;lt;.
            escaped.Replace(L"&", L"&amp;");
            escaped.Replace(L"<", L"&lt;");
            escaped.Replace(L">", L"&gt;");
            // Only values are escaped; names are written as they are and must be valid element
            // names.
            bag += CString(L"<") + name + L">" + escaped + L"</" + name + L">";
        }
        return L"<CALLERCONTEXTS><CALLERCONTEXT><CONTEXTNAME>CTX_TEST</CONTEXTNAME><ARGS></"
               L"ARGS><INPUTPARAMS>" +
               bag + L"</INPUTPARAMS></CALLERCONTEXT></CALLERCONTEXTS>";
    }

    COXWxGuiHost wxHost;
    BoxAnswers boxes;
    CrawlTestServer server;
    COvWebDialogs* dialogs = nullptr;
    // Null while no page is open; a test that destroys the frame itself must set it back to null.
    wxFrame* frame = nullptr;
    SiteRulePtr site;
    std::mutex m_lock;  // guards posted and referer, written by the server's threads
    std::multimap<std::string, std::string> posted;
    std::string referer;
};

TEST_P(WebDialogsWebTest, ALogOnInTheBrowseDialogIsCapturedAndCarriesOverToTheCrawler) {
    // The starting point: without it, a cookie left from elsewhere could make the last check pass.
    EXPECT_EQ(CrawlerCookies().Find(L"sid="), -1);
    BrowseOptions options;
    options.address = server.WUrl("/logon/simple");
    CWebBrowseDialog dialog(nullptr, options);
    // The dialog and its browser already exist here, so the steps queued now wait for ShowModal
    // below.
    DriveWhenShown<CWebBrowseDialog>([](CWebBrowseDialog* shown) {
        SubmitSimpleForm(shown, L"browse-dialog.png");
        Click(shown, 1);  // OK
        EXPECT_TRUE(PumpUntil([&] { return !shown->IsModal(); }));
    });
    ASSERT_EQ(dialog.ShowModal(), wxID_OK);
    // Non-ASCII percent-encoded in the page's UTF-8; the submit button's pair last, as posted.
    EXPECT_EQ(dialog.GetPostData(), L"user=a%E4%B8%AD&pswd=b&token=t%201&go=Go");
    EXPECT_EQ(dialog.GetAddress(), server.WUrl("/logon/post"));
    // The same four fields as the server decoded them: %E4%B8%AD is 中 again and %20 a space, so
    // the captured text and the real post agree.
    const std::multimap<std::string, std::string> sent = {
        {"user", "a中"}, {"pswd", "b"}, {"token", "t 1"}, {"go", "Go"}};
    EXPECT_EQ(Posted(), sent);
    EXPECT_GE(CrawlerCookies().Find(L"sid=s3cret"), 0);
}

TEST_P(WebDialogsWebTest, CancelHandsNoCookieOver) {
    BrowseOptions options;
    options.address = server.WUrl("/logon/simple");
    CWebBrowseDialog dialog(nullptr, options);
    DriveWhenShown<CWebBrowseDialog>([](CWebBrowseDialog* shown) {
        // The log-on itself succeeds, and the browser does receive the cookie. Its absence from
        // the crawler's client afterwards therefore comes from cancelling and not from a failed
        // log-on.
        SubmitSimpleForm(shown);
        shown->EndModal(wxID_CANCEL);
    });
    ASSERT_EQ(dialog.ShowModal(), wxID_CANCEL);
    EXPECT_EQ(CrawlerCookies().Find(L"sid="), -1);
}

TEST_P(WebDialogsWebTest, AutoLogOnFillsAndSubmitsTheFormAskedFromAWorker) {
    dialogs->SetTimesForTests(200, 0);
    // -1 stands for no answer yet; the expected results are 0 or 1, so the pump can wait for the
    // value to change.
    std::atomic<int> answer{-1};
    // The password holds what the form encoding and the script text must both keep.
    std::thread worker([&] {
        // In the password, & would split a form pair if it were not encoded, and the quotes
        // followed by the bracket and semicolon could end a string in the filling script too
        // early.
        answer = wxHost.RunAutoLogonDialog(server.WUrl("/logon/page"), L"user", L"pswd", L"go", L"me",
                                           L"p&w\"');中", 60);
    });
    // The question needs this thread to show its dialog, so events are pumped until the answer is
    // there. Joining the worker first would leave both threads waiting for each other.
    EXPECT_TRUE(PumpUntil([&] { return answer.load() != -1; }));
    worker.join();
    EXPECT_EQ(answer.load(), 1);
    // The user name into both inputs of its name, the password only into the password input.
    const std::multimap<std::string, std::string> sent = {
        {"user", "me"}, {"USER", "me"}, {"pswd", ""}, {"pswd", "p&w\"');中"}, {"token", "t 1"}};
    // No go pair is expected: this page's button has an id but no name, and a form posts only
    // named controls. The two pswd entries compare in the order they were sent, the empty text
    // input first.
    EXPECT_EQ(Posted(), sent);
    EXPECT_GE(CrawlerCookies().Find(L"sid=s3cret"), 0);
}

TEST_P(WebDialogsWebTest, ALogOnPageThatRedirectsStartsNoFillTimer) {
    AutoLogonInputs inputs;
    inputs.address = server.WUrl("/logon/redirect");
    inputs.userField = L"user";
    inputs.passwordField = L"pswd";
    inputs.submitName = L"go";
    auto* dialog = new CAutoLogonDialog(nullptr, inputs, 200);
    int documents = 0;
    // Counts finished documents without replacing the dialog's own handling: Skip passes the event
    // on, and without it handlers bound earlier would not see it.
    dialog->Bind(EVT_BROWSE_DOCDONE, [&](wxCommandEvent& event) {
        ++documents;
        event.Skip();
    });
    dialog->Show();
    ASSERT_TRUE(PumpUntil([&] { return documents > 0; }));
    // The page that finished is /logon/page, not the address that was asked for. It does hold the
    // named fields, so a fill would have been possible, and the missing post at the end is a real
    // result.
    EXPECT_FALSE(dialog->IsFillTimerRunning());
    EXPECT_GE(FromWx(dialog->GetBrowser()->GetWebView()->GetCurrentURL()).Find(L"/logon/page"), 0);
    // The handler refers to the local counter, so the dialog has to be gone before the test
    // returns; the pump carries out the delayed destruction.
    dialog->Destroy();
    PumpPending();
    EXPECT_EQ(server.Count("/logon/post"), 0);
}

TEST_P(WebDialogsWebTest, ExecuteHtmlClosesOnItsAddressOrItsTimer) {
    const struct {
        const char* name;
        const wchar_t* closeText;
    } rows[] = {
        {"the first address holding the text", L"/exec/done"},
        {"no address holds it: the 8 seconds end it", L"never"},
    };
    // Both rows end with answer 1 and the same address. In the first the text /exec/done is found
    // in it; in the second nothing matches, and the timer closes the dialog on the address reached
    // last.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::atomic<int> answer{-1};
        CString result;
        std::thread worker(
            [&] { answer = wxHost.RunBrowserDialog(server.WUrl("/exec/start"), row.closeText, result); });
        EXPECT_TRUE(PumpUntil([&] { return answer.load() != -1; }));
        // The worker writes result through a reference, so it is read only after the join.
        worker.join();
        EXPECT_EQ(answer.load(), 1);
        EXPECT_EQ(result, server.WUrl("/exec/done?ok=1"));
    }
}

TEST_P(WebDialogsWebTest, TheCheckCodeDialogOfTheActionDownloadsItsPicture) {
    const CString address = server.WUrl("/img/c.gif");
    const CString headers = L"Referer:" + server.WUrl("/logon/simple") + L"\r\n";
    std::vector<CString> shownTexts;
    DriveWhenShown<CWebSiteLogonDlg>([&](CWebSiteLogonDlg* dialog) {
        auto* picture = Tagged<wxStaticBitmap>(dialog, CWebSiteLogonDlg::kPicture);
        // The served picture is one pixel wide, so a width of 1 tells that it has been downloaded,
        // decoded and put on screen.
        ASSERT_TRUE(PumpUntil([&] { return !dialog->IsBusy() && picture->GetBitmap().GetWidth() == 1; }));
        EXPECT_TRUE(Tagged<wxButton>(dialog, CWebSiteLogonDlg::kRefresh)->IsShown());
        Click(dialog, 1);  // OK with no code: a box, and the dialog stays
        EXPECT_TRUE(dialog->IsModal());
        // Copied at this moment, so that the count checked below covers just the box caused by the
        // empty code.
        shownTexts = boxes.texts;
        Tagged<wxTextCtrl>(dialog, CWebSiteLogonDlg::kCode)->SetValue(L"ab12");
        Click(dialog, 1);
    });
    COXObject answer;
    // The action shows its dialog on this thread and returns only when that is closed; its text
    // result is then parsed into an object to read the code from.
    COXStringHelper::ParseProperty(
        GetSpiderModExp()->ActInvoke(
            L"CallShowWebLogonDialog",
            ActionContext({{L"PAM_IMAGEFILEURL", address}, {L"PAM_URLREQUEST", headers}})),
        &answer, 1);
    EXPECT_EQ(answer.GetValue(L"PAM_CHECKCODE"), L"ab12");
    ASSERT_EQ(shownTexts.size(), 1u);
    EXPECT_EQ(shownTexts[0], L"请输入验证码");
    {
        std::lock_guard<std::mutex> hold(m_lock);
        EXPECT_EQ(referer, server.Url("/logon/simple"));
    }
    // The file left by the download serves as the local picture of the next part, so that part
    // depends on this one.
    const CString saved = COXAppUtility::GetAppFilePath() + L"/apptmp/checkcode.bmp";
    ASSERT_TRUE(std::filesystem::exists(saved.ToUtf8().GetString()));

    // A local file without an address: no refresh button; timer 120 ends the dialog unanswered.
    dialogs->SetTimesForTests(0, 300);
    // These start with the opposite of what is expected, so the checks fail if the dialog never
    // appears.
    bool refreshShown = true;
    bool pictureShown = false;
    bool ended = false;
    OnModal<CWebSiteLogonDlg> look([&](CWebSiteLogonDlg* dialog) {
        refreshShown = Tagged<wxButton>(dialog, CWebSiteLogonDlg::kRefresh)->IsShown();
        pictureShown =
            Tagged<wxStaticBitmap>(dialog, CWebSiteLogonDlg::kPicture)->GetBitmap().GetWidth() == 1;
        // The wait belongs inside the steps: OnModal cancels a dialog that is still open when they
        // return, which would hide whether the timer had ended it.
        ended = PumpUntil([&] { return !dialog->IsModal(); });  // the timer ends it
    });
    CString code = L"unchanged";
    EXPECT_EQ(wxHost.AskCheckCode(L"", saved, L"", L"", code), 0);
    EXPECT_EQ(code, L"unchanged");
    EXPECT_FALSE(refreshShown);
    EXPECT_TRUE(pictureShown);
    EXPECT_TRUE(ended);

    // A manual log-on opens the browse dialog on the address instead.
    CString shownAddress;
    // The earlier hook is still registered, but it looks for the other dialog type and passes over
    // this one.
    OnModal<CWebBrowseDialog> manual([&](CWebBrowseDialog* dialog) {
        shownAddress = FromWx(Tagged<wxTextCtrl>(dialog, CWebBrowseDialog::kAddress)->GetValue());
        Click(dialog, 1);
        EXPECT_TRUE(PumpUntil([&] { return !dialog->IsModal(); }));
    });
    EXPECT_EQ(GetSpiderModExp()->ActInvoke(L"CallShowWebLogonDialog",
                                           ActionContext({{L"PAM_IMAGEFILEURL", server.WUrl("/logon/simple")},
                                                          {L"PAM_MANUALLOGON", L"1"}})),
              L"");
    EXPECT_EQ(shownAddress, server.WUrl("/logon/simple"));
}

// A log-on's check-code picture came straight from the site, and so did "换一张", while its page
// and its post went through the site's proxies: a site that answers only its proxies showed no
// picture, or one of another session. Both downloads now go the site's way.
TEST_P(WebDialogsWebTest, TheLogOnsCheckCodePictureComesThroughTheSitesProxies) {
    // A second server plays the proxy and answers for the site's paths itself, so its request
    // counts and those of the real site show which way each download took.
    CrawlTestServer proxy;
    proxy.Handle("code", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<html><img src=\"/img/code.gif\"></html>", "text/html");
    });
    proxy.Handle("img", [](const httplib::Request&, httplib::Response& response) {
        response.set_content(Gif(), "image/gif");
    });
    proxy.Handle("login", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("<html>Welcome</html>", "text/html");
    });
    // The site's address is that of the plain server, which also has a handler for /img. A picture
    // fetched directly would therefore arrive as well, and only the counts can tell the
    // difference.
    site = MakeSite(L"P", server.WUrl("/"));
    site->SetUseProxy(1);
    COXObject row;
    row.SetAt(L"ProxyServer", L"127.0.0.1");
    row.SetParamValue(L"ProxyPort", proxy.Port());
    ASSERT_NE(site->GetSiteProxies()->AddProxy(&row), nullptr);
    site->SetNeedLogin(1);
    site->SetManualLogon(0);
    site->SetSiteLoginURL(L"/login");
    site->SetSiteLoginData(L"u=1");
    // The text that marks a successful log-on; it occurs in the proxy's answer to /login.
    site->SetLogonOKFlag(L"Welcome");
    site->SetNeedCheckCode(1);
    site->SetCheckCodeType(0);
    site->SetCheckCodeAtURL(server.WUrl("/code"));
    site->SetExtractCheckCodeMthd(4);
    site->SetExtractCheckCodeParam1(L"code.gif");
    site->SetCheckCodeParamName(L"vc");

    bool shown = false;
    int refreshed = 0;
    OnModal<CWebSiteLogonDlg> user([&](CWebSiteLogonDlg* dialog) {
        auto* picture = Tagged<wxStaticBitmap>(dialog, CWebSiteLogonDlg::kPicture);
        shown = PumpUntil([&] { return !dialog->IsBusy() && picture->GetBitmap().GetWidth() == 1; });
        Click(dialog, CWebSiteLogonDlg::kRefresh);
        EXPECT_TRUE(PumpUntil([&] { return !dialog->IsBusy(); }));
        // Taken before OK is clicked, so it covers the first download and one refresh, and nothing
        // that the log-on may request afterwards.
        refreshed = proxy.Count("/img/code.gif");
        Tagged<wxTextCtrl>(dialog, CWebSiteLogonDlg::kCode)->SetValue(L"ab12");
        Click(dialog, 1);
    });
    std::atomic<int> answer{-1};
    std::thread worker([&] {
        CString response;
        answer = COvSpiderHelper::DoLogonWebSite(site.get(), response);
    });
    EXPECT_TRUE(PumpUntil([&] { return answer.load() != -1; }));
    worker.join();
    EXPECT_EQ(answer.load(), 1);
    EXPECT_TRUE(shown) << "the picture came";
    EXPECT_EQ(refreshed, 2) << "the first picture and the one of 换一张 through the proxy";
    EXPECT_EQ(server.Count("/img/code.gif"), 0) << "no picture straight from the site";
    EXPECT_EQ(server.Count("/code"), 0);
}

TEST_P(WebDialogsWebTest, AQuestionOnScreenIsCancelledWhenTheCrawlerStops) {
    StatusCrawler crawler;
    SetSpiderClient(&crawler);
    bool shown = false;
    OnModal<CWebBrowseDialog> stop([&](CWebBrowseDialog* dialog) {
        shown = true;
        // From here the crawler counts as stopped. Nobody clicks anything: the dialog has to
        // notice the status and end by itself, and the wait keeps OnModal's own cancel from doing
        // it instead.
        crawler.status = 1;
        EXPECT_TRUE(PumpUntil([&] { return !dialog->IsModal(); }));
    });
    std::atomic<int> answer{-1};
    std::thread worker([&] { answer = wxHost.ConfirmManualLogon(server.WUrl("/logon/simple")); });
    EXPECT_TRUE(PumpUntil([&] { return answer.load() != -1; }));
    worker.join();
    EXPECT_TRUE(shown);
    EXPECT_EQ(answer.load(), 0);
    // While it stops, nothing is shown at all.
    shown = false;
    CString code;
    EXPECT_EQ(wxHost.AskCheckCode(server.WUrl("/img/c.gif"), L"", L"", L"", code), 0);
    // The status is still 1 and the hook is still registered, so a browse dialog appearing now
    // would set shown again.
    EXPECT_EQ(dialogs->ConfirmManualLogon(server.WUrl("/logon/simple")), 0);
    EXPECT_FALSE(shown);
}

TEST_P(WebDialogsWebTest, ThePostDataAndLogOnPagesCaptureThroughTheBrowseDialog) {
    site =
        MakeSite(L"A", server.WUrl("/logon/simple"), 50, {{L"NeedPostData", L"1"}, {L"PostData", L"keep=1"}});
    auto* post = OpenPage<CWebSitePostDatPage>(6);
    {
        // OK without a post keeps the text.
        OnModal<CWebBrowseDialog> user([](CWebBrowseDialog* dialog) {
            WaitLoaded(dialog->GetBrowser()->GetWebView(), L"/logon/simple");
            Click(dialog, 1);
            EXPECT_TRUE(PumpUntil([&] { return !dialog->IsModal(); }));
        });
        Click(post, CWebSitePostDatPage::kCapture);
    }
    EXPECT_EQ(FromWx(Tagged<wxTextCtrl>(post, CWebSitePostDatPage::kText)->GetValue()), L"keep=1");
    {
        // The block above has already removed its hook. With both registered, each would run its
        // steps on this same dialog.
        OnModal<CWebBrowseDialog> user(LogOnAndConfirm);
        Click(post, CWebSitePostDatPage::kCapture);
    }
    EXPECT_EQ(FromWx(Tagged<wxTextCtrl>(post, CWebSitePostDatPage::kText)->GetValue()),
              L"user=a%E4%B8%AD&pswd=b&token=t%201&go=Go");
    // One row for each pair of the captured text: user, pswd, token and go.
    EXPECT_EQ(Tagged<wxGrid>(post, CWebSitePostDatPage::kList)->GetNumberRows(), 4);
    ASSERT_EQ(post->SaveSiteRule(), 1);
    EXPECT_EQ(site->GetPostData(), L"user=a%E4%B8%AD&pswd=b&token=t%201&go=Go");
    frame->Destroy();
    // The pointer is cleared so that TearDown does not destroy the frame twice should the test end
    // before the next page is opened.
    frame = nullptr;
    PumpPending();

    // Set before the page is opened, because OpenPage loads the rule into the page at once and
    // later changes would not go through that load.
    site->SetProp(L"NeedLogin", L"1");
    auto* logon = OpenPage<CWebSiteChkCodePage>(5);
    auto* capture = Tagged<wxButton>(logon, CWebSiteChkCodePage::kParams);
    ASSERT_TRUE(capture->IsShown());
    EXPECT_EQ(FromWx(capture->GetLabel()), L"自动设置");
    {
        OnModal<CWebBrowseDialog> user(LogOnAndConfirm);
        Click(logon, CWebSiteChkCodePage::kParams);
    }
    EXPECT_EQ(FromWx(Tagged<wxTextCtrl>(logon, CWebSiteChkCodePage::kLoginURL)->GetValue()),
              server.WUrl("/logon/post"));
    // The capture fills in the address of the check code too, with the same post address as the
    // log-on.
    EXPECT_EQ(FromWx(Tagged<wxTextCtrl>(logon, CWebSiteChkCodePage::kCodeAtURL)->GetValue()),
              server.WUrl("/logon/post"));
    EXPECT_EQ(FromWx(Tagged<wxTextCtrl>(logon, CWebSiteChkCodePage::kLoginData)->GetValue()),
              L"user=a%E4%B8%AD&pswd=b&token=t%201&go=Go");
    Screenshot(frame, L"site-logon-page.png");
    ASSERT_EQ(logon->SaveSiteRule(), 1);
    // The page's fields reach the rule only through SaveSiteRule, so this checks the saving as
    // well as the capture.
    EXPECT_EQ(site->GetSiteLoginURL(), server.WUrl("/logon/post"));
}

ORVO_SPIDER_APP_SUITE(WebDialogsWebTest);

}  // namespace
