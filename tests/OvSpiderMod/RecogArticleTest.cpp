// The article recogniser on small crafted pages: title, body, author, source and date, body
// writing, learning, hostile pages, and the recognition glue with the real recogniser.
#include <gtest/gtest.h>

#include <string>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoNetLib/URLItem.h"
#include "OvSpiderMod/engine/OXParserMemory.h"
#include "OvSpiderMod/engine/OXTextParser.h"
#include "OvSpiderMod/engine/OvSpiderHelper.h"
#include "OvSpiderMod/siterule/OXExtractContext.h"
#include "OvSpiderMod/siterule/SysAttachmentArray.h"
#include "OvSpiderMod/siterule/WebSpiderSiteInfo.h"
#include "SpiderModTestSupport.h"

using SpiderKParser::_tagMemoryItem;
using SpiderKParser::_tagTextBlock;
using SpiderKParser::COXParserMemory;
using SpiderKParser::COXTextParser;

namespace {

const wchar_t kHint[] = L"国产大飞机完成首次商业飞行";

// A Chinese article: a navigation list, the title, an info line, three paragraphs, a related-link
// list, and a copyright footer.
CString ArticlePage(const CString& extraBody = CString()) {
    return CString(
               L"<html><head><title>国产大飞机完成首次商业飞行_新闻中心</title>"
               L"<meta name=\"keywords\" content=\"old\"><meta name=\"Keywords\" content=\"大飞机,首飞\">"
               L"<meta name=\"description\" content=\"摘要文字\"></head><body>"
               L"<div id=\"nav\"><a href=\"/\">首页</a><a href=\"/n\">新闻</a><a href=\"/s\">体育</a></div>"
               L"<div id=\"main\"><h1>国产大飞机完成首次商业飞行</h1>"
               L"<div class=\"info\">2023-05-28 10:30 来源 <a href=\"/x\">新华社</a> 作者 张三</div>"
               L"<div class=\"body\"><p>昨天上午，国产大飞机从上海虹桥机场起飞，完成了首次商业载客飞行，"
               L"标志着我国民航业进入新的阶段。</p>"
               L"<p>据介绍，这架飞机搭载了一百多名旅客，经过两个多小时的飞行后平稳降落在北京首都机场。</p>") +
           extraBody +
           L"<p>专家表示，这次飞行意义重大，将带动整个产业链的发展，记者王晓明。</p>"
           L"<div class=\"rel\"><a href=\"/1\">相关一</a><br><a href=\"/2\">相关二</a><br>"
           L"<a href=\"/3\">相关三</a></div>"
           L"<p>Copyright © 2023 新闻中心 版权所有，保留所有权利。</p></div></div></body></html>";
}

class ArticleTest : public ::testing::Test {
protected:
    int Parse(const CString& page, const CString& hint = kHint, int learning = 0, bool withMemory = true) {
        parser.SetParserMemory(withMemory ? &memory : nullptr, learning);
        return parser.ParseArticle(page, hint, L"http://news.example.com/a/1.html", L"");
    }
    const _tagTextBlock& Block() const { return parser.GetTextBlock(); }

    COXParserMemory memory;
    COXTextParser parser;
};

}  // namespace

TEST_F(ArticleTest, RecognisesAChineseArticle) {
    ASSERT_EQ(Parse(ArticlePage()), 1);
    const _tagTextBlock& block = Block();
    EXPECT_EQ(block.strTitle, kHint);
    EXPECT_EQ(block.strSource, L"新华社");
    EXPECT_EQ(block.strAuthor, L"王晓明");  // behind a label in the last paragraph: 8 over 4
    EXPECT_NE(block.strPubDate.Find(L"2023-05-28"), -1) << block.strPubDate.ToUtf8();
    EXPECT_EQ(block.strKeywords, L"大飞机,首飞");  // the later META wins
    EXPECT_EQ(block.strDescription, L"摘要文字");
    EXPECT_NE(block.strBodyText.Find(L"昨天上午"), -1);
    EXPECT_NE(block.strBodyText.Find(L"记者王晓明"), -1);
    for (const wchar_t* absent : {L"相关一", L"版权所有", L"首页", L"来源", L"2023-05-28"}) {
        SCOPED_TRACE(CString(absent).ToUtf8());
        EXPECT_EQ(block.strBodyText.Find(absent), -1) << block.strBodyText.ToUtf8();
        EXPECT_EQ(block.strBodyHtml.Find(absent), -1);
    }
}
