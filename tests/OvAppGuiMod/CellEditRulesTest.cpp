// Cell editing of the tree-list view without a window (committed values, editor keys, cell
// movement, batch series, the mask) and the icon view's remembered places.
#include <gtest/gtest.h>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OvAppGuiMod/lists/CellEditRules.h"
#include "OvAppGuiMod/lists/IconPlacement.h"
#include "OvAppGuiMod/lists/MaskFormat.h"
#include "OvAppGuiMod/lists/RecordEditRows.h"
#include "OvAppGuiMod/pages/AppGuiModHelpers.h"

namespace {

using namespace BCGPListCtrl;
using IconListCtrl::CIconPlacement;
using RecordEditList::CRecordEditRows;

// CommitValue turns one committed editor text into the text the cell shows, the value that is
// stored and a check state, and its return says whether the cell changes at all. With "north,3" a
// combo box cell shows "north" and stores "3".
TEST(CellEditRulesTest, CommitByInputType) {
    struct Case {
        int inputType;
        const wchar_t* text;
        // Decides how a static reference is read. With false the ids become the value and the
        // names the cell text, both taken from the XML; with true the text is kept as it stands in
        // both.
        bool customBrowse;
        bool changes;
        const wchar_t* cell;
        const wchar_t* value;
        // Stays -1 for the types other than the check box, so 0 can mean a cleared box and not a
        // missing state.
        int check;
    };
    // A combo text splits at its first comma, so "a,b,c" gives "a" and "b,c", and without a comma
    // the value is empty. For files the root "/opt/app" and its slash are cut from each path below
    // it, and the empty entry between two commas is dropped. "/opt/application/x.txt" keeps its
    // full path because the root must match a whole folder name, not just the first characters.
    const Case cases[] = {
        {INPUT_CHECKBOX, L"1", false, true, L"1", L"1", 1},
        {INPUT_CHECKBOX, L"x", false, true, L"0", L"0", 0},
        {INPUT_EDIT, L"plain, text", false, true, L"plain, text", L"plain, text", -1},
        {INPUT_FOLDER, L"/srv/x", false, true, L"/srv/x", L"/srv/x", -1},
        {INPUT_COMBOBOX, L"north,3", false, true, L"north", L"3", -1},
        {INPUT_COMBOBOX, L"north", false, true, L"north", L"", -1},
        {INPUT_COMBOBOX, L"a,b,c", false, true, L"a", L"b,c", -1},
        {INPUT_FILE, L"/opt/app/data/a.txt,,/b.txt", false, true, L"data/a.txt,/b.txt", L"data/a.txt,/b.txt",
         -1},
        {INPUT_FILE, L"/opt/application/x.txt", false, true, L"/opt/application/x.txt",
         L"/opt/application/x.txt", -1},
        {INPUT_STATICREF,
         L"<ROOT><SELECTEDINSTIDS>4,9</SELECTEDINSTIDS><PAM_SELECTEDRESINSNAMES>Ann,Bo</"
         L"PAM_SELECTEDRESINSNAMES></ROOT>",
         false, true, L"Ann,Bo", L"4,9", -1},
        {INPUT_STATICREF, L"typed", true, true, L"typed", L"typed", -1},
        {INPUT_SCRIPT, L"x", false, false, L"", L"", -1},
        {117, L"x", false, false, L"", L"", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inputType << " " << CString(c.text).ToUtf8());
        // A new object for each row keeps one row's result out of the next. The refused types are
        // checked too: they must leave both texts empty and the check state at -1.
        CellCommit commit;
        ASSERT_EQ(CCellEditRules::CommitValue(c.inputType, c.text, L"/opt/app", c.customBrowse, commit),
                  c.changes);
        EXPECT_EQ(commit.cellText, c.cell);
        EXPECT_EQ(commit.value, c.value);
        EXPECT_EQ(commit.checkState, c.check);
    }
}

// The editor and the browse kind come from two separate calls. Only BrowseKindFor is told about
// multiLine, so a multi-line edit cell keeps the plain edit editor and differs in its browse kind
// alone.
TEST(CellEditRulesTest, EditorAndBrowseKindByInputType) {
    struct Case {
        int inputType;
        bool multiLine;
        int editor;
        int browse;
    };
    // A script cell has an editor of its own although CommitValue refuses its text. The unlisted
    // type 120 must fall through to no editor and no browse kind.
    const Case cases[] = {
        {INPUT_CHECKBOX, false, CELLEDITOR_NONE, BROWSE_NONE},
        {INPUT_EDIT, false, CELLEDITOR_EDIT, BROWSE_NONE},
        {INPUT_EDIT, true, CELLEDITOR_EDIT, BROWSE_MULTILINE},
        {INPUT_COMBOBOX, false, CELLEDITOR_COMBO, BROWSE_NONE},
        {INPUT_FOLDER, false, CELLEDITOR_EDIT, BROWSE_FOLDER},
        {INPUT_FILE, false, CELLEDITOR_EDIT, BROWSE_FILE},
        {INPUT_DYNAMICREF, false, CELLEDITOR_EDIT, BROWSE_DYNAMICREF},
        {INPUT_STATICREF, false, CELLEDITOR_EDIT, BROWSE_REFERENCE},
        {INPUT_SCRIPT, false, CELLEDITOR_SCRIPT, BROWSE_NONE},
        {120, false, CELLEDITOR_NONE, BROWSE_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inputType);
        EXPECT_EQ(CCellEditRules::EditorFor(c.inputType), c.editor);
        EXPECT_EQ(CCellEditRules::BrowseKindFor(c.inputType, c.multiLine), c.browse);
    }
    // An enable expression that cannot be evaluated leaves the cell editable.
    EXPECT_TRUE(CCellEditRules::ExpressionAllowsEdit(-1));
    EXPECT_TRUE(CCellEditRules::ExpressionAllowsEdit(1));
    // Zero is the one result tested here that closes the cell, so a check for "greater than zero"
    // would wrongly lock cells whose expression fails with -1.
    EXPECT_FALSE(CCellEditRules::ExpressionAllowsEdit(0));
}

// EditorKey decides whether a key stays in the text or leaves the cell, and in which direction;
// MoveTarget then turns such a direction into a row and column. The two tables test these steps
// apart.
TEST(CellEditRulesTest, EditorKeysAndCellMovement) {
    struct KeyCase {
        int key;
        bool shift;
        bool control;
        // Equal start and end mean a caret without a selection. Left leaves the cell only when
        // both are 0: a selection from 0 to 2 also starts at the edge, but there the key belongs
        // to the text. Right leaves when both are 4, the text length.
        int selStart;
        int selEnd;
        int action;
        int direction;
    };
    // The text is four characters long.
    const KeyCase keys[] = {
        {kKeyTab, false, false, 2, 2, KEYACT_MOVE, MOVE_NEXT},
        {kKeyTab, true, false, 2, 2, KEYACT_MOVE, MOVE_PREVIOUS},
        {kKeyLeft, false, false, 0, 0, KEYACT_MOVE, MOVE_LEFT},
        {kKeyLeft, false, false, 0, 2, KEYACT_TEXT, MOVE_NONE},
        {kKeyLeft, false, false, 1, 1, KEYACT_TEXT, MOVE_NONE},
        {kKeyRight, false, false, 4, 4, KEYACT_MOVE, MOVE_RIGHT},
        {kKeyRight, false, false, 3, 3, KEYACT_TEXT, MOVE_NONE},
        {kKeyUp, false, false, 1, 1, KEYACT_MOVE, MOVE_UP},
        {kKeyDown, false, false, 1, 1, KEYACT_MOVE, MOVE_DOWN},
        {L'U', false, true, 1, 1, KEYACT_UPPER, MOVE_NONE},
        {L'D', false, true, 1, 1, KEYACT_LOWER, MOVE_NONE},
        {L'D', false, false, 1, 1, KEYACT_TEXT, MOVE_NONE},
    };
    for (const KeyCase& k : keys) {
        SCOPED_TRACE(testing::Message() << k.key << " shift " << k.shift << " ctrl " << k.control);
        // The start value 99 shows that EditorKey writes the direction for each key, including
        // MOVE_NONE for keys that stay in the text.
        int direction = 99;
        EXPECT_EQ(CCellEditRules::EditorKey(k.key, k.shift, k.control, k.selStart, k.selEnd, 4, direction),
                  k.action);
        EXPECT_EQ(direction, k.direction);
    }

    // Next and Previous wrap between rows: from 0,2 Next goes to 1,0, and from 1,0 Previous goes
    // back to 0,2. Left, Right, Up and Down stop at the edge of the grid, and so do Next in the
    // last cell and Previous in the first.
    struct MoveCase {
        int direction;
        int row;
        int column;
        bool moves;
        int toRow;
        int toColumn;
    };
    // Three rows of three columns.
    const MoveCase moves[] = {
        {MOVE_NEXT, 0, 1, true, 0, 2},       {MOVE_NEXT, 0, 2, true, 1, 0},
        {MOVE_NEXT, 2, 2, false, 3, 0},      {MOVE_PREVIOUS, 1, 0, true, 0, 2},
        {MOVE_PREVIOUS, 0, 0, false, -1, 2}, {MOVE_LEFT, 1, 0, false, 1, -1},
        {MOVE_RIGHT, 1, 2, false, 1, 3},     {MOVE_RIGHT, 1, 1, true, 1, 2},
        {MOVE_UP, 0, 1, false, -1, 1},       {MOVE_DOWN, 1, 1, true, 2, 1},
        {MOVE_DOWN, 2, 1, false, 3, 1},      {MOVE_NONE, 1, 1, false, 1, 1},
    };
    for (const MoveCase& m : moves) {
        SCOPED_TRACE(testing::Message() << m.direction << " from " << m.row << "," << m.column);
        int toRow = 0;
        int toColumn = 0;
        EXPECT_EQ(CCellEditRules::MoveTarget(m.direction, m.row, m.column, 3, 3, toRow, toColumn), m.moves);
        // The target is compared for accepted moves only. What MoveTarget leaves in toRow and
        // toColumn after a refusal is not fixed by this test, so callers should look at the return
        // value first.
        if (m.moves) {
            EXPECT_EQ(toRow, m.toRow);
            EXPECT_EQ(toColumn, m.toColumn);
        }
    }
}

// The series command of the run whose digits are given, read from the menu.
unsigned SeriesCommand(const CMapStringToString& runs, const wchar_t* digits, bool increasing) {
    // The command is looked up by its menu text because a CMapStringToString has no promised
    // order, so the id of a given run cannot be worked out from its place in the source text.
    std::vector<BatchMenuItem> items;
    CCellEditRules::BatchMenu(runs, items);
    CString wanted;
    // The run is matched as text, not as a number, so the leading zeros of "007" must appear in
    // the menu item.
    wanted.Format(increasing ? L"数字 %s 递增" : L"数字 %s 递减", digits);
    for (const BatchMenuItem& item : items)
        if (item.text == wanted)
            return item.id;
    // Zero stands for "not found"; the caller asserts against it before using the command.
    return 0;
}

TEST(CellEditRulesTest, BatchMenuAndSeries) {
    CMapStringToString runs;
    ExtractDigitRuns(L"A12-007", runs);
    std::vector<BatchMenuItem> items;
    CCellEditRules::BatchMenu(runs, items);
    // Three fixed commands plus an increasing and a decreasing one for each digit run: "A12-007"
    // has the runs "12" and "007", so 3 + 2 * 2 = 7.
    ASSERT_EQ(items.size(), 7u);
    EXPECT_EQ(items[0].id, kBatchSameValue);
    EXPECT_EQ(items[0].text, L"置为相同");
    EXPECT_EQ(items[1].text, L"置为大写");
    EXPECT_EQ(items[2].text, L"置为小写");
    // Series ids follow the menu order without gaps, from kBatchSeriesFirst + 0 at item 3 to + 3
    // at item 6. SeriesTexts relies on that numbering to find the run and direction again.
    for (size_t i = 3; i < items.size(); ++i)
        EXPECT_EQ(items[i].id, kBatchSeriesFirst + i - 3);

    struct Case {
        const wchar_t* anchor;
        const wchar_t* run;
        bool increasing;
        std::vector<CString> texts;
    };
    // Only the chosen run counts; the rest of the anchor is copied. Leading zeros keep the width,
    // so "007" becomes "008", while "99" grows to "100". Counting down from "001" gives "000" and
    // then "001", with no minus sign.
    const Case cases[] = {
        {L"A-007", L"007", true, {L"A-008", L"A-009"}},
        {L"A-001", L"001", false, {L"A-000", L"A-001"}},
        {L"A12-007", L"12", true, {L"A13-007", L"A14-007"}},
        {L"A12-007", L"007", false, {L"A12-006", L"A12-005"}},
        {L"v99", L"99", true, {L"v100", L"v101"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.anchor).ToUtf8() + " " + CString(c.run).ToUtf8());
        // The same map has to serve the menu and SeriesTexts, since a command id only has a
        // meaning together with the runs it was numbered from.
        CMapStringToString anchorRuns;
        ExtractDigitRuns(c.anchor, anchorRuns);
        unsigned command = SeriesCommand(anchorRuns, c.run, c.increasing);
        ASSERT_NE(command, 0u);
        std::vector<CString> texts;
        // The 2 is the number of texts wanted. The anchor's own text is not among them: the first
        // result is already one step away.
        ASSERT_TRUE(CCellEditRules::SeriesTexts(command, c.anchor, anchorRuns, 2, texts));
        EXPECT_EQ(texts, c.texts);
    }
    // A command whose run does not exist writes nothing.
    CMapStringToString oneRun;
    ExtractDigitRuns(L"A-007", oneRun);
    std::vector<CString> none;
    // One run gives the series commands + 0 and + 1, so + 2 is the first id past the end. The
    // upper-case command below is a valid menu item but not a series, and is refused as well.
    EXPECT_FALSE(CCellEditRules::SeriesTexts(kBatchSeriesFirst + 2, L"A-007", oneRun, 2, none));
    EXPECT_FALSE(CCellEditRules::SeriesTexts(kBatchUpper, L"A-007", oneRun, 2, none));
    EXPECT_TRUE(none.empty());
}

TEST(MaskFormatTest, PositionsDisplayAndValue) {
    // An empty setting falls back to the underscore; a longer one counts by its first character.
    EXPECT_EQ(CMaskFormat::PlaceholderOf(L""), L'_');
    EXPECT_EQ(CMaskFormat::PlaceholderOf(L"#x"), L'#');

    CMaskFormat phone;
    // Mask and template are read position by position. A space in the mask marks a fixed character
    // of the template, here "(" at 0 and ")" at 4, and D marks a place for a digit.
    phone.SetMask(L" DDD DDD", L"(___)___", L'_', L"");
    struct Case {
        wchar_t ch;
        int position;
        bool accepted;
    };
    // Positions 0 and 4 are fixed characters and 8 lies past the last position, 7, so even a digit
    // is refused there.
    const Case typed[] = {{L'5', 1, true},  {L'x', 1, false}, {L'5', 0, false},
                          {L'5', 4, false}, {L'5', 7, true},  {L'5', 8, false}};
    for (const Case& c : typed) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(phone.Accept(c.ch, c.position), c.accepted);
    }

    struct Shown {
        const wchar_t* value;
        const wchar_t* display;
        const wchar_t* back;
    };
    // Filling stops at the first character that does not fit: in "12a456" the "a" fails at the
    // third digit, and the "456" after it is dropped too. Value then strips the fixed characters
    // and placeholders, so only "12" comes back.
    const Shown shown[] = {
        {L"123456", L"(123)456", L"123456"},
        {L"12", L"(12_)___", L"12"},
        {L"12a456", L"(12_)___", L"12"},
        {L"", L"(___)___", L""},
    };
    for (const Shown& s : shown) {
        SCOPED_TRACE(CString(s.value).ToUtf8());
        EXPECT_EQ(phone.Display(s.value), s.display);
        EXPECT_EQ(phone.Value(phone.Display(s.value)), s.back);
    }

    CMaskFormat code;
    code.SetMask(L"CCdd", L"____", L'*', L"ABC0123");
    EXPECT_TRUE(code.Accept(L'A', 0));
    EXPECT_FALSE(code.Accept(L'Z', 0));  // not a valid character
    EXPECT_FALSE(code.Accept(L'0', 0));  // a letter position
    // The open position is filled with the placeholder passed to SetMask, "*", and not with the
    // underscore of the template.
    EXPECT_EQ(code.Display(L"AB1"), L"AB1*");

    // A mask that does not match its template, or none, masks nothing.
    CMaskFormat loose;
    // Three mask characters against two template characters: the lengths differ, so the mask is
    // not used. Any position is then accepted, even 5, and texts pass unchanged.
    loose.SetMask(L"DDD", L"__", L'_', L"");
    EXPECT_FALSE(loose.IsMasked());
    EXPECT_TRUE(loose.Accept(L'x', 5));
    EXPECT_EQ(loose.Display(L"abc"), L"abc");
}

TEST(IconPlacementTest, PlacesDropsAndInstanceIds) {
    EXPECT_EQ(CIconPlacement::PlaceKey(12, 7), L"ITEM_12_7");
    CPoint at;
    // Writing and reading a place must agree, also for a negative coordinate, which an icon can
    // have.
    ASSERT_TRUE(CIconPlacement::ParsePlace(CIconPlacement::PlaceValue(CPoint(-5, 300)), at));
    EXPECT_EQ(at, CPoint(-5, 300));

    struct Case {
        const wchar_t* value;
        bool placed;
        CPoint at;
    };
    // A place is exactly two whole numbers with a comma between them. Spaces around a number are
    // allowed; a missing, third or partly numeric part refuses the whole value.
    const Case cases[] = {
        {L"120,80", true, CPoint(120, 80)},
        {L"120", false, {}},
        {L"120,80,4", false, {}},
        {L"120,", false, {}},
        {L"a,80", false, {}},
        {L"12x,80", false, {}},
        {L"", false, {}},
        {L" 7 , 9 ", true, CPoint(7, 9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(CString(c.value).ToUtf8());
        // Starting from 1,1 shows that a refused value leaves the caller's point as it was.
        CPoint place(1, 1);
        EXPECT_EQ(CIconPlacement::ParsePlace(c.value, place), c.placed);
        EXPECT_EQ(place, c.placed ? c.at : CPoint(1, 1));
    }

    // The first two points are added and the third taken away: 200 + 40 - 50 = 190 and 150 + 60 -
    // 50 = 160.
    EXPECT_EQ(CIconPlacement::DropPosition(CPoint(200, 150), CPoint(40, 60), CPoint(50, 50)),
              CPoint(190, 160));

    std::vector<std::pair<int, int>> pairs;
    // The lists are paired by position, and the pair with the id 0 is left out, so three entries
    // give two pairs. Lists of different length, or two empty ones, are refused.
    ASSERT_TRUE(CIconPlacement::DropPairs(L"12,12,0", L"7,8,9", pairs));
    EXPECT_EQ(pairs, (std::vector<std::pair<int, int>>{{12, 7}, {12, 8}}));
    std::vector<std::pair<int, int>> uneven;
    EXPECT_FALSE(CIconPlacement::DropPairs(L"12,12", L"7", uneven));
    EXPECT_FALSE(CIconPlacement::DropPairs(L"", L"", uneven));

    COXObject keyed;
    keyed.SetAt(L"ARTICLEID", L"17");
    // The named key field is used only while the record has no PAM_RESINSTID. Once that is set,
    // its 5 wins over the 17, and a record with neither gives 0.
    EXPECT_EQ(CIconPlacement::RecordInstanceId(keyed, L"ARTICLEID"), 17);
    keyed.SetAt(L"PAM_RESINSTID", L"5");
    EXPECT_EQ(CIconPlacement::RecordInstanceId(keyed, L"ARTICLEID"), 5);
    COXObject bare;
    EXPECT_EQ(CIconPlacement::RecordInstanceId(bare, L""), 0);
}

TEST(RecordEditRowsTest, WidthsCommitsDefaultsMovesAndClosedFields) {
    struct Width {
        const wchar_t* stored;
        int width;
    };
    // Widths from 1 to 499 are taken as stored. Zero, 500, negative, empty or partly numeric texts
    // give the default, 120.
    const Width widths[] = {{L"0", 120}, {L"500", 120},  {L"499", 499}, {L"1", 1},
                            {L"", 120},  {L"80px", 120}, {L"-5", 120}};
    for (const Width& w : widths) {
        SCOPED_TRACE(CString(w.stored).ToUtf8());
        EXPECT_EQ(CRecordEditRows::ColumnWidth(w.stored, 120), w.width);
    }

    struct Commit {
        int inputType;
        const wchar_t* text;
        bool stores;
        const wchar_t* value;
        const wchar_t* shown;
    };
    // Type 111 stores just 0 or 1, so "7" becomes "1" and an empty text "0". Type 113 stores the
    // part after the comma and shows the part before it. A refused type leaves both texts empty.
    const Commit commits[] = {
        {111, L"1", true, L"1", L"1"},
        {111, L"7", true, L"1", L"1"},
        {111, L"0", true, L"0", L"0"},
        {111, L"", true, L"0", L"0"},
        {113, L"north,3", true, L"3", L"north"},
        {112, L"text", true, L"text", L"text"},
        {131, L"/opt/app/a.txt", true, L"a.txt", L"a.txt"},
        {117, L"x", false, L"", L""},
    };
    for (const Commit& c : commits) {
        SCOPED_TRACE(testing::Message() << c.inputType << " " << CString(c.text).ToUtf8());
        CString value;
        CString shown;
        ASSERT_EQ(CRecordEditRows::CommitValue(c.inputType, c.text, L"/opt/app", value, shown), c.stores);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(shown, c.shown);
    }

    // Loading the card over a record already read keeps its values.
    COXObject loaded;
    loaded.SetAt(L"PAM_RESINSTID", L"7");
    loaded.SetAt(L"TITLE", L"kept");
    EXPECT_FALSE(CRecordEditRows::TakesDefault(loaded, L"TITLE"));
    // Even a record already read takes the default for a field it does not hold.
    EXPECT_TRUE(CRecordEditRows::TakesDefault(loaded, L"MISSING"));
    COXObject fresh;
    fresh.SetAt(L"PAM_RESINSTID", L"0");
    fresh.SetAt(L"TITLE", L"typed before");
    // An instance id of 0 counts as a new record, so the default replaces a text that is already
    // there.
    EXPECT_TRUE(CRecordEditRows::TakesDefault(fresh, L"TITLE"));

    // Left at the start of the text goes to the previous row, Right at its end to the next.
    struct Move {
        int code;
        int row;
        bool moves;
        int toRow;
    };
    // Codes 0, 3 and 5 go one row down, 1, 2 and 4 one row up, and 6 stays. A refused move still
    // reports the row it would have reached, 3 or -1, so the target is compared for each case
    // here.
    const Move moves[] = {
        {0, 1, true, 2}, {1, 1, true, 0},  {2, 1, true, 0},   {3, 1, true, 2},  {4, 1, true, 0},
        {5, 1, true, 2}, {5, 2, false, 3}, {4, 0, false, -1}, {6, 1, false, 1},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(testing::Message() << "code " << m.code << " row " << m.row);
        int toRow = -9;
        EXPECT_EQ(CRecordEditRows::MoveRow(m.code, m.row, 3, toRow), m.moves);
        EXPECT_EQ(toRow, m.toRow);
    }

    CRecordEditRows rows;
    rows.SetFieldEditClosed(L"Title", true);
    // An empty field name must not be stored, or the empty-name lookup below would find it. Names
    // are compared with their case.
    rows.SetFieldEditClosed(L"", true);
    EXPECT_TRUE(rows.IsFieldEditClosed(L"Title"));
    EXPECT_FALSE(rows.IsFieldEditClosed(L"TITLE"));
    EXPECT_FALSE(rows.IsFieldEditClosed(L""));
    rows.SetFieldEditClosed(L"Title", false);
    EXPECT_FALSE(rows.IsFieldEditClosed(L"Title"));
}

}  // namespace
