// The card dialog's model without windows: elements, values, the act runner, the field-change
// methods and the window arithmetic.
#include <gtest/gtest.h>

#include <iostream>

#include "GuiModTestWorld.h"
#include "OrvoCmnDll/foundation/OXObjectRegistry.h"
#include "OvAppGuiMod/cards/CardWindowLayout.h"
#include "OvAppGuiMod/cards/OXCardModel.h"
#include "OvAppGuiMod/cards/OXWndControl.h"
#include "OvComClient/services/ISQLClient.h"
#include "OvComClient/services/OXSQLBuilder.h"
#include "common/FakeGuiHost.h"
#include "common/MariaDBTestServer.h"

using namespace AutoCardDialog;

namespace {

// A card control that keeps its value without a window (radio buttons by "RadioValue").
class ValueControl : public CommonControl::COXWndControl, public CObject {
    // Works with the IMPLEMENT_DYNCREATE below to give the class a CRuntimeClass, through which
    // the model can create controls by type number. It needs a constructor without arguments.
    DECLARE_DYNCREATE(ValueControl)

public:
    // A radio button (type 116) answers with the value only when it equals its own "RadioValue",
    // and with an empty text otherwise. With "2" set on two buttons whose values are "1" and "2",
    // the first returns "" and the second "2".
    CString GetControlValue() override {
        if (GetElementType() == 116)
            return m_value == GetPropertyValue(L"RadioValue") ? m_value : CString();
        return m_value;
    }
    // A null value is kept as an empty text, because assigning it straight through is not needed
    // by any test.
    void SetControlValue(const wchar_t* value) override { m_value = value ? value : L""; }
    // Reports success without creating a window, so opening a card goes on as if the control were
    // on the screen.
    BOOL CreateControlWnd(CWnd*, int, CONTEXTBUILDER, COXObject*) override { return TRUE; }
    BOOL OnControlNotify(UINT, int, void*, void*) override { return FALSE; }

private:
    CString m_value;
};
IMPLEMENT_DYNCREATE(ValueControl, CObject)

COXObject Field(int id, const wchar_t* name, int type,
                std::initializer_list<std::pair<const wchar_t*, CString>> more = {}) {
    // Every element starts at Left 10 and Top 10. The position checks rely on these numbers, since
    // a shift can then be read off the result directly.
    COXObject row = Row({{L"FieldID", COXStringHelper::toString(id)},
                         {L"FieldName", name},
                         {L"InputType", COXStringHelper::toString(type)},
                         {L"Left", L"10"},
                         {L"Top", L"10"}});
    // The extra pairs are set last, so they can also replace one of the defaults.
    for (const auto& [key, value] : more)
        row.SetAt(key, value);
    return row;
}

// The model over a card, opened from a context that names it.
class TestCardModel : public COXCardModel {
public:
    using COXCardModel::GetKeyFieldName;
    // The texts shown to the user, in order. Tests check the number as well as the wording,
    // because a second box for the same problem would be an error too.
    std::vector<CString> messages;

protected:
    // Stands in for the message box, which would block a test run waiting for a click.
    void ShowMessage(const CString& text) override { messages.push_back(text); }
};

}  // namespace

// Gives the tests a model over metadata they describe themselves. A test adds cards and acts
// first, opens the card with Open, changes controls or values and then runs acts by number through
// Run.
class CardModelTest : public GuiModTest {
protected:
    void SetUp() override {
        GuiModTest::SetUp();
        // Registers the same class for the element types used in these cards. Type 999 is left out
        // on purpose in the list, so an element of that type finds no class to create.
        for (int kind : {110, 112, 115, 116})
            app.RegisterRuntimeObj(kind, RUNTIME_CLASS(ValueControl));
    }

    // Opens a card the way a caller's page does: the arguments go into a context, its XML goes to
    // the model, and then the dialog is initialized and opened. Acts and cards must be in the
    // metadata before this call. The returned model has already shown any message that opening
    // caused.
    std::unique_ptr<TestCardModel> Open(int cardId, const CString& presets = CString(), int createFlag = 0,
                                        std::initializer_list<std::pair<const wchar_t*, CString>> more = {}) {
        auto model = std::make_unique<TestCardModel>();
        COXObject args = Row({{L"PAM_SYSCARDID", COXStringHelper::toString(cardId)},
                              {L"PAM_PRESETVALUES", presets},
                              {L"PAM_CREATEFLAG", COXStringHelper::toString(createFlag)}});
        // Applied after the three standard arguments, so a test can replace them or add the record
        // to open.
        for (const auto& [key, value] : more)
            args.SetAt(key, value);
        ReleaseObjectPtr<ISysActInstContext> context(CreateActInstContext());
        POSITION pos = args.GetStartPosition();
        while (pos) {
            CString key, value;
            args.GetNextAssoc(pos, key, value);
            context->SetArg(key, value);
        }
        CString xml;
        // The XML is a snapshot of the arguments, so it is built after the last SetArg.
        context->BuildCallerContextsXML(xml);
        model->SetContextText(xml);
        EXPECT_EQ(model->InitCardDialog(), 1);
        model->OpenCard();
        return model;
    }

    // Takes the first control of that name without a null check, so the name must exist on the
    // card.
    CString Tab(TestCardModel& model, const wchar_t* name) {
        return (*model.FindControls(name))[0]->GetPropertyValue(L"TABORDER");
    }

    // An act instance whose parameters are the elements of params.
    void AddAct(int id, const wchar_t* function, const CString& params = CString()) {
        // The parameters become children of one root, as an act's document expects. An act without
        // parameters gets an empty root.
        CString document = L"<ROOT>" + params + L"</ROOT>";
        AddActInst(id, function, document.GetString());
    }

    // Runs one act of the card action through the model's runner.
    BOOL Run(TestCardModel& model, const CString& ids) { return model.HandleActInstIDs(ids, nullptr); }
};

// The box is listed first but made last: its children A and B take the tab numbers 1 and 2, the
// box 3. The element of type 999 gets neither a control nor a number.
TEST_F(CardModelTest, ElementsAreMadeChildrenFirstAndShiftedUnlessEmbedded) {
    AddCard(1, {Field(1, L"BOX", 115), Field(2, L"A", 112, {{L"ParentID", L"1"}}),
                Field(3, L"B", 112, {{L"ParentID", L"1"}}), Field(4, L"GHOST", 999)});
    auto model = Open(1);
    ASSERT_EQ(model->GetControls().size(), 3u) << "a type without a control is skipped";
    EXPECT_EQ(Tab(*model, L"A"), L"1");
    EXPECT_EQ(Tab(*model, L"B"), L"2");
    EXPECT_EQ(Tab(*model, L"BOX"), L"3");
    // Window ids start at 4096 with the first element made, which is A and not the box.
    EXPECT_EQ((*model->FindControls(L"A"))[0]->GetPropertyValue(L"RESOURCEID"), L"4096");
    IOXWndControl* a = (*model->FindControls(L"A"))[0];
    // From 10 and 10 the element moves to 6 and 8, that is 4 to the left and 2 up.
    EXPECT_EQ(a->GetLeft(), 6);
    EXPECT_EQ(a->GetTop(), 8);

    // With the create flag 0x40 the card counts as embedded in another window, and its elements
    // stay where the card puts them.
    auto embedded = Open(1, CString(), 0x40);
    IOXWndControl* inner = (*embedded->FindControls(L"A"))[0];
    EXPECT_EQ(inner->GetLeft(), 10);
    EXPECT_EQ(inner->GetTop(), 10);
}

// Below 1000 the number is filled to five digits, so 7 gives 00007. From 1000 the width changes:
// 1234 becomes 001234, while 12345 stays as it is. These ids are keys for texts, so evening out
// the widths would cut the link to texts stored under them.
TEST_F(CardModelTest, TextIdsKeepSixDigitsFromOneThousand) {
    struct Case {
        int fieldId;
        const wchar_t* expected;
    } cases[] = {{7, L"ID_D_00007"}, {42, L"ID_D_00042"}, {1234, L"ID_D_001234"}, {12345, L"ID_D_12345"}};
    for (const Case& row : cases) {
        SCOPED_TRACE(row.fieldId);
        EXPECT_EQ(COXCardModel::MakeFieldTextId(L"D", row.fieldId), row.expected);
    }
    // A code given by the card is used as it stands. Without one the card number is filled to
    // three digits behind "DIALOG": 7 gives DIALOG007, and 123 needs no filling.
    EXPECT_EQ(COXCardModel::MakeDialogCode(L"", 7), L"DIALOG007");
    EXPECT_EQ(COXCardModel::MakeDialogCode(L"", 123), L"DIALOG123");
    EXPECT_EQ(COXCardModel::MakeDialogCode(L"CARD", 7), L"CARD");
}

// A preset that names another field as [[NAME]] cannot be settled while the card opens. It is kept
// aside as written and evaluated after an act has run.
TEST_F(CardModelTest, PresetsDeferredAndSharedNames) {
    AddCard(
        2, {Field(1, L"NAME", 112), Field(2, L"TITLE", 112), Field(3, L"NOTE", 112), Field(4, L"NAME", 112)});
    auto model = Open(2, L"<NAME>Tom</NAME><TITLE>[[NAME]]-copy</TITLE>");
    EXPECT_EQ(model->GetDeferredPresets().GetValue(L"TITLE"), L"[[NAME]]-copy");
    // The lookup ignores case: "name" finds the two controls called NAME. A name can belong to
    // several controls, and a preset has to reach both.
    const auto* names = model->FindControls(L"name");
    ASSERT_NE(names, nullptr);
    ASSERT_EQ(names->size(), 2u);
    for (IOXWndControl* control : *names)
        EXPECT_EQ(control->GetControlValue(), L"Tom");
    CString note;
    EXPECT_TRUE(model->GetValues().Lookup(L"NOTE", note)) << "a field without a value gets an empty entry";
    EXPECT_EQ(note, L"");

    // Any act that ends re-evaluates the deferred preset.
    AddAct(30, L"CallCollectCardFieldsValue");
    EXPECT_TRUE(Run(*model, L"30"));
    // The reference [[NAME]] has been replaced by the value Tom, and the rest of the preset,
    // "-copy", is kept.
    EXPECT_EQ(model->GetValues().GetValue(L"TITLE"), L"Tom-copy");

    // A preset document that does not parse changes nothing.
    auto bad = Open(2, L"<NAME>Tom</TITLE>");
    // The closing tag does not match, so the document is rejected as a whole. Not even the part
    // before the mistake is taken as a preset.
    EXPECT_EQ(bad->GetPresets().GetCount(), 0);
}

// Two buttons share one name and one entry in the values. Collecting must not let the empty answer
// of an unselected button replace the answer of the selected one.
TEST_F(CardModelTest, RadioGroupSuppliesTheSelectedValue) {
    AddCard(3, {Field(1, L"KIND", 116, {{L"RadioValue", L"1"}}),
                Field(2, L"KIND", 116, {{L"RadioValue", L"2"}})});
    auto model = Open(3);
    // Both buttons are given "2". The one standing for "1" then reads as empty, and only the other
    // supplies a value.
    for (IOXWndControl* control : *model->FindControls(L"KIND"))
        control->SetControlValue(L"2");
    COXObject collected;
    model->CollectCardFieldValues(&collected);
    EXPECT_EQ(collected.GetValue(L"KIND"), L"2");
}

// When an element has both kinds of expression, the one for enabling decides. The visibility
// expression "0>1" is false, so a hidden element would show that it had been evaluated after all.
TEST_F(CardModelTest, EnableExpressionWinsOverVisibility) {
    AddCard(4, {Field(1, L"FLAG", 112), Field(2, L"DETAIL", 112,
                                              {{L"EnableControl", L"1"},
                                               {L"EnableExpress", L"@FLAG@>0"},
                                               {L"VisibleControl", L"1"},
                                               {L"VisibleExpress", L"0>1"}})});
    // With FLAG at 1 the expression becomes 1>0 and the element is enabled; with FLAG at 0 it
    // becomes 0>0 and the element is disabled.
    auto model = Open(4, L"<FLAG>1</FLAG>");
    IOXWndControl* detail = (*model->FindControls(L"DETAIL"))[0];
    EXPECT_TRUE(model->IsElementEnabled(detail));
    EXPECT_TRUE(model->IsElementShown(detail)) << "the visibility expression is not evaluated";
    model->GetValues().SetAt(L"FLAG", L"0");
    // A value set directly in the map does not go through a control, so the test asks for the
    // states to be worked out again.
    model->UpdateElementStates();
    EXPECT_FALSE(model->IsElementEnabled(detail));
}

// Act 5 writes STEP, act 6 checks the required fields and act 7 would write STEP again. The value
// left in STEP thus shows how far the list got.
TEST_F(CardModelTest, ActListStopsAtTheFailedCheckAndKeepsTheFirstAnswer) {
    AddCard(5, {Field(1, L"NAME", 112, {{L"IsNotNull", L"1"}, {L"Caption", L"名称"}}),
                Field(2, L"HIDDEN", 112, {{L"IsNotNull", L"1"}, {L"Visible", L"0"}})});
    AddAct(5, L"CallSetContextPresetValue",
           L"<PAM_SETCTXVALMETHOD>2</PAM_SETCTXVALMETHOD>"
           L"<PAM_FIELDNAME>STEP</PAM_FIELDNAME><PAM_FIELDVALUE>5</PAM_FIELDVALUE>");
    AddAct(6, L"CallCheckCardFieldsValid");
    AddAct(7, L"CallSetContextPresetValue",
           L"<PAM_SETCTXVALMETHOD>2</PAM_SETCTXVALMETHOD>"
           L"<PAM_FIELDNAME>STEP</PAM_FIELDNAME><PAM_FIELDVALUE>7</PAM_FIELDVALUE>");
    AddAct(8, L"CallDialogOnOK");
    AddAct(9, L"CallDialogOnCancel");
    AddAct(10, L"CallReturnCardFieldValue", L"<RETURNCARDFIELD>NAME</RETURNCARDFIELD>");
    auto model = Open(5);
    EXPECT_FALSE(Run(*model, L"5,6,7"));
    // The 5 proves two things: act 7 did not run after the failed check, and what act 5 did before
    // it was not taken back.
    EXPECT_EQ(model->GetValues().GetValue(L"STEP"), L"5");
    ASSERT_EQ(model->messages.size(), 1u);
    // One message for two empty required fields: the second is invisible, and the user could not
    // fill it in.
    EXPECT_EQ(model->messages[0], L"请输入 名称 不允许为空") << "the hidden required field does not fail";

    model->GetValues().SetAt(L"NAME", L"x");
    // Now NAME has a value, so the check passes and the list reaches act 8, which ends the dialog
    // with code 1.
    EXPECT_TRUE(Run(*model, L"6,999,8")) << "an unknown id is skipped";
    EXPECT_EQ(model->GetEndCode(), 1);
    EXPECT_NE(model->GetDialogResult().Find(L"PAM_RESULT"), -1);

    // A new model is needed because the first one already carries an end code and an answer.
    auto other = Open(5);
    (*other->FindControls(L"NAME"))[0]->SetControlValue(L"Tom");
    // Act 10 asks for the value of NAME to be returned and act 9 cancels the dialog in the same
    // run. The end code is that of the cancel, 2, and the result document says 0.
    EXPECT_TRUE(Run(*other, L"10,9"));
    EXPECT_EQ(other->GetEndCode(), 2);
    EXPECT_NE(other->GetDialogResult().Find(L"<PAM_RESULT>0</PAM_RESULT>"), -1) << "Cancel's answer wins";
}

// The timer's act adds 1 to N, which makes N a counter of the runs. The deal count of 3 has to
// stop the timer by itself.
TEST_F(CardModelTest, TimerRunsItsListUpToTheDealCount) {
    CSysCard* card = AddCard(6, {Field(1, L"N", 112)});
    AddAct(40, L"CallChangeCardFieldValue",
           L"<PAM_CHANGECARDFIELD>N</PAM_CHANGECARDFIELD><PAM_CHANGEVALUEMETHOD>5</PAM_CHANGEVALUEMETHOD>"
           L"<PAM_CHANGEVALUEEXPR>@N@+1</PAM_CHANGEVALUEEXPR>");
    card->SetProp(L"EnableTimer", L"1");
    card->SetProp(L"TimerSeconds", L"5");
    card->SetProp(L"TimerDealCount", L"3");
    // The list of acts to run at a tick, in the same form as for other events of the card.
    card->SetProp(L"WM_TIMER", L"40");
    auto model = Open(6, L"<N>0</N>");
    // The interval is returned in milliseconds: 5 seconds give 5000.
    EXPECT_EQ(model->StartCardTimers(), 5000);
    int ticks = 0;
    // The bound of 10 ends the loop when the timer does not stop, so a mistake in the count gives
    // a failed check and not a hanging test.
    while (ticks < 10 && model->IsTimerRunning()) {
        model->OnCardTimer();
        ++ticks;
    }
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(model->GetValues().GetValue(L"N"), L"3");
}

// Acts get the card's values by a number in their context, not by a pointer. A lookup of that
// number must give the model's own map while the dialog lives and null afterwards, so a late act
// cannot reach freed memory.
TEST_F(CardModelTest, RuntimePropIsARegistryIdThatDiesWithTheDialog) {
    AddCard(7, {Field(1, L"N", 112)});
    AddAct(50, L"CallCollectCardFieldsValue");
    auto model = Open(7);
    // Read before the model is destroyed, since the last check looks the number up after that.
    int id = model->GetValuesRegistryId();
    EXPECT_EQ(COXObjectRegistry::Find(id), &model->GetValues());
    // The context carries the number as decimal text inside its own element, which is the form an
    // act reads it in.
    CString context = model->BuildCurrentContext(nullptr, metadata.GetSysActInst(50));
    EXPECT_NE(
        context.Find(L"<PAM_CARDRUNTIMEPROP>" + COXStringHelper::toString(id) + L"</PAM_CARDRUNTIMEPROP>"),
        -1);
    EXPECT_NE(context.Find(L"CTX_AUTOCARDDIALOG"), -1);
    model.reset();
    EXPECT_EQ(COXObjectRegistry::Find(id), nullptr);
}

// A record stored without a value its page knows (a SHEETID left NULL by an import) runs the
// card's acts with the page's value, as its page's own acts do; a value the record has, one the
// user emptied and a new record's keep what the card gives.
TEST_F(CardModelTest, ActsOfARecordWithAnEmptyValueTakeThePagesValue) {
    ConfigSQL(L"CREATE TABLE ITEMS (ID INTEGER PRIMARY KEY, SHEETID INTEGER, TITLE VARCHAR(80))");
    // Record 1 lacks the sheet, record 3 lacks the title, and 2 and 4 have both. Records 2 and 4
    // are alike, so the difference between their cases comes from the user's action alone.
    ConfigSQL(L"INSERT INTO ITEMS VALUES (1, NULL, 'a'), (2, 7, 'a'), (3, 7, NULL), (4, 7, 'a')");
    COXSQLBuilder builder;
    app.RegisterInterface(L"GUID_WHATSQLBUILDER", &builder);
    COXObject key = FieldRow(1, L"ID", 2);
    // Marks the key column of the template.
    key.SetAt(L"PrimaryFlag", L"1");
    metadata.AddTemplate(40, L"ITEMS", L"ITEMS", L"ID",
                         {key, FieldRow(2, L"SHEETID", 2), FieldRow(3, L"TITLE", 0, 80)});
    CSysCard* card = AddCard(12, {Field(1, L"ID", 112), Field(2, L"SHEETID", 112), Field(3, L"TITLE", 112)});
    card->SetProp(L"SysResID", L"40");
    // Both parameters are filled from the card's values when the context is built. The brackets
    // around the title keep an empty value visible as "[]".
    AddAct(60, L"CallCollectCardFieldsValue",
           L"<PAM_READRECORDRESID>@SHEETID@</PAM_READRECORDRESID><PAM_TITLE>[@TITLE@]</PAM_TITLE>");
    struct Case {
        const char* name;
        int record;              // 0: a new record
        const wchar_t* emptied;  // a field the user empties, or null
        const wchar_t* sheet;
        // The page knows a sheet but no title, so record 3, with no title stored, has nothing to
        // take one from and stays at "[]".
        const wchar_t* title;
    } cases[] = {
        {"empty sheet from the page", 1, nullptr, L"3001", L"[a]"},
        {"the record's own sheet", 2, nullptr, L"7", L"[a]"},
        {"a name the page lacks stays empty", 3, nullptr, L"7", L"[]"},
        {"a sheet the user emptied stays empty", 4, L"SHEETID", L"", L"[a]"},
        {"a new record's sheet stays empty", 0, nullptr, L"", L"[]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SHEETID 3001 is the value of the page. Flag 4 with a record number opens that stored
        // record, flag 0 opens the card for a new one.
        auto model = Open(12, CString(), 0,
                          {{L"SHEETID", L"3001"},
                           {L"PAM_CARDCREATEFLAG", c.record ? L"4" : L"0"},
                           {L"PAM_RESID", L"40"},
                           {L"PAM_RESINSTID", COXStringHelper::toString(c.record)}});
        // Done after the card is open, so the stored value 7 has been read by then. The model must
        // tell a value the user removed from one that was missing in the record.
        if (c.emptied)
            (*model->FindControls(c.emptied))[0]->SetControlValue(L"");
        const CString context = model->BuildCurrentContext(nullptr, metadata.GetSysActInst(60));
        // An empty value appears as a self-closing element, so the text to search for has a
        // different form in that case.
        const CString sheet = *c.sheet
                                  ? L"<PAM_READRECORDRESID>" + CString(c.sheet) + L"</PAM_READRECORDRESID>"
                                  : CString(L"<PAM_READRECORDRESID/>");
        EXPECT_NE(context.Find(sheet), -1) << context.ToUtf8().GetString();
        EXPECT_NE(context.Find(L"<PAM_TITLE>" + CString(c.title) + L"</PAM_TITLE>"), -1);
    }
}

// Runs one act per way of working out a new field value and compares the controls with the
// expected text. "old" is the value T starts with, so it stands for "nothing changed": a failing
// query, an unknown method and a field that is not empty although the act asks for that all leave
// it.
TEST_F(CardModelTest, FieldChangeMethods) {
    ConfigSQL(L"CREATE TABLE PEOPLE (ID INT PRIMARY KEY, NAME VARCHAR(40))");
    ConfigSQL(L"INSERT INTO PEOPLE VALUES (5, 'Ann')");
    ConfigSQL(L"INSERT INTO PEOPLE VALUES (6, 'O''Brien')");
    // T is on the card twice, because a change of a field has to reach every control with its
    // name.
    AddCard(8, {Field(1, L"T", 112), Field(2, L"T", 112), Field(3, L"SRC", 112), Field(4, L"ID", 112),
                Field(5, L"WHO", 112)});
    struct Case {
        const char* name;
        const wchar_t* params;
        // The bound query looks for O'Brien and finds the record with ID 6. The two cases with the
        // pattern ([0-9]) on "a1b2" give "1" for the first match and "1,2" when several are asked
        // for. The hash of an empty text is an empty text, not the hash of zero bytes.
        const wchar_t* expected;
    } cases[] = {
        {"copy",
         L"<PAM_CHANGEVALUEMETHOD>0</PAM_CHANGEVALUEMETHOD><PAM_REFCARDFIELDNAME>SRC</PAM_REFCARDFIELDNAME>",
         L"src"},
        {"bound query",
         L"<PAM_CHANGEVALUEMETHOD>1</PAM_CHANGEVALUEMETHOD>"
         L"<PAM_SQLQUEERY>SELECT ID AS PAM_FIELDVALUE FROM PEOPLE WHERE NAME = @WHO@</PAM_SQLQUEERY>",
         L"6"},
        {"bad query",
         L"<PAM_CHANGEVALUEMETHOD>1</PAM_CHANGEVALUEMETHOD><PAM_SQLQUEERY>SELECT FROM</PAM_SQLQUEERY>",
         L"old"},
        {"value", L"<PAM_CHANGEVALUEMETHOD>2</PAM_CHANGEVALUEMETHOD><PAM_NEWFIELDVALUE>v</PAM_NEWFIELDVALUE>",
         L"v"},
        {"expression",
         L"<PAM_CHANGEVALUEMETHOD>5</PAM_CHANGEVALUEMETHOD><PAM_CHANGEVALUEEXPR>2*3</PAM_CHANGEVALUEEXPR>",
         L"6"},
        {"first match",
         L"<PAM_CHANGEVALUEMETHOD>6</PAM_CHANGEVALUEMETHOD><PAM_EXTRACTMETHOD>1</PAM_EXTRACTMETHOD>"
         L"<PAM_EXTRACTSTRING>a1b2</PAM_EXTRACTSTRING><PAM_REGULAREXPR>([0-9])</PAM_REGULAREXPR>",
         L"1"},
        {"all matches",
         L"<PAM_CHANGEVALUEMETHOD>6</PAM_CHANGEVALUEMETHOD><PAM_EXTRACTMETHOD>1</"
         L"PAM_EXTRACTMETHOD><PAM_EXTRACTMULT>1</PAM_EXTRACTMULT>"
         L"<PAM_EXTRACTSTRING>a1b2</PAM_EXTRACTSTRING><PAM_REGULAREXPR>([0-9])</PAM_REGULAREXPR>",
         L"1,2"},
        {"hash of empty",
         L"<PAM_CHANGEVALUEMETHOD>8</PAM_CHANGEVALUEMETHOD><PAM_MAKEHASHSTRING></PAM_MAKEHASHSTRING>", L""},
        {"hash",
         L"<PAM_CHANGEVALUEMETHOD>8</PAM_CHANGEVALUEMETHOD><PAM_MAKEHASHSTRING>abc</PAM_MAKEHASHSTRING>",
         L"A9993E364706816ABA3E25717850C26C9CD0D89D"},
        {"md5", L"<PAM_CHANGEVALUEMETHOD>9</PAM_CHANGEVALUEMETHOD><PAM_MAKEMD5STRING>abc</PAM_MAKEMD5STRING>",
         L"900150983CD24FB0D6963F7D28E17F72"},
        {"only when empty",
         L"<PAM_CHANGEFIELDISEMPTY>1</PAM_CHANGEFIELDISEMPTY><PAM_CHANGEVALUEMETHOD>2</PAM_CHANGEVALUEMETHOD>"
         L"<PAM_NEWFIELDVALUE>v</PAM_NEWFIELDVALUE>",
         L"old"},
        {"unknown method", L"<PAM_CHANGEVALUEMETHOD>42</PAM_CHANGEVALUEMETHOD>", L"old"},
    };
    // Raised before each use, so the acts take the ids from 61 on. Every case has its own act,
    // since the metadata keeps those added before.
    int id = 60;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // A fresh card per case, so the result of one method cannot be taken for that of the next.
        auto model = Open(8, L"<WHO>O'Brien</WHO><T>old</T><SRC>src</SRC>");
        // The field is named in lower case while the card has T, which checks that the name is
        // matched without regard to case.
        AddAct(++id, L"CallChangeCardFieldValue",
               CString(L"<PAM_CHANGECARDFIELD>t</PAM_CHANGECARDFIELD>") + row.params);
        // The result is not looked at, because the table mixes acts that work with some that
        // cannot. What counts is the value in the controls.
        Run(*model, COXStringHelper::toString(id));
        for (IOXWndControl* control : *model->FindControls(L"T"))
            EXPECT_EQ(control->GetControlValue(), row.expected);
    }
    // The preset query binds the card's values the same way.
    auto model = Open(8, L"<WHO>O'Brien</WHO>");
    // Here the name of the result column, FOUND, becomes the name of the value on the card.
    AddAct(90, L"CallSetContextPresetValue",
           L"<PAM_SETCTXVALMETHOD>1</PAM_SETCTXVALMETHOD>"
           L"<PAM_VALUESQL>SELECT ID AS FOUND FROM PEOPLE WHERE NAME = @WHO@</PAM_VALUESQL>");
    Run(*model, L"90");
    EXPECT_EQ(model->GetValues().GetValue(L"FOUND"), L"6");
    // The quote in the value was bound: the table is intact.
    COXObject record;
    CString error;
    ASSERT_TRUE(sqlClient.ReadQueryRecord(L"SELECT COUNT(*) AS N FROM PEOPLE", &record, 0, &error));
    // Both records are still there, so the quote in O'Brien did not end the text early and change
    // the statement.
    EXPECT_EQ(record.GetValue(L"N"), L"2");
}

// A save with no key inserts, and a save with a key updates. The test runs through both with one
// card, and first checks that an act limited to updates does not fall back to inserting.
TEST_F(CardModelTest, SaveInsertsThenUpdatesTheSameRowThroughTheSQLClient) {
    ConfigSQL(L"CREATE TABLE ITEMS (ID INTEGER PRIMARY KEY, TITLE VARCHAR(80))");
    COXSQLBuilder builder;
    app.RegisterInterface(L"GUID_WHATSQLBUILDER", &builder);
    ConfigSQL(L"CREATE TABLE SYSDBFLOWID(TABLENAME VARCHAR(50), FIELDNAME VARCHAR(50) NULL, MAXRECDID INT)");
    COXObject key = FieldRow(1, L"ID", 2);
    key.SetAt(L"PrimaryFlag", L"1");
    metadata.AddTemplate(40, L"ITEMS", L"ITEMS", L"ID", {key, FieldRow(2, L"TITLE", 0, 80)});
    CSysCard* card = AddCard(12, {Field(1, L"ID", 112), Field(2, L"TITLE", 112)});
    card->SetProp(L"SysResID", L"40");
    // Collecting comes before saving in each list: what the user typed sits in the controls, and
    // the save works on the values collected from them.
    AddAct(70, L"CallCollectCardFieldsValue");
    AddAct(71, L"CallSaveResRecord");
    AddAct(72, L"CallSaveResRecord", L"<PAM_ONLYUPDATE>1</PAM_ONLYUPDATE>");
    // The aggregates give exactly one row even over an empty table, so the count can be read
    // before anything was saved.
    auto rows = [&] {
        COXObject record;
        CString error;
        EXPECT_TRUE(sqlClient.ReadQueryRecord(
            L"SELECT COUNT(*) AS N, MAX(ID) AS ID, MAX(TITLE) AS T FROM ITEMS", &record, 0, &error))
            << error.ToUtf8().GetString();
        return record;
    };

    // The card has no ID, so there is no row to update. The act reports this by its result and not
    // by a message.
    auto updateOnly = Open(12, L"<TITLE>nothing</TITLE>");
    EXPECT_FALSE(Run(*updateOnly, L"70,72")) << "\"PAM_RESULT\" 0 stops the list";
    EXPECT_TRUE(updateOnly->messages.empty());
    EXPECT_EQ(rows().GetValue(L"N"), L"0") << "no key: nothing written";

    auto model = Open(12, L"<TITLE>O'Brien</TITLE>");
    ASSERT_TRUE(Run(*model, L"70,71"))
        << (model->messages.empty() ? std::string() : std::string(model->messages[0].ToUtf8().GetString()));
    COXObject first = rows();
    EXPECT_EQ(first.GetValue(L"N"), L"1");
    EXPECT_EQ(first.GetValue(L"T"), L"O'Brien");
    // This is what makes the next save an update. Without the id in the card's values the second
    // run would insert another row, and the count below would be 2.
    EXPECT_EQ(model->GetValues().GetValue(L"ID"), first.GetValue(L"ID")) << "the new id is written back";

    (*model->FindControls(L"TITLE"))[0]->SetControlValue(L"second");
    ASSERT_TRUE(Run(*model, L"70,71"));
    COXObject second = rows();
    EXPECT_EQ(second.GetValue(L"N"), L"1") << "the second save updates the same row";
    EXPECT_EQ(second.GetValue(L"T"), L"second");
}

// Opening a record that is gone must not turn the card into one for a new record. The user is told
// on opening and again on saving, and the table stays as it was.
TEST_F(CardModelTest, ACardOnAVanishedRecordSaysSoAndAddsNothing) {
    ConfigSQL(L"CREATE TABLE ITEMS (ID INTEGER PRIMARY KEY, TITLE VARCHAR(80))");
    COXSQLBuilder builder;
    app.RegisterInterface(L"GUID_WHATSQLBUILDER", &builder);
    ConfigSQL(L"CREATE TABLE SYSDBFLOWID(TABLENAME VARCHAR(50), FIELDNAME VARCHAR(50) NULL, MAXRECDID INT)");
    ConfigSQL(L"INSERT INTO ITEMS VALUES (7, 'kept')");
    COXObject key = FieldRow(1, L"ID", 2);
    key.SetAt(L"PrimaryFlag", L"1");
    COXObject title = FieldRow(2, L"TITLE", 0, 80);
    title.SetAt(L"FieldChnName", L"标题");
    metadata.AddTemplate(40, L"ITEMS", L"ITEMS", L"ID", {key, title});
    // The title is required, which the last part of the test needs. The part before it types a
    // title, so its save fails because of the record and not because of the empty field.
    CSysCard* card = AddCard(12, {Field(1, L"ID", 112), Field(2, L"TITLE", 112, {{L"IsNotNull", L"1"}})});
    card->SetProp(L"SysResID", L"40");
    // Position 0 is the database in which the test creates ITEMS and which the count below reads.
    card->SetProp(L"SQLExePos", L"0");
    AddAct(70, L"CallCollectCardFieldsValue");
    AddAct(71, L"CallSaveResRecord");
    auto count = [&] {
        COXObject record;
        EXPECT_TRUE(sqlClient.ReadQueryRecord(L"SELECT COUNT(*) AS N FROM ITEMS", &record, 0, nullptr));
        return record.GetValue(L"N");
    };
    // Opens a stored record of template 40 by its id. The id may be one that does not exist.
    auto opened = [&](int recordId) {
        return Open(12, CString(), 0,
                    {{L"PAM_CARDCREATEFLAG", L"4"},
                     {L"PAM_RESID", L"40"},
                     {L"PAM_RESINSTID", COXStringHelper::toString(recordId)}});
    };

    // The counterpart with an existing record: no message, and the title is shown. It proves that
    // the message below comes from the missing record and not from the way the card is opened.
    auto kept = opened(7);
    EXPECT_TRUE(kept->messages.empty());
    EXPECT_EQ((*kept->FindControls(L"TITLE"))[0]->GetControlValue(), L"kept");

    auto gone = opened(99);
    // The first message comes from opening. The save adds the second, so the total of 2 below
    // means one message per attempt.
    ASSERT_EQ(gone->messages.size(), 1u);
    EXPECT_EQ(gone->messages[0], L"记录已不存在，可能已被删除");
    (*gone->FindControls(L"TITLE"))[0]->SetControlValue(L"typed");
    EXPECT_FALSE(Run(*gone, L"70,71"));
    ASSERT_EQ(gone->messages.size(), 2u);
    EXPECT_EQ(gone->messages[1], L"记录已不存在，可能已被删除");
    EXPECT_EQ(count(), L"1") << "no new record stands in for the deleted one";

    // Opened without a record, the same card is a new one. Its empty title is now the reason for
    // the refusal, reported under the title of the template's field because the card's field has
    // no caption.
    auto fresh = Open(12);
    EXPECT_FALSE(Run(*fresh, L"70,71"));
    ASSERT_EQ(fresh->messages.size(), 1u);
    EXPECT_EQ(fresh->messages[0], L"请输入 标题 不允许为空") << "a field without a caption takes its title";
}

// A text longer than its column: SQLite keeps it whole; on MariaDB, which would cut it, the save
// stops with the field and its size, nothing written, the card as typed.
TEST_F(CardModelTest, ATextLongerThanItsColumnIsRefusedWhereTheEngineWouldCutIt) {
    struct Case {
        const char* engine;
        // Where the statements run, as passed to the SQL client: 0 is the SQLite database of the
        // test, 2 the one behind the registered user data accessor.
        int position;
        bool refused;
    };
    COXSQLBuilder builder;
    app.RegisterInterface(L"GUID_WHATSQLBUILDER", &builder);
    SetRunTimeParam(CString(L"CfgDatabaseType"), L"4");
    for (const Case& c : {Case{"SQLite", 0, false}, Case{"MariaDB", 2, true}}) {
        SCOPED_TRACE(c.engine);
        // Ids of this row's own: a template, a card and its two acts.
        const int resId = 40 + c.position, cardId = 12 + c.position, act = 70 + 10 * c.position;
        const CString acts = COXStringHelper::toString(act) + L"," + COXStringHelper::toString(act + 1);
        // Stays null in the SQLite round. At the end it tells whether there is anything to put
        // back.
        IDataAccessor* mariadb = nullptr;
        CString table = L"ITEMS";
        if (c.position == 2) {
            TestServer server;
            std::string reason;
            // Without a server this round is left out with a printed reason, and the test passes
            // on the SQLite round alone.
            if (TestServer::Find(server, reason) != 1) {
                std::cout << "MariaDB row skipped: " << reason << "\n";
                continue;
            }
            mariadb = dynamic_cast<IDataAccessor*>(app.CreateRuntimeObj(1038));
            ASSERT_NE(mariadb, nullptr);
            DBCONNINFO info;
            // Type 3 is MySQL in the list of kinds, which MariaDB shares.
            info.DatabaseType = 3;
            info.DBHost = server.host;
            info.DatabasePort = server.port;
            info.DBUserName = server.user;
            info.DBUserPswd = server.password;
            info.DatabaseName = server.database;
            mariadb->SetConnInfo(info);
            CString error;
            // Must succeed before the accessor is registered, since the rest of the round would
            // otherwise fail at every statement.
            ASSERT_TRUE(mariadb->Connect(&error)) << error.ToUtf8().GetString();
            app.RegisterInterface(L"GUID_USERDATAACCESSOR", dynamic_cast<CObject*>(mariadb));
            // The accessors write in the dialect of "CfgDatabaseType": all databases MariaDB here.
            SetRunTimeParam(CString(L"UserDatabaseType"), L"3");
            SetRunTimeParam(CString(L"CfgDatabaseType"), L"3");
            // The process id keeps test runs apart that use the same server at the same time.
            table = L"CARDCUT_" + Pid();
        }
        // Runs a statement on the database of this round and prints the engine's message when it
        // fails.
        auto exec = [&](const CString& sql) {
            CString error;
            EXPECT_TRUE(sqlClient.ExecuteSQL(sql, c.position, &error, nullptr)) << error.ToUtf8().GetString();
        };
        exec(L"DROP TABLE IF EXISTS " + table);
        // The limit of 5 is given twice, here to the engine and below to the template. The model's
        // refusal and the size in its message have to fit the column.
        exec(L"CREATE TABLE " + table + L" (ID INTEGER PRIMARY KEY, TITLE VARCHAR(5))");
        exec(L"INSERT INTO " + table + L" VALUES (7, 'old')");
        COXObject key = FieldRow(1, L"ID", 2);
        key.SetAt(L"PrimaryFlag", L"1");
        COXObject title = FieldRow(2, L"TITLE", 0, 5);
        title.SetAt(L"FieldChnName", L"标题");
        metadata.AddTemplate(resId, table.GetString(), table.GetString(), L"ID", {key, title});
        CSysCard* card = AddCard(cardId, {Field(1, L"ID", 112), Field(2, L"TITLE", 112)});
        card->SetProp(L"SysResID", COXStringHelper::toString(resId));
        card->SetProp(L"SQLExePos", COXStringHelper::toString(c.position));
        AddAct(act, L"CallCollectCardFieldsValue");
        AddAct(act + 1, L"CallSaveResRecord");
        // Joins the number of rows and the title, such as "1:old", so that one comparison shows
        // both a changed and an added row.
        auto stored = [&] {
            COXObject record;
            EXPECT_TRUE(sqlClient.ReadQueryRecord(L"SELECT COUNT(*) AS N, MAX(TITLE) AS T FROM " + table,
                                                  &record, c.position, nullptr));
            return record.GetValue(L"N") + L":" + record.GetValue(L"T");
        };

        auto model = Open(cardId, CString(), 0,
                          {{L"PAM_CARDCREATEFLAG", L"4"},
                           {L"PAM_RESID", COXStringHelper::toString(resId)},
                           {L"PAM_RESINSTID", L"7"}});
        ASSERT_EQ((*model->FindControls(L"TITLE"))[0]->GetControlValue(), L"old");
        (*model->FindControls(L"TITLE"))[0]->SetControlValue(L"标题长了一点");
        // The text typed has six characters for a column of five. The limit is one of characters:
        // in UTF-8 the same text takes 18 bytes.
        EXPECT_EQ(Run(*model, acts), c.refused ? FALSE : TRUE);
        if (c.refused) {
            ASSERT_EQ(model->messages.size(), 1u);
            EXPECT_EQ(model->messages[0], L"标题 的内容超过字段长度 5，未保存");
            EXPECT_EQ(stored(), L"1:old") << "nothing written";
            // The user must be able to shorten the text and save again, so the refusal may not
            // reset the control to the stored value.
            EXPECT_EQ((*model->FindControls(L"TITLE"))[0]->GetControlValue(), L"标题长了一点");
        } else {
            EXPECT_TRUE(model->messages.empty());
            EXPECT_EQ(stored(), L"1:标题长了一点") << "kept whole";
        }

        // The same limit for a new record, with six plain letters. It is run just for the engine
        // that refuses, where the count of 1 shows that no row was added.
        auto added = Open(cardId, L"<TITLE>abcdef</TITLE>");
        if (c.refused) {
            EXPECT_FALSE(Run(*added, acts));
            ASSERT_EQ(added->messages.size(), 1u);
            EXPECT_EQ(added->messages[0], L"标题 的内容超过字段长度 5，未保存");
            EXPECT_EQ(stored(), L"1:old") << "no record added";
        }
        // Puts back the fixture's accessor and both type settings before the MariaDB accessor is
        // released, so that nothing still registered refers to a released object. The table is
        // dropped first, while statements still go to that server.
        if (mariadb) {
            exec(L"DROP TABLE IF EXISTS " + table);
            app.RegisterInterface(L"GUID_USERDATAACCESSOR", dynamic_cast<CObject*>(userData));
            SetRunTimeParam(CString(L"UserDatabaseType"), L"4");
            SetRunTimeParam(CString(L"CfgDatabaseType"), L"4");
            mariadb->Release();
        }
    }
}

// An empty number on the card has to reach the table as NULL and not as 0. The cases cross stored
// and new records with empty, blank and typed numbers, and a column that may not be NULL turns the
// empty input into a refusal.
TEST_F(CardModelTest, NumbersLeftEmptyStayNullWhenSaved) {
    ConfigSQL(
        L"CREATE TABLE ITEMS (ID INTEGER PRIMARY KEY, TITLE VARCHAR(80), N INTEGER, P REAL, Q INTEGER NOT "
        L"NULL)");
    COXSQLBuilder builder;
    app.RegisterInterface(L"GUID_WHATSQLBUILDER", &builder);
    ConfigSQL(L"CREATE TABLE SYSDBFLOWID(TABLENAME VARCHAR(50), FIELDNAME VARCHAR(50) NULL, MAXRECDID INT)");
    ConfigSQL(L"INSERT INTO ITEMS VALUES (7, 'stored', NULL, NULL, 5)");
    COXObject key = FieldRow(1, L"ID", 2);
    key.SetAt(L"PrimaryFlag", L"1");
    // A column that may not be NULL: a number left empty there is asked for, never written as 0.
    COXObject required = FieldRow(5, L"Q", 2);
    // The rule comes from the template here; the card's own field for Q does not ask for a value.
    required.SetAt(L"IsNotNull", L"1");
    metadata.AddTemplate(
        40, L"ITEMS", L"ITEMS", L"ID",
        {key, FieldRow(2, L"TITLE", 0, 80), FieldRow(3, L"N", 2), FieldRow(4, L"P", 3), required});
    CSysCard* card = AddCard(12, {Field(1, L"ID", 112), Field(2, L"TITLE", 112), Field(3, L"N", 112),
                                  Field(4, L"P", 112), Field(5, L"Q", 112)});
    card->SetProp(L"SysResID", L"40");
    card->SetProp(L"SQLExePos", L"0");
    AddAct(70, L"CallCollectCardFieldsValue");
    AddAct(71, L"CallSaveResRecord");

    struct Case {
        const char* what;
        int recordId;            // 0: a new record
        // Pasted into the UPDATE as it stands, so "NULL" is the keyword there and "9" a number.
        const wchar_t* storedN;  // record 7's N before ("NULL" for NULL)
        const wchar_t* typedN;
        const wchar_t* typedQ;
        const wchar_t* savedN;  // "NULL" for a NULL column; nullptr: refused, nothing saved
        const wchar_t* savedQ;
    };
    const Case cases[] = {
        {"a stored record's empty numbers stay NULL", 7, L"NULL", L"", L"5", L"NULL", L"5"},
        {"blanks are no number", 7, L"NULL", L"  ", L"5", L"NULL", L"5"},
        {"a number typed is written", 7, L"NULL", L"42", L"5", L"42", L"5"},
        {"a stored number the user empties is NULL", 7, L"9", L"", L"5", L"NULL", L"5"},
        {"so is one emptied to blanks", 7, L"9", L" ", L"6", L"NULL", L"6"},
        {"a new record's empty numbers are NULL", 0, L"NULL", L"", L"1", L"NULL", L"1"},
        {"a new record's number typed is written", 0, L"NULL", L"-3", L"1", L"-3", L"1"},
        {"a required number emptied is asked for", 7, L"9", L"4", L"", nullptr, nullptr},
        {"and blanks there too", 7, L"9", L"4", L" ", nullptr, nullptr},
        {"a new record's required number left empty is asked for", 0, L"NULL", L"", L"", nullptr, nullptr},
    };
    // Reads one row of aggregates for the given condition. A NULL in N or P is turned into the
    // text NULL, which cannot be confused with an empty text or a 0. For a single row MAX gives
    // that row's own value.
    auto read = [&](const CString& where) {
        COXObject row;
        CString error;
        EXPECT_TRUE(sqlClient.ReadQueryRecord(
            L"SELECT COUNT(*) AS ROWSN, MAX(TITLE) AS TITLE, MAX(CASE WHEN N IS NULL THEN 'NULL' ELSE N END) "
            L"AS N, "
            L"MAX(CASE WHEN P IS NULL THEN 'NULL' ELSE P END) AS P, MAX(Q) AS Q FROM ITEMS WHERE " +
                where,
            &row, 0, &error))
            << error.ToUtf8().GetString();
        return row;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Takes away the records added by earlier cases, and the next statement resets record 7.
        // Every case therefore starts from exactly one row with known values.
        ConfigSQL(L"DELETE FROM ITEMS WHERE ID <> 7");
        ConfigSQL(CString(L"UPDATE ITEMS SET TITLE = 'stored', N = ") + c.storedN +
                  L", P = NULL, Q = 5 WHERE ID = 7");
        auto model = c.recordId ? Open(12, CString(), 0,
                                       {{L"PAM_CARDCREATEFLAG", L"4"},
                                        {L"PAM_RESID", L"40"},
                                        {L"PAM_RESINSTID", COXStringHelper::toString(c.recordId)}})
                                : Open(12);
        (*model->FindControls(L"TITLE"))[0]->SetControlValue(L"saved");
        (*model->FindControls(L"N"))[0]->SetControlValue(c.typedN);
        (*model->FindControls(L"Q"))[0]->SetControlValue(c.typedQ);
        const bool saved = Run(*model, L"70,71");
        // The refused cases: besides the message, the whole table is compared with its state
        // before the save. TITLE and N were typed as well, so they show that no part of the record
        // was written.
        if (!c.savedN) {
            EXPECT_FALSE(saved);
            ASSERT_EQ(model->messages.size(), 1u);
            EXPECT_EQ(model->messages[0], L"请输入 Q 不允许为空");
            // A condition that is true for every row, so a record added by mistake would be
            // counted too.
            COXObject all = read(L"1 = 1");
            EXPECT_EQ(all.GetValue(L"ROWSN"), L"1") << "no new record";
            EXPECT_EQ(all.GetValue(L"TITLE"), L"stored");
            EXPECT_EQ(all.GetValue(L"N"), CString(c.storedN));
            EXPECT_EQ(all.GetValue(L"Q"), L"5");
            continue;
        }
        ASSERT_TRUE(saved) << (model->messages.empty()
                                   ? std::string()
                                   : std::string(model->messages[0].ToUtf8().GetString()));
        // The id is taken from the card's values, which works for both kinds of case: a stored
        // record has it from the start and a new one gets it from the save.
        COXObject row = read(L"ID = " + model->GetValues().GetValue(L"ID"));
        EXPECT_EQ(row.GetValue(L"TITLE"), L"saved");
        EXPECT_EQ(row.GetValue(L"N"), CString(c.savedN));
        // P is not touched by any case, which makes it the check that a REAL column left alone
        // stays NULL too.
        EXPECT_EQ(row.GetValue(L"P"), L"NULL");
        EXPECT_EQ(row.GetValue(L"Q"), CString(c.savedQ));
    }
}

// A document with a wrong closing tag returns 0 and leaves the control at "one". The next call
// uses the same content with the tag corrected, returns 1 and is taken over, so the first result
// was due to the mistake in the XML alone.
TEST_F(CardModelTest, ValuesDocumentsThatDoNotParseChangeNothing) {
    AddCard(9, {Field(1, L"A", 112)});
    auto model = Open(9, L"<A>one</A>");
    EXPECT_EQ(model->SetCardValuesXml(L"<ROOT><A>two</ROOT>"), 0);
    EXPECT_EQ((*model->FindControls(L"A"))[0]->GetControlValue(), L"one");
    EXPECT_EQ(model->SetCardValuesXml(L"<ROOT><A>two</A></ROOT>"), 1);
    EXPECT_NE(model->GetCardValuesXml().Find(L"<A>two</A>"), -1);
}

// Checks the window arithmetic as plain functions, from properties to numbers, with no window or
// model involved.
TEST(CardWindowLayoutTest, FramesPlacementsAndAnchors) {
    COXObject framed = Row({{L"Border", L"1"}, {L"Width", L"300"}, {L"Height", L"200"}});
    CardFrame frame = ComputeCardFrame(framed, false, false, 0, 0);
    EXPECT_EQ(frame.width, 300);
    // The height grows from 200 to 223, 23 more for the caption, while the width stays at 300.
    EXPECT_EQ(frame.height, 223);
    EXPECT_TRUE(frame.center);
    EXPECT_TRUE(frame.caption);
    EXPECT_FALSE(frame.resizable);

    COXObject plain =
        Row({{L"Border", L"0"}, {L"Xpos", L"0"}, {L"Ypos", L"50"}, {L"Width", L"100"}, {L"Height", L"80"}});
    frame = ComputeCardFrame(plain, false, false, 7, 9);
    // Without a border the frame takes the position from the last two arguments, 7 and 9, for an
    // Xpos of 0 and a Ypos of 50. Having no caption, it also keeps its height of 80.
    EXPECT_EQ(frame.x, 7);
    EXPECT_EQ(frame.y, 9);
    EXPECT_EQ(frame.height, 80);

    COXObject embedded = Row(
        {{L"Border", L"1"}, {L"Caption", L"x"}, {L"Center", L"1"}, {L"Width", L"10"}, {L"Height", L"10"}});
    // The second argument marks the card as embedded. It then loses its border and is not centred,
    // although its properties ask for both.
    frame = ComputeCardFrame(embedded, true, false, 0, 0);
    EXPECT_EQ(frame.borderKind, 0);
    EXPECT_FALSE(frame.center);

    struct Case {
        // Six integers separated by commas. Five of them, a letter in place of a number and an
        // empty text are refused.
        const wchar_t* text;
        bool ok;
    } positions[] = {
        {L"100,100,500,400,1,0", true}, {L"100,100,500,400,1", false}, {L"a,1,2,3,4,5", false}, {L"", false}};
    for (const Case& row : positions) {
        SCOPED_TRACE(CString(row.text).ToUtf8().GetString());
        CardPlacement placement;
        EXPECT_EQ(ParseDialogPosition(row.text, placement), row.ok);
        if (row.ok) {
            // The third and fourth numbers are the right and bottom edges and not sizes: 500 - 100
            // = 400 wide and 400 - 100 = 300 high.
            EXPECT_EQ(placement.right - placement.left, 400);
            EXPECT_EQ(placement.bottom - placement.top, 300);
            // Writing the placement back must give the same text, so the two numbers behind the
            // rectangle have to be kept as well.
            EXPECT_EQ(FormatDialogPosition(placement), row.text);
        }
    }
    int x = 0, y = 0;
    // Anchors are returned on a scale from 0 to 100: 7 gives 0 and 100, 9 gives 100 and 100. A
    // number with no anchor, such as 12, sets x to -1.
    GetAnchorPoint(7, x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 100);
    GetAnchorPoint(9, x, y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 100);
    GetAnchorPoint(12, x, y);
    EXPECT_EQ(x, -1);
}

namespace {

// The application SQL service as far as a card's record goes: one stored row, which an update
// sent with the values it was read with writes only while they are still the stored ones. A row
// gone reads as no values and refuses an update, as the application's SQL server does.
class StoredRowService : public FakeSQLService {
public:
    // Tells two outcomes apart that both bring no values: a failed read returns 0, while a deleted
    // row returns 1 and leaves the output as it was.
    int ReadBatchQuery(CArray<EXESQLITEM*>*, COXObject* out, int, CString*) override {
        if (readFails)
            return 0;
        if (!gone)
            out->Append(stored);
        return 1;
    }
    int UpdateResTableRecord(int, int, COXObject* record, int, int, CString* error, int* failCode) override {
        // Recorded before any check, so refused attempts are in the list as well. The last entry
        // is the most recent attempt.
        sent.push_back(*record);
        if (gone) {
            *error = L"记录已不存在，可能已被其他用户删除";
            *failCode = kChangedSinceRead;
            return 0;
        }
        COXObject read;
        // The values the card last read travel inside the record, as XML under a key of their own.
        // With "read" in there and "theirs" stored, the update is refused; with equal titles it is
        // written.
        read.FromXML(record->GetValue(kReadValuesKey));
        if (read.GetValue(L"TITLE") != stored.GetValue(L"TITLE")) {
            *error = L"记录在读取后已被其他用户修改，本次修改未保存";
            *failCode = kChangedSinceRead;
            return 0;
        }
        // Just the title is taken over, as the one field these tests change.
        stored.SetAt(L"TITLE", record->GetValue(L"TITLE"));
        return 1;
    }

    // Tests write to it directly to play the other user.
    COXObject stored;
    std::vector<COXObject> sent;
    bool readFails = false;
    bool gone = false;
};

}  // namespace

// A save refused since another user changed the record says so and offers the stored record: no
// keeps what was typed, yes shows the stored values, whose save then goes through.
TEST_F(CardModelTest, ASaveOverAnotherUsersChangeOffersTheStoredRecord) {
    StoredRowService rows;
    app.RegisterInterface(L"GUID_OVAPPSQLSERVER", &rows);
    COXSQLBuilder builder;
    app.RegisterInterface(L"GUID_WHATSQLBUILDER", &builder);
    FakeGuiHost host;
    app.SetGuiHost(&host);
    rows.stored = Row({{L"ID", L"7"}, {L"TITLE", L"read"}});
    COXObject key = FieldRow(1, L"ID", 2);
    key.SetAt(L"PrimaryFlag", L"1");
    metadata.AddTemplate(40, L"ITEMS", L"ITEMS", L"ID", {key, FieldRow(2, L"TITLE", 0, 80)});
    CSysCard* card = AddCard(12, {Field(1, L"ID", 112), Field(2, L"TITLE", 112)});
    card->SetProp(L"SysResID", L"40");
    // Position 1 sends the card's reads and updates to the application's SQL service, which is the
    // StoredRowService registered above.
    card->SetProp(L"SQLExePos", L"1");
    AddAct(70, L"CallCollectCardFieldsValue");
    AddAct(71, L"CallSaveResRecord", L"<PAM_ONLYUPDATE>1</PAM_ONLYUPDATE>");
    auto model = Open(12, CString(), 0,
                      {{L"PAM_CARDCREATEFLAG", L"4"}, {L"PAM_RESID", L"40"}, {L"PAM_RESINSTID", L"7"}});
    IOXWndControl* title = (*model->FindControls(L"TITLE"))[0];
    // The card now holds "read" as the value it was read with. The changes below are measured
    // against it.
    ASSERT_EQ(title->GetControlValue(), L"read");

    rows.stored.SetAt(L"TITLE", L"theirs");  // another user's save
    title->SetControlValue(L"mine");
    // Yes while the stored record cannot be read (the server gone): what was typed stays.
    rows.readFails = true;
    // The user agrees to read the record again, but that read fails. The typed text must then
    // survive, as there is nothing to show in its place.
    host.questionAnswer = IDYES;
    EXPECT_FALSE(Run(*model, L"70,71"));
    EXPECT_EQ(title->GetControlValue(), L"mine");
    ASSERT_EQ(model->messages.size(), 1u);
    // Find returning 0 means that the message begins with this text; the rest of it is left open.
    EXPECT_EQ(model->messages[0].Find(L"记录未能重新读取"), 0) << model->messages[0].GetString();
    // Emptied so that the check in the loop below counts only messages from its own saves.
    model->messages.clear();
    rows.readFails = false;
    // No has to come before yes. After yes the card holds the stored values as its last read ones,
    // and the next save would no longer be refused.
    for (int answer : {IDNO, IDYES}) {
        host.questionAnswer = answer;
        // Boxes from the earlier attempt are already in the list, so the test compares with the
        // count before the save.
        const size_t asked = host.Boxes().size();
        EXPECT_FALSE(Run(*model, L"70,71")) << "the card stays open";
        ASSERT_EQ(host.Boxes().size(), asked + 1);
        const FakeGuiHost::Box box = host.Boxes().back();
        // The mask leaves the bits for the buttons, so an icon or a default button in the style
        // does not matter.
        EXPECT_EQ(box.style & MB_TYPEMASK, MB_YESNO);
        EXPECT_EQ(box.text.Find(L"记录在读取后已被其他用户修改，本次修改未保存"), 0);
        EXPECT_NE(box.text.Find(L"是否重新读取该记录"), -1);
        EXPECT_TRUE(model->messages.empty()) << "one box, no second error";
        EXPECT_EQ(rows.stored.GetValue(L"TITLE"), L"theirs") << "nothing written";
        EXPECT_EQ(title->GetControlValue(), answer == IDNO ? L"mine" : L"theirs");
    }
    // The stored record shown, the next save goes through, and so does one right after it.
    for (const wchar_t* typed : {L"mine again", L"mine once more"}) {
        title->SetControlValue(typed);
        // The second round shows that a successful save also renews the values the card counts as
        // read. Otherwise it would send the old title, no longer the stored one, and be refused as
        // another user's change.
        EXPECT_TRUE(Run(*model, L"70,71"));
        EXPECT_EQ(rows.stored.GetValue(L"TITLE"), typed);
    }
    ASSERT_FALSE(rows.sent.empty());
    COXObject read;
    read.FromXML(rows.sent.back().GetValue(kReadValuesKey));
    EXPECT_EQ(read.GetValue(L"TITLE"), L"mine again") << "the save was sent with the values last read";
    // The host is a local object, so the application must let go of it before the test ends.
    app.SetGuiHost(nullptr);
}

// A save of a record another user deleted since the card read it says so alone and keeps what was
// typed (before, it offered to read the record again, and yes emptied the card's fields).
TEST_F(CardModelTest, ASaveOfARecordAnotherUserDeletedSaysSoAndKeepsWhatWasTyped) {
    StoredRowService rows;
    app.RegisterInterface(L"GUID_OVAPPSQLSERVER", &rows);
    COXSQLBuilder builder;
    app.RegisterInterface(L"GUID_WHATSQLBUILDER", &builder);
    FakeGuiHost host;
    app.SetGuiHost(&host);
    rows.stored = Row({{L"ID", L"7"}, {L"TITLE", L"read"}});
    COXObject key = FieldRow(1, L"ID", 2);
    key.SetAt(L"PrimaryFlag", L"1");
    metadata.AddTemplate(40, L"ITEMS", L"ITEMS", L"ID", {key, FieldRow(2, L"TITLE", 0, 80)});
    CSysCard* card = AddCard(12, {Field(1, L"ID", 112), Field(2, L"TITLE", 112)});
    card->SetProp(L"SysResID", L"40");
    card->SetProp(L"SQLExePos", L"1");
    AddAct(70, L"CallCollectCardFieldsValue");
    AddAct(71, L"CallSaveResRecord", L"<PAM_ONLYUPDATE>1</PAM_ONLYUPDATE>");
    auto model = Open(12, CString(), 0,
                      {{L"PAM_CARDCREATEFLAG", L"4"}, {L"PAM_RESID", L"40"}, {L"PAM_RESINSTID", L"7"}});
    IOXWndControl* title = (*model->FindControls(L"TITLE"))[0];
    ASSERT_EQ(title->GetControlValue(), L"read");

    // From here on the service reads no values and refuses updates with the text for a deleted
    // record. The failure code is the same as for a changed record, so the model cannot decide by
    // the code alone.
    rows.gone = true;  // another user's delete
    title->SetControlValue(L"mine");
    // Yes is the answer that would do harm: if the question were asked, the card would read the
    // missing record again and the typed text could be lost.
    host.questionAnswer = IDYES;
    const size_t boxes = host.Boxes().size();
    EXPECT_FALSE(Run(*model, L"70,71")) << "the card stays open";
    // No new box from the host, and the one message arrives through ShowMessage with the service's
    // text unchanged.
    EXPECT_EQ(host.Boxes().size(), boxes) << "nothing to read again is offered";
    ASSERT_EQ(model->messages.size(), 1u);
    EXPECT_EQ(model->messages[0], L"记录已不存在，可能已被其他用户删除");
    EXPECT_EQ(title->GetControlValue(), L"mine");
    app.SetGuiHost(nullptr);
}
