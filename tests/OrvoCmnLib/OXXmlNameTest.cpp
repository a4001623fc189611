/*
 * Checks that KeyToTagName and TagNameToKey undo each other. A character that a tag cannot hold is
 * written as _xHHHH_ with its hexadecimal code, so a blank, 0x20, turns A B into A_x0020_B.
 */
#include "OrvoCmnDll/foundation/OXXmlName.h"

#include <gtest/gtest.h>

namespace {

TEST(OXXmlName, KeysRoundTripAndValidNamesStayAsTheyAre) {
    struct Row {
        const char* name;
        const wchar_t* key;
        const wchar_t* tag;
    } rows[] = {
        {"a valid name", L"FIELD_1", L"FIELD_1"},
        {"non-ASCII letters", L"标题", L"标题"},
        {"a blank", L"A B", L"A_x0020_B"},
        {"delimiters", L"a<b>=c/d\\e?f!", L"a_x003C_b_x003E__x003D_c_x002F_d_x005C_e_x003F_f_x0021_"},
        {"quotes and ampersand", L"a\"'&", L"a_x0022__x0027__x0026_"},
        {"a first character a tag cannot start with", L"-x", L"_x002D_x"},
        {"a digit may start a tag here", L"1st", L"1st"},
        {"an underscore that reads like an escape", L"_x0041_", L"_x005F_x0041_"},
        {"an underscore that does not", L"_x41_y", L"_x41_y"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(KeyToTagName(row.key), row.tag);
        EXPECT_EQ(TagNameToKey(row.tag), row.key);
        // A name is plain exactly when escaping leaves it alone. _x0041_ would be a legal tag but
        // is not plain, since its first underscore has to be escaped to keep it from reading back
        // as the letter A.
        EXPECT_EQ(IsPlainTagName(row.key), KeyToTagName(row.key) == row.key);
    }
    EXPECT_EQ(TagNameToKey(L"A_x110000_"), L"A_x110000_");  // no such character: kept as written
    // A zero would cut the key short in a bag ("A_x0000_B" read as "A"): kept as written.
    EXPECT_EQ(TagNameToKey(L"A_x0000_B"), L"A_x0000_B");
    EXPECT_EQ(TagNameToKey(KeyToTagName(L"A_x0000_B")), L"A_x0000_B");
}

}  // namespace
