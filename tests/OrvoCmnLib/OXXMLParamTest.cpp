/*
 * Builds parameter documents with the setters of COXXMLParam, compares their exact text, and loads
 * such text again to check the getters. A document under construction does not answer lookups, so
 * written values are read by passing the finished text to InitFromXML on another object. The cases
 * cover single values, arrays, missing names and malformed input, and they pin down both the
 * return values and what stays readable after a failure.
 */
#include "OrvoCmnDll/markup/OXXMLParam.h"

#include <gtest/gtest.h>

#include <functional>

#include "OXMarkupTestUtil.h"

namespace {

// An array becomes one element named after the parameter, with an ELE child for each entry, and a
// line break follows every tag that does not have its value beside it.
TEST(COXXMLParam, WritesOneElementPerLine) {
    COXXMLParam param;
    param.SetIntParam(L"A", 1);
    CStringArray entries;
    entries.Add(L"x");
    entries.Add(L"y");
    param.SetStringArrayParam(L"B", &entries);
    EXPECT_EQ(param.GetXML(),
              L"<ROOT>\r\n<A>1</A>\r\n<B>\r\n<ELE>x</ELE>\r\n<ELE>y</ELE>\r\n</B>\r\n</ROOT>\r\n");
}

// A document without parameters collapses to a self-closed root, and loading that text still
// returns 1. The return value tells whether the text parsed, not whether it holds any parameter.
TEST(COXXMLParam, NoParametersIsAnEmptyRoot) {
    COXXMLParam param;
    CString xml;
    param.OutPutXML(xml);
    EXPECT_EQ(xml, L"<ROOT/>\r\n");
    COXXMLParam loaded;
    EXPECT_EQ(loaded.InitFromXML(xml), 1);
    EXPECT_EQ(loaded.GetStringParam(L"A"), L"");
}

// The setters do not escape a bad name, they return 0 and leave the document as it was.
TEST(COXXMLParam, ANameThatCannotBeATagWritesNothing) {
    COXXMLParam param;
    EXPECT_EQ(param.SetStringParam(L"A B", L"1"), 0);
    EXPECT_EQ(param.SetStringParam(L"", L"1"), 0);
    EXPECT_EQ(param.GetXML(), L"<ROOT/>\r\n");
}

// Reads from a text written by the setters, loaded into a second document.
TEST(COXXMLParam, ReadsFromTheLoadedText) {
    COXXMLParam writer;
    writer.SetStringParam(L"NAME", L"first");
    // Setting a name again adds a second element instead of replacing the first, and the lookup
    // below then stops at the first.
    writer.SetStringParam(L"NAME", L"second");
    writer.SetIntParam(L"NUM", -7);
    writer.SetBoolParam(L"FLAG", 1);
    writer.SetDoubleParam(L"PI", 3.25);
    writer.SetStringParam(L"SPECIAL", L"a<b && c>");
    writer.SetStringParam(L"EMPTY", L"");
    // Set as a string because the number does not fit an int; GetIntParam has to clamp it to
    // 2147483647.
    writer.SetStringParam(L"BIG", L"99999999999");
    CStringArray words;
    words.Add(L"x");
    words.Add(L"");
    writer.SetStringArrayParam(L"WORDS", &words);
    CUIntArray numbers;
    numbers.Add(5);
    numbers.Add(0xFFFFFFFFu);
    writer.SetIntArrayParam(L"NUMBERS", &numbers);
    // A null array is accepted here, and reading NONE back later must add no entries.
    writer.SetStringArrayParam(L"NONE", nullptr);
    EXPECT_EQ(writer.GetStringParam(L"NAME"), L"");  // a document being built is not read

    COXXMLParam param;
    ASSERT_EQ(param.InitFromXML(writer.GetXML()), 1);
    // The rows run in order on the same loaded document, so a lookup that left the position in the
    // wrong place would make a later row fail.
    const struct {
        const char* name;
        std::function<void(COXXMLParam&)> check;
    } cases[] = {
        {"a name set twice gives the first value",
         [](COXXMLParam& p) { EXPECT_EQ(p.GetStringParam(L"NAME"), L"first"); }},
        {"numbers",
         [](COXXMLParam& p) {
             EXPECT_EQ(p.GetIntParam(L"NUM"), -7);
             EXPECT_EQ(p.GetBoolParam(L"FLAG"), 1);
             EXPECT_DOUBLE_EQ(p.GetDoubleParam(L"PI"), 3.25);
             // Doubles are written with six decimals, so 3.25 reads back as this text and not as
             // it was typed.
             EXPECT_EQ(p.GetStringParam(L"PI"), L"3.250000");
         }},
        {"an integer beyond the range saturates",
         [](COXXMLParam& p) { EXPECT_EQ(p.GetIntParam(L"BIG"), 2147483647); }},
        {"< and & round-trip", [](COXXMLParam& p) { EXPECT_EQ(p.GetStringParam(L"SPECIAL"), L"a<b && c>"); }},
        {"an empty value reads back empty",
         [](COXXMLParam& p) { EXPECT_EQ(p.GetStringParam(L"EMPTY"), L""); }},
        {"a missing name",
         [](COXXMLParam& p) {
             EXPECT_EQ(p.GetStringParam(L"MISSING"), L"");
             EXPECT_EQ(p.GetIntParam(L"MISSING"), 0);
             EXPECT_EQ(p.GetDoubleParam(L"MISSING"), 0.0);
         }},
        {"lookups do not depend on order",
         [](COXXMLParam& p) {
             // NAME stands before NUM in the text, so the second lookup has to search backwards
             // from where the first one ended.
             EXPECT_EQ(p.GetIntParam(L"NUM"), -7);
             EXPECT_EQ(p.GetStringParam(L"NAME"), L"first");
             EXPECT_EQ(p.GetIntParam(L"NUM"), -7);
         }},
        {"arrays append to what the caller holds",
         [](COXXMLParam& p) {
             CStringArray out;
             out.Add(L"kept");
             p.GetStringArrayParam(L"WORDS", &out);
             ASSERT_EQ(out.GetSize(), 3);
             EXPECT_EQ(out[0], L"kept");
             EXPECT_EQ(out[1], L"x");
             EXPECT_EQ(out[2], L"");
             CUIntArray numbers;
             p.GetIntArrayParam(L"NUMBERS", &numbers);
             ASSERT_EQ(numbers.GetSize(), 2);
             EXPECT_EQ(numbers[0], 5u);
             EXPECT_EQ(numbers[1], 0xFFFFFFFFu);  // written as -1
         }},
        {"a missing or empty array leaves the array alone",
         [](COXXMLParam& p) {
             CStringArray out;
             out.Add(L"kept");
             p.GetStringArrayParam(L"MISSING", &out);
             p.GetStringArrayParam(L"NONE", &out);
             EXPECT_EQ(out.GetSize(), 1);
             EXPECT_EQ(p.GetStringParam(L"PI"), L"3.250000");  // still at the root afterwards
         }},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        row.check(param);
    }
}

TEST(COXXMLParam, ArrayChildrenOfAnyName) {
    COXXMLParam param;
    // The children are taken by position whatever their tag, so ITEM and X count just like the ELE
    // that the setter writes.
    EXPECT_EQ(param.InitFromXML(L"<ROOT><LIST><ITEM>1</ITEM><X>2</X><ELE>3</ELE></LIST></ROOT>"), 1);
    CStringArray values;
    param.GetStringArrayParam(L"LIST", &values);
    ASSERT_EQ(values.GetSize(), 3);
    EXPECT_EQ(values[0], L"1");
    EXPECT_EQ(values[1], L"2");
    EXPECT_EQ(values[2], L"3");
}

TEST(COXXMLParam, TextThatIsNotWellFormedStillReadsWhatItCan) {
    COXXMLParam param;
    // The wrong end tag closes B, so loading returns 0, yet A was complete before the error and
    // stays readable.
    EXPECT_EQ(param.InitFromXML(L"<ROOT><A>1</A><B>2</A></ROOT>"), 0);
    EXPECT_EQ(param.GetIntParam(L"A"), 1);
    // Loading empty text also returns 0 but drops the earlier document, so A goes from 1 to 0.
    EXPECT_EQ(param.FromXML(L""), 0);
    EXPECT_EQ(param.GetIntParam(L"A"), 0);
}

}  // namespace
