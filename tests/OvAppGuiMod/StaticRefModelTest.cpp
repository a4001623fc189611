// The reference value edit without a window: names of the chosen records, browse values, the
// select act's answers in single and multiple mode, and the reference each RefType sets up.
#include <gtest/gtest.h>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OvAppGuiMod/lists/StaticRefModel.h"

namespace {

using SearchRecord::CStaticRefModel;

CStaticRefModel Model(int refResId, bool multiple, const wchar_t* chosen) {
    CStaticRefModel model;
    model.SetNameLookup([](int resId, int instId, int position) {
        CString name;
        name.Format(L"r%d-%d@%d", resId, instId, position);
        return name;
    });
    model.SetReference(refResId, 2, multiple);
    model.SetRefInstIDs(chosen);
    return model;
}

TEST(StaticRefModelTest, NamesAndBrowseValues) {
    CStaticRefModel model = Model(30, true, L"4,9");
    EXPECT_EQ(model.GetRefInstIDs(), L"4,9");
    EXPECT_EQ(model.Text(), L"r30-4@2,r30-9@2");
    COXObject values;
    model.BrowseValues(values);
    const std::pair<const wchar_t*, const wchar_t*> expected[] = {
        {L"PAM_RESID", L"30"},
        {L"PAM_REFRESID", L"30"},
        {L"PAM_RESINSTID", L"4"},
        {L"PAM_REFRESINSTID", L"4"},
        {L"PAM_CREATEFLAG", L"24"},
        {L"SELECTEDRESIDS", L"30,30"},
        {L"REFSELECTEDRESIDS", L"30,30"},
        {L"SELECTEDINSTIDS", L"4,9"},
        {L"REFSELECTEDINSTIDS", L"4,9"},
    };
    for (const auto& [key, value] : expected)
        EXPECT_EQ(values.GetValue(key), value) << CString(key).ToUtf8();

    CStaticRefModel none = Model(30, false, L"");
    COXObject empty;
    none.BrowseValues(empty);
    CString absent;
    EXPECT_FALSE(empty.Lookup(L"PAM_RESINSTID", absent));
    EXPECT_EQ(empty.GetValue(L"PAM_CREATEFLAG"), L"24");
    EXPECT_EQ(empty.GetValue(L"SELECTEDINSTIDS"), L"");

    // Without a reference nothing is named.
    CStaticRefModel unreferenced = Model(0, false, L"5");
    EXPECT_EQ(unreferenced.Text(), L"");
}

TEST(StaticRefModelTest, AnswersMergeBySelectionMode) {
    struct Case {
        const char* name;
        bool multiple;
        bool clearOnMiss;
        const wchar_t* chosen;
        const wchar_t* answer;
        bool changed;
        const wchar_t* ids;
    };
    const Case cases[] = {
        {"single takes the answered record", false, false, L"4",
         L"<ROOT><PAM_RESID>30</PAM_RESID><PAM_RESINSTID>7</PAM_RESINSTID></ROOT>", true, L"7"},
        {"single keeps the same record", false, false, L"7",
         L"<ROOT><PAM_RESID>30</PAM_RESID><PAM_RESINSTID>7</PAM_RESINSTID></ROOT>", false, L"7"},
        {"single ignores another resource", false, false, L"4",
         L"<ROOT><PAM_RESID>31</PAM_RESID><PAM_RESINSTID>7</PAM_RESINSTID></ROOT>", false, L"4"},
        {"cell editor clears on another resource", false, true, L"4",
         L"<ROOT><PAM_RESID>31</PAM_RESID><PAM_RESINSTID>7</PAM_RESINSTID></ROOT>", true, L""},
        {"multiple joins the answered lists", true, false, L"4",
         L"<ROOT><PAM_RESID>30</PAM_RESID><PAM_RESINSTID>7</PAM_RESINSTID>"
         L"<SELECTEDRESIDS>30,31,30</SELECTEDRESIDS><SELECTEDINSTIDS>7,8,9</SELECTEDINSTIDS></ROOT>",
         true, L"7,9"},
        {"multiple with lists of different lengths takes the record only", true, false, L"4",
         L"<ROOT><PAM_RESID>30</PAM_RESID><PAM_RESINSTID>7</PAM_RESINSTID>"
         L"<SELECTEDRESIDS>30</SELECTEDRESIDS><SELECTEDINSTIDS>7,9</SELECTEDINSTIDS></ROOT>",
         true, L"7"},
        {"multiple with the same records changes nothing", true, false, L"9,7",
         L"<ROOT><SELECTEDRESIDS>30,30</SELECTEDRESIDS><SELECTEDINSTIDS>7,9</SELECTEDINSTIDS></ROOT>", false,
         L"9,7"},
        {"multiple without new ids changes nothing", true, false, L"4",
         L"<ROOT><PAM_RESID>31</PAM_RESID><PAM_RESINSTID>7</PAM_RESINSTID></ROOT>", false, L"4"},
        {"multiple cell editor clears without new ids", true, true, L"4",
         L"<ROOT><PAM_RESID>31</PAM_RESID></ROOT>", true, L""},
        {"an empty answer changes nothing", true, true, L"4", L"", false, L"4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CStaticRefModel model = Model(30, c.multiple, c.chosen);
        EXPECT_EQ(model.MergeAnswer(c.answer, c.clearOnMiss), c.changed);
        EXPECT_EQ(model.GetRefInstIDs(), c.ids);
    }
}

TEST(StaticRefModelTest, RefTypesSetUpTheirOwnReference) {
    struct Case {
        int refType;
        bool setUp;
        int refResId;
        bool multiple;
    };
    const Case cases[] = {{2, true, 40, false},
                          {3, true, 40, false},
                          {4, true, 40, true},
                          {1, false, 30, false},
                          {0, false, 30, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refType);
        // The previous field left reference 30 with a chosen record.
        CStaticRefModel model = Model(30, false, L"4");
        EXPECT_EQ(model.SetupForRefType(c.refType, 40, 3), c.setUp);
        EXPECT_EQ(model.RefResId(), c.refResId);
        EXPECT_EQ(model.IsMultiple(), c.multiple);
        EXPECT_EQ(model.GetRefInstIDs(), c.setUp ? L"" : L"4");
        if (c.setUp) {
            EXPECT_EQ(model.NamePosition(), 3);
        }
    }
}

}  // namespace
