// Option lists of card fields from their four sources; query macros are bound, never pasted.
#include <gtest/gtest.h>

#include "OvAppGuiMod/GuiModTestWorld.h"
#include "OvAppGuiMod/cards/FieldOptionList.h"

namespace {

// Each test starts with the same OPTS table and status dictionary 31, so the expected texts below
// depend on the rows set up here.
class FieldOptionListTest : public GuiModTest {
protected:
    void SetUp() override {
        GuiModTest::SetUp();
        ConfigSQL(L"CREATE TABLE OPTS (NAME TEXT, VAL INTEGER, OWNER TEXT)");
        // The doubled quote is SQL escaping, so the stored owner is O'Brien. Pasted as text into
        // OWNER='@OWNER@', that name would end the literal early and the query would fail.
        ConfigSQL(L"INSERT INTO OPTS VALUES ('Mine', 7, 'O''Brien'), ('Other', 8, 'Ann')");
        metadata.AddStatusDict(31, {{1, L"Open"}, {2, L"Closed"}});
    }

    // Writes each text with its value in parentheses, pairing them by index. Texts A and B with
    // the single value 1 give "A(1);B"; values beyond the last text would not show, so the list
    // lengths need their own check.
    static CString Joined(const CStringArray& texts, const CUIntArray& values) {
        CString out;
        for (INT_PTR i = 0; i < texts.GetSize(); ++i) {
            if (i)
                out += L";";
            out += texts[i];
            if (i < values.GetSize())
                out += L"(" + COXStringHelper::toString(static_cast<int>(values[i])) + L")";
        }
        return out;
    }
};

TEST_F(FieldOptionListTest, OptionsBySource) {
    struct Case {
        const char* name;
        std::vector<std::pair<const wchar_t*, CString>> props;
        const wchar_t* expected;
        // Two empty lists count as having values, as the missing dictionary and the unknown source
        // expect.
        bool hasValues;
    };
    const std::vector<Case> cases = {
        {"literal list", {{L"DataSource", L"0"}, {L"ListValue", L"Yes,1;No,0"}}, L"Yes(1);No(0)", true},
        // B has no value: the lists differ in length, so the owner treats the options as texts.
        {"item without value", {{L"DataSource", L"0"}, {L"ListValue", L"A,1;B"}}, L"A(1);B", false},
        {"status dictionary", {{L"DataSource", L"1"}, {L"StatusGroupID", L"31"}}, L"Open(1);Closed(2)", true},
        {"missing dictionary", {{L"DataSource", L"1"}, {L"StatusGroupID", L"99"}}, L"", true},
        {"preset and bound query",
         {{L"DataSource", L"2"},
          {L"PresetListValue", L"All,0"},
          {L"SQL", L"SELECT NAME, VAL FROM OPTS WHERE OWNER='@OWNER@' ORDER BY VAL"},
          {L"LabelFieldName", L"NAME"},
          {L"DataFieldName", L"VAL"}},
         L"All(0);Mine(7)",
         true},
        // A macro standing for part of a name is not replaced; the query fails and only the preset
        // stays.
        {"macro in a name",
         {{L"DataSource", L"2"},
          {L"PresetListValue", L"All,0"},
          {L"SQL", L"SELECT NAME, VAL FROM OPTS_@OWNER@"},
          {L"LabelFieldName", L"NAME"},
          {L"DataFieldName", L"VAL"}},
         L"All(0)",
         true},
        {"unknown source", {{L"DataSource", L"9"}, {L"ListValue", L"A,1"}}, L"", true},
    };
    // Must match the quoted owner in OPTS: the bound query then returns only Mine with 7, placed
    // after the preset All with 0, and Ann's row stays out.
    COXObject macros = Row({{L"OWNER", L"O'Brien"}});
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        COXObject props;
        for (const auto& [key, value] : row.props)
            props.SetAt(key, value);
        CStringArray texts;
        CUIntArray values;
        // The answer is 1 even for a missing dictionary, a failed query or an unknown source, so
        // it does not tell whether options were found.
        EXPECT_EQ(LoadFieldOptionList(&props, texts, values, &macros), 1);
        EXPECT_EQ(Joined(texts, values), row.expected);
        EXPECT_EQ(OptionsHaveValues(texts, values), row.hasValues);
    }
}

TEST_F(FieldOptionListTest, ActSourceWithoutItsActInstanceAnswersZero) {
    // The fixture sets up no act instance 404. Unlike the sources above, this one answers 0 when
    // what it names is absent.
    COXObject props = Row({{L"DataSource", L"3"}, {L"COMOBOXDATAACTINSID", L"404"}});
    CStringArray texts;
    CUIntArray values;
    EXPECT_EQ(LoadFieldOptionList(&props, texts, values, nullptr), 0);
    EXPECT_EQ(texts.GetSize(), 0);
}

}  // namespace
