// The character set a page declares: XML declarations, META elements of the head, and the
// UTF-8 decision of the HTTP client.
#include <gtest/gtest.h>

#include <string>

#include "OrvoCmnDll/foundation/OXStringEncoder.h"

// The name comes back spelled as the page has it, "UTF-8" or "utf-8", and is empty when nothing
// counts as a declaration. The comparison is exact, so a change that normalised the names would
// fail here.
TEST(OXHtmlCharsetTest, GetHtmlCharset) {
    struct Row {
        const char* name;
        const wchar_t* kind;
        const wchar_t* page;
        const wchar_t* charset;
    };
    // The rows fix an order of precedence. An http-equiv content type with a charset beats a meta
    // charset even when it comes later: utf-8 followed by big5 gives big5. Of two content types
    // the last one wins, so gbk followed by gb18030 gives gb18030. Position matters as well: a
    // META counts inside the head or ahead of it, but not once the body has begun.
    const Row rows[] = {
        {"http-equiv content type", L"html",
         L"<html><HEAD><META HTTP-EQUIV=\"content-type\" CONTENT=\"text/html; charset=UTF-8\"></HEAD></html>",
         L"UTF-8"},
        {"no head", L"html", L"<html><body><meta http-equiv=Content-Type content=\"text/html; charset=gbk\">",
         L""},
        {"XML declaration in single quotes", L"XML", L"<?xml version='1.0' encoding='gb2312'?><rss/>",
         L"gb2312"},
        {"XML declaration without encoding", L"xml", L"<?xml version=\"1.0\"?><rss/>", L""},
        {"meta charset of current pages", L"html",
         L"<head><meta name=viewport content=x><meta charset=\"windows-1251\"><title>t</title></head>",
         L"windows-1251"},
        {"the http-equiv form wins over meta charset", L"html",
         L"<head><meta charset=\"utf-8\"><meta http-equiv=\"Content-Type\" content=\"text/html; "
         L"charset=big5\"></head>",
         L"big5"},
        {"a content type without charset leaves meta charset", L"html",
         L"<head><meta http-equiv=\"Content-Type\" content=\"text/html\"><meta charset=euc-jp></head>",
         L"euc-jp"},
        {"a later content type replaces an earlier one", L"html",
         L"<head><meta http-equiv=Content-Type content=\"text/html; charset=gbk\">"
         L"<meta http-equiv=Content-Type content=\"text/html; charset=gb18030\"></head>",
         L"gb18030"},
        {"a script in the head is passed over", L"html",
         L"<head><script>var s = '<meta charset=\"koi8-r\">';</script><meta charset=\"iso-8859-2\"></head>",
         L"iso-8859-2"},
        // Pages that leave out the head's tags, as HTML allows, had their META passed over: a
        // Russian or Japanese page was read in the ANSI code page.
        {"a page without a head element", L"html",
         L"<!DOCTYPE html><html lang=ru><meta charset=\"windows-1251\"><title>t</title><p>x</p>",
         L"windows-1251"},
        {"a head without its end tag", L"html",
         L"<html><head><meta charset=shift_jis><title>t</title><body><p>x</p>", L"shift_jis"},
        {"neither html, head nor body", L"html", L"<meta charset=big5><p>x</p>", L"big5"},
        {"a META in the body of a page without a head", L"html",
         L"<html><body><p>x</p><meta charset=\"koi8-r\"></body></html>", L""},
        {"a header element is no head", L"html",
         L"<html><body><header><meta charset=\"koi8-r\"></header></body></html>", L""},
        {"a head after a header element", L"html",
         L"<header></header><head><meta charset=\"euc-kr\"></head><body></body>", L"euc-kr"},
        // A META before the html or head start tag was passed over (a page of readability-pages
        // that opens with its META, re-encoded): a windows-1252 page was read as GBK.
        {"a META before the html tag", L"html",
         L"<meta charset=\"iso-8859-1\"><html>\n<body><ol><li><p>x</p></li></ol></body></html>",
         L"iso-8859-1"},
        {"a META before the head", L"html",
         L"<!DOCTYPE html><meta charset=koi8-r><html><head><title>t</title></head>", L"koi8-r"},
        {"html tags in conditional comments", L"html",
         L"<!DOCTYPE html>\n<!--[if lt IE 7]><html class=\"lt-ie7\"><![endif]-->\n"
         L"<!--[if gt IE 8]><!--><html><!--<![endif]-->\n<head><meta charset=\"utf-8\"></head>",
         L"utf-8"},
        // A charset in quotes of its own inside the content, or followed by ";", was not found.
        {"a charset in quotes inside the content", L"html",
         L"<head><meta http-equiv='Content-Type' content='text/html; charset=\"windows-1251\"'></head>",
         L"windows-1251"},
        {"a charset followed by a semicolon", L"html",
         L"<head><meta http-equiv=Content-Type content=\"text/html; charset=koi8-r;\"></head>", L"koi8-r"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Made anew for each row, so a language read from one page cannot reach the next.
        CString language;
        // The call takes the page before the kind, the reverse of the fields in Row. Both are wide
        // strings, so the compiler would not notice a swap.
        EXPECT_EQ(COXStringEncoder::GetHtmlCharset(row.page, row.kind, language).str(), row.charset);
    }
    // Starts with a text of its own to show that a Content-Language META replaces it. This page
    // names no charset, so the language is reported independently of one.
    CString language = L"kept";
    COXStringEncoder::GetHtmlCharset(L"<head><meta http-equiv=\"Content-Language\" content=\"zh-cn\"></head>",
                                     L"html", language);
    EXPECT_EQ(language.str(), L"zh-cn");
}

TEST(OXHtmlCharsetTest, IsHtmlUTF8Encode) {
    // The charset goes in and out. A caller that already knows UTF-8 gets 1 at once, even though
    // the bytes FF FE can never occur in UTF-8 text.
    CString charset = L"UTF-8";
    EXPECT_EQ(
        COXStringEncoder::IsHtmlUTF8Encode(CStringA(std::string("\xff\xfe not looked at")), L"html", charset),
        1);

    // With no name given, the page's own declaration decides. The name found is handed back
    // through the same variable, here gb2312.
    charset.Empty();
    CStringA gb(
        "<html><HEAD><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\"></HEAD>"
        "<body>\xd6\xd0</body></html>");
    EXPECT_EQ(COXStringEncoder::IsHtmlUTF8Encode(gb, L"html", charset), 0);
    EXPECT_EQ(charset.str(), L"gb2312");

    // A known charset other than UTF-8 gives 0 for a page without a declaration.
    charset = L"big5";
    EXPECT_EQ(
        COXStringEncoder::IsHtmlUTF8Encode(CStringA("<html><head></head><body>x</body>"), L"html", charset),
        0);
    EXPECT_EQ(charset.str(), L"big5") << "a page that declares nothing leaves the name alone";

    charset.Empty();
    // The lone byte E4 at the end is not valid UTF-8, yet the answer is 1: the declaration
    // decides, and the bytes of the text are not checked against it.
    EXPECT_EQ(COXStringEncoder::IsHtmlUTF8Encode(CStringA("<head><meta charset=\"utf-8\"></head>\xe4"),
                                                 L"html", charset),
              1);
    // The only end tag stands before the start tag, so no closed head is found and the utf-8
    // inside is not used. GetHtmlCharset is less strict: in the rows above it reads shift_jis from
    // a head that is never closed.
    EXPECT_EQ(
        COXStringEncoder::IsHtmlUTF8Encode(CStringA("</head><head><meta charset=utf-8>"), L"html", charset),
        0)
        << "the end of the head must follow its start";
}
