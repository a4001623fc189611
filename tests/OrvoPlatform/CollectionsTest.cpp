/*
 * Checks the array, map and list containers through their public calls, with expected contents
 * worked out by hand or kept in a standard container beside them. Besides plain storage, the tests
 * pin down promises that callers lean on: bad positions throw, references to map values survive
 * growth, and lookups from several threads are counted without loss. Each test builds its own
 * container, so no state passes between them.
 */
#include "OrvoPlatform/core/Collections.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <thread>
#include <vector>

namespace {

// With one element, index 1 is already past the end. Removing two from index 0 also overruns, and
// the last check shows that the refused removal left the element in place.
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
    // The array goes from [1] to [1,0,0,4], as growing fills the gap with zeros. Inserting two
    // nines at 1 gives [1,9,9,0,0,4], and removing them gives [1,0,0,4] again.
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
    // This reference and the text pointer below are held across 5000 insertions. Growing the table
    // must therefore relink pairs without moving them or reallocating their strings.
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
    // Taken after the insertion, so that the difference measured later comes from the lookups
    // alone.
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
    // Read after the joins, when the count must have risen by exactly 4 * 2000 = 8000.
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
    // GetNextAssoc hands out the pair at pos and moves pos on; it becomes null after the last
    // pair, which ends the loop.
    for (POSITION pos = map.GetStartPosition(); pos;) {
        map.GetNextAssoc(pos, key, value);
        // A set insertion reports false for a key already present, so a pair visited twice fails
        // here.
        EXPECT_TRUE(seen.insert(key.str()).second);
    }
    EXPECT_EQ(seen.size(), 99u);
    EXPECT_EQ(seen.count(L"k50"), 0u);
    EXPECT_EQ(CMapStringToString().GetStartPosition(), nullptr);
}

// Pairs taken out and others of other lengths put in, copied, assigned, emptied and used again:
// the map holds exactly the pairs a std::map given the same steps holds.
TEST(CMapStringToString, PairsTakenOutAndPutInMatchAStdMap) {
    // Builds a text that depends on n and length alone: text(0, 3) is "0-c". The length is a
    // minimum, since the "n-" prefix is never cut.
    const auto text = [](int n, int length) {
        CString s(FormatText(L"%d-", n));
        while (s.GetLength() < length)
            s += static_cast<wchar_t>(L'a' + (s.GetLength() + n) % 26);
        return s;
    };
    struct Step {
        const char* what;
        // The end is exclusive: from 1 to 7 by 2 touches keys 1, 3 and 5.
        int from, to, step;  // the keys touched
        bool remove;
        int valueLength;
    };
    const Step steps[] = {
        {"a small bag", 0, 7, 1, false, 2},
        {"its long values", 0, 7, 1, false, 40},
        {"some taken out", 1, 7, 2, true, 0},
        {"others put in their rooms", 100, 103, 1, false, 300},
        {"the first ones with short values again", 0, 7, 1, false, 1},
        {"grown past a few blocks", 200, 1200, 1, false, 9},
        {"every third taken out", 200, 1200, 3, true, 0},
        {"put back with other lengths", 200, 1200, 2, false, 17},
    };
    CMapStringToString map;
    std::map<std::wstring, std::wstring> model;
    const auto same = [&](const CMapStringToString& m, const char* what) {
        // The count is compared separately because collecting pairs by key would hide one that was
        // visited twice.
        EXPECT_EQ(m.GetCount(), static_cast<INT_PTR>(model.size())) << what;
        std::map<std::wstring, std::wstring> seen;
        m.ForEach([&](const CString& key, const CString& value) { seen[key.str()] = value.str(); });
        EXPECT_EQ(seen, model) << what;
    };
    for (const Step& step : steps) {
        for (int n = step.from; n < step.to; n += step.step) {
            // The key length follows from n, so a later step that touches the same n finds the
            // same key. In the last step 200 is inserted afresh, while 202 overwrites a value.
            const CString key = text(n, 3 + n % 9);
            if (step.remove) {
                EXPECT_EQ(map.RemoveKey(key), model.erase(key.str()) == 1) << step.what;
            } else {
                const CString value = text(n, step.valueLength);
                map[key] = value;
                model[key.str()] = value.str();
            }
        }
        same(map, step.what);
        const CMapStringToString copy(map);
        same(copy, step.what);
        CMapStringToString assigned;
        // Assignment must discard this earlier pair, or the comparison with the model fails.
        assigned[L"gone"] = L"soon";
        assigned = map;
        same(assigned, step.what);
    }
    map.RemoveAll();
    model.clear();
    map[L"again"] = L"after all were taken out";
    model[L"again"] = L"after all were taken out";
    same(map, "emptied and used again");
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
    // The position of 3 is still usable after AddTail returned it, and inserting before it gives
    // 1, 2, 25, 3.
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
