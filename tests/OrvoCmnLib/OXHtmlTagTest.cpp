// The HTML tag table: look-up without case, flags and masks, and the answers for unknown tags.
#include <gtest/gtest.h>

#include "OrvoCmnDll/markup/OXHtmlTag.h"

namespace {

using Tag = COXHtmlTag;

// Pointer comparison, not just equal content, shows that each spelling reaches the same
// descriptor.
TEST(OXHtmlTag, OneDescriptorWhateverTheCase) {
    const Tag::_tagTagDescriptor* table = glbHtmlTagTable.GetTagDescriptor(L"table");
    // An ASSERT rather than an EXPECT, because the checks below dereference the pointer.
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(glbHtmlTagTable.GetTagDescriptor(L"TABLE"), table);
    EXPECT_EQ(glbHtmlTagTable.GetTagDescriptor(L"TaBlE"), table);
    // The descriptor holds the upper-case name even though the look-up used lower case.
    EXPECT_STREQ(table->name, L"TABLE");
    EXPECT_EQ(table->flags, 0x711u);
    EXPECT_EQ(glbHtmlTagTable.GetTagDescriptor(L"blink"), nullptr);
    // "tablet" starts with a known name, so a look-up that matched only a prefix would be caught
    // here.
    EXPECT_EQ(glbHtmlTagTable.GetTagDescriptor(L"tablet"), nullptr);
    EXPECT_EQ(glbHtmlTagTable.GetTagDescriptor(static_cast<const wchar_t*>(nullptr)), nullptr);
}

TEST(OXHtmlTag, Predicates) {
    struct Row {
        // Expected results are exactly 0 or 1. A predicate that returned its raw masked bits, say
        // 0x10, would fail the comparison.
        const wchar_t* name;
        int empty, section, modifier, ignore, htmlLine, textLine, sameToPrev, urlLink;
    } rows[] = {
        // name      empty sect  mod   ign   hline tline same  url
        {L"blink", 0, 0, 0, 1, 1, 1, 0, 1},  // unknown: left out, a link tag, a line break
        {L"U", 0, 0, 1, 0, 1, 1, 0, 0},      {L"SPAN", 0, 0, 0, 0, 0, 0, 0, 0},
        {L"br", 1, 0, 0, 0, 1, 1, 1, 0},     {L"Body", 0, 1, 0, 0, 1, 0, 0, 0},
        {L"form", 0, 0, 0, 1, 0, 0, 0, 0},   {L"img", 1, 0, 0, 0, 0, 0, 1, 1},
        {L"strike", 0, 0, 1, 0, 0, 0, 0, 0}, {L"h6", 0, 0, 0, 0, 1, 1, 1, 0},
    };
    const Tag& t = glbHtmlTagTable;
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(row.name)));
        EXPECT_EQ(t.IsEmptyTag(row.name), row.empty);
        EXPECT_EQ(t.IsSectionTag(row.name), row.section);
        EXPECT_EQ(t.IsTextModifier(row.name), row.modifier);
        EXPECT_EQ(t.IsIgnoreParseTag(row.name), row.ignore);
        EXPECT_EQ(t.IsHtmlLineTag(row.name), row.htmlLine);
        EXPECT_EQ(t.IsTextLineTag(row.name), row.textLine);
        EXPECT_EQ(t.IsTagCanSameToPrev(row.name), row.sameToPrev);
        EXPECT_EQ(t.IsUrlLinkTag(row.name), row.urlLink);
    }
}

// Tags may share a mask, as "s" and "strike" do with 0x2000. "span" and "p" have mask 0 but still
// have a descriptor, so a zero mask does not mean an unknown tag.
TEST(OXHtmlTag, TextModifierMasks) {
    struct Row {
        const wchar_t* name;
        unsigned mask;
    } rows[] = {{L"big", 0x1},   {L"b", 0x2},          {L"s", 0x2000}, {L"strike", 0x2000},
                {L"u", 0x40000}, {L"font", 0x1000000}, {L"span", 0},   {L"p", 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(row.name)));
        const Tag::_tagTagDescriptor* tag = glbHtmlTagTable.GetTagDescriptor(row.name);
        // This keeps a missing tag apart from a tag whose mask is 0. On failure it leaves the
        // whole test, so later rows are not checked.
        ASSERT_NE(tag, nullptr);
        EXPECT_EQ(tag->mask, row.mask);
    }
}

}  // namespace
