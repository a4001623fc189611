// What every card control kind shares, without a window: names, handlers, event suspension, the
// integer getters and the properties.
#include <gtest/gtest.h>

#include "OvAppGuiMod/GuiModTestWorld.h"

namespace {

using ControlContractTest = GuiModTest;

TEST_F(ControlContractTest, ControlNamesByKind) {
    struct Case {
        int classId;
        const wchar_t* fieldName;
        const wchar_t* expected;
    };
    const Case cases[] = {
        // Kinds with a name answer the field name; an empty field name gives an empty name.
        {112, L"TITLE", L"TITLE"},
        {112, L"", L""},
        {113, L"KIND", L"KIND"},
        {111, L"DONE", L"DONE"},
        {133, L"REF", L"REF"},
        {134, L"VIEW", L"VIEW"},
        // Kinds without a name.
        {110, L"GO", L""},
        {120, L"BAR", L""},
        {124, L"ANIM", L""},
        {115, L"GROUP", L""},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.classId);
        IOXWndControl* control = MakeControl(row.classId, {{L"FieldName", row.fieldName}});
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->GetControlName(), row.expected);
    }
    // A name set later replaces the one taken from the FieldName property.
    IOXWndControl* named = MakeControl(112, {{L"FieldName", L"TITLE"}});
    named->SetControlName(L"OTHER");
    EXPECT_EQ(named->GetControlName(), L"OTHER");
}

// Registration is a set, not a count: the second add changes nothing, and a single remove is
// enough to silence the handler, which the unchanged log size at the end shows.
TEST_F(ControlContractTest, AHandlerAddedTwiceHearsEachEventOnce) {
    // The check box raises BN_CLICKED on every value set, the combo box CBN_SELCHANGE on a change.
    struct Case {
        int classId;
        const wchar_t* value;
        const wchar_t* event;
    };
    for (const Case& row : {Case{111, L"1", L"BN_CLICKED"}, Case{113, L"x", L"CBN_SELCHANGE"}}) {
        SCOPED_TRACE(row.classId);
        IOXWndControl* control = MakeControl(row.classId, {{L"Type", L"1"}});
        EventLog log;
        control->AddEventHandler(&log);
        control->AddEventHandler(&log);
        control->SetControlValue(row.value);
        ASSERT_EQ(log.names.size(), 1u);
        EXPECT_EQ(log.names[0], row.event);
        control->RemoveEventHandler(&log);
        control->SetControlValue(L"2");
        EXPECT_EQ(log.names.size(), 1u);
    }
}

// ResumeWndEvent puts back the flag that held before the suspension and does not simply switch
// events on. A box whose events were off before must stay silent afterwards.
TEST_F(ControlContractTest, SuspendAndResumeRestoreTheEarlierFlag) {
    for (int earlier : {0, 1}) {
        SCOPED_TRACE(earlier);
        IOXWndControl* box = MakeControl(111);
        EventLog log;
        box->AddEventHandler(&log);
        box->EnableWndEvent(earlier);
        box->SuspendWndEvent();
        box->SetControlValue(L"1");
        EXPECT_TRUE(log.names.empty());
        box->ResumeWndEvent();
        box->SetControlValue(L"0");
        // One event, not two: the value set during the suspension is dropped and not delivered on
        // resume. The count comes from the set after it alone.
        EXPECT_EQ(log.names.size(), earlier ? 1u : 0u);
    }
}

TEST_F(ControlContractTest, IntegerGettersReadEmptyAndOtherTextAsZero) {
    // Pairs a property name with the getter that reads it, so one loop can run the same three
    // texts through each getter.
    struct Getter {
        const wchar_t* key;
        int (IOXWndControl::*get)();
    };
    const Getter getters[] = {
        {L"ElementType", &IOXWndControl::GetElementType},
        {L"Visible", &IOXWndControl::IsVisible},
        {L"Enable", &IOXWndControl::IsEnable},
        {L"ReadOnly", &IOXWndControl::IsReadOnly},
        {L"TabOrder", &IOXWndControl::GetTabOrder},
        {L"Top", &IOXWndControl::GetTop},
        {L"Left", &IOXWndControl::GetLeft},
        {L"Width", &IOXWndControl::GetWidth},
        {L"Height", &IOXWndControl::GetHeight},
        {L"MultiValues", &IOXWndControl::IsMultiValues},
        {L"ValueToXML", &IOXWndControl::IsValueToXML},
        {L"EnableControl", &IOXWndControl::IsEnableControl},
        {L"VisibleControl", &IOXWndControl::IsVisibleControl},
    };
    for (const Getter& getter : getters) {
        for (const auto& [text, expected] : {std::pair{L"", 0}, std::pair{L"abc", 0}, std::pair{L"17", 17}}) {
            SCOPED_TRACE(CString(getter.key).ToUtf8() + " = " + CString(text).ToUtf8());
            IOXWndControl* control = MakeControl(117, {{getter.key, text}});
            // The number comes back as stored, also from getters that sound like yes or no:
            // IsVisible gives 17, not 1. Callers should test for nonzero and not compare with 1.
            EXPECT_EQ((control->*getter.get)(), expected);
        }
    }
}

TEST_F(ControlContractTest, SetPropertiesReplacesTheMapAndTakesTheControlId) {
    IOXWndControl* control = MakeControl(112, {{L"RESOURCEID", L"8200"}, {L"Caption", L"old"}});
    EXPECT_EQ(control->GetControlID(), 8200);
    COXObject next = Row({{L"RESOURCEID", L"8300"},
                          {L"Left", L"10"},
                          {L"Top", L"20"},
                          {L"Width", L"100"},
                          {L"Height", L"22"}});
    control->SetProperties(&next);
    EXPECT_EQ(control->GetControlID(), 8300);
    // The new map has no Caption, so the old one must be gone: properties are replaced, not
    // merged.
    EXPECT_EQ(control->GetCaption(), L"");
    CRect rect;
    control->GetControlRect(rect);
    // The rectangle is built from position and size: right is 10 + 100 = 110 and bottom is 20 + 22
    // = 42.
    EXPECT_EQ(rect, CRect(10, 20, 110, 42));
    // The owner may hand the control its own map.
    control->GetProperties()->SetAt(L"RESOURCEID", L"8400");
    // Source and target are the same map here. Emptying the target before copying would lose
    // everything, so Left must still read 10 afterwards, and the id must be read again from the
    // changed map.
    control->SetProperties(control->GetProperties());
    EXPECT_EQ(control->GetControlID(), 8400);
    EXPECT_EQ(control->GetLeft(), 10);
    // Without a window nothing is made and nothing is claimed.
    EXPECT_EQ(control->GetAttachWnd(), nullptr);
    EXPECT_FALSE(control->CreateFromProperties(nullptr, control->GetProperties(), nullptr, nullptr));
    // The id passed is the control's current one, so the notification is refused even though the
    // id matches.
    EXPECT_FALSE(control->OnControlNotify(8400, 0x100, nullptr, nullptr));
}

}  // namespace
