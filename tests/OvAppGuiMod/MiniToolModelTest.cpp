// The mini tool bar's model without a window: bar codes and sections, elements, values, states,
// element acts and contexts.
#include <gtest/gtest.h>

#include "OvAppGuiMod/GuiModTestWorld.h"
#include "OvAppGuiMod/cards/OXMiniToolModel.h"
#include "common/AppLogCapture.h"
#include "common/NullServices.h"

namespace {

using AutoCardDialog::COXMiniToolModel;

// Answers texts by "section/id"; the default otherwise.
class LanguageStandIn : public CObject, public NullLanguagePackage {
public:
    CString GetLanguageString(const wchar_t* id, const wchar_t* defaultText,
                              const wchar_t* section) override {
        // The section is part of the key, so a text registered under another section is not found
        // and the default is returned. A null default becomes an empty string.
        CString key = CString(section) + L"/" + id;
        auto it = texts.find(key.GetString());
        return it != texts.end() ? CString(it->second.c_str()) : CString(defaultText ? defaultText : L"");
    }
    std::map<std::wstring, std::wstring> texts;
};

// Makes a tool-bar button row with usual values derived from the name: "Go" gets the code BTN_Go
// and the text Go. The extra pairs are set last, so they can add a field or replace one of these.
COXObject Button(int id, int type, const wchar_t* name,
                 std::initializer_list<std::pair<const wchar_t*, CString>> more = {}) {
    COXObject row = Row({{L"ButtonID", COXStringHelper::toString(id)},
                         {L"ButtonType", COXStringHelper::toString(type)},
                         {L"ButtonName", name},
                         {L"ButtonCode", CString(L"BTN_") + name},
                         {L"ButtonText", name},
                         {L"Visible", L"1"}});
    for (const auto& [key, value] : more)
        row.SetAt(key, value);
    return row;
}

class MiniToolModelTest : public GuiModTest {
protected:
    void SetUp() override {
        GuiModTest::SetUp();
        app.RegisterInterface(L"GUID_LANGUAGEPACKAGE", &language);
        ResetServiceCaches();
    }
    LanguageStandIn language;
};

TEST_F(MiniToolModelTest, BarCodesSectionsAndTitles) {
    struct Case {
        int id;
        const wchar_t* code;
    };
    CString appName = app.GetAppFileName();
    // The language section is the upper-case application file name, an underscore and the bar
    // code, so the expected value is built in the same way.
    appName.MakeUpper();
    // The bar code pads the id to two digits: 7 becomes APPTOOLBAR07, while 12 already fills both.
    for (const Case& row : {Case{7, L"APPTOOLBAR07"}, Case{12, L"APPTOOLBAR12"}}) {
        SCOPED_TRACE(row.id);
        AddToolBar(row.id, Row({{L"Caption", L"Default title"}, {L"ShowCaption", L"1"}}), {});
        CString section = appName + L"_" + row.code;
        // For bar 7 the key ends in ID_APPTOOLBAR07_TITLE. A text found there wins over the
        // Caption "Default title" of the bar's row.
        language.texts[(section + L"/ID_" + row.code + L"_TITLE").GetString()] = L"Bar title";
        COXMiniToolModel model;
        ASSERT_TRUE(model.LoadMiniToolBar(row.id));
        EXPECT_EQ(model.GetBarCode(), row.code);
        EXPECT_EQ(model.GetLanguageSection(), section);
        EXPECT_EQ(model.GetLook().caption, L"Bar title");
    }
    COXMiniToolModel model;
    // No bar 99 was added, and loading it answers false.
    EXPECT_FALSE(model.LoadMiniToolBar(99));
}

TEST_F(MiniToolModelTest, ElementsTakeIdsWidthsAndOnlyTheButtonsVisibleAtLoad) {
    // Has to be set before loading, since the visibility expression is worked out then: "@SHOW@>0"
    // becomes 0>0, and button 4 is left out.
    app.SetAppRunTimeParam(L"SHOW", L"0");
    AddToolBar(
        3, Row({}),
        {Button(1, 110, L"Go"), Button(2, 0, L"Sep"), Button(3, 112, L"Find", {{L"ButtonWidth", L"40"}}),
         Button(4, 110, L"Hidden", {{L"VisibleControl", L"1"}, {L"VisibleExpress", L"@SHOW@>0"}}),
         Button(5, 999, L"Unknown")});
    COXMiniToolModel model;
    ASSERT_TRUE(model.LoadMiniToolBar(3));
    // Five rows give two elements. The separator, the button hidden at load and the unknown type
    // 999 make none.
    ASSERT_EQ(model.GetElements().size(), 2u);
    IOXWndControl* go = model.FindElement(L"go");
    IOXWndControl* find = model.FindElement(L"FIND");
    ASSERT_TRUE(go && find);
    // Go names no ButtonWidth and gets 100; Find brings its own 40.
    EXPECT_EQ(go->GetWidth(), 100);
    EXPECT_EQ(find->GetWidth(), 40);
    // Ids count up from 8192 in row order. The separator between Go and Find takes none, so Find
    // follows directly with 8193. With 8194 used by the unknown type, the hidden button took none
    // either, and the next free id is 8195.
    EXPECT_EQ(go->GetControlID(), 8192);
    EXPECT_EQ(find->GetControlID(), 8193);
    EXPECT_EQ(go->GetPropertyValue(L"Appearance"), L"1");
    EXPECT_EQ(go->GetPropertyValue(L"TabOrder"), L"1");
    EXPECT_EQ(find->GetPropertyValue(L"TabOrder"), L"2");
    // The value-carrying element is in the values; the button is not.
    CString value;
    // Lookup tells a present but empty value from a missing one, which comparing the text alone
    // could not do.
    EXPECT_TRUE(model.GetElementValues().Lookup(L"Find", value));
    EXPECT_FALSE(model.GetElementValues().Lookup(L"Go", value));

    // A later true expression does not bring the hidden button.
    app.SetAppRunTimeParam(L"SHOW", L"1");
    COXObject data = Row({{L"SHOW", L"1"}});
    model.UpdateContextData(&data);
    EXPECT_EQ(model.FindElement(L"Hidden"), nullptr);

    // Loading the same id again rebuilds nothing.
    const IOXWndControl* before = model.GetElements()[0];
    // The comparison below is by address: the element is the same object, so pointers taken from
    // the model survive a repeated load.
    EXPECT_TRUE(model.LoadMiniToolBar(3));
    EXPECT_EQ(model.GetElements()[0], before);
    // The unknown element type took an id too.
    EXPECT_EQ(model.GetNextResourceId(), 8195u);
}

TEST_F(MiniToolModelTest, EventsReachTheOwnerOnlyWithActs) {
    // Both elements have the same type and differ in the act list under CBN_SELCHANGE, which only
    // Busy has. That list decides whether a change is passed to the owner.
    AddToolBar(4, Row({}),
               {Button(1, 113, L"Quiet", {{L"Type", L"1"}}),
                Button(2, 113, L"Busy", {{L"Type", L"1"}, {L"CBN_SELCHANGE", L"501,502"}})});
    COXMiniToolModel model;
    ASSERT_TRUE(model.LoadMiniToolBar(4));
    struct OwnerLog : IOXEventHandler {
        // Looks for Busy in the values handed over with the event, to show that the model takes
        // the new value before it tells the owner.
        void HandleWndEvent(IOXWndEvent* event, COXObject* values) override {
            names.push_back(event->GetEventName());
            CString value;
            busyTaken = values && values->Lookup(L"Busy", value);
        }
        std::vector<CString> names;
        bool busyTaken = false;
    } owner;
    // Without an owner handler nothing runs; the value is still taken.
    model.FindElement(L"Busy")->SetControlValue(L"b0");
    model.SetOXEventHandler(&owner);
    model.FindElement(L"Quiet")->SetControlValue(L"q1");
    EXPECT_TRUE(owner.names.empty());
    CString value;
    // The change of Quiet raised no event, yet its value is kept for later contexts and acts.
    EXPECT_TRUE(model.GetElementValues().Lookup(L"Quiet", value));
    model.FindElement(L"Busy")->SetControlValue(L"b1");
    // One event only: b0 was set before the owner was attached, and the two act instances 501 and
    // 502 of Busy share a single event.
    ASSERT_EQ(owner.names.size(), 1u);
    EXPECT_EQ(owner.names[0], L"CBN_SELCHANGE");
    EXPECT_TRUE(owner.busyTaken);
}

TEST_F(MiniToolModelTest, ElementActsAndContexts) {
    AddActInst(601, L"ResetComboBoxContent");
    AddActInst(602, L"ShowGrid", L"<ROOT><PAM_FILTER>@KIND@-@MISSING@</PAM_FILTER></ROOT>", L"Grid");
    AddToolBar(5, Row({}), {Button(1, 113, L"Kind", {{L"Type", L"2"}})});
    COXMiniToolModel model;
    // The bar's context names its act instance; the bar id comes from the context.
    COXObject args = Row({{L"PAM_MINITOOLBARID", L"5"}});
    // The context is built for act instance 602 and carries bar id 5, so CreateMiniToolBar needs
    // no other argument to find its bar.
    CString context = app.BuildCurrentContext(&args, metadata.GetSysActInst(602), nullptr, nullptr);
    ASSERT_TRUE(model.CreateMiniToolBar(context));
    EXPECT_EQ(model.GetToolBarID(), 5);
    // The last argument given for act instance 602, Grid, becomes the suffix of the context name.
    EXPECT_EQ(model.GetContextName(), L"CTX_MiniTool_Grid");
    COXObject values = Row({{L"KIND", L"news"}});
    CString built = model.BuildCurrentContext(&values, metadata.GetSysActInst(602));
    EXPECT_NE(built.Find(L"CTX_MiniTool_Grid"), -1);
    // In "@KIND@-@MISSING@" the first macro takes news and the second, which has no value, becomes
    // empty. The result is "news-".
    EXPECT_NE(built.Find(L"news-"), -1);

    {
        AppLogCapture log;
        // An unknown element name is reported in the log as well as by the result, so the log is
        // captured around this call.
        EXPECT_FALSE(model.InvokeMiniToolElementAct(L"NoSuch", metadata.GetSysActInst(601), L""));
        bool logged = false;
        for (const CString& line : log.WideLines())
            logged = logged || line.Find(L"未能找到对话框元素名称为:NoSuch的控件") != -1;
        EXPECT_TRUE(logged);
    }
    // The element is found although its name is written in lower case. An empty name finds nothing
    // and answers false.
    EXPECT_TRUE(model.InvokeMiniToolElementAct(L"kind", metadata.GetSysActInst(601), L""));
    EXPECT_FALSE(model.InvokeMiniToolElementAct(L"", metadata.GetSysActInst(601), L""));

    // A model that was given no context has the plain name without a suffix, and the static
    // callback with cookie 0 yields an empty text.
    COXMiniToolModel bare;
    EXPECT_EQ(bare.GetContextName(), L"CTX_MiniTool");
    EXPECT_EQ(COXMiniToolModel::BuildCurrentContextCallBack(nullptr, 602, 0), L"");
}

}  // namespace
