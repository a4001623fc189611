// The record check by sheet scripts, each record through the hook start-up installed in the crawler.
#include <latch>
#include <map>
#include <memory>
#include <thread>

#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXMarkup.h"
#include "OrvoSpiderWorld.h"
#include "OvSpiderMod/siterule/SysAttachmentArray.h"

namespace {

using SpiderObjects::CSysAttachmentArray;

const char* kTitleScript = R"(function main(p)
  local page = string.match(p, "<PAM_RECORDHTML>(.-)</PAM_RECORDHTML>") or ""
  return "<ROOT><PAM_RECORDVAL>&lt;ROOT&gt;&lt;NEWSTITLE&gt;New " .. page ..
    "&lt;/NEWSTITLE&gt;&lt;/ROOT&gt;</PAM_RECORDVAL></ROOT>"
end
)";
const char* kEmptyAttScript = R"(function main(p)
  return "<ROOT><PAM_RECORDVAL>&lt;ROOT&gt;&lt;X&gt;1&lt;/X&gt;&lt;/ROOT&gt;</PAM_RECORDVAL><PAM_RECORDATT></PAM_RECORDATT></ROOT>"
end
)";
const char* kRefuseScript = R"(function main(p)
  return "<ERROR><ERRORCODE>0</ERRORCODE><ERRORSTRING>标题太短</ERRORSTRING><SUCCESSFLAG>0</SUCCESSFLAG></ERROR>"
end
)";
const char* kRefuseSilentlyScript = R"(function main(p)
  return "<ERROR><ERRORCODE>0</ERRORCODE><ERRORSTRING></ERRORSTRING><SUCCESSFLAG>0</SUCCESSFLAG></ERROR>"
end
)";
const char* kEmptyReplyScript = "function main(p) return \"\" end\n";
const char* kCaseScript = R"(function main(p)
  return "<ROOT><PAM_RECORDVAL>&lt;ROOT&gt;&lt;X&gt;case&lt;/X&gt;&lt;/ROOT&gt;</PAM_RECORDVAL></ROOT>"
end
)";

// Answers whether its input carried "PAM_RECORDATT" (value HASATT) and gives back that list, or
// the list LIST when the input had none.
std::string EchoScript(const CString& list) {
    return "LIST = [==[" + std::string(list.ToUtf8().GetString()) + R"(]==]
function main(p)
  local att = string.match(p, "<PAM_RECORDATT>(.-)</PAM_RECORDATT>")
  local has = att and "1" or "0"
  return "<ROOT><PAM_RECORDVAL>&lt;ROOT&gt;&lt;HASATT&gt;" .. has ..
    "&lt;/HASATT&gt;&lt;/ROOT&gt;</PAM_RECORDVAL><PAM_RECORDATT>" .. (att or LIST) .. "</PAM_RECORDATT></ROOT>"
end
)";
}

enum class Attachments { None, Empty, Two };

std::unique_ptr<CSysAttachmentArray> MakeAttachments(Attachments kind) {
    if (kind == Attachments::None)
        return nullptr;
    auto list = std::make_unique<CSysAttachmentArray>();
    if (kind == Attachments::Two) {
        list->AddAttachment(L"http://a.example/1.jpg");
        list->AddAttachment(L"http://a.example/2.jpg");
    }
    return list;
}

class RecordCheckTest : public OrvoSpiderWorld {
protected:
    // A record of the sheet (0: without a sheet id).
    static COXObject Record(int sheetId) {
        COXObject record;
        if (sheetId)
            record.SetAt(L"PAM_RECORD_SHEETID", COXStringHelper::toString(sheetId));
        record.SetAt(L"NEWSTITLE", L"Old");
        record.SetAt(L"NEWSBODY", L"Body");
        return record;
    }
    // The record through the crawler's hook.
    int Check(COXObject& record, ISpiderAttachmentArray* attachments, CString& reason,
              const wchar_t* page = L"p1") {
        EXPECT_NE(crawler.recordCheck, nullptr);
        if (!crawler.recordCheck)
            return -1;
        return crawler.recordCheck(nullptr, &record, attachments, page, reason, crawler.app);
    }
};

TEST_F(RecordCheckTest, ScriptRepliesDecideTheRecord) {
    CSysAttachmentArray one;
    one.AddAttachment(L"http://a.example/kept.jpg");
    const CString oneList = one.AttachmentsToXML();
    const std::string echo = EchoScript(COXMarkup::EscapeText(oneList.GetString()));
    struct Sheet {
        int id;
        const char* table;
        const char* file;
        std::string script;
    } sheets[] = {
        {52, "T_TITLE", "T_TITLE.lua", kTitleScript},
        {53, "T_EMPTYATT", "T_EMPTYATT.lua", kEmptyAttScript},
        {54, "T_ECHO", "T_ECHO.lua", echo},
        {57, "T_REFUSE", "T_REFUSE.lua", kRefuseScript},
        {58, "T_SILENT", "T_SILENT.lua", kRefuseSilentlyScript},
        {59, "MixedCase", "mixedCASE.lua", kCaseScript},
        {60, "../T_TITLE", nullptr, ""},
        {61, "T_EMPTYREPLY", "T_EMPTYREPLY.lua", kEmptyReplyScript},
        {62, "T_BLANK", "T_BLANK.lua", ""},
    };
    for (const Sheet& sheet : sheets) {
        AddSheet(sheet.id, sheet.table);
        if (sheet.file)
            PutScript(std::string("script/") + sheet.file, sheet.script);
    }
    ASSERT_EQ(Start(), 1);

    const wchar_t* kDefaultReason = L"不符合需要采集的要求";
    struct Row {
        const char* name;
        int sheetId;
        Attachments attachments;
        int result;
        const wchar_t* reason;              // null: any non-empty reason
        std::map<CString, CString> values;  // an empty value: the key is absent
        int attachmentCount;                // -1: no list
    } rows[] = {
        {"no sheet id", 0, Attachments::Two, 0, kDefaultReason, {{L"NEWSTITLE", L"Old"}}, 2},
        {"unknown sheet", 999, Attachments::None, 0, nullptr, {}, -1},
        {"new title only, attachments not named",
         52,
         Attachments::Two,
         1,
         L"",
         {{L"NEWSTITLE", L"New p1"}, {L"NEWSBODY", L"Body"}, {L"PAM_RECORD_ATTFILECOUNT", L"0"}},
         0},
        {"empty attachment list in the reply",
         53,
         Attachments::Two,
         1,
         L"",
         {{L"X", L"1"}, {L"NEWSTITLE", L"Old"}, {L"PAM_RECORD_ATTFILECOUNT", L"0"}},
         0},
        {"attachments given back",
         54,
         Attachments::Two,
         1,
         L"",
         {{L"HASATT", L"1"}, {L"PAM_RECORD_ATTFILECOUNT", L"2"}},
         2},
        {"no attachment list",
         54,
         Attachments::None,
         1,
         L"",
         {{L"HASATT", L"0"}, {L"PAM_RECORD_ATTFILECOUNT", L""}},
         -1},
        {"empty attachment list",
         54,
         Attachments::Empty,
         1,
         L"",
         {{L"HASATT", L"0"}, {L"PAM_RECORD_ATTFILECOUNT", L"1"}},
         1},
        {"error reply", 57, Attachments::Two, 0, L"标题太短", {{L"NEWSTITLE", L"Old"}}, 2},
        {"error reply without text", 58, Attachments::None, 0, kDefaultReason, {}, -1},
        {"file name differs in case", 59, Attachments::None, 1, L"", {{L"X", L"case"}}, -1},
        {"table name with a folder",
         60,
         Attachments::Two,
         1,
         L"",
         {{L"NEWSTITLE", L"Old"}, {L"PAM_RECORD_ATTFILECOUNT", L""}},
         2},
        {"empty reply",
         61,
         Attachments::Two,
         1,
         L"",
         {{L"NEWSTITLE", L"Old"}, {L"PAM_RECORD_ATTFILECOUNT", L""}},
         2},
        {"empty script", 62, Attachments::Two, 1, L"", {{L"NEWSTITLE", L"Old"}}, 2},
    };
    for (const Row& row : rows) {
        // Twice: the second time the script comes from the cache.
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(std::string(row.name) + (pass ? ", cached" : ""));
            COXObject record = Record(row.sheetId);
            auto attachments = MakeAttachments(row.attachments);
            CString reason;
            EXPECT_EQ(Check(record, attachments.get(), reason), row.result);
            if (row.reason) {
                EXPECT_EQ(reason, row.reason);
            } else {
                EXPECT_FALSE(reason.IsEmpty());
            }
            for (const auto& [key, value] : row.values) {
                CString stored;
                EXPECT_EQ(record.Lookup(key, stored), value.IsEmpty() ? 0 : 1) << key.ToUtf8().GetString();
                EXPECT_EQ(stored, value) << key.ToUtf8().GetString();
            }
            if (row.attachmentCount >= 0) {
                EXPECT_EQ(attachments->GetCount(), row.attachmentCount);
            }
            if (row.sheetId == 54 && row.attachments == Attachments::Empty) {
                EXPECT_TRUE(attachments->HasAttachment(L"http://a.example/kept.jpg"));
            }
        }
    }
    EXPECT_EQ(LogCount(L"WARN\tThe sheet table name \"../T_TITLE\" is no plain file name"), 1);

    // A null application keeps the record.
    COXObject record = Record(0);
    CString reason;
    EXPECT_EQ(COrvoSpiderApp::OnSpiderRecordCheck(nullptr, &record, nullptr, L"", reason, nullptr), 1);
    EXPECT_TRUE(reason.IsEmpty());
}

TEST_F(RecordCheckTest, ASheetWithoutScriptIsLookedForOnce) {
    AddSheet(51, "T_NONE");
    ASSERT_EQ(Start(), 1);
    for (int i = 0; i < 3; ++i) {
        COXObject record = Record(51);
        CString reason;
        EXPECT_EQ(Check(record, nullptr, reason), 1);
        EXPECT_EQ(record.GetValue(L"NEWSTITLE"), L"Old");
    }
    EXPECT_EQ(LogCount(L"不存在采集表单的定制处理脚本文件:" + m_folder.Folder() + L"/script/T_NONE.lua"), 1);

    // A script added while the program runs waits for the next start.
    PutScript("script/T_NONE.lua", kRefuseScript);
    COXObject record = Record(51);
    CString reason;
    EXPECT_EQ(Check(record, nullptr, reason), 1);
}

// Eight crawl threads meet a sheet for the first time at once; every record gets the script.
TEST_F(RecordCheckTest, EightThreadsMeetANewSheetAtOnce) {
    AddSheet(70, "T_PARALLEL");
    PutScript("script/T_PARALLEL.lua", kTitleScript);
    ASSERT_EQ(Start(), 1);
    ASSERT_NE(crawler.recordCheck, nullptr);
    const int startErrors = LogCount(L"ERROR\t");
    constexpr int kThreads = 8;
    std::latch ready(kThreads);
    int results[kThreads] = {};
    CString titles[kThreads];
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            COXObject record = Record(70);
            CString reason;
            CString page = COXStringHelper::toString(i);
            ready.arrive_and_wait();
            results[i] = crawler.recordCheck(nullptr, &record, nullptr, page, reason, crawler.app);
            titles[i] = record.GetValue(L"NEWSTITLE");
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < kThreads; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(results[i], 1);
        EXPECT_EQ(titles[i], L"New " + COXStringHelper::toString(i));
    }
    EXPECT_EQ(LogCount(L"ERROR\t"), startErrors) << Log().ToUtf8().GetString();
}

}  // namespace
