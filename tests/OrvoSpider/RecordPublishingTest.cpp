// Publishing news records by HTTP POST against a loopback endpoint that records every body:
// the form's pairs, the marks, the failures that leave a record to be sent again, and the guards
// of the record condition. The zip export of the same records with their attachments.
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "OrvoCmnDll/foundation/ZipFile.h"
#include "OrvoCmnDll/markup/OXMarkup.h"
#include "OvComClient/services/IFileTransClient.h"
#include "SheetWorld.h"
#include "common/AppLogCapture.h"

namespace {

// A loopback endpoint: "/ok" answers "saved", "/sayX" answers X, "/e500" status 500 with a
// body, "/empty" 200 without a body, "/cut" 200 and part of its body before it closes, "/stall"
// holds the request until the test ends (bounded at 30 s), "/moved" sends the post on to the
// log-on page "/login", "/half" sends a post of an odd "id" there and answers 500 to the others,
// "/auth" asks for an account (basic "editor", "s3 cret" unless told another).
class PublishEndpoint {
public:
    PublishEndpoint() {
        m_server.Get("/login", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("<form action=\"/login\">user <input name=\"u\"></form>", "text/html");
        });
        m_server.Post(R"(/(\w+))", [this](const httplib::Request& request, httplib::Response& response) {
            std::unique_lock<std::mutex> hold(m_lock);
            bodies.push_back(request.body);
            types.push_back(request.get_header_value("Content-Type"));
            titles.push_back(request.get_param_value("Title"));
            const std::string kind = request.matches[1];
            if (kind == "stall") {
                m_changed.wait_for(hold, std::chrono::seconds(30), [this] { return m_ending; });
                response.set_content("late", "text/plain");
            } else if (kind == "auth") {
                if (request.get_header_value("Authorization") != m_account) {
                    response.status = 401;
                    response.set_header("WWW-Authenticate", "Basic realm=\"publish\"");
                } else {
                    response.set_content("saved", "text/plain");
                }
            } else if (kind == "moved") {
                response.set_redirect("/login");
            } else if (kind == "half") {
                if (std::stoi("0" + request.get_param_value("id")) % 2 == 1) {
                    response.set_redirect("/login");
                } else {
                    response.status = 500;
                    response.set_content("broken", "text/plain");
                }
            } else if (kind == "e500") {
                response.status = 500;
                response.set_content("broken", "text/plain");
            } else if (kind.rfind("say", 0) == 0) {
                response.set_content(kind.substr(3), "text/plain");
            } else if (kind == "empty") {
                response.set_content("", "text/plain");
            } else if (kind == "cut") {
                response.set_content_provider(100, "text/plain", [](size_t, size_t, httplib::DataSink& sink) {
                    sink.write("saved", 5);
                    return false;
                });
            } else {
                response.set_content("saved", "text/plain");
            }
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        for (int i = 0; i < 1000 && !m_server.is_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~PublishEndpoint() {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_ending = true;
        }
        m_changed.notify_all();
        m_server.stop();
        m_thread.join();
    }
    CString Url(const char* kind) const {
        return CString::FromUtf8("http://127.0.0.1:" + std::to_string(m_port) + "/" + kind);
    }
    size_t Count() {
        std::lock_guard<std::mutex> hold(m_lock);
        return bodies.size();
    }
    // The "Authorization" header "/auth" takes.
    void TakeAccount(const std::string& header) {
        std::lock_guard<std::mutex> hold(m_lock);
        m_account = header;
    }
    std::vector<std::string> bodies;
    std::vector<std::string> types;
    std::vector<std::string> titles;

private:
    httplib::Server m_server;
    std::thread m_thread;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_ending = false;
    int m_port = 0;
    // Basic "editor" / "s3 cret".
    std::string m_account = "Basic ZWRpdG9yOnMzIGNyZXQ=";
};

// A port on 127.0.0.1 that nothing listens on.
int RefusedPort() {
    httplib::Server probe;
    return probe.bind_to_any_port("127.0.0.1");
}

}  // namespace

class RecordPublishingTest : public SheetWorld {
protected:
    void SetUp() override {
        SheetWorld::SetUp();
        if (HasFatalFailure())
            return;
        // Keyed by "RECID" with no "RECORDID" column, as the shipped news sheet is: the marks
        // and the condition's ids go by the sheet's key.
        AddSheetRow(60, "NEWSPUB", "新闻");
        AddFieldRow({601, 60, 0, "RECID", "编号", 2, 0, 1, 1});
        int order = 1;
        for (const char* name :
             {"NEWSTITLE", "SUBSTITLE", "NEWSAUTHOR", "NEWSKEYWORDS", "NEWSSOURCE", "ITEMID_T", "URLADDR",
              "PUBDATETIME", "NEWSABSTRACT", "NEWSCONTENT", "PUBRECDID", "ADDDATETIME"}) {
            AddFieldRow({601 + order, 60, order, name, name, 0});
            ++order;
        }
        for (int id = 1; id <= 5; ++id)
            Sql(m_appDb,
                "INSERT INTO NEWSPUB (RECID, NEWSTITLE, SUBSTITLE, NEWSAUTHOR, NEWSKEYWORDS, "
                "NEWSSOURCE, ITEMID_T, URLADDR, PUBDATETIME, NEWSABSTRACT, NEWSCONTENT, PUBRECDID, "
                "ADDDATETIME) VALUES (" +
                    std::to_string(id) +
                    ",'A&B=C 新闻','sub','作者','k1,k2','来源','频道','http://x/?a=1&b=2','2026-01-02',"
                    "'摘要','<p>正文 100%</p>','0','2026-12-0" +
                    std::to_string(id) + " 10:00:00')");
        // Keyed and filed as the shipped news sheet: the channel is its id in "ITEMID", no
        // reference, so a record is read without "ITEMID_T".
        AddSheetRow(61, "NEWSCHAN", "频道新闻");
        AddFieldRow({621, 61, 0, "RECID", "编号", 2, 0, 1, 1});
        AddFieldRow({622, 61, 1, "NEWSTITLE", "标题", 0});
        AddFieldRow({623, 61, 2, "ITEMID", "频道", 2, 0});
        AddFieldRow({624, 61, 3, "PUBRECDID", "发布编号", 2, 0});
        AddFieldRow({625, 61, 4, "ADDDATETIME", "采集时间", 0});
        Sql(m_appDb,
            "ALTER TABLE SYSITEMINFO ADD COLUMN ITEMNAME VARCHAR(100);"
            "INSERT INTO SYSITEMINFO (ITEMID, SHEETID, PARENTID, ITEMNAME) VALUES (7, 61, 0, '要闻 & 评论');"
            "INSERT INTO NEWSCHAN VALUES (1, '甲', 7, 0, '2026-12-01 10:00:00'), "
            "(2, '乙', 8, 0, '2026-12-01 10:00:00'), (3, '丙', 7, 0, '2026-12-01 10:00:00')");
        StartSheets();
    }
    CString Publish(const CString& ids, std::initializer_list<std::pair<const wchar_t*, CString>> more = {}) {
        std::vector<std::pair<const wchar_t*, CString>> params = {
            {L"PAM_READRECORDMETHOD", L"0"}, {L"PAM_RECORDSHEETID", L"60"}, {L"PAM_RECORDIDS", ids}};
        params.insert(params.end(), more.begin(), more.end());
        CString inputs;
        for (const auto& [name, value] : params) {
            CString text = value;
            text.Replace(L"&", L"&amp;");
            text.Replace(L"<", L"&lt;");
            text.Replace(L">", L"&gt;");
            inputs += CString(FormatText(L"<%s>%s</%s>", name, text, name));
        }
        return exp->ActInvoke(
            L"CallPostPublishRecord",
            L"<CALLERCONTEXTS><CALLERCONTEXT><CONTEXTNAME>CTX_TEST</CONTEXTNAME><INPUTPARAMS>" + inputs +
                L"</INPUTPARAMS></CALLERCONTEXT></CALLERCONTEXTS>");
    }
    std::string Marks() { return Rows("SELECT PUBRECDID FROM NEWSPUB ORDER BY RECID"); }

    PublishEndpoint endpoint;
};

TEST_F(RecordPublishingTest, PostsTheFormOnceAndMarksOnlyWhatWasPublished) {
    app->SetAppUserParam(L"POSTPUBLISHURL", endpoint.Url("ok"));
    Sql(m_appDb, "UPDATE NEWSPUB SET PUBRECDID='' WHERE RECID=2");
    EXPECT_EQ(Publish(L"1,2"), L"");
    ASSERT_EQ(endpoint.Count(), 1u) << "an empty PUBRECDID is not sent";
    EXPECT_EQ(endpoint.bodies[0],
              "id=1&Title=A%26B%3DC+%E6%96%B0%E9%97%BB&Subtitle=sub&WriterName=%E4%BD%9C%E8%80%85"
              "&Keywords=k1%2Ck2&Source=%E6%9D%A5%E6%BA%90&CateName=%E9%A2%91%E9%81%93"
              "&Url=http:%2F%2Fx%2F?a%3D1%26b%3D2&PubDate=2026-01-02&Abstract=%E6%91%98%E8%A6%81"
              "&Content=%3Cp%3E%E6%AD%A3%E6%96%87+100%25%3C%2Fp%3E");
    EXPECT_EQ(endpoint.titles[0], "A&B=C 新闻") << "the form decodes to the record's text";
    EXPECT_EQ(endpoint.types[0], "application/x-www-form-urlencoded; charset=UTF-8")
        << "the receiver is told how the values were encoded";
    EXPECT_EQ(Marks(), "1;;0;0;0");

    // A marked record is not sent again, unless asked to.
    EXPECT_EQ(Publish(L"1"), L"");
    EXPECT_EQ(endpoint.Count(), 1u);
    EXPECT_EQ(Publish(L"1,3", {{L"PAM_REPUBLISH", L"1"}}), L"");
    EXPECT_EQ(endpoint.Count(), 3u);
    EXPECT_EQ(Publish(L"1,3,4"), L"");
    EXPECT_EQ(endpoint.Count(), 4u);

    // A record without a publish mark alone: "已发布0条记录" said nothing of why.
    EXPECT_EQ(Publish(L"2"), L"");
    EXPECT_EQ(endpoint.Count(), 4u);

    // Each run that went well says what was sent, what was left as published before and what has
    // no publish mark.
    const CString to = L"到" + endpoint.Url("ok");
    std::vector<CString> said;
    for (const FakeGuiHost::Box& box : host.Boxes()) {
        EXPECT_EQ(box.caption, L"发布记录");
        said.push_back(box.text);
    }
    EXPECT_EQ(said,
              (std::vector<CString>{L"已发布1条记录" + to + L"\n1条记录没有发布编号(PUBRECDID为空),未发送",
                                    L"1条记录此前已发布,未重发", L"已发布2条记录" + to,
                                    L"已发布1条记录" + to + L"\n2条记录此前已发布,未重发",
                                    L"1条记录没有发布编号(PUBRECDID为空),未发送"}));

    // Each record is said while it goes, under a window of its own.
    EXPECT_EQ(host.progressRuns, std::vector<CString>(5, L"发布记录"));
    ASSERT_EQ(host.progressTexts.size(), 9u);
    EXPECT_EQ(host.progressTexts[6], L"正在发布第2/3条记录" + to);

    // No address: nothing is sent.
    app->SetAppUserParam(L"POSTPUBLISHURL", L"");
    EXPECT_EQ(Publish(L"5"), L"");
    EXPECT_EQ(endpoint.Count(), 4u);
    EXPECT_EQ(Marks(), "1;;3;4;0");
}

TEST_F(RecordPublishingTest, AShortAnswerIsAnAnswer) {
    // Receivers often answer no more than "OK" or "1": the record is published and marked.
    const struct {
        const char* answer;
        const char* marks;
    } cases[] = {{"OK", "1;0;0;0;0"}, {"1", "1;2;0;0;0"}, {"ok2", "1;2;3;0;0"}};
    int id = 1;
    for (const auto& test : cases) {
        app->SetAppUserParam(L"POSTPUBLISHURL", endpoint.Url((std::string("say") + test.answer).c_str()));
        EXPECT_EQ(Publish(CString::FromUtf8(std::to_string(id++))), L"") << test.answer;
        EXPECT_EQ(Marks(), test.marks) << test.answer;
    }
}

// A receiver that answers 200 with a page saying the post failed counted as published. With a
// success or failure mark set, the answer must hold the one and must not hold the other.
TEST_F(RecordPublishingTest, TheAnswerMarksTellAFailedPostFromAPublishedOne) {
    const struct {
        const char* name;
        const wchar_t* ok;
        const wchar_t* fail;
        const char* answer;
        const wchar_t* why;  // null: published
    } cases[] = {
        {"no marks: any answer", L"", L"", "result_error", nullptr},
        {"the success mark is there", L"result_ok", L"", "result_ok", nullptr},
        {"the success mark is missing", L"result_ok", L"", "result_error", L"应答中没有成功标记“result_ok”"},
        {"the failure mark is there", L"", L"error", "result_error", L"应答中有失败标记“error”"},
        {"the failure mark is missing", L"", L"error", "result_ok", nullptr},
        {"both: the failure mark wins", L"result", L"error", "result_error", L"应答中有失败标记“error”"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        Sql(m_appDb, "UPDATE NEWSPUB SET PUBRECDID='0'");
        app->SetAppUserParam(L"POSTPUBLISHOKMARK", test.ok);
        app->SetAppUserParam(L"POSTPUBLISHFAILMARK", test.fail);
        const CString url = endpoint.Url((std::string("say") + test.answer).c_str());
        app->SetAppUserParam(L"POSTPUBLISHURL", url);
        const size_t sent = endpoint.Count();
        AppLogCapture log(2);
        const CString answer = Publish(L"1");
        EXPECT_EQ(endpoint.Count(), sent + 1);
        if (!test.why) {
            EXPECT_EQ(answer, L"");
            EXPECT_EQ(Marks(), "1;0;0;0;0");
            continue;
        }
        EXPECT_EQ(ErrorText(answer), L"1条记录发布失败,发布地址" + url + L":HTTP/1.1 200 OK, " + test.why);
        EXPECT_EQ(Marks(), "0;0;0;0;0") << "left to be sent again";
        const std::vector<std::string> lines = log.Lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().rfind("WARN\tPostPublishRecord: record 1 was refused by the answer of ", 0),
                  0u)
            << lines.back();
    }
}

TEST_F(RecordPublishingTest, AnAnswerFromAnotherAddressIsToldOf) {
    // A receiver whose session ran out sends the post on to its log-on page, which answers 200:
    // "published" alone read as if the records had arrived.
    app->SetAppUserParam(L"POSTPUBLISHURL", endpoint.Url("moved"));
    AppLogCapture log(2);
    EXPECT_EQ(Publish(L"1,2"), L"");
    EXPECT_EQ(endpoint.Count(), 2u);
    EXPECT_EQ(Marks(), "1;2;0;0;0") << "the receiver answered";
    ASSERT_FALSE(host.Boxes().empty());
    EXPECT_EQ(host.Boxes().back().text, L"已发布2条记录到" + endpoint.Url("moved") +
                                            L"\n其中2条记录的应答来自转向后的地址" + endpoint.Url("login") +
                                            L",请确认接收方已收到");
    const std::vector<std::string> lines = log.Lines();
    const std::string moved = endpoint.Url("moved").ToUtf8().GetString();
    const std::string login = endpoint.Url("login").ToUtf8().GetString();
    for (const char* record : {"1", "2"})
        EXPECT_NE(std::find(lines.begin(), lines.end(),
                            "WARN\tPostPublishRecord: record " + std::string(record) + " posted to " + moved +
                                " was answered from " + login),
                  lines.end())
            << record;
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(),
              "INFO\tCallPostPublishRecord: 2 records published to " + moved +
                  ", 0 published before, 0 without a publish mark, 2 answered after a redirect");

    // Answered where it was sent: nothing more is said.
    app->SetAppUserParam(L"POSTPUBLISHURL", endpoint.Url("ok"));
    EXPECT_EQ(Publish(L"3"), L"");
    EXPECT_EQ(host.Boxes().back().text, L"已发布1条记录到" + endpoint.Url("ok"));
    EXPECT_EQ(log.Lines().back(),
              "INFO\tCallPostPublishRecord: 1 records published to " +
                  std::string(endpoint.Url("ok").ToUtf8().GetString()) +
                  ", 0 published before, 0 without a publish mark, 0 answered after a redirect");

    // Some posts failed: the redirected ones, marked, were left out of the error.
    app->SetAppUserParam(L"POSTPUBLISHURL", endpoint.Url("half"));
    const size_t boxes = host.Boxes().size();
    EXPECT_EQ(ErrorText(Publish(L"4,5")),
              L"1条记录发布失败,发布地址" + endpoint.Url("half") +
                  L":HTTP/1.1 500 Internal Server Error\n其中1条记录的应答来自转向后的地址" +
                  endpoint.Url("login") + L",请确认接收方已收到");
    EXPECT_EQ(Marks(), "1;2;3;0;5");
    EXPECT_EQ(host.Boxes().size(), boxes);
}

TEST_F(RecordPublishingTest, AnAccountInTheAddressLogsOn) {
    // The account of the address was dropped: the receiver refused every post with 401.
    const CString bare = endpoint.Url("auth");
    CString address = bare;
    address.Replace(L"http://", L"http://editor:s3%20cret@");
    app->SetAppUserParam(L"POSTPUBLISHURL", address);
    AppLogCapture log(2);
    EXPECT_EQ(Publish(L"1"), L"");
    EXPECT_EQ(Marks(), "1;0;0;0;0");
    ASSERT_FALSE(host.Boxes().empty());
    EXPECT_EQ(host.Boxes().back().text, L"已发布1条记录到" + bare) << "the account is not shown";

    // A wrong password is a refusal, told without the account.
    address.Replace(L"s3%20cret", L"wrong");
    app->SetAppUserParam(L"POSTPUBLISHURL", address);
    EXPECT_EQ(ErrorText(Publish(L"2")), L"1条记录发布失败,发布地址" + bare + L":HTTP/1.1 401 Unauthorized");
    EXPECT_EQ(Marks(), "1;0;0;0;0");
    for (const std::string& line : log.Lines())
        EXPECT_EQ(line.find("wrong"), std::string::npos) << line;
}

TEST_F(RecordPublishingTest, NoPasswordIsShownWhateverItHolds) {
    // The account was cut at the first "@", so the password's end was shown and logged
    // ("http://zq@127.0.0.1/auth"); one holding "/", "?" or "#" was shown whole and went out
    // in the address the posts were sent to. Every password here holds "zq".
    // A user name with "@" before a password with "/", or a password that starts with "/", was
    // taken for a host.
    const struct {
        const char* written;
        const char* header;
        const char* user = "editor";
    } cases[] = {
        {"zq@zq", "Basic ZWRpdG9yOnpxQHpx"},
        {"zq/zq", "Basic ZWRpdG9yOnpxL3px"},
        {"zq?zq", "Basic ZWRpdG9yOnpxP3px"},
        {"zq#zq", "Basic ZWRpdG9yOnpxI3px"},
        {"zq:zq", "Basic ZWRpdG9yOnpxOnpx"},
        {"zq%2Fzq%20z", "Basic ZWRpdG9yOnpxL3pxIHo="},
        {"zq/zq", "Basic ZWRpdG9yQHpxOnpxL3px", "editor@zq"},
        {"zq?z#z", "Basic ZWRpdG9yQHpxOnpxP3ojeg==", "editor@zq"},
        {"/zq", "Basic ZWRpdG9yOi96cQ=="},
    };
    auto withAccount = [](const CString& url, const char* user, const char* password) {
        CString address = url;
        address.Replace(L"http://",
                        L"http://" + CString::FromUtf8(user) + L":" + CString::FromUtf8(password) + L"@");
        return address;
    };
    auto hidden = [](const CString& text) { return text.Find(L"zq") < 0 && text.Find(L"editor") < 0; };
    for (const auto& test : cases) {
        endpoint.TakeAccount(test.header);
        AppLogCapture log(3);
        app->SetAppUserParam(L"POSTPUBLISHURL", withAccount(endpoint.Url("auth"), test.user, test.written));
        const size_t sent = endpoint.Count();
        EXPECT_EQ(Publish(L"1", {{L"PAM_REPUBLISH", L"1"}}), L"") << test.written;
        EXPECT_GT(endpoint.Count(), sent) << test.written;
        EXPECT_EQ(Marks(), "1;0;0;0;0") << test.written << ": the receiver took the account";
        ASSERT_FALSE(host.Boxes().empty());
        EXPECT_EQ(host.Boxes().back().text, L"已发布1条记录到" + endpoint.Url("auth")) << test.written;
        ASSERT_FALSE(host.progressTexts.empty());
        EXPECT_EQ(host.progressTexts.back(), L"正在发布第1/1条记录到" + endpoint.Url("auth")) << test.written;

        // Refused: the error names the address without the account.
        app->SetAppUserParam(L"POSTPUBLISHURL", withAccount(endpoint.Url("e500"), test.user, test.written));
        EXPECT_EQ(ErrorText(Publish(L"1", {{L"PAM_REPUBLISH", L"1"}})),
                  L"1条记录发布失败,发布地址" + endpoint.Url("e500") + L":HTTP/1.1 500 Internal Server Error")
            << test.written;
        const std::vector<std::string> lines = log.Lines();
        EXPECT_FALSE(lines.empty());
        for (const std::string& line : lines)
            EXPECT_TRUE(hidden(CString::FromUtf8(line))) << test.written << ": " << line;
    }
    for (const FakeGuiHost::Box& box : host.Boxes())
        EXPECT_TRUE(hidden(box.text)) << box.text.ToUtf8().GetString();
    for (const CString& text : host.progressTexts)
        EXPECT_TRUE(hidden(text)) << text.ToUtf8().GetString();

    // An "@" in the query is no account: the post goes to the host before it.
    app->SetAppUserParam(L"POSTPUBLISHURL", endpoint.Url("ok") + L"?mail=a@b");
    const size_t sent = endpoint.Count();
    EXPECT_EQ(Publish(L"2"), L"");
    EXPECT_EQ(endpoint.Count(), sent + 1);
    EXPECT_EQ(Marks(), "1;2;0;0;0");

    // An account with no host after it is refused unsent, the address not repeated.
    for (const char* url : {"http://editor:zq@/auth", "http://editor:zq@", "http://editor:zq@?a=1"}) {
        app->SetAppUserParam(L"POSTPUBLISHURL", CString::FromUtf8(url));
        AppLogCapture log(3);
        EXPECT_EQ(
            ErrorText(Publish(L"3")),
            L"发布地址中的账号后面没有主机：请在系统参数页把POSTPUBLISHURL写成http://用户名:密码@主机/路径")
            << url;
        for (const std::string& line : log.Lines())
            EXPECT_TRUE(hidden(CString::FromUtf8(line))) << url << ": " << line;
    }
    EXPECT_EQ(endpoint.Count(), sent + 1);
    EXPECT_EQ(Marks(), "1;2;0;0;0");
}

TEST_F(RecordPublishingTest, AnAddressNotOfTheWebIsRefusedUnsent) {
    // Typed on the parameter page, the address says where it went wrong before anything is sent.
    for (const wchar_t* bad : {L"ftp://127.0.0.1/ok", L"127.0.0.1/ok", L"http://", L"http://127.0.0.1/a b"}) {
        app->SetAppUserParam(L"POSTPUBLISHURL", bad);
        EXPECT_EQ(ErrorText(Publish(L"1")),
                  CString(L"发布地址“") + bad +
                      L"”无效：请在系统参数页把POSTPUBLISHURL设为以http://或https://"
                      L"开头的地址")
            << CString(bad).ToUtf8().GetString();
    }
    EXPECT_EQ(endpoint.Count(), 0u);
    EXPECT_EQ(Marks(), "0;0;0;0;0");
}

TEST_F(RecordPublishingTest, FailuresLeaveTheRecordToBeSentAgain) {
    app->SetAppUserParam(L"POSTPUBLISHTIMEOUT", L"1000");
    // The end message says where the record went and why it failed: a receiver that is down is told
    // from one that refused the record.
    const struct {
        const char* name;
        CString url;
        const wchar_t* why;
    } cases[] = {
        {"status 500", endpoint.Url("e500"), L"HTTP/1.1 500 Internal Server Error"},
        {"empty body", endpoint.Url("empty"), L"HTTP/1.1 200 OK, empty answer"},
        // "200 OK" alone told of no failure: the answer ended before its length.
        {"cut short", endpoint.Url("cut"), L"HTTP/1.1 200 OK, answer cut short"},
        {"stall", endpoint.Url("stall"), L"无应答"},
        {"refused", CString::FromUtf8("http://127.0.0.1:" + std::to_string(RefusedPort()) + "/ok"),
         L"无应答"},
    };
    for (const auto& test : cases) {
        app->SetAppUserParam(L"POSTPUBLISHURL", test.url);
        AppLogCapture log(2);
        EXPECT_EQ(ErrorText(Publish(L"3")), L"1条记录发布失败,发布地址" + test.url + L":" + test.why)
            << test.name;
        EXPECT_EQ(Marks(), "0;0;0;0;0") << test.name;
        // The count alone says nothing: the log says why, at the level a user runs with.
        const std::vector<std::string> lines = log.Lines();
        ASSERT_FALSE(lines.empty()) << test.name;
        EXPECT_EQ(
            lines.back().rfind("WARN\tPostPublishRecord: record 3 was not published to http://127.0.0.1:", 0),
            0u)
            << lines.back();
    }
    // The address as the log shows it: no account, no query.
    {
        app->SetAppUserParam(L"POSTPUBLISHURL",
                             CString::FromUtf8("http://user:secret@127.0.0.1:" +
                                               std::to_string(RefusedPort()) + "/ok?token=secret2"));
        AppLogCapture log(2);
        const CString message = ErrorText(Publish(L"3"));
        EXPECT_EQ(message.Find(L"secret"), -1) << message.ToUtf8().GetString();
        EXPECT_EQ(message.Find(L"1条记录发布失败,发布地址http://127.0.0.1:"), 0)
            << message.ToUtf8().GetString();
        const std::vector<std::string> lines = log.Lines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().find("secret"), std::string::npos) << lines.back();
        EXPECT_NE(lines.back().find("/ok: no answer"), std::string::npos) << lines.back();
    }
    const size_t sent = endpoint.Count();
    EXPECT_EQ(sent, 4u) << "one request each, the refused port excepted";
    app->SetAppUserParam(L"POSTPUBLISHURL", endpoint.Url("ok"));
    EXPECT_EQ(Publish(L"3"), L"");
    EXPECT_EQ(Marks(), "0;0;3;0;0") << "the next run sends it again";

    // An endpoint that never answers: three requests, then the rest fails unsent.
    app->SetAppUserParam(L"POSTPUBLISHURL", endpoint.Url("stall"));
    const size_t before = endpoint.Count();
    EXPECT_EQ(ErrorText(Publish(L"1,2,3,4,5", {{L"PAM_REPUBLISH", L"1"}})),
              L"5条记录发布失败,发布地址" + endpoint.Url("stall") + L":无应答");
    EXPECT_EQ(endpoint.Count() - before, 3u);
}

TEST_F(RecordPublishingTest, AStopLeavesTheRestUnsentAndUnmarked) {
    // A run of many records could not be stopped. The stop ends the run after the record under
    // way, which is marked when it was taken: the next run sends only what was left.
    app->SetAppUserParam(L"POSTPUBLISHURL", endpoint.Url("ok"));
    const CString stopped3 = L"发布已停止,3条记录未发送,也未标记为已发布";
    host.cancelAtStep = host.progressSteps + 2;
    EXPECT_EQ(Publish(L"1,2,3,4,5"), L"");
    EXPECT_EQ(Marks(), "1;2;0;0;0");
    ASSERT_FALSE(host.Boxes().empty());
    EXPECT_EQ(host.Boxes().back().text, L"已发布2条记录到" + endpoint.Url("ok") + L"\n" + stopped3);
    host.cancelAtStep = 0;
    EXPECT_EQ(Publish(L"1,2,3,4,5"), L"");
    EXPECT_EQ(Marks(), "1;2;3;4;5");
    std::vector<std::string> ids;
    for (const std::string& body : endpoint.bodies)
        ids.push_back(body.substr(0, body.find('&')));
    EXPECT_EQ(ids, (std::vector<std::string>{"id=1", "id=2", "id=3", "id=4", "id=5"})) << "none sent twice";

    // Stopped after a failure: both are told.
    Sql(m_appDb, "UPDATE NEWSPUB SET PUBRECDID='0'");
    app->SetAppUserParam(L"POSTPUBLISHURL", endpoint.Url("e500"));
    host.cancelAtStep = host.progressSteps + 1;
    EXPECT_EQ(ErrorText(Publish(L"1,2,3,4,5")), L"1条记录发布失败,发布地址" + endpoint.Url("e500") +
                                                    L":HTTP/1.1 500 Internal Server Error\n"
                                                    L"发布已停止,4条记录未发送,也未标记为已发布");
    host.cancelAtStep = 0;
    EXPECT_EQ(endpoint.Count(), 6u);
    EXPECT_EQ(Marks(), "0;0;0;0;0");
}

TEST_F(RecordPublishingTest, RecordConditionsAreChecked) {
    app->SetAppUserParam(L"POSTPUBLISHURL", endpoint.Url("ok"));
    auto byCondition = [&](const CString& where) {
        return Publish(L"", {{L"PAM_READRECORDMETHOD", L"1"},
                             {L"PAM_RECORDWHERE", where},
                             {L"PAM_STARTDATE", L"2026-12-02 00:00:00"},
                             {L"PAM_ENDDATE", L"2026-12-04 23:00:00"}});
    };
    EXPECT_EQ(ErrorText(byCondition(L"")), L"请输入查询条件");
    for (const wchar_t* bad : {L"1=1; DELETE FROM NEWSPUB", L"1=1 -- x", L"1=1 /* x */", L"(1=1", L"1=1)"})
        EXPECT_EQ(ErrorText(byCondition(bad)), L"查询条件无效") << CString(bad).ToUtf8().GetString();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM NEWSPUB"), "5");
    EXPECT_EQ(endpoint.Count(), 0u);
    EXPECT_EQ(byCondition(L"NEWSSOURCE <> ';'"), L"");
    EXPECT_EQ(Marks(), "0;2;3;4;0") << "the records gathered between the two dates";
}

namespace {

// A file-transfer service that fetches each attachment id as the test set it up: a copy of a file
// into the folder, a file left where it is on disk (named through the folder with ".."), a file
// that does not exist, a file stored by path and gone from disk (failed as the real client fails
// it, with the stored path left in the request), or a failure.
class AttachmentFiles : public CObject, public IFileTransClient {
public:
    enum Kind { Copy, KeptOnDisk, Missing, GoneFromDisk, Fails, Empty };
    struct Source {
        Kind kind;
        CString path;
    };
    int OpenDatabaseFile(FILETRANSINFO* item, const wchar_t* folder, CString* error) override {
        fetched.push_back(item->ResInstID);
        for (const CString* column : {&item->BlobDataField, &item->SavePathField, &item->FileNameField,
                                      &item->SaveModeField, &item->CompactFlagField}) {
            CString upper = *column;
            upper.MakeUpper();
            columns.insert(upper.ToUtf8().GetString());
        }
        const Source& source = sources.at(item->ResInstID);
        std::error_code code;
        switch (source.kind) {
            case Copy:
                item->LocalPath = PathCombine(folder, PathFileName(source.path));
                std::filesystem::copy_file(ToFsPath(source.path), ToFsPath(item->LocalPath), code);
                return code ? 0 : 1;
            case KeptOnDisk:
                item->LocalPath = PathCombine(
                    folder, FromFsPath(std::filesystem::relative(ToFsPath(source.path), ToFsPath(folder))));
                return 1;
            case Missing:
                item->LocalPath = PathCombine(folder, L"gone.jpg");
                return 1;
            case GoneFromDisk:
                item->SaveMode = 0;
                item->LocalPath = source.path;
                *error = L"No such file or directory";
                return 0;
            case Fails:
                *error = L"附件读取失败";
                return 0;
            case Empty:
                // A row whose download failed: the store has no bytes for it.
                item->LocalPath = PathCombine(folder, L"never.jpg");
                PutBytesMakingFolders(item->LocalPath, "");
                return 1;
        }
        return 0;
    }
    std::map<int, Source> sources;
    std::vector<int> fetched;
    // The attachment table's columns the fetches named.
    std::set<std::string> columns;
};

std::vector<std::string> ZipEntries(const CString& archive) {
    std::vector<std::string> names;
    const std::string command = "unzip -Z1 '" + std::string(archive.ToUtf8().GetString()) + "' 2>/dev/null";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return names;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        std::string name(line);
        while (!name.empty() && (name.back() == '\n' || name.back() == '\r'))
            name.pop_back();
        names.push_back(name);
    }
    ::pclose(pipe);
    std::sort(names.begin(), names.end());
    return names;
}

class RecordExportTest : public RecordPublishingTest {
protected:
    void SetUp() override {
        RecordPublishingTest::SetUp();
        if (HasFatalFailure())
            return;
        Sql(m_config,
            "INSERT INTO SYSRESTEMPL VALUES(95,'RES_SYSATTACHMENT','附件','SYSATTACHMENT',NULL,NULL);"
            "INSERT INTO SYSTABLEDICT VALUES('SYSATTACHMENT','附件','ATTID');"
            "INSERT INTO SYSFIELDDICT VALUES(9500,'SYSATTACHMENT','ATTID','ATTID',2,0,0,"
            "'<ROOT><PrimaryFlag>1</PrimaryFlag></ROOT>');"
            "INSERT INTO SYSFIELDDICT VALUES(9501,'SYSATTACHMENT','ATTBLOB','ATTBLOB',5,0,1,'');");
        Sql(m_appDb,
            "ALTER TABLE SYSATTACHMENT ADD COLUMN SAVEPATH VARCHAR(200);"
            "ALTER TABLE SYSATTACHMENT ADD COLUMN SAVEMODE INT;"
            "ALTER TABLE SYSATTACHMENT ADD COLUMN COMPACTFLAG INT;"
            "ALTER TABLE SYSATTACHMENT ADD COLUMN ATTBLOB BLOB;"
            "UPDATE NEWSPUB SET NEWSCONTENT='<img src=\"HTTP://X/A.JPG?V=1.2\"><img "
            "src=\"http://x/b.png?s=1+2&amp;t=3\">"
            "<img src=\"http://x/a.jpg?v=1.2\"><a href=\"http://x/b.png?s=1+2&t=3\">b</a>"
            "<a href=\"http://x/a.jpg?v=1.23\">c</a>"
            "<img srcset=\"http://x/a.jpg?v=1.2 2x,http://x/b.png?s=1+2&amp;t=3 3x\" "
            "style=\"background:url(http://x/a.jpg?v=1.2)\">see http://x/a.jpg?v=1.2。"
            "http://x/a.jpg?v=1.2/b"
            "<a href=\"http://p/?u=http://x/a.jpg?v=1.2\">p</a>, at http://x/a.jpg?v=1.2. End"
            "<img alt=q "
            "src=http://x/a.jpg?v=1.2><p>原图http://x/a.jpg?v=1.2</p>图片地址:http://x/a.jpg?v=1.2 "
            "Photo:http://x/a.jpg?v=1.2 &nbsp;http://x/a.jpg?v=1.2' WHERE RECID=1;"
            "UPDATE NEWSPUB SET NEWSCONTENT='<p>2</p><img src=\"c.gif\"><img src=\"C.gif\"><img "
            "src=\"abc.gif\">' "
            "WHERE RECID=2;"
            "UPDATE NEWSPUB SET NEWSCONTENT='a]]>b' || char(1) || 'c', NEWSAUTHOR='x<y' WHERE RECID=3;"
            "INSERT INTO SYSATTACHMENT (ATTID, SHEETID, RECORDID, FILEURL, FILENAME, SAVEMODE) VALUES"
            "(11,60,1,'http://x/a.jpg?v=1.2','a.jpg',1),(12,60,1,'http://x/b.png?s=1+2&t=3','b.png',1),"
            "(0,60,1,'http://x/none.png','none.png',1),"
            "(21,60,2,'C.gif','d.jpg',1),(22,60,2,'','gone.jpg',1),(23,60,2,'c.gif','c.gif',1),"
            "(24,60,2,'','never.jpg',1),"
            "(30,60,3,'','lost.jpg',0),(31,60,3,'','kept.jpg',0),(41,60,4,'','e.jpg',1)");
        const std::filesystem::path disk = m_folder.path() / "disk";
        std::filesystem::create_directories(disk);
        for (const char* name : {"a.jpg", "b.png", "d.jpg", "c.gif", "kept.jpg", "e.jpg"})
            PutBytesMakingFolders(FromFsPath(disk / name), std::string("bytes of ") + name);
        auto at = [&](const char* name) { return FromFsPath(disk / name); };
        files.sources = {{11, {AttachmentFiles::Copy, at("a.jpg")}},
                         {12, {AttachmentFiles::Copy, at("b.png")}},
                         {21, {AttachmentFiles::Copy, at("d.jpg")}},
                         {22, {AttachmentFiles::Missing, CString()}},
                         {23, {AttachmentFiles::Copy, at("c.gif")}},
                         {24, {AttachmentFiles::Empty, CString()}},
                         {30, {AttachmentFiles::GoneFromDisk, at("lost.jpg")}},
                         {31, {AttachmentFiles::KeptOnDisk, at("kept.jpg")}},
                         {41, {AttachmentFiles::Fails, CString()}}};
        app->RegisterInterface(L"GUID_FILETRANSCLIENT", &files);
        ResetServiceCaches();
        ClearMetadata();
    }
    void TearDown() override {
        if (app)
            app->RegisterInterface(L"GUID_FILETRANSCLIENT", nullptr);
        ResetServiceCaches();
        RecordPublishingTest::TearDown();
    }
    CString Export(const CString& ids, const CString& target) {
        host.savePath = target;
        return Call(
            L"CallZipNewsRecordToFile",
            {{L"PAM_READRECORDMETHOD", L"0"}, {L"PAM_RECORDSHEETID", L"60"}, {L"PAM_RECORDIDS", ids}});
    }
    // The work folders left under "ziptmp".
    size_t WorkFolders() {
        std::error_code code;
        size_t count = 0;
        for (std::filesystem::directory_iterator it(m_folder.path() / "ziptmp", code), end;
             !code && it != end; it.increment(code))
            ++count;
        return count;
    }
    std::string Entry(const CString& archive, const wchar_t* name) {
        CStringA bytes;
        EXPECT_EQ(CZipFile::UnZipString(archive, bytes, 1 << 20, name), 1)
            << CString(name).ToUtf8().GetString();
        return std::string(bytes.GetString(), bytes.GetLength());
    }

    AttachmentFiles files;
};

// The package was asked for and written without a word of what went where: the question names
// the records and the end says which file holds them.
TEST_F(RecordExportTest, PackageHoldsTheRecordsAndTheirAttachments) {
    const CString target = m_folder / L"news.zip";
    ASSERT_EQ(Export(L"1,2,3", target), L"");
    EXPECT_EQ(host.saveTitle, L"打包导出3条记录及其附件");
    const std::vector<FakeGuiHost::Box> boxes = host.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, CString(L"已打包3条记录到文件:") + target);
    EXPECT_EQ(files.fetched, (std::vector<int>{11, 12, 21, 22, 23, 24, 30, 31})) << "ATTID 0 is not fetched";
    // The export asked for a stored file's bytes from an "ATTACHMENT" column, which the shipped
    // attachment table does not have ("ATTBLOB"): every package of a record with an attachment
    // failed with "no such column: ATTACHMENT".
    const std::string table = Rows("SELECT upper(name) FROM pragma_table_info('SYSATTACHMENT')") + ";";
    for (const std::string& column : files.columns)
        EXPECT_NE(table.find(column + ";"), std::string::npos) << column << " is not a column: " << table;
    EXPECT_EQ(ZipEntries(target),
              (std::vector<std::string>{"info_3.xml", "resource/1_1.jpg", "resource/1_2.png",
                                        "resource/2_1.jpg", "resource/2_2.gif", "resource/3_1.jpg"}))
        << "a missing attachment gives the next one its number, and one never downloaded is no empty file";
    const std::string test = "unzip -tq '" + std::string(target.ToUtf8().GetString()) + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(test.c_str()), 0);
    EXPECT_EQ(Entry(target, L"resource/2_2.gif"), "bytes of c.gif");
    EXPECT_EQ(Entry(target, L"resource/3_1.jpg"), "bytes of kept.jpg");
    EXPECT_TRUE(std::filesystem::exists(m_folder.path() / "disk" / "kept.jpg"))
        << "an attachment kept on disk is never deleted";
    EXPECT_EQ(WorkFolders(), 0u);

    const std::string text = Entry(target, L"info_3.xml");
    EXPECT_EQ(text.find('\x01'), std::string::npos) << "characters XML does not allow are dropped";
    EXPECT_NE(text.back(), '\n');
    COXMarkup xml;
    ASSERT_TRUE(xml.SetDoc(CString::FromUtf8(text)));
    ASSERT_TRUE(xml.FindElem(L"Root"));
    EXPECT_EQ(xml.GetAttrib(L"version"), L"utf-8");
    xml.IntoElem();
    std::vector<CString> contents;
    for (int id = 1; id <= 3; ++id) {
        ASSERT_TRUE(xml.FindElem(L"Information"));
        EXPECT_EQ(xml.GetAttrib(L"id"), CString(FormatText(L"%d", id)));
        xml.IntoElem();
        std::vector<CString> names;
        while (xml.FindElem()) {
            names.push_back(xml.GetTagName());
            if (names.back() == L"Content")
                contents.push_back(xml.GetData());
            if (names.back() == L"WriterName" && id == 3) {
                EXPECT_EQ(xml.GetData(), L"x<y");
            }
            if (names.back() == L"Title") {
                EXPECT_EQ(xml.GetData(), L"A&B=C 新闻");
            }
        }
        EXPECT_EQ(names, (std::vector<CString>{L"Title", L"Subtitle", L"WriterName", L"Keywords", L"Source",
                                               L"CateName", L"Url", L"PubDate", L"Abstract", L"Content"}));
        xml.OutOfElem();
    }
    for (const char* cdata : {"<Title><![CDATA[", "<Subtitle><![CDATA[", "<Keywords><![CDATA[",
                              "<Abstract><![CDATA[", "<Content><![CDATA["})
        EXPECT_NE(text.find(cdata), std::string::npos) << cdata;
    EXPECT_NE(text.find("<WriterName>x&lt;y</WriterName>"), std::string::npos);
    ASSERT_EQ(contents.size(), 3u);
    EXPECT_EQ(contents[0],
              L"<img src=\"SYSIMAGEPATHFLAGCOLLECTION/resource/1_1.jpg\">"
              L"<img src=\"SYSIMAGEPATHFLAGCOLLECTION/resource/1_2.png\">"
              L"<img src=\"SYSIMAGEPATHFLAGCOLLECTION/resource/1_1.jpg\">"
              L"<a href=\"SYSIMAGEPATHFLAGCOLLECTION/resource/1_2.png\">b</a>"
              L"<a href=\"http://x/a.jpg?v=1.23\">c</a>"
              L"<img srcset=\"SYSIMAGEPATHFLAGCOLLECTION/resource/1_1.jpg "
              L"2x,SYSIMAGEPATHFLAGCOLLECTION/resource/1_2.png "
              L"3x\" style=\"background:url(SYSIMAGEPATHFLAGCOLLECTION/resource/1_1.jpg)\">see "
              L"SYSIMAGEPATHFLAGCOLLECTION/resource/1_1.jpg。http://x/a.jpg?v=1.2/b"
              L"<a href=\"http://p/?u=http://x/a.jpg?v=1.2\">p</a>, at "
              L"SYSIMAGEPATHFLAGCOLLECTION/resource/1_1.jpg. End"
              L"<img alt=q src=SYSIMAGEPATHFLAGCOLLECTION/resource/1_1.jpg>"
              L"<p>原图SYSIMAGEPATHFLAGCOLLECTION/resource/1_1.jpg</p>"
              L"图片地址:SYSIMAGEPATHFLAGCOLLECTION/resource/1_1.jpg "
              L"Photo:SYSIMAGEPATHFLAGCOLLECTION/resource/1_1.jpg "
              L"&nbsp;SYSIMAGEPATHFLAGCOLLECTION/resource/1_1.jpg")
        << "every place of the address with \"?\", \"+\" and \".\" is replaced (values, srcset, style, "
           "text, before a sentence's full stop, an unquoted value, after a label, \":\" or \"&nbsp;\"), in "
           "any case, also as the page wrote it "
           "(\"&amp;\"); a "
           "longer address it begins or ends is not";
    EXPECT_EQ(contents[1],
              L"<p>2</p><img src=\"SYSIMAGEPATHFLAGCOLLECTION/resource/2_2.gif\">"
              L"<img src=\"SYSIMAGEPATHFLAGCOLLECTION/resource/2_1.jpg\"><img src=\"abc.gif\">")
        << "of two addresses differing only in case each names its own file; a longer name ending in one "
           "is another file";
    EXPECT_EQ(contents[2], L"a]]>bc") << "a content holding \"]]>\" still parses";
}

// The shipped news sheet keeps a record's channel as its id: "CateName" went out empty, in the
// form and in the package, instead of the channel's name.
TEST_F(RecordExportTest, TheChannelGoesOutByItsName) {
    app->SetAppUserParam(L"POSTPUBLISHURL", endpoint.Url("ok"));
    const std::pair<const wchar_t*, CString> chosen[] = {
        {L"PAM_READRECORDMETHOD", L"0"}, {L"PAM_RECORDSHEETID", L"61"}, {L"PAM_RECORDIDS", L"1,2,3"}};
    ASSERT_EQ(Call(L"CallPostPublishRecord", {chosen[0], chosen[1], chosen[2]}), L"");
    ASSERT_EQ(endpoint.Count(), 3u);
    const char* named = "&CateName=%E8%A6%81%E9%97%BB+%26+%E8%AF%84%E8%AE%BA&";
    EXPECT_NE(endpoint.bodies[0].find(named), std::string::npos) << endpoint.bodies[0];
    EXPECT_NE(endpoint.bodies[1].find("&CateName=&"), std::string::npos)
        << "a channel that is gone has no name: " << endpoint.bodies[1];
    EXPECT_NE(endpoint.bodies[2].find(named), std::string::npos) << endpoint.bodies[2];

    const CString target = m_folder / L"channels.zip";
    host.savePath = target;
    ASSERT_EQ(Call(L"CallZipNewsRecordToFile", {chosen[0], chosen[1], chosen[2]}), L"");
    COXMarkup xml;
    ASSERT_TRUE(xml.SetDoc(CString::FromUtf8(Entry(target, L"info_3.xml"))));
    ASSERT_TRUE(xml.FindElem(L"Root"));
    xml.IntoElem();
    std::vector<CString> channels;
    while (xml.FindElem(L"Information")) {
        xml.IntoElem();
        if (xml.FindElem(L"CateName"))
            channels.push_back(xml.GetData());
        xml.OutOfElem();
    }
    EXPECT_EQ(channels, (std::vector<CString>{L"要闻 & 评论", L"", L"要闻 & 评论"}));
}

TEST_F(RecordExportTest, FailedExportLeavesNoPackageAndExportsShareNoFiles) {
    const CString target = m_folder / L"old.zip";
    PutBytesMakingFolders(target, "older package");
    const struct {
        const char* name;
        CString ids;
        CString error;
    } failures[] = {
        {"record that cannot be read", L"1,99", L"记录不存在:99"},
        {"attachment that cannot be fetched", L"1,4", L"附件读取失败"},
    };
    for (const auto& failure : failures) {
        const CString answer = Export(failure.ids, target);
        EXPECT_EQ(ErrorText(answer), failure.error) << failure.name;
        EXPECT_EQ(TakeBytes(target), "older package") << failure.name;
        EXPECT_EQ(WorkFolders(), 0u) << failure.name;
    }
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder.path()))
        if (entry.path().extension() == ".tmp")
            left.push_back(entry.path().filename().string());
    EXPECT_TRUE(left.empty()) << "no half-written package is left";
    EXPECT_TRUE(host.Boxes().empty()) << "a failed export says nothing was packed";

    // Cancelled dialog: nothing.
    EXPECT_EQ(Export(L"1", L""), L"");
    EXPECT_EQ(files.fetched.size(), 5u) << "11, 12 for each failed export, and 41";

    // Two exports in a row: the second holds only its own record.
    ASSERT_EQ(Export(L"1", m_folder / L"first.zip"), L"");
    ASSERT_EQ(Export(L"2", m_folder / L"second.zip"), L"");
    EXPECT_EQ(ZipEntries(m_folder / L"first.zip"),
              (std::vector<std::string>{"info_1.xml", "resource/1_1.jpg", "resource/1_2.png"}));
    EXPECT_EQ(ZipEntries(m_folder / L"second.zip"),
              (std::vector<std::string>{"info_1.xml", "resource/1_1.jpg", "resource/1_2.gif"}));
    EXPECT_EQ(Entry(m_folder / L"second.zip", L"resource/1_1.jpg"), "bytes of d.jpg");
}

}  // namespace
