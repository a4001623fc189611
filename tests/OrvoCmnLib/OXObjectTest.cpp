/*
 * These tests pin down how a property bag stores text under keys whose case does not count, and
 * how its typed getters and setters turn values into that text and back. Most behaviours are rows
 * of one table: each row runs its action on a new bag, and ExpectBag then compares the whole
 * content, so an entry added by accident fails as well as a wrong value. Getters with a default
 * need that check most, since they write the default into the bag when the key is absent. Separate
 * tests cover what needs two bags or a longer sequence: appending, replacing, copying, pointer
 * lifetime and dates.
 */
#include "OrvoCmnDll/foundation/OXObject.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace {

// Each row acts on a fresh bag and checks what it returned and what the bag holds afterwards.
struct BagCase {
    const char* name;
    // Takes the bag by reference, so what the action stores is still there when the row's expected
    // content is compared.
    std::function<void(COXObject&)> act;
    std::vector<std::pair<const wchar_t*, const wchar_t*>> expected;  // the whole bag afterwards
};

// Equality is shown in two steps: the count matches, and each expected key is found with its
// value. With distinct expected keys that leaves no room for an extra entry. Lookup folds case, so
// the check does not show in which case a key is stored.
void ExpectBag(const COXObject& bag, const std::vector<std::pair<const wchar_t*, const wchar_t*>>& expected) {
    EXPECT_EQ(bag.GetCount(), static_cast<INT_PTR>(expected.size()));
    for (const auto& [key, value] : expected) {
        CString stored;
        EXPECT_TRUE(bag.Lookup(key, stored)) << CString(key).ToUtf8().GetString();
        EXPECT_EQ(stored, value) << CString(key).ToUtf8().GetString();
    }
}

TEST(COXObject, Behaviours) {
    const BagCase cases[] = {
        {"keys of any case name one upper-case entry",
         [](COXObject& b) {
             b[L"name"] = L"x";
             EXPECT_EQ(b.GetValue(L"NAME"), L"x");
             EXPECT_EQ(b.GetValue(L"NaMe"), L"x");
         },
         {{L"NAME", L"x"}}},
        {"upper-case, null and non-ASCII keys meet the entries their upper-cased forms name",
         [](COXObject& b) {
             b.SetAt(L"URLHASH", L"h");
             // A null key is taken as the empty key: the value is read back through L"" three
             // lines below.
             b[nullptr] = L"empty";
             // Only the ASCII letter is folded: a becomes A, while the accented letter and the
             // Chinese characters stay as they are.
             b.SetAt(L"名称a\u00e9", L"n");
             EXPECT_EQ(b.GetValue(L"urlHash"), L"h");
             EXPECT_EQ(b.GetValue(L""), L"empty");
             EXPECT_EQ(b.GetValue(L"名称A\u00e9"), L"n");
             CString value;
             EXPECT_EQ(b.Lookup(L"URLHASH", value), 1);
             EXPECT_EQ(value, L"h");
         },
         {{L"URLHASH", L"h"}, {L"", L"empty"}, {L"名称A\u00e9", L"n"}}},
        {"operator[] of a missing key inserts it with empty text",
         [](COXObject& b) { EXPECT_EQ(b[L"missing"], L""); },
         {{L"MISSING", L""}}},
        {"Lookup and GetValue of a missing key insert nothing",
         [](COXObject& b) {
             // Filled beforehand to show that a failed Lookup leaves the caller's variable alone
             // instead of emptying it.
             CString value = L"untouched";
             EXPECT_EQ(b.Lookup(L"missing", value), 0);
             EXPECT_EQ(value, L"untouched");
             EXPECT_EQ(b.GetValue(L"missing"), L"");
         },
         {}},
        {"GetIntValue of a missing key stores the default as text",
         [](COXObject& b) { EXPECT_EQ(b.GetIntValue(L"n", 5), 5); },
         {{L"N", L"5"}}},
        {"GetIntValue of unconvertible text gives 0 and keeps the text",
         [](COXObject& b) {
             b.SetAt(L"N", L"abc");
             EXPECT_EQ(b.GetIntValue(L"n", 5), 0);
         },
         {{L"N", L"abc"}}},
        {"GetIntValue reads leading digits",
         [](COXObject& b) {
             // Leading blanks are skipped, the sign is read and the conversion stops at the p,
             // giving -42. The default 5 plays no part because the key exists.
             b.SetAt(L"N", L"  -42px");
             EXPECT_EQ(b.GetIntValue(L"n", 5), -42);
         },
         {{L"N", L"  -42px"}}},
        {"GetDoubleValue of a missing key stores six decimals",
         [](COXObject& b) { EXPECT_EQ(b.GetDoubleValue(L"d", 2.5), 2.5); },
         {{L"D", L"2.500000"}}},
        {"GetFloatValue of a missing key stores six decimals",
         [](COXObject& b) { EXPECT_EQ(b.GetFloatValue(L"f", 1.5f), 1.5f); },
         {{L"F", L"1.500000"}}},
        {"GetDoubleValue of a present value converts it",
         [](COXObject& b) {
             // The exponent belongs to the number, 1.25 * 100 = 125, and reading stops at the x.
             // The stored text is not rewritten in the shorter form.
             b.SetAt(L"D", L"1.25e2xyz");
             EXPECT_EQ(b.GetDoubleValue(L"d", 9.0), 125.0);
         },
         {{L"D", L"1.25e2xyz"}}},
        {"GetStringValue of a missing key stores and points at the default",
         [](COXObject& b) { EXPECT_STREQ(b.GetStringValue(L"s", L"dflt"), L"dflt"); },
         {{L"S", L"dflt"}}},
        {"GetParamValue reads with 0 and empty defaults",
         [](COXObject& b) {
             // Both variables start with something other than the default, so the checks prove
             // that they were written.
             int n = -1;
             CString s = L"x";
             EXPECT_EQ(b.GetParamValue(L"n", n), 1);
             EXPECT_EQ(b.GetParamValue(L"s", s), 1);
             EXPECT_EQ(n, 0);
             EXPECT_EQ(s, L"");
         },
         {{L"N", L"0"}, {L"S", L""}}},
        {"typed setters",
         [](COXObject& b) {
             EXPECT_EQ(b.SetParamValue(L"i", -7), 1);
             EXPECT_EQ(b.SetParamValue(L"f", 0.5f), 1);
             // Doubles are stored with six decimals, so a third becomes 0.333333 and the remaining
             // digits are lost to later readers.
             EXPECT_EQ(b.SetParamValue(L"d", 1.0 / 3), 1);
             EXPECT_EQ(b.SetParamValue(L"s", CString(L"text")), 1);
             EXPECT_EQ(b.SetParamValue(L"t", COleDateTime(2026, 12, 12, 14, 38, 33)), 1);
         },
         {{L"I", L"-7"},
          {L"F", L"0.500000"},
          {L"D", L"0.333333"},
          {L"S", L"text"},
          {L"T", L"2026-12-12 14:38:33"}}},
        {"an integer replaces a longer value, at either end of its range",
         [](COXObject& b) {
             // Starts with a long text so that a short number written over it would show any tail
             // left behind.
             b.SetAt(L"LEVEL", L"a much longer value than any number");
             EXPECT_EQ(b.SetParamValue(L"level", 3), 1);
             // The lowest int has no positive counterpart, so a conversion that negates first and
             // then writes digits would overflow here.
             EXPECT_EQ(b.SetParamValue(L"low", std::numeric_limits<int>::min()), 1);
             EXPECT_EQ(b.SetParamValue(L"high", std::numeric_limits<int>::max()), 1);
             EXPECT_EQ(b.SetParamValue(L"zero", 0), 1);
         },
         {{L"LEVEL", L"3"}, {L"LOW", L"-2147483648"}, {L"HIGH", L"2147483647"}, {L"ZERO", L"0"}}},
        {"the empty key is a valid entry", [](COXObject& b) { b[L""] = L"e"; }, {{L"", L"e"}}},
        {"a made key meets the entry its name of any case names, and only that one",
         [](COXObject& b) {
             // A MadeKey is built once and then used for several calls; it folds case and takes
             // null as the empty key just as the plain text forms do.
             const COXObject::MadeKey title(L"Title"), other(L"名称a\u00e9"), empty(nullptr);
             b.SetAt(L"TITLE", L"t");
             b.SetAt(L"名称A\u00e9", L"n");
             EXPECT_EQ(*b.Find(title), L"t");
             EXPECT_EQ(*b.Find(other), L"n");
             // TITLE2 begins with an existing key, so a comparison that stopped at the shorter
             // length would wrongly find an entry.
             EXPECT_EQ(b.Find(COXObject::MadeKey(L"TITLE2")), nullptr);
             // The lookup of an absent key gives null and inserts nothing; the empty entry only
             // appears through operator[] below.
             EXPECT_EQ(b.Find(empty), nullptr);
             b[title] = L"t2";
             b[empty] = L"e";
             b[COXObject::MadeKey(L"pam_resid")] = L"10";
             EXPECT_EQ(b.GetValue(L"title"), L"t2");
         },
         {{L"TITLE", L"t2"}, {L"名称A\u00e9", L"n"}, {L"", L"e"}, {L"PAM_RESID", L"10"}}},
        {"RemoveKey of any case",
         [](COXObject& b) {
             b.SetAt(L"K", L"v");
             // The first removal reports a hit and the second reports 0, because the entry is gone
             // by then.
             EXPECT_NE(b.RemoveKey(L"k"), 0);
             EXPECT_EQ(b.RemoveKey(L"k"), 0);
         },
         {}},
        {"ClearAll empties the bag",
         [](COXObject& b) {
             b.SetAt(L"a", L"1");
             EXPECT_EQ(b.ClearAll(), 1);
         },
         {}},
    };
    for (const BagCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new bag for each row, so no row depends on what an earlier one stored.
        COXObject bag;
        c.act(bag);
        ExpectBag(bag, c.expected);
    }
}

COXObject BagWithEmptyKey() {
    COXObject bag;
    bag[L""] = L"empty";
    bag[L"a"] = L"1";
    bag[L"b"] = L"2";
    return bag;
}

TEST(COXObject, AppendByPointerSkipsTheEmptyKeyByReferenceCopiesIt) {
    COXObject source = BagWithEmptyKey();
    COXObject byPointer;
    // The old value under a must be overwritten and c, which the source lacks, must survive:
    // Append merges and does not clear first.
    byPointer[L"a"] = L"old";
    byPointer[L"c"] = L"kept";
    byPointer.Append(&source);
    ExpectBag(byPointer, {{L"A", L"1"}, {L"B", L"2"}, {L"C", L"kept"}});

    COXObject byReference;
    byReference.Append(source);
    ExpectBag(byReference, {{L"", L"empty"}, {L"A", L"1"}, {L"B", L"2"}});

    // Building from a pointer follows the pointer form of Append and leaves the empty key out,
    // unlike the copy constructor tested further down.
    COXObject constructed(&source);
    ExpectBag(constructed, {{L"A", L"1"}, {L"B", L"2"}});
    // The cast picks the constructor taking a pointer; null gives an empty bag.
    COXObject fromNull(static_cast<const COXObject*>(nullptr));
    EXPECT_EQ(fromNull.GetCount(), 0);
}

TEST(COXObject, ReplaceAddsNothing) {
    COXObject own;
    own[L"a"] = L"own-a";
    own[L"b"] = L"own-b";
    COXObject other;
    other[L"a"] = L"other-a";
    other[L"z"] = L"other-z";
    // Only keys present in both bags change: a takes the other value, b stays, and z is not
    // brought in.
    own.Replace(other);
    ExpectBag(own, {{L"A", L"other-a"}, {L"B", L"own-b"}});
}

TEST(COXObject, CopyAndAssignment) {
    COXObject bag = BagWithEmptyKey();
    COXObject copy(bag);
    ExpectBag(copy, {{L"", L"empty"}, {L"A", L"1"}, {L"B", L"2"}});
    COXObject target;
    // An entry the source does not have, to show that assignment replaces the content where Append
    // would have kept it.
    target[L"gone"] = L"x";
    target = bag;
    ExpectBag(target, {{L"", L"empty"}, {L"A", L"1"}, {L"B", L"2"}});
    COXObject& alias = target;
    // Self-assignment through a reference. An assignment that emptied the target before copying
    // would lose all three entries here.
    target = alias;
    ExpectBag(target, {{L"", L"empty"}, {L"A", L"1"}, {L"B", L"2"}});
}

// Callers may hold the returned pointer while they add other keys. A thousand insertions make the
// container grow, and the text must neither move nor change; the second read has to give the same
// address, not just equal text.
TEST(COXObject, StringValuePointerStaysValidWhileOtherKeysChange) {
    COXObject bag;
    const wchar_t* stored = bag.GetStringValue(L"keep", L"value");
    for (int i = 0; i < 1000; ++i)
        bag.SetParamValue(CString(FormatText(L"k%d", i)), i);
    EXPECT_STREQ(stored, L"value");
    EXPECT_EQ(bag.GetStringValue(L"KEEP", L"other"), stored);
}

TEST(COXObject, DateTimeValues) {
    COXObject bag;
    COleDateTime when(2024, 2, 29, 23, 59, 58);
    // The key is absent, so the default is stored as text and returned. The leap day shows that
    // the date survives the trip through that text.
    EXPECT_EQ(bag.GetOleDateTimeValue(L"when", when), when);
    EXPECT_EQ(bag.GetValue(L"WHEN"), L"2024-02-29 23:59:58");
    // The default is an empty date this time, so a match with when can only come from the stored
    // text.
    COleDateTime read = bag.GetOleDateTimeValue(L"when", COleDateTime());
    EXPECT_EQ(read.GetStatus(), COleDateTime::valid);
    EXPECT_EQ(read, when);
    bag[L"bad"] = L"not a date";
    // Text that is no date gives an invalid date and not the default: the default is for absent
    // keys, and the stored text stays.
    EXPECT_EQ(bag.GetOleDateTimeValue(L"bad", when).GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(bag.GetValue(L"bad"), L"not a date");
}

}  // namespace
