// The compact link list: the list rule of COXURLArray, the rarer texts, and texts kept without
// loss.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OrvoCmnDll/markup/OXLinkList.h"
#include "OrvoPlatform/core/Exceptions.h"
#include "OrvoPlatform/core/Format.h"

namespace {

// Plain copy of a link's address and title, so that the contents of both list classes can be
// compared with one expected vector, order included.
struct Entry {
    std::wstring url, title;
    bool operator==(const Entry&) const = default;
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of Entry.
// It turns the wide texts into UTF-8 to make a failed comparison readable.
void PrintTo(const Entry& entry, std::ostream* os) {
    *os << CString(entry.url).ToUtf8().GetString() << " | " << CString(entry.title).ToUtf8().GetString();
}

// One Link is reused for all reads, so its texts are copied out before the next GetAt overwrites
// them.
std::vector<Entry> Entries(const COXLinkList& list) {
    std::vector<Entry> out;
    COXLinkList::Link link;
    for (INT_PTR i = 0; i < list.GetSize(); ++i) {
        list.GetAt(i, link);
        out.push_back({link.url.str(), link.title.str()});
    }
    return out;
}

std::vector<Entry> Entries(const COXURLArray& list) {
    std::vector<Entry> out;
    for (INT_PTR i = 0; i < list.GetSize(); ++i)
        out.push_back({list.GetAt(i)->m_strURL.str(), list.GetAt(i)->m_strTitle.str()});
    return out;
}

}  // namespace

TEST(OXLinkListTest, FollowsTheRuleOfTheURLArray) {
    struct Add {
        const wchar_t* url;
        const wchar_t* title;
        int added;
    };
    struct Row {
        const char* name;
        std::vector<Add> adds;
        std::vector<Entry> links;
    };
    // The number in each add is the expected return value: 1 for a new link, 0 for a duplicate or
    // an empty address, even when the duplicate's title fills an empty one.
    const Row rows[] = {
        {"keys compared without case",
         {{L"http://a.test/X", L"x", 1}, {L"HTTP://A.TEST/x", L"other", 0}, {L"http://a.test/y", L"y", 1}},
         {{L"http://a.test/X", L"x"}, {L"http://a.test/y", L"y"}}},
        {"a later duplicate's title fills an empty one, never a set one",
         {{L"http://a.test/1", L"", 1},
          {L"http://a.test/2", L"two", 1},
          {L"http://a.test/1", L"", 0},
          {L"http://A.test/1", L"one", 0},
          {L"http://a.test/1", L"late", 0},
          {L"http://a.test/2", L"late", 0}},
         {{L"http://a.test/1", L"one"}, {L"http://a.test/2", L"two"}}},
        {"an address without scheme gets http, another scheme stays",
         {{L"www.a.test/p", L"p", 1}, {L"ftp://f.test/x", L"f", 1}, {L"http://www.a.test/p", L"again", 0}},
         {{L"http://www.a.test/p", L"p"}, {L"ftp://f.test/x", L"f"}}},
        {"an empty address", {{L"", L"nothing", 0}}, {}},
    };
    // Both classes get the same adds and are checked against the same rows, so a change of the
    // rule in just one of them fails here.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        COXLinkList list;
        COXURLArray array;
        for (const Add& add : row.adds) {
            EXPECT_EQ(list.Add(add.url, add.title), add.added);
            EXPECT_EQ(array.AddURL(add.url, add.title, CString()), add.added);
        }
        EXPECT_EQ(Entries(list), row.links);
        EXPECT_EQ(Entries(array), row.links);
    }
}

TEST(OXLinkListTest, ManyLinksWithDuplicatesAsTheURLArray) {
    // Enough links for the index to grow many times; every third one written again in upper case
    // further on, some of the first ones without a title.
    COXLinkList list;
    COXURLArray array;
    for (int i = 0; i < 30000; ++i) {
        // From i = 20000 on the numbers start again at 0, so the last 10000 adds repeat items 0 to
        // 9999 in upper case.
        const CString url = FormatText(L"http://a.test/item/%d.html", i % 20000);
        CString again = url;
        if (i >= 20000)
            again.MakeUpper();
        // Items 0 to 99 start without a title and get one from their repeat: item 0 ends up as
        // "Item 20000", while item 100 keeps "Item 100".
        const CString title = i < 100 ? CString() : FormatText(L"Item %d", i);
        EXPECT_EQ(list.Add(again, title), array.AddURL(again, title, CString()));
    }
    // Stops the test on a wrong count, before two long lists are compared and printed.
    ASSERT_EQ(list.GetSize(), 20000);
    EXPECT_EQ(Entries(list), Entries(array));
}

TEST(OXLinkListTest, KeepsTheRarerTextsAndNumber) {
    COXURL rich(L"http://a.test/form", L"form");
    rich.m_strPostData = L"q=1";
    rich.m_strExtra = L"X-A: 1\r\n";
    rich.m_strRecordInfo = L"<K>v</K>";
    rich.m_nExtra = 7;
    // Differs from rich only in letter case, in both the address and the post data, so it must
    // count as the same link.
    COXURL samePost(L"http://a.test/FORM", L"");
    samePost.m_strPostData = L"Q=1";
    COXURL otherPost(L"http://a.test/form", L"other");
    otherPost.m_strPostData = L"q=2";

    COXURLArray array;
    array.AddURL(rich);
    array.AddURL(L"http://a.test/plain", L"plain", CString());
    COXLinkList list;
    EXPECT_EQ(list.AddAll(array), 2);
    EXPECT_EQ(list.Add(samePost), 0);   // same key: address and key text, without case
    EXPECT_EQ(list.Add(otherPost), 1);  // another key text
    // An empty post data text is a key of its own: this address is already stored twice with post
    // data and is still added.
    EXPECT_EQ(list.Add(L"http://a.test/form", L"no key text"), 1);
    ASSERT_EQ(list.GetSize(), 4);

    COXLinkList::Link link;
    list.GetAt(0, link);
    EXPECT_EQ(link.url, L"http://a.test/form");
    EXPECT_EQ(link.title, L"form");
    EXPECT_EQ(link.postData, L"q=1");
    EXPECT_EQ(link.extra, L"X-A: 1\r\n");
    EXPECT_EQ(link.recordInfo, L"<K>v</K>");
    EXPECT_EQ(link.nExtra, 7);
    list.GetAt(1, link);  // a plain link leaves nothing of the one read before
    EXPECT_EQ(link.url, L"http://a.test/plain");
    EXPECT_TRUE(link.postData.IsEmpty() && link.extra.IsEmpty() && link.recordInfo.IsEmpty());
    EXPECT_EQ(link.nExtra, 0);
    list.GetAt(2, link);
    EXPECT_EQ(link.postData, L"q=2");

    // With four links, the valid indexes are 0 to 3; 4 and -1 are the nearest ones outside.
    EXPECT_THROW(list.GetAt(4, link), CInvalidArgException);
    EXPECT_THROW(list.GetAt(-1, link), CInvalidArgException);
    list.RemoveAll();
    EXPECT_TRUE(list.IsEmpty());
    // This link was in the list before RemoveAll, so a result of 1 shows that its key was
    // forgotten too.
    EXPECT_EQ(list.Add(L"http://a.test/form", L"again"), 1);
}

TEST(OXLinkListTest, TextsKeptWithoutLoss) {
    // Every wchar_t value comes back, Unicode scalars or not; sizes cross the one-byte count.
    std::wstring odd;
    // Needs a 32-bit wchar_t. Pairs such as 0x7F and 0x80 or 0x7FF and 0x800 lie on both sides of
    // a point where a UTF-8 style encoding grows by a byte. The lowest value is written as a
    // subtraction because 0x80000000 does not fit an int.
    for (wchar_t c : {0x0, 0x7F, 0x80, 0x7FF, 0x800, 0xD800, 0xDFFF, 0xFFFF, 0x10000, 0x10FFFF, 0x110000,
                      0x1FFFFF, 0x200000, 0x3FFFFFF, 0x4000000, 0x7FFFFFFF, -1, -0x7FFFFFFF - 1})
        odd += c;
    // The element type must carry its length: odd begins with a zero character, so a plain pointer
    // to it would read as empty. The last text has 300 characters, more than one byte can count.
    const std::wstring texts[] = {L"", L"plain", L"Caf\u00E9 \u6771\u4EAC \U0001F600", odd,
                                  std::wstring(300, L'\u4E2D')};
    // All texts are packed back to back into one buffer, so a wrong length in one also spoils
    // those after it.
    std::string bytes;
    for (const std::wstring& text : texts)
        COXLinkList::PackText(bytes, text);
    // UnpackText moves this offset past each text it reads, so the texts must be read in the order
    // they were packed.
    std::size_t at = 0;
    for (const std::wstring& text : texts)
        EXPECT_EQ(COXLinkList::UnpackText(bytes, at).str(), text);
    // The reads must end exactly at the end of the buffer, with no byte left over.
    EXPECT_EQ(at, bytes.size());
}
