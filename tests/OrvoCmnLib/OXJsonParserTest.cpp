#include "OrvoCmnDll/foundation/OXJsonParser.h"

#include <gtest/gtest.h>
#include <json/json.h>

#include <climits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// The text of a GetString result, which the caller frees; "<null>" for none.
std::string Take(char* text) {
    std::unique_ptr<char[]> owned(text);
    return owned ? std::string(owned.get()) : std::string("<null>");
}

void ExpectEmpty(COXJsonParser reader) {
    EXPECT_FALSE(reader.IsReadyOnly());
    EXPECT_EQ(Take(reader.GetString("a")), "<null>");
    EXPECT_EQ(Take(reader.GetString(0)), "<null>");
    EXPECT_FALSE(reader.GetBool("a"));
    EXPECT_FALSE(reader.GetBool(0));
    EXPECT_EQ(reader.GetInt("a"), 0);
    EXPECT_EQ(reader.GetInt(0), 0);
    EXPECT_EQ(reader.GetUint("a"), 0u);
    EXPECT_EQ(reader.GetUint64(0), 0);
    EXPECT_FALSE(reader.GetChild("a").IsReadyOnly());
    EXPECT_FALSE(reader.GetChild(0).IsReadyOnly());
}

TEST(OXJsonParserTest, ParsesOnce) {
    COXJsonParser reader;
    EXPECT_FALSE(reader.IsReadyOnly());
    EXPECT_FALSE(reader.Parse(nullptr));
    EXPECT_FALSE(reader.Parse("{\"a\": "));
    EXPECT_FALSE(reader.Parse("not json"));
    EXPECT_FALSE(reader.IsReadyOnly());
    ExpectEmpty(reader);

    // Comments are accepted (and dropped); any value may be the root.
    ASSERT_TRUE(reader.Parse("// first\n{\"a\": 1 /* one */}"));
    EXPECT_TRUE(reader.IsReadyOnly());
    EXPECT_FALSE(reader.Parse("{\"a\": 2}"));
    EXPECT_EQ(reader.GetInt("a"), 1);

    COXJsonParser scalar;
    EXPECT_TRUE(scalar.Parse("42"));

    // A child view never parses.
    COXJsonParser child = reader.GetChild("a");
    EXPECT_TRUE(child.IsReadyOnly());
    EXPECT_FALSE(child.Parse("{}"));
}

TEST(OXJsonParserTest, NestingBeyondTheStackLimitIsRefused) {
    std::string deep = std::string(100000, '[') + std::string(100000, ']');
    COXJsonParser reader;
    EXPECT_FALSE(reader.Parse(deep.c_str()));
    EXPECT_FALSE(reader.IsReadyOnly());
}

TEST(OXJsonParserTest, GettersByName) {
    COXJsonParser reader;
    ASSERT_TRUE(reader.Parse(R"({"a": "x", "t": true, "n": -7, "u": 4000000000, "big": 5000000000,
                                 "f": -2.7, "huge": 1e300, "arr": [1, 2], "o": {"k": "v"}})"));
    // Null text, number or flag in a row: that getter is not asked (its conversion would throw).
    struct Row {
        const char* name;
        const char* key;
        const char* text;
        std::optional<bool> flag;
        std::optional<int> number;
        LONGLONG wide;
    } rows[] = {
        {"string", "a", "x", std::nullopt, std::nullopt, 0},
        {"missing member reads as null", "b", "", false, 0, 0},
        {"true", "t", "true", true, 1, 1},
        {"negative", "n", "-7", true, -7, -7},
        {"double truncated toward zero", "f", nullptr, true, -2, -2},
        {"beyond 32 bits", "big", "5000000000", true, std::nullopt, 5000000000LL},
        {"held at the 64-bit range", "huge", nullptr, true, std::nullopt, LLONG_MAX},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.text) {
            EXPECT_EQ(Take(reader.GetString(row.key)), row.text);
        }
        if (row.flag) {
            EXPECT_EQ(reader.GetBool(row.key), *row.flag);
            EXPECT_EQ(reader.GetUint64(row.key), row.wide);
        }
        if (row.number) {
            EXPECT_EQ(reader.GetInt(row.key), *row.number);
        }
    }
    EXPECT_EQ(reader.GetUint("u"), 4000000000u);

    // Null and empty names find nothing.
    EXPECT_EQ(Take(reader.GetString("")), "<null>");
    EXPECT_EQ(Take(reader.GetString(nullptr)), "<null>");
    ExpectEmpty(reader.GetChild(""));
    ExpectEmpty(reader.GetChild(nullptr));

    // The looked-up "b" now is a null member: a ready view over null.
    COXJsonParser b = reader.GetChild("b");
    EXPECT_TRUE(b.IsReadyOnly());
    EXPECT_EQ(Take(b.GetString(0)), "<null>");
    // A name lookup on null makes it an object, which no longer converts to text.
    EXPECT_TRUE(b.GetChild("c").IsReadyOnly());
    EXPECT_THROW(reader.GetString("b"), Json::LogicError);

    // Names apply to objects and null only; indexes to arrays only.
    ExpectEmpty(reader.GetChild("a").GetChild("x"));
    ExpectEmpty(reader.GetChild("arr").GetChild("x"));
    ExpectEmpty(reader.GetChild("o").GetChild(0));
    EXPECT_EQ(Take(reader.GetChild("o").GetString("k")), "v");
}

TEST(OXJsonParserTest, GettersByIndex) {
    COXJsonParser reader;
    ASSERT_TRUE(reader.Parse(R"([1, 2, "three", [true], {"k": "v"}])"));
    EXPECT_EQ(reader.GetInt(0), 1);
    EXPECT_EQ(reader.GetInt(1), 2);
    EXPECT_EQ(Take(reader.GetString(2)), "three");
    EXPECT_TRUE(reader.GetChild(3).GetBool(0));
    EXPECT_EQ(Take(reader.GetChild(4).GetString("k")), "v");

    for (int index : {5, 6, -1, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(reader.GetInt(index), 0);
        EXPECT_EQ(Take(reader.GetString(index)), "<null>");
        ExpectEmpty(reader.GetChild(index));
    }
    // Index lookups never add elements.
    EXPECT_EQ(reader.GetInt(5), 0);
    ExpectEmpty(reader.GetChild(5));
    // A name lookup on an array finds nothing and changes nothing.
    ExpectEmpty(reader.GetChild("x"));
    EXPECT_EQ(reader.GetInt(1), 2);
}

TEST(OXJsonParserTest, ConversionErrorsReachTheCaller) {
    COXJsonParser reader;
    ASSERT_TRUE(reader.Parse(R"({"m": -1, "s": "text", "o": {}, "a": [1], "big": 5000000000})"));
    EXPECT_THROW(reader.GetUint("m"), Json::LogicError);
    EXPECT_THROW(reader.GetInt("s"), Json::LogicError);
    EXPECT_THROW(reader.GetInt("big"), Json::LogicError);
    EXPECT_THROW(reader.GetString("o"), Json::LogicError);
    EXPECT_THROW(reader.GetString("a"), Json::LogicError);
    EXPECT_THROW(reader.GetUint64("s"), Json::LogicError);
    EXPECT_THROW(reader.GetBool("s"), Json::LogicError);
}

// Copies used to take the owner flag along, so the copy and the original both deleted the tree.
TEST(OXJsonParserTest, CopyOfAnOwnerIsAView) {
    auto owner = std::make_unique<COXJsonParser>();
    ASSERT_TRUE(owner->Parse(R"({"a": {"b": "deep"}})"));
    {
        COXJsonParser copy(*owner);
        EXPECT_TRUE(copy.IsReadyOnly());
        EXPECT_FALSE(copy.Parse("{}"));
        EXPECT_EQ(Take(copy.GetChild("a").GetString("b")), "deep");
    }
    EXPECT_EQ(Take(owner->GetChild("a").GetString("b")), "deep");

    // An owner assigned to releases its own document and views the other's.
    COXJsonParser second;
    ASSERT_TRUE(second.Parse(R"({"a": {"b": "other"}})"));
    second = *owner;
    EXPECT_EQ(Take(second.GetChild("a").GetString("b")), "deep");
    COXJsonParser& alias = second;
    second = alias;
    EXPECT_EQ(Take(second.GetChild("a").GetString("b")), "deep");

    // An owner assigned a view into its own document keeps that value alive.
    *owner = owner->GetChild("a");
    EXPECT_TRUE(owner->IsReadyOnly());
    EXPECT_EQ(Take(owner->GetString("b")), "deep");
    owner.reset();

    COXJsonParser emptied;
    ASSERT_TRUE(emptied.Parse("[1]"));
    emptied = COXJsonParser();
    ExpectEmpty(emptied);
    EXPECT_TRUE(emptied.Parse("[2]"));
    EXPECT_EQ(emptied.GetInt(0), 2);
}

// Two return paths, so the return is not elided and the owner leaves through a constructor.
COXJsonParser ParseOrEmpty(const char* text, bool parse) {
    COXJsonParser reader;
    if (!parse)
        return COXJsonParser();
    reader.Parse(text);
    return reader;
}

// Returning an owner by value (without elision) and growing a vector of owners went through the
// copy constructor: the caller got a view, the local owner deleted the tree, and the next lookup
// read freed memory. Moves now hand the document over.
TEST(OXJsonParserTest, MovedOwnerKeepsItsDocument) {
    COXJsonParser returned = ParseOrEmpty(R"({"a": {"b": "deep"}})", true);
    EXPECT_TRUE(returned.IsReadyOnly());
    EXPECT_EQ(Take(returned.GetChild("a").GetString("b")), "deep");
    ExpectEmpty(ParseOrEmpty("{}", false));

    std::vector<COXJsonParser> owners;
    for (int i = 0; i < 40; ++i) {
        owners.emplace_back();
        ASSERT_TRUE(owners.back().Parse(("{\"n\": " + std::to_string(i) + "}").c_str()));
    }
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(owners[i].GetInt("n"), i);
    }

    // A moved-from reader is empty and may parse again; move assignment releases the old tree.
    COXJsonParser moved(std::move(owners[0]));
    EXPECT_EQ(moved.GetInt("n"), 0);
    ExpectEmpty(owners[0]);
    EXPECT_TRUE(owners[0].Parse("[7]"));
    moved = std::move(owners[1]);
    EXPECT_EQ(moved.GetInt("n"), 1);
    ExpectEmpty(owners[1]);
    COXJsonParser& alias = moved;
    moved = std::move(alias);
    EXPECT_EQ(moved.GetInt("n"), 1);

    // Moving a view of the reader's own document in keeps that value as the document.
    ASSERT_TRUE(owners[1].Parse(R"({"a": {"b": [1, 2]}})"));
    COXJsonParser view = owners[1].GetChild("a");
    owners[1] = std::move(view);
    ExpectEmpty(view);
    EXPECT_EQ(owners[1].GetChild("b").GetInt(1), 2);
    owners[1] = owners[1].GetChild("b");
    EXPECT_EQ(owners[1].GetInt(0), 1);
    // A view of another document stays a view.
    owners[1] = owners[2].GetChild("n");
    EXPECT_TRUE(owners[1].IsReadyOnly());
    EXPECT_FALSE(owners[1].Parse("{}"));
}

}  // namespace
