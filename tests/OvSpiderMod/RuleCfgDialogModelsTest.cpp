// The models of the label words page (its import of words files as editors write them), the
// re-query dialog and the value extraction test against site rules made through the loaded spider
// module, with a loopback site for the second request.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "CrawlTestServer.h"
#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OvSpiderMod/siterule/ISpiderLabelWord.h"
#include "OvSpiderMod/siterule/ISpiderSiteField.h"
#include "OvSpiderMod/ui/rulecfg/model/RequeryDlgModel.h"
#include "OvSpiderMod/ui/rulecfg/model/TestExtractValueModel.h"
#include "OvSpiderMod/ui/rulecfg/model/WebSiteLblWordsPageModel.h"
#include "common/SpiderAppWorld.h"

namespace {

using namespace SpiderRuleCfg;

// The cases share one pattern: build a site with rules, load it into a dialog model, change the
// model, then read the rule or site back to see what was really stored.
class RuleCfgDialogModelsTest : public SpiderAppWorld {
protected:
    // A rule of the news sheet's field, its keys set from the pairs.
    ISpiderSiteField* AddRule(IOXSpiderSite* site, const wchar_t* name, int type,
                              const std::vector<std::pair<const wchar_t*, const wchar_t*>>& keys = {}) {
        ISpiderSiteField* rule = site->AddSiteField(name, type, 50);
        // ASSERT_NE returns without a value and cannot be used in a function with a result, so a
        // failure is recorded here and the null check below protects the loop. Callers may still
        // get null.
        EXPECT_NE(rule, nullptr);
        if (rule)
            for (const auto& [key, value] : keys)
                rule->SetProp(key, value);
        return rule;
    }
    // Every Requery key the dialog edits, as the rule reads it.
    static CString Keys(ISpiderSiteField* rule) {
        // Joining the twelve values into one string lets a test compare the whole Requery state at
        // once, before and after an action. The format is filled through variable arguments, so
        // the order and kinds must match it: GetString() for %s, plain integers for %d. A key
        // added to the dialog must be added here too, or its loss would go unnoticed.
        CString all;
        all.Format(L"%s|%s|%s|%d|%s|%s|%d|%d|%s|%s|%d|%d", rule->GetRequeryURL().GetString(),
                   rule->GetRequeryRequest().GetString(), rule->GetRequeryPostData().GetString(),
                   rule->GetRequeryExtrMthd(), rule->GetRequeryExtrParam1().GetString(),
                   rule->GetRequeryExtrParam2().GetString(), rule->GetRequeryExtrIncPreFix(),
                   rule->GetRequeryExtrIncSubFix(), rule->GetRequeryBackupExtrParam1().GetString(),
                   rule->GetRequeryBackupExtrParam2().GetString(), rule->GetRequeryBackupExtrIncPreFix(),
                   rule->GetRequeryBackupExtrIncSubFix());
        return all;
    }
};

TEST_P(RuleCfgDialogModelsTest, LabelWordsOfTheLongTextFieldAreImportedEditedAndDeleted) {
    SiteRulePtr site = MakeSite(L"A", L"http://127.0.0.1/", 50, {{L"LabelKeyWords", L"1"}});
    AddRule(site.get(), L"TITLE", 0);
    ISpiderSiteField* body = AddRule(site.get(), L"BODY", 4);
    CWebSiteLblWordsPageModel model;
    // The first Load runs without a resource object on purpose: the field list stays empty, and
    // with no current field Add returns null.
    model.Load(site.get());
    EXPECT_TRUE(model.fields.empty());  // no sheet, no fields
    EXPECT_EQ(model.Add(L"x"), nullptr);

    // The fields are worked out during Load, so Load has to be repeated once the resource object
    // is set.
    model.SetResObject(metadata.GetResObject(50, 0, nullptr));
    model.Load(site.get());
    ASSERT_EQ(model.fields.size(), 1u);  // only the long text; the title (type 0) is not offered
    EXPECT_EQ(model.CurrentField(), body);
    EXPECT_NE(model.fieldInfo.Find(L"允许为空"), -1);
    EXPECT_EQ(model.labelKeyWords, 1);

    const CString path = COXAppUtility::GetAppFilePath() + L"/words.txt";
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // Import opens the file. Of its four lines the empty one and the one of spaces are skipped, "
    // apple  " is trimmed, and "pear,plum" stays one entry, which makes 2.
    std::ofstream(path.ToUtf8().GetString()) << "  apple  \n\n   \npear,plum\n";
    ASSERT_EQ(model.Import(path), 2);
    // A file that does not exist counts as 0 imported words, with no separate error value.
    EXPECT_EQ(model.Import(path + L".none"), 0);
    // This is a reference to the rule's own array, so the additions and deletions made through the
    // model below show up in it at once.
    CArray<ISpiderLabelWord*>& words = body->GetLabelWords();
    ASSERT_EQ(words.GetSize(), 2);
    const wchar_t* expected[] = {L"apple", L"pear,plum"};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(words[i]->GetKeywords(), expected[i]);
        // The file holds words only, so the colours are the ones Import gives to a new entry.
        EXPECT_EQ(words[i]->GetTextColor(), 255);
        EXPECT_EQ(words[i]->GetBackColor(), 32896);
    }
    EXPECT_EQ(model.Add(L""), nullptr);
    ISpiderLabelWord* added = model.Add(L"kiwi lime");
    ASSERT_NE(added, nullptr);
    // The space splits the text into two keywords, while the word remains a single entry of the
    // rule.
    EXPECT_EQ(added->GetKeywordList().GetSize(), 2);

    // An edited cell changes the word itself: keywords, colours and what they were made into.
    ISpiderLabelWord* apple = words[0];
    ASSERT_TRUE(model.Edit(apple, L"apricot", 0x00FF00, 0x0000FF));
    EXPECT_EQ(apple->GetKeywords(), L"apricot");
    EXPECT_EQ(apple->GetTextColor(), 0x00FF00);
    // Windows colour values keep red in the lowest byte, whereas the hex text starts with red, so
    // 0x0000FF becomes "FF0000".
    EXPECT_EQ(apple->GetBackColorHex(), L"FF0000");
    // The keyword list is derived from the keyword text and must follow an edit; otherwise the old
    // "apple" would still be matched.
    ASSERT_EQ(apple->GetKeywordList().GetSize(), 1);
    EXPECT_EQ(apple->GetKeywordList()[0], L"apricot");
    EXPECT_FALSE(model.Edit(apple, L"", 1, 1));  // empty keywords refused
    // A refused edit leaves the word as it was, including the text set by the edit before it.
    EXPECT_EQ(apple->GetKeywords(), L"apricot");

    // A multi-row delete takes each chosen word out of the rule.
    EXPECT_TRUE(model.Delete(words[0]));
    // The list was apricot, "pear,plum" and "kiwi lime"; after both deletions only the middle
    // entry is left.
    EXPECT_TRUE(model.Delete(added));
    // A word that is no longer in the rule is answered with FALSE, and the list stays unchanged.
    EXPECT_FALSE(model.Delete(added));
    ASSERT_EQ(words.GetSize(), 1);
    EXPECT_EQ(words[0]->GetKeywords(), L"pear,plum");

    model.labelKeyWords = 0;  // "需要标注" unticked keeps the words
    ASSERT_EQ(model.Save(), 1);
    EXPECT_EQ(site->GetLabelKeyWords(), 0);
    EXPECT_EQ(words.GetSize(), 1);
}

// A words file as an editor writes it: a byte-order mark in front of the first word was kept in
// it, and that word then never matched the text.
TEST_P(RuleCfgDialogModelsTest, LabelWordsAreImportedAsTheFileWroteThem) {
    SiteRulePtr site = MakeSite(L"A", L"http://127.0.0.1/", 50, {{L"LabelKeyWords", L"1"}});
    ISpiderSiteField* body = AddRule(site.get(), L"BODY", 4);
    CWebSiteLblWordsPageModel model;
    model.SetResObject(metadata.GetResObject(50, 0, nullptr));
    model.Load(site.get());
    ASSERT_EQ(model.CurrentField(), body);
    // The rows hold the same two words in different encodings, with CR LF or LF between them and
    // with or without a final line end. The UTF-16 row passes its length of 14 because it contains
    // zero bytes, at which a plain C string would stop. Its bytes F9 82, read low byte first, give
    // U+82F9, the character 苹.
    const struct {
        const char* name;
        std::string bytes;
    } files[] = {
        {"UTF-8 with a mark", "\xEF\xBB\xBF\xE8\x8B\xB9\xE6\x9E\x9C\r\n\xE9\xA6\x99\xE8\x95\x89\r\n"},
        {"UTF-8 without", "\xE8\x8B\xB9\xE6\x9E\x9C\n\xE9\xA6\x99\xE8\x95\x89"},
        {"UTF-16LE with a mark", std::string("\xFF\xFE\xF9\x82\x9C\x67\r\0\n\0\x99\x99\x49\x85", 14)},
        {"GBK", "\xC6\xBB\xB9\xFB\r\n\xCF\xE3\xBD\xB6"},
    };
    const CString path = COXAppUtility::GetAppFilePath() + L"/marked-words.txt";
    CArray<ISpiderLabelWord*>& words = body->GetLabelWords();
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        // Binary mode writes the bytes unchanged, so no line end is translated and the UTF-16 row
        // stays intact. Opening the stream also truncates what the previous row left in the file.
        std::ofstream(path.ToUtf8().GetString(), std::ios::binary) << file.bytes;
        // Import appends and does not refuse repeated words, so the list grows by two per file, up
        // to eight. The checks therefore count from the size before the import.
        const INT_PTR before = words.GetSize();
        ASSERT_EQ(model.Import(path), 2);
        ASSERT_EQ(words.GetSize(), before + 2);
        EXPECT_EQ(words[before]->GetKeywords(), L"苹果");
        EXPECT_EQ(words[before + 1]->GetKeywords(), L"香蕉");
    }
}

TEST_P(RuleCfgDialogModelsTest, RequeryKeysLoadAndStoreByMethod) {
    SiteRulePtr site = MakeSite(L"A", L"http://127.0.0.1/");
    struct Row {
        const char* name;
        std::vector<std::pair<const wchar_t*, const wchar_t*>> keys;
        // A position in the dialog's list, not the stored number: the stored kind 13 is position
        // 12, and the unknown kind 19 gives -1.
        int kindIndex;
        int templateIndex;
        const wchar_t* shown;  // the kind parameter or expression shown
    };
    const Row rows[] = {
        {"a template loads its stored expression",
         {{L"RequeryExtrMthd", L"1"}, {L"RequeryExtrParam1", L"3"}, {L"RequeryExtrParam2", L"tel:(\\d+)"}},
         0,
         3,
         L"tel:(\\d+)"},
        {"the smart-tag kind shows its parameter",
         {{L"RequeryExtrMthd", L"0"}, {L"RequeryExtrParam1", L"13"}, {L"RequeryExtrParam2", L"作者"}},
         12,
         0,
         L"作者"},
        {"an unknown kind selects nothing",
         {{L"RequeryExtrMthd", L"0"}, {L"RequeryExtrParam1", L"19"}},
         -1,
         0,
         L""},
        {"marks with the backup pair",
         {{L"RequeryExtrMthd", L"2"},
          {L"RequeryExtrParam1", L"<b>"},
          {L"RequeryExtrParam2", L"</b>"},
          {L"RequeryExtrIncPreFix", L"1"},
          {L"RequeryBackupExtrParam1", L"<i>"},
          {L"RequeryBackupExtrParam2", L"</i>"},
          {L"RequeryBackupExtrIncSubFix", L"1"},
          {L"RequeryURL", L"/more?id=@BODY@"}},
         0,
         0,
         L""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ISpiderSiteField* rule = AddRule(site.get(), L"BODY", 4, row.keys);
        // The state is taken before the model exists, so that the comparison after Store shows any
        // key that a mere load and confirm would change. The row with the unknown kind matters
        // most here: nothing is selected, yet its stored 19 must survive.
        const CString before = Keys(rule);
        CRequeryDlgModel model(rule);
        model.Load();
        EXPECT_EQ(model.kindIndex, row.kindIndex);
        EXPECT_EQ(model.templateIndex, row.templateIndex);
        // The expected text is held in a different member for the kind method than for the others,
        // so the method decides which one is compared.
        EXPECT_EQ(model.method == REQUERY_BYKIND ? model.kindParam : model.regExpr, row.shown);
        // Of the kinds in the table only position 12, the smart tag, takes a parameter, so its box
        // is shown for that one alone.
        EXPECT_EQ(model.KindParamShown(), row.kindIndex == 12);
        model.Store();  // confirmed without changes
        EXPECT_EQ(Keys(rule), before);
        // Clears the site for the next row, which adds BODY afresh. The rule pointer of this row
        // is not read again after it.
        site->RemoveAllSiteFields();
    }

    ISpiderSiteField* rule = AddRule(site.get(), L"BODY", 4, {{L"RequeryExtrMthd", L"1"}});
    CRequeryDlgModel model(rule);
    model.Load();
    // Choosing a template copies its expression into regExpr. Store then writes the template's
    // number as the first parameter and the expression as the second, which is the form the first
    // table row loads.
    model.ChooseTemplate(2);
    EXPECT_EQ(model.regExpr, LR"(Q[\s|\:|：]*(\d{6,10}))");
    model.Store();
    EXPECT_EQ(rule->GetRequeryExtrParam1(), L"2");
    EXPECT_EQ(rule->GetRequeryExtrParam2(), LR"(Q[\s|\:|：]*(\d{6,10}))");
    // Template 0 stands for no template and empties the expression instead of leaving the previous
    // one.
    model.ChooseTemplate(0);
    EXPECT_TRUE(model.regExpr.IsEmpty());
}

// The test stores the settings into the rule (the engine reads them there), so Cancel used to
// keep whatever was tested; Cancel now puts every Requery key back.
TEST_P(RuleCfgDialogModelsTest, CancelAfterATestLeavesEveryRequeryKeyAsItWas) {
    app.SetAppRunTimeParam(L"PAM_SPIDER_HASREQUERYVAL", L"1");
    CrawlTestServer server;
    // The page repeats the requested path in its text, which lets the test below see exactly which
    // address was fetched.
    server.Pages("contact", [](const std::string& path) {
        return "<html><body>" + path + " 电话: 010-12345678</body></html>";
    });
    SiteRulePtr site = MakeSite(L"A", server.WUrl("/list"));
    // The stored rule uses marks while the test below uses an expression and an address, so a key
    // that Cancel forgets would show in the comparison.
    ISpiderSiteField* rule = AddRule(site.get(), L"BODY", 4,
                                     {{L"RequeryExtrMthd", L"2"},
                                      {L"RequeryExtrParam1", L"<p>"},
                                      {L"RequeryExtrParam2", L"</p>"},
                                      {L"RequeryExtrIncPreFix", L"1"}});
    const CString before = Keys(rule);
    CRequeryDlgModel model(rule);
    model.Load();
    model.SetTestPage(server.WUrl("/article/1"), L"one", L"<html>first page</html>", L"");
    // Until a test has fetched the second page, the source shown is the first page as it was
    // handed in.
    EXPECT_EQ(model.SourceText(), L"<html>first page</html>");
    model.url = L"/contact/@BODY@";
    model.method = REQUERY_BYREGEXPR;
    model.ChooseTemplate(3);
    model.Store();
    // The value 42 takes the place of @BODY@, so "/contact/42" is requested. The first page holds
    // no phone number, so this result can only come from the second request.
    EXPECT_EQ(model.Test(site.get(), L"42"), L"010-12345678");
    EXPECT_NE(model.SourceText().Find(L"/contact/42"), -1);  // the second page, its address filled
    // Without this check the comparison after Cancel would also pass if the keys had not been
    // touched at all.
    EXPECT_NE(Keys(rule), before);
    model.Cancel();
    EXPECT_EQ(Keys(rule), before);

    app.SetAppRunTimeParam(L"PAM_SPIDER_HASREQUERYVAL", L"0");
    EXPECT_EQ(model.Test(site.get(), L"42"), L"42");  // the switch off leaves the value
}

TEST_P(RuleCfgDialogModelsTest, RecordBlocksAreCutAtTheLoopMarker) {
    struct Row {
        const char* name;
        const wchar_t* source;
        const wchar_t* marker;
        std::vector<const wchar_t*> blocks;
    };
    // The marker stays at the end of the block before it and is repeated at the start of the block
    // after it: "A|B|C" gives "A|", "|B|" and "|C". A marker at the very end opens no further
    // block, so "A|B|" gives two. Text without the marker is one block, while an empty marker or
    // source gives none.
    const Row rows[] = {
        {"three blocks", L"A|B|C", L"|", {L"A|", L"|B|", L"|C"}},
        {"no marker in the text", L"ABC", L"|", {L"ABC"}},
        {"a trailing marker", L"A|B|", L"|", {L"A|", L"|B|"}},
        {"a marker of several characters", L"x<li>y<li>", L"<li>", {L"x<li>", L"<li>y<li>"}},
        {"letter case counts", L"aXbxc", L"x", {L"aXbx", L"xc"}},
        {"empty marker", L"A|B", L"", {}},
        {"empty source", L"", L"|", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CStringArray blocks;
        // The leftover entry shows that SplitRecords clears the list first; the rows that expect
        // no blocks would otherwise count one.
        blocks.Add(L"old");
        CTestExtractValueModel::SplitRecords(row.source, row.marker, blocks);
        ASSERT_EQ(blocks.GetSize(), static_cast<INT_PTR>(row.blocks.size()));
        for (size_t i = 0; i < row.blocks.size(); ++i)
            EXPECT_EQ(blocks[i], row.blocks[i]);
    }
}

TEST_P(RuleCfgDialogModelsTest, ExtractionGivesOneLinePerInputAndChecksItsBoxes) {
    CTestExtractValueModel model;
    struct Check {
        int method;
        const wchar_t* error;
    };
    // The rows depend on their order and share one model: the loop supplies a source after the
    // first check, so the later rows get past it and reach the check of their own method.
    const Check checks[] = {{TESTEXTRACT_REGEXPR, L"请输入待提取的信息内容"},
                            {TESTEXTRACT_REGEXPR, L"请输入提取信息的正则表达式"},
                            {TESTEXTRACT_FIELDTAG, L"请输入智能标签"},
                            {TESTEXTRACT_CHARACTER, L"请输入提取字段信息的特征符"},
                            {TESTEXTRACT_MARKS, L"请输入提取信息的前标符"}};
    CStringArray none;
    for (const Check& check : checks) {
        SCOPED_TRACE(Utf8(CString(check.error)));
        model.method = check.method;
        EXPECT_FALSE(model.RunExtraction(none));
        EXPECT_EQ(model.errorText, check.error);
        model.source = L"<b>1</b>";  // only the first check wants a source
    }
    // The method is still the marks one from the last row. With the front mark filled in, the
    // check moves on to the back mark.
    model.preFix = L"<b>";
    EXPECT_FALSE(model.RunExtraction(none));
    EXPECT_EQ(model.errorText, L"请输入提取信息的后标符");

    // The middle block has no <b> pair, which shows what a block without a match produces.
    model.source = L"<b>1</b>|<i>none</i>|<b>3</b>";
    model.marker = L"|";
    CStringArray blocks;
    CTestExtractValueModel::SplitRecords(model.source, model.marker, blocks);
    struct Row {
        const char* name;
        int method;
        int perBlock;
        const wchar_t* result;
    };
    // A result line is a number from 0, a space, the value and CR LF. Per block, the middle one
    // keeps its line with an empty value, so numbers still point at blocks. Over the whole source
    // there is one line, with several matches joined by a comma: "0 1,3".
    const Row rows[] = {
        {"expression per block, an empty value kept", TESTEXTRACT_REGEXPR, 1, L"0 1\r\n1 \r\n2 3\r\n"},
        {"expression over the whole source", TESTEXTRACT_REGEXPR, 0, L"0 1,3\r\n"},
        {"marks per block", TESTEXTRACT_MARKS, 1, L"0 <b>1\r\n1 \r\n2 <b>3\r\n"},
        {"feature characters pick the line", TESTEXTRACT_CHARACTER, 0,
         L"0 <b>1</b>|<i>none</i>|<b>3</b>\r\n"},
    };
    // The group is lazy and stops at the first </b>. A greedy one would run over the whole source
    // from 1 up to the 3.
    model.regExpr = L"<b>(.*?)</b>";
    model.subFix = L"</b>";
    // The front mark is kept in the value and the back mark is not, hence "<b>1". The expression
    // rows run with the same setting and show no mark.
    model.incPreFix = 1;
    // The source is a single line containing "none", so the feature character method returns the
    // entire line.
    model.character = L"none";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        model.method = row.method;
        model.perBlock = row.perBlock;
        // The blocks are passed on every row; perBlock alone decides whether they or the model's
        // source are searched.
        ASSERT_TRUE(model.RunExtraction(blocks));
        EXPECT_EQ(model.resultText, row.result);
    }
}

ORVO_SPIDER_APP_SUITE(RuleCfgDialogModelsTest);

}  // namespace
