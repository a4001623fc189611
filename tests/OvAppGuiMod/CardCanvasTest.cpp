// The card dialog's test mode without a card: the canvas document read as the dialog's properties
// and elements (group boxes before their children, names only), and what a broken canvas gives.
#include <gtest/gtest.h>

#include "OvAppGuiMod/GuiModTestWorld.h"
#include "OvAppGuiMod/cards/OXCardModel.h"
#include "OvComClient/metadata/SysActInstContext.h"

using namespace AutoCardDialog;

class CardCanvasTest : public GuiModTest {
protected:
    std::unique_ptr<COXCardModel> Open(const CString& canvas) {
        auto model = std::make_unique<COXCardModel>();
        ReleaseObjectPtr<ISysActInstContext> context(CreateActInstContext());
        context->SetArg(L"TestDialogFlag", L"1");
        context->SetArg(L"DialogCanvas", canvas);
        CString xml;
        context->BuildCallerContextsXML(xml);
        model->SetContextText(xml);
        EXPECT_EQ(model->InitCardDialog(), 1);
        return model;
    }
};

TEST_F(CardCanvasTest, BrokenCanvasesBuildNothing) {
    struct Row {
        const char* name;
        const wchar_t* canvas;
        int read;
        const wchar_t* error;
    } rows[] = {
        {"empty", L"", -1, L""},
        {"not XML", L"<ROOT><Dialog Width='1'></ROOT>", -1, L""},
        {"no Dialog", L"<ROOT><Window Width='100'/></ROOT>", 0, L"未能在XML中找到Dialog结点"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto model = Open(row.canvas);
        COXObject props;
        CString error;
        EXPECT_EQ(model->ReadCanvasDialog(props, &error), row.read);
        EXPECT_EQ(error, row.error);
        EXPECT_FALSE(model->CreateCanvasElements());
        EXPECT_TRUE(model->GetControls().empty());
    }
}

TEST_F(CardCanvasTest, DialogAttributesAndElementsInDocumentOrder) {
    auto model = Open(
        L"<ROOT><Dialog Width='200' Height='100' Caption='Canvas'>"
        L"<ELEMENT ELEMENTTYPE='115' FieldName='BOX' Left='0' Top='0' Width='180' Height='80'>"
        L"<ELEMENT ELEMENTTYPE='112' FieldName='INNER' Left='10' Top='20' Width='60' Height='20'/>"
        L"</ELEMENT>"
        L"<ELEMENT ELEMENTTYPE='110' FieldName='OK' Caption='OK' Left='10' Top='10' Width='60' Height='20'/>"
        L"<ELEMENT ELEMENTTYPE='999' FieldName='GHOST'/>"
        L"<ELEMENT ELEMENTTYPE='112' FieldName='AFTER' Left='80' Top='10' Width='60' Height='20'/>"
        L"</Dialog></ROOT>");
    COXObject props;
    ASSERT_EQ(model->ReadCanvasDialog(props, nullptr), 1);
    EXPECT_EQ(props.GetValue(L"Width"), L"200");
    EXPECT_EQ(props.GetValue(L"Caption"), L"Canvas");
    EXPECT_TRUE(model->CreateCanvasElements());
    // The group box (number 1) comes before its child; the button takes 3, the unknown kind 4
    // (buttons and group boxes carry no value name).
    struct Expect {
        const wchar_t* name;
        const wchar_t* tab;
    } expected[] = {{L"INNER", L"2"}, {L"AFTER", L"5"}};
    for (const Expect& row : expected) {
        SCOPED_TRACE(CString(row.name).ToUtf8().GetString());
        const auto* controls = model->FindControls(row.name);
        ASSERT_NE(controls, nullptr);
        EXPECT_EQ((*controls)[0]->GetPropertyValue(L"TABORDER"), row.tab);
    }
    EXPECT_EQ(model->FindControls(L"GHOST"), nullptr);
    // Canvas elements are in the name map only.
    EXPECT_TRUE(model->GetControls().empty());
}
