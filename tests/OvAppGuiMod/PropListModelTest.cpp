// The property list's model and its items' value conversions, without a window.
#include <gtest/gtest.h>

#include "OvAppGuiMod/GuiModTestWorld.h"
#include "OvAppGuiMod/cards/OXPropItemValues.h"
#include "OvAppGuiMod/cards/OXPropListModel.h"
#include "OvComClient/metadata/ISysActInstContext.h"
#include "OvComClient/metadata/SysCardField.h"

namespace {

using namespace AutoCardDialog;

// Builds one field metadata row for a card. The caption repeats the name and Enable is fixed at 1,
// so cases differ only in id, parent, visibility, group flag and input type. A parent of 0 puts
// the field at the top level.
COXObject Field(int id, const wchar_t* name, int parent, int visible, int group = 0, int inputType = 112) {
    return Row({{L"FieldID", COXStringHelper::toString(id)},
                {L"FieldName", name},
                {L"Caption", name},
                {L"ParentID", COXStringHelper::toString(parent)},
                {L"Visible", COXStringHelper::toString(visible)},
                {L"Enable", L"1"},
                {L"GroupFlag", COXStringHelper::toString(group)},
                {L"InputType", COXStringHelper::toString(inputType)}});
}

// Counts the items the model asks for.
class CountingView : public IPropListView {
public:
    void ClearItems() override { ++clears; }
    void AddItem(const COXPropNode&, int) override { ++added; }
    void SetItemValue(ISysCardField*, const CString&) override {}
    CString GetItemValue(ISysCardField*) override { return CString(); }
    void EnableItem(ISysCardField*, bool) override {}
    void Relayout() override {}
    int clears = 0;
    int added = 0;
};

class PropListModelTest : public GuiModTest {
protected:
    void SetUp() override {
        GuiModTest::SetUp();
        app.RegisterRuntimeObj(1008, RUNTIME_CLASS(CSysCard));
        app.RegisterRuntimeObj(1009, RUNTIME_CLASS(CSysCardField));
        // The card covers each visibility case: TITLE sits under the visible group General,
        // UNDERHIDDEN is visible itself but its parent group 3 is not, and COUNT has no group.
        // Three of the five fields should therefore become items.
        AddCard(7, {Field(1, L"General", 0, 1, 1), Field(2, L"TITLE", 1, 1), Field(3, L"Hidden", 0, 0, 1),
                    Field(4, L"UNDERHIDDEN", 3, 1), Field(5, L"COUNT", 0, 1)});
        AddActInst(700, L"ListEditWhatProp");
    }

    // The document of an act message of the act instance with the arguments.
    CString MessageContext(int actInstId, std::initializer_list<std::pair<const wchar_t*, CString>> args) {
        // The bag is passed by address, so it is a named local that lives until the call has
        // returned the finished text.
        COXObject bag = Row(args);
        return app.BuildCurrentContext(&bag, metadata.GetSysActInst(actInstId), nullptr, nullptr);
    }
};

TEST_F(PropListModelTest, ItemsComeFromVisibleFieldsUnderVisibleGroups) {
    COXPropListModel model;
    COXObject values = Row({{L"TITLE", L"t"}, {L"NOSUCHFIELD", L"kept"}});
    model.SetupPropList(metadata.GetSysCard(7), &values);
    std::vector<CString> names;
    for (const COXPropNode& node : model.GetNodes())
        names.push_back(node.field->GetFieldName());
    // Hidden drops out by its own flag and UNDERHIDDEN because its parent is hidden, although its
    // own Visible is 1. The rest keep the card's order.
    EXPECT_EQ(names, (std::vector<CString>{L"General", L"TITLE", L"COUNT"}));
    EXPECT_TRUE(model.GetNodes()[0].group);
    // The parent is a position in the node list, not a field id: General has FieldID 1 but stands
    // at index 0.
    EXPECT_EQ(model.GetNodes()[1].parent, 0);
    // Unknown value names are kept but shown nowhere.
    EXPECT_EQ(model.GetValues().GetValue(L"NOSUCHFIELD"), L"kept");
    EXPECT_EQ(model.GetPropValues().Find(L"NOSUCHFIELD"), -1);
    // An empty values document leaves the values as they were.
    model.SetPropValuesText(L"");
    EXPECT_EQ(model.GetValues().GetValue(L"TITLE"), L"t");
}

TEST_F(PropListModelTest, TheSameCardKeepsItsItems) {
    // The model holds a pointer to the view, so the view is declared first and is destroyed last.
    CountingView view;
    COXPropListModel model(&view);
    COXObject first = Row({{L"TITLE", L"a"}});
    COXObject second = Row({{L"TITLE", L"b"}});
    model.SetupPropList(metadata.GetSysCard(7), &first);
    // The count after the first setup is the baseline. The second setup passes the same card, so
    // it must add no items and still replace the value a with b.
    int added = view.added;
    model.SetupPropList(metadata.GetSysCard(7), &second);
    EXPECT_EQ(view.added, added);
    EXPECT_EQ(model.GetValues().GetValue(L"TITLE"), L"b");
}

TEST_F(PropListModelTest, ContextStartsEmptyWithoutAnInitialCard) {
    // An empty id and the id 0 both mean that no card is wanted. Initialising still succeeds and
    // leaves the model without card or nodes; only text that cannot be read as a document makes it
    // return false.
    for (const wchar_t* initial : {L"", L"0"}) {
        COXPropListModel model;
        ASSERT_TRUE(model.InitFromContext(MessageContext(700, {{L"INITPROPLISTID", initial}})));
        EXPECT_EQ(model.GetCard(), nullptr);
        EXPECT_TRUE(model.GetNodes().empty());
    }
    COXPropListModel model;
    EXPECT_FALSE(model.InitFromContext(L"not a document"));
}

TEST_F(PropListModelTest, ActMessagesLoadOnceAndMethodTwoEmpties) {
    COXPropListModel model;
    ACTMSGCONTEXT message;
    message.strContext =
        MessageContext(700, {{L"PAM_LOADPROPMTHD", L"0"}, {L"PAM_PROPLISTID", L"7"}, {L"PAM_RESID", L"12"}});
    model.OnActContextMessage(&message);
    EXPECT_EQ(model.GetCard(), metadata.GetSysCard(7));
    EXPECT_EQ(model.GetResID(), 12);
    // The same message again (as a caller's) is not acted on.
    model.LoadPropList(0, L"");
    // The card was unloaded just before, so a second handling of this message would bring card 7
    // back. The null card below shows that it was skipped.
    model.OnActContextMessage(&message);
    EXPECT_EQ(model.GetCard(), nullptr);

    // Card 7 is loaded again so that the empty model at the end can only come from the next
    // message.
    model.LoadPropList(7, L"");
    ACTMSGCONTEXT empties;
    // Load method 2 empties the list even though the message also names card 7.
    empties.strContext = MessageContext(700, {{L"PAM_LOADPROPMTHD", L"2"}, {L"PAM_PROPLISTID", L"7"}});
    model.OnActContextMessage(&empties);
    EXPECT_EQ(model.GetCard(), nullptr);
    EXPECT_TRUE(model.GetNodes().empty());
}

TEST_F(PropListModelTest, LoadQueryValuesAreBound) {
    ConfigSQL(L"CREATE TABLE PROPCARDS (OWNER TEXT, PAM_PROPLISTID INTEGER)");
    // The doubled quote is SQL escaping; the stored owner is O'Brien, the same text as the model's
    // value.
    ConfigSQL(L"INSERT INTO PROPCARDS VALUES ('O''Brien', 7)");
    COXPropListModel model;
    COXObject values = Row({{L"OWNER", L"O'Brien"}});
    model.SetupPropList(metadata.GetSysCard(7), &values);
    model.LoadPropList(0, L"");
    // OWNER is set again after the unload, so the macro has a value when the message arrives,
    // whatever unloading does to the values.
    model.GetValues().SetAt(L"OWNER", L"O'Brien");
    ACTMSGCONTEXT message;
    message.strContext = MessageContext(
        700, {{L"PAM_LOADPROPMTHD", L"1"},
              {L"PAM_LOADPROPSQL", L"SELECT PAM_PROPLISTID FROM PROPCARDS WHERE OWNER='[OWNER]'"}});
    // The act's parameters are expanded before the list sees them; write the macro through.
    message.strContext.Replace(L"[OWNER]", L"@OWNER@");
    model.OnActContextMessage(&message);
    // Pasted into the query as plain text, the quote in O'Brien would end the literal early and
    // break the statement. Finding card 7 shows that the value reached the query whole.
    EXPECT_EQ(model.GetCard(), metadata.GetSysCard(7));
}

TEST_F(PropListModelTest, MacrosOfTheListBeforeAnyMessage) {
    COXPropListModel model;
    model.GetValues().SetAt(L"PAM_RESINSTID", L"55");
    struct Case {
        const wchar_t* text;
        const wchar_t* expected;
    };
    // No card or message has been set, so PAM_RESID expands to 0, while PAM_RESINSTID takes 55
    // from the values. A name found nowhere stays in the text with its @ signs.
    for (const Case& row : {Case{L"id=@PAM_RESID@", L"id=0"}, Case{L"rec=@PAM_RESINSTID@", L"rec=55"},
                            Case{L"x=@NOWHERE@", L"x=@NOWHERE@"}}) {
        CString text = row.text;
        model.ExpandParamMacros(text, nullptr);
        EXPECT_EQ(text, row.expected);
    }
}

TEST(PropItemValuesTest, ValueConversions) {
    CStringArray texts;
    CArray<int> data;
    // Semicolons separate the options and a comma separates an option's text from its number. C
    // has no number and gets 0.
    COXObject list = Row({{L"DATASOURCE", L"0"}, {L"LISTVALUE", L"A,1;B,2;C"}});
    LoadPropOptionList(&list, texts, data, nullptr);
    ASSERT_EQ(texts.GetSize(), 3);
    EXPECT_EQ(texts[0] + texts[1] + texts[2], L"ABC");
    // Packs the three numbers into one check: 1 * 100 + 2 * 10 + 0 = 120.
    EXPECT_EQ(data[0] * 100 + data[1] * 10 + data[2], 120);
    // An option item whose default matches no option shows nothing and reads back 0.
    CString shown = OptionTextOfData(texts, data, 7);
    EXPECT_EQ(shown, L"");
    EXPECT_EQ(OptionDataOfText(texts, data, shown), L"0");
    EXPECT_EQ(OptionDataOfText(texts, data, L"B"), L"2");
    EXPECT_EQ(FirstReferenceId(L"7,9"), 7);
    // A spin range needs a maximum above the minimum; equal bounds count as no range.
    EXPECT_FALSE(HasSpinRange(5, 5));
    EXPECT_TRUE(HasSpinRange(5, 6));
}

TEST(PropItemValuesTest, SelectionAnswers) {
    CUIntArray chosen;
    // Record 5 is the current selection, and the cases are read for resource 3.
    chosen.Add(5);
    struct Case {
        const char* name;
        bool multiple;
        const wchar_t* answer;
        bool changes;
        // An empty value is ambiguous: with changes false it means keep the selection, with
        // changes true it means clear it. Check changes first.
        const wchar_t* value;
    };
    // Multiple answers pair the two id lists by position, so two resources against one record are
    // rejected. In the last case 3,4,3 pairs with 8,9,8: record 9 belongs to resource 4 and is
    // dropped, the repeated 8 is kept once, and the earlier choice 5 is not carried over.
    const Case cases[] = {
        {"lists of different lengths", true,
         L"<ROOT><SELECTEDRESIDS>3,3</SELECTEDRESIDS><SELECTEDINSTIDS>8</SELECTEDINSTIDS></ROOT>", false,
         L""},
        {"another resource", false, L"<ROOT><PAM_RESID>4</PAM_RESID><PAM_RESINSTID>8</PAM_RESINSTID></ROOT>",
         false, L""},
        {"the same record", false, L"<ROOT><PAM_RESID>3</PAM_RESID><PAM_RESINSTID>5</PAM_RESINSTID></ROOT>",
         false, L""},
        {"cancelled", false, L"<ROOT><PAM_RESULT>0</PAM_RESULT></ROOT>", false, L""},
        {"record 0 empties", false, L"<ROOT><PAM_RESID>3</PAM_RESID><PAM_RESINSTID>0</PAM_RESINSTID></ROOT>",
         true, L""},
        {"empty answer empties", false, L"", true, L""},
        {"new record", false, L"<ROOT><PAM_RESID>3</PAM_RESID><PAM_RESINSTID>8</PAM_RESINSTID></ROOT>", true,
         L"8"},
        {"several of the resource", true,
         L"<ROOT><SELECTEDRESIDS>3,4,3</SELECTEDRESIDS><SELECTEDINSTIDS>8,9,8</SELECTEDINSTIDS></ROOT>", true,
         L"8"},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        SelectionOutcome outcome = ReadSelectionAnswer(row.answer, 3, row.multiple, chosen);
        EXPECT_EQ(outcome.changes, row.changes);
        EXPECT_EQ(outcome.value, row.value);
    }
}

}  // namespace
