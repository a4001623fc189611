// Publishing news records by HTTP POST against a loopback endpoint that records every body:
// the form's pairs, the marks, the failures that leave a record to be sent again, and the guards
// of the record condition.
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "SheetWorld.h"

namespace {

// A loopback endpoint: "/ok" answers "saved", "/e500" status 500 with a body, "/empty" 200
// without a body, "/stall" holds the request until the test ends (bounded at 30 s).
class PublishEndpoint {
public:
    PublishEndpoint() {
        m_server.Post(R"(/(\w+))", [this](const httplib::Request& request, httplib::Response& response) {
            std::unique_lock<std::mutex> hold(m_lock);
            bodies.push_back(request.body);
            types.push_back(request.get_header_value("Content-Type"));
            titles.push_back(request.get_param_value("Title"));
            const std::string kind = request.matches[1];
            if (kind == "stall") {
                m_changed.wait_for(hold, std::chrono::seconds(30), [this] { return m_ending; });
                response.set_content("late", "text/plain");
            } else if (kind == "e500") {
                response.status = 500;
                response.set_content("broken", "text/plain");
            } else if (kind == "empty") {
                response.set_content("", "text/plain");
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
        AddSheetRow(60, "NEWSPUB", "新闻");
        AddFieldRow({601, 60, 0, "RECID", "编号", 2, 0, 1, 1});
        int order = 1;
        for (const char* name :
             {"RECORDID", "NEWSTITLE", "SUBSTITLE", "NEWSAUTHOR", "NEWSKEYWORDS", "NEWSSOURCE", "ITEMID_T",
              "URLADDR", "PUBDATETIME", "NEWSABSTRACT", "NEWSCONTENT", "PUBRECDID", "ADDDATETIME"}) {
            AddFieldRow({601 + order, 60, order, name, name, std::string(name) == "RECORDID" ? 2 : 0});
            ++order;
        }
        for (int id = 1; id <= 5; ++id)
            Sql(m_appDb,
                "INSERT INTO NEWSPUB (RECID, RECORDID, NEWSTITLE, SUBSTITLE, NEWSAUTHOR, NEWSKEYWORDS, "
                "NEWSSOURCE, ITEMID_T, URLADDR, PUBDATETIME, NEWSABSTRACT, NEWSCONTENT, PUBRECDID, "
                "ADDDATETIME) VALUES (" +
                    std::to_string(id) + "," + std::to_string(id) +
                    ",'A&B=C 新闻','sub','作者','k1,k2','来源','频道','http://x/?a=1&b=2','2026-01-02',"
                    "'摘要','<p>正文 100%</p>','0','2026-12-0" +
                    std::to_string(id) + " 10:00:00')");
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
    EXPECT_EQ(endpoint.types[0], "application/x-www-form-urlencoded");
    EXPECT_EQ(Marks(), "1;;0;0;0");

    // A marked record is not sent again, unless asked to.
    EXPECT_EQ(Publish(L"1"), L"");
    EXPECT_EQ(endpoint.Count(), 1u);
    EXPECT_EQ(Publish(L"1", {{L"PAM_REPUBLISH", L"1"}}), L"");
    EXPECT_EQ(endpoint.Count(), 2u);

    // No address: nothing is sent.
    app->SetAppUserParam(L"POSTPUBLISHURL", L"");
    EXPECT_EQ(Publish(L"3"), L"");
    EXPECT_EQ(endpoint.Count(), 2u);
    EXPECT_EQ(Marks(), "1;;0;0;0");
}

TEST_F(RecordPublishingTest, FailuresLeaveTheRecordToBeSentAgain) {
    app->SetAppUserParam(L"POSTPUBLISHTIMEOUT", L"1000");
    const struct {
        const char* name;
        CString url;
    } cases[] = {
        {"status 500", endpoint.Url("e500")},
        {"empty body", endpoint.Url("empty")},
        {"stall", endpoint.Url("stall")},
        {"refused", CString::FromUtf8("http://127.0.0.1:" + std::to_string(RefusedPort()) + "/ok")},
    };
    for (const auto& test : cases) {
        app->SetAppUserParam(L"POSTPUBLISHURL", test.url);
        EXPECT_EQ(ErrorText(Publish(L"3")), L"1条记录发布失败") << test.name;
        EXPECT_EQ(Marks(), "0;0;0;0;0") << test.name;
    }
    const size_t sent = endpoint.Count();
    EXPECT_EQ(sent, 3u) << "one request each, the refused port excepted";
    app->SetAppUserParam(L"POSTPUBLISHURL", endpoint.Url("ok"));
    EXPECT_EQ(Publish(L"3"), L"");
    EXPECT_EQ(Marks(), "0;0;3;0;0") << "the next run sends it again";

    // An endpoint that never answers: three requests, then the rest fails unsent.
    app->SetAppUserParam(L"POSTPUBLISHURL", endpoint.Url("stall"));
    const size_t before = endpoint.Count();
    EXPECT_EQ(ErrorText(Publish(L"1,2,3,4,5", {{L"PAM_REPUBLISH", L"1"}})), L"5条记录发布失败");
    EXPECT_EQ(endpoint.Count() - before, 3u);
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
