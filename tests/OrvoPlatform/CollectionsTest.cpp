#include "OrvoPlatform/core/Collections.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace {

TEST(CArray, BadIndexRaisesInvalidArgument) {
    CStringArray a;
    a.Add(L"x");
    EXPECT_THROW(a.GetAt(-1), CInvalidArgException);
    EXPECT_THROW(a.GetAt(1), CInvalidArgException);
    EXPECT_THROW(a[5], CInvalidArgException);
    EXPECT_THROW(a.RemoveAt(0, 2), CInvalidArgException);
    EXPECT_EQ(a.GetAt(0), L"x");
}

TEST(CArray, GrowingMembers) {
    CArray<int, int> a;
    EXPECT_EQ(a.Add(1), 0);
    a.SetAtGrow(3, 4);
    EXPECT_EQ(a.GetSize(), 4);
    EXPECT_EQ(a[2], 0);
    a.InsertAt(1, 9, 2);
    EXPECT_EQ(a.GetSize(), 6);
    EXPECT_EQ(a[1], 9);
    a.RemoveAt(1, 2);
    EXPECT_EQ(a[1], 0);
    EXPECT_EQ(a.GetUpperBound(), 3);
}

TEST(CMapStringToString, GrowsAndKeepsValueReferences) {
    CMapStringToString map;
    CString& first = map[L"first"];
    first = L"one";
    const wchar_t* text = first.GetString();
    for (int i = 0; i < 5000; ++i)
        map[CString(FormatText(L"key%d", i))] = L"v";
    EXPECT_EQ(map.GetCount(), 5001);
    EXPECT_GT(map.GetHashTableSize(), 1000u);
    EXPECT_EQ(&map[L"first"], &first);
    EXPECT_EQ(first.GetString(), text);
    CString value;
    EXPECT_TRUE(map.Lookup(L"key4999", value));
    EXPECT_FALSE(map.Lookup(L"KEY4999", value));  // keys are exact
}

// The change count was a plain integer that the non-const lookups of several threads bumped at
// once (the logged-on user's bag, read by every page thread): increments were lost, and the
// thread sanitizer build reported the race. Each lookup now counts.
TEST(CMapStringToString, LookupsOfSeveralThreadsEachCountOneChange) {
    CMapStringToString map;
    map[L"USERID"] = L"7";
    const size_t before = map.GetChangeCount();
    constexpr int kThreads = 4;
    constexpr int kLookups = 2000;
    std::vector<std::thread> readers;
    for (int t = 0; t < kThreads; ++t)
        readers.emplace_back([&map] {
            for (int i = 0; i < kLookups; ++i) {
                CString* value = map.PLookup(L"USERID");
                if (!value || *value != L"7")
                    ADD_FAILURE() << "lookup " << i << " lost the pair";
            }
        });
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(map.GetChangeCount(), before + size_t{kThreads} * kLookups);
    EXPECT_EQ(map.GetCount(), 1);
    // A copy starts its own count.
    CMapStringToString copy(map);
    EXPECT_LT(copy.GetChangeCount(), map.GetChangeCount());
}

TEST(CMapStringToString, EnumerationVisitsEveryPairOnce) {
    CMapStringToString map;
    for (int i = 0; i < 100; ++i)
        map.SetAt(CString(FormatText(L"k%d", i)), L"v");
    map.RemoveKey(L"k50");
    std::set<std::wstring> seen;
    CString key, value;
    for (POSITION pos = map.GetStartPosition(); pos;) {
        map.GetNextAssoc(pos, key, value);
        EXPECT_TRUE(seen.insert(key.str()).second);
    }
    EXPECT_EQ(seen.size(), 99u);
    EXPECT_EQ(seen.count(L"k50"), 0u);
    EXPECT_EQ(CMapStringToString().GetStartPosition(), nullptr);
}

TEST(CMapStringToPtr, StoresPointers) {
    int target = 0;
    CMapStringToPtr map;
    map.SetAt(L"t", &target);
    void* found = nullptr;
    EXPECT_TRUE(map.Lookup(L"t", found));
    EXPECT_EQ(found, &target);
    EXPECT_TRUE(map.RemoveKey(L"t"));
    EXPECT_FALSE(map.RemoveKey(L"t"));
}

TEST(CList, WalksBothWaysAndRemoves) {
    CList<int, int> list;
    list.AddTail(2);
    list.AddHead(1);
    POSITION three = list.AddTail(3);
    list.InsertBefore(three, 25);
    std::vector<int> forward;
    for (POSITION pos = list.GetHeadPosition(); pos;)
        forward.push_back(list.GetNext(pos));
    EXPECT_EQ(forward, (std::vector<int>{1, 2, 25, 3}));
    list.RemoveAt(list.Find(25));
    EXPECT_EQ(list.RemoveTail(), 3);
    EXPECT_EQ(list.GetTail(), 2);
    EXPECT_EQ(list.GetCount(), 2);
    list.RemoveAll();
    EXPECT_THROW(list.GetHead(), CInvalidArgException);
}

}  // namespace
