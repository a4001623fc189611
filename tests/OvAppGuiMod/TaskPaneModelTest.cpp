// The tasks pane's model over a recording pane: groups in card order with their tasks, labels,
// separators and controls; icons by "APPEARANCE" and "HASIMAGE", each legend added once; hidden
// groups; task clicks running their lists; renaming a task.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "OrvoPlatform/core/Format.h"
#include "OvAppGuiMod/GuiModTestWorld.h"
#include "OvAppGuiMod/cards/OXTaskPaneModel.h"
#include "OvAppGuiMod/pages/ImageSink.h"
#include "OvComClient/metadata/OXLegendImage.h"
#include "OvComClient/metadata/SysLegend.h"

using namespace TaskBarPanel;

namespace {

// An icon list that counts the legends it was given.
class CountingImages : public IImageSink {
public:
    // The returned index is the count before the call, so the first icon gets 0. The count goes up
    // on each addition, even of a legend seen before, which is how a test notices that a legend
    // was added twice.
    int Add(const COXLegendImage*) override { return count++; }
    bool Replace(int index, const COXLegendImage*) override { return index >= 0 && index < count; }
    int AddIcon(HICON) override { return count++; }
    bool ReplaceIcon(int index, HICON) override { return index >= 0 && index < count; }
    int AddResourceIcon(int) override { return count++; }
    void RemoveAll() override { count = 0; }
    int GetCount() const override { return count; }
    int count = 0;
};

// What the pane was told, one line per item: "group:kind:caption:icon[:bold]".
class RecordingPane : public ITaskPaneView {
public:
    // Group indexes run from 0 in the order of the calls. Only the caption is recorded, because
    // the items below a group carry its index themselves.
    int AddGroup(const CString& caption) override {
        lines.push_back(L"group:" + caption);
        return groups++;
    }
    int AddLabel(int group, const CString& caption, int icon, bool bold) override {
        return Item(group, FormatText(L"label:%s:%d%s", caption, icon, bold ? L":bold" : L""));
    }
    int AddSeparator(int group) override { return Item(group, L"separator"); }
    int AddTask(int group, const CString& caption, int icon, int commandId) override {
        // The command is recorded before Item can refuse the group, so a task with group -1 leaves
        // a command here but no line. The first test counts on this for the task at the top level.
        commands.push_back(commandId);
        return Item(group, FormatText(L"task:%s:%d", caption, icon));
    }
    BOOL CreateControlWindow(int, IOXWndControl*, COXObject*) override { return TRUE; }
    int AddWindow(int group, IOXWndControl* control, int height) override {
        return Item(group, FormatText(L"control:%d:%d",
                                      control->GetProperties()->GetIntValue(L"ELEMENTTYPE", 0), height));
    }
    // Renames go to a list of their own and leave the recorded lines as they were, so a test can
    // tell exactly which captions were changed afterwards.
    void SetTaskName(int group, int item, const CString& caption) override {
        renamed.push_back(FormatText(L"%d:%d:%s", group, item, caption));
    }
    IImageSink* Images() override { return &images; }

    // One counter per group numbers its items whatever their kind: in "Tools" the task "Plain" is
    // item 0 and "Again" is item 1. A negative group gives -1 and records nothing.
    int Item(int group, const CString& text) {
        if (group < 0)
            return -1;
        lines.push_back(FormatText(L"%d:%s", group, text));
        // The map creates a group's counter as 0 on first use, so AddGroup doesn't have to prepare
        // it.
        return counts[group]++;
    }

    int groups = 0;
    std::map<int, int> counts;
    std::vector<CString> lines;
    std::vector<int> commands;
    std::vector<CString> renamed;
    CountingImages images;
};

// A legend whose icon is a 16 x 16 square.
class SquareLegend : public CSysLegend {
public:
    // The wanted size is ignored and the same address comes back on each call, so the icon lives
    // exactly as long as its legend.
    const COXLegendImage* GetLegendIcon(int, int) override { return &m_icon; }

private:
    // Four bytes for each of the 256 pixels, 1024 in all.
    COXLegendImage m_icon{16, 16, std::vector<uint8_t>(16 * 16 * 4, 0x80)};
};

// The lines as one text, so that a failure shows them.
std::string Joined(const std::vector<CString>& lines) {
    CString text;
    for (const CString& line : lines)
        text += line + L"\n";
    return text.ToUtf8().GetString();
}

// Makes one card field row with default sizes. The name is built from the id, so field 8 is "F8",
// the name the caption acts in SetUp use.
COXObject Field(int id, int parent, int type, const wchar_t* caption,
                std::initializer_list<std::pair<const wchar_t*, CString>> more = {}) {
    COXObject row = Row({{L"FieldID", COXStringHelper::toString(id)},
                         {L"ParentID", COXStringHelper::toString(parent)},
                         {L"InputType", COXStringHelper::toString(type)},
                         {L"FieldName", FormatText(L"F%d", id)},
                         {L"Caption", caption},
                         {L"Width", L"120"},
                         {L"Height", L"22"}});
    // The extra pairs are set last, so they can replace a default: field 5 passes "Height" 26 and
    // loses the 22.
    for (const auto& [key, value] : more)
        row.SetAt(key, value);
    return row;
}

}  // namespace

// The fixture owns what the world only points to: the legends, the pane and the model built over
// it.
class TaskPaneModelTest : public GuiModTest {
protected:
    void SetUp() override {
        GuiModTest::SetUp();
        // Both legends are known to the metadata, but the card's fields name only 7.
        for (int id : {7, 8}) {
            auto* legend = new SquareLegend;
            COXObject row = Row({{L"LegendID", COXStringHelper::toString(id)}, {L"LegendType", L"1"}});
            legend->InitProps(&row);
            // The fixture keeps ownership; the metadata map gets the bare pointer.
            m_legends.emplace_back(legend);
            metadata.legends[id] = legend;
        }
        // This act writes "yes" to the context value RAN, a trace a test can read after the click.
        // Field 2 names it in "BN_CLICKED".
        AddActInst(31, L"CallSetContextPresetValue",
                   L"<ROOT><PAM_SETCTXVALMETHOD>2</PAM_SETCTXVALMETHOD><PAM_FIELDNAME>RAN</PAM_FIELDNAME>"
                   L"<PAM_FIELDVALUE>yes</PAM_FIELDVALUE></ROOT>");
        // Acts 32 and 33 differ in their target: F8 is a task, F5 is an edit control, and only the
        // first shows up as a rename in the pane.
        AddActInst(32, L"CallSetCardElementCaption",
                   L"<ROOT><PAM_TOSETCARDFIELD>F8</PAM_TOSETCARDFIELD><PAM_CARDFIELDCAPTION>Renamed"
                   L"</PAM_CARDFIELDCAPTION></ROOT>");
        AddActInst(33, L"CallSetCardElementCaption",
                   L"<ROOT><PAM_TOSETCARDFIELD>F5</PAM_TOSETCARDFIELD><PAM_CARDFIELDCAPTION>Control"
                   L"</PAM_CARDFIELDCAPTION></ROOT>");
        // The second number of each field is its parent, 0 for the top level. Type 115 makes a
        // group, 110 a task and 117 a label; 118 gives a separator with "TYPE" 1 but a control
        // with "TYPE" 2.
        AddCard(40, {Field(1, 0, 115, L"Search"),
                     Field(2, 1, 110, L"Find",
                           {{L"APPEARANCE", L"1"}, {L"NORMALIMAGE", L"7"}, {L"BN_CLICKED", L"31"}}),
                     Field(3, 1, 117, L"Options", {{L"BOLDSHOW", L"1"}}),
                     Field(4, 1, 118, L"", {{L"TYPE", L"1"}}), Field(5, 1, 112, L"", {{L"Height", L"26"}}),
                     Field(6, 0, 115, L"Tools"),
                     Field(7, 6, 110, L"Plain", {{L"APPEARANCE", L"0"}, {L"NORMALIMAGE", L"7"}}),
                     Field(8, 6, 110, L"Again", {{L"APPEARANCE", L"2"}, {L"NORMALIMAGE", L"7"}}),
                     Field(9, 6, 117, L"No picture", {{L"HASIMAGE", L"1"}, {L"IMAGE", L"0"}}),
                     Field(10, 6, 118, L"", {{L"TYPE", L"2"}, {L"Height", L"40"}}),
                     Field(11, 0, 115, L"Hidden", {{L"Visible", L"0"}}), Field(12, 11, 110, L"Never"),
                     Field(13, 0, 110, L"Top level")});
    }
    // The model goes first, while the world it was built in is still up.
    void TearDown() override {
        m_model.reset();
        GuiModTest::TearDown();
    }

    // Takes the road a real caller takes: the card id goes into a context, the context becomes
    // XML, and the model reads the card from that. The pane is built only when InitTaskPane
    // succeeds.
    COXTaskPaneModel& Open(const wchar_t* cardId) {
        m_model = std::make_unique<COXTaskPaneModel>(pane);
        ReleaseObjectPtr<ISysActInstContext> context(CreateActInstContext());
        context->SetArg(L"PAM_TASKSPANELID", cardId);
        CString xml;
        context->BuildCallerContextsXML(xml);
        m_model->SetContextText(xml);
        if (m_model->InitTaskPane())
            m_model->BuildPane();
        return *m_model;
    }

    // Declared before the model, so the pane is destroyed after it; the model is constructed over
    // this very object.
    RecordingPane pane;
    std::unique_ptr<COXTaskPaneModel> m_model;
    std::vector<std::unique_ptr<CSysLegend>> m_legends;
};

TEST_F(TaskPaneModelTest, GroupsHoldTheirItemsInCardOrder) {
    COXTaskPaneModel& model = Open(L"40");
    // "Visible" 0 hides the group "Hidden" and everything under it.
    std::vector<CString> expected = {
        L"group:Search",          L"0:task:Find:0",    L"0:label:Options:-1:bold", L"0:separator",
        L"0:control:112:26",      L"group:Tools",      L"1:task:Plain:-1",         L"1:task:Again:0",
        L"1:label:No picture:-1", L"1:control:118:40",
    };
    // The last number of a task or label is its icon, -1 for none. "Plain" names legend 7 but has
    // "APPEARANCE" 0, and "No picture" has "HASIMAGE" 1 but image 0, so both show -1.
    EXPECT_EQ(Joined(pane.lines), Joined(expected));
    // One legend shown by two tasks is added once.
    EXPECT_EQ(pane.images.GetCount(), 1);
    // The top-level task has no group; its command still exists.
    EXPECT_EQ(pane.commands.size(), 4u);
    // Controls count from 1 and are the card's controls.
    ASSERT_EQ(model.GetControls().size(), 2u);
    EXPECT_EQ(model.GetControls()[0]->GetProperties()->GetIntValue(L"TABORDER", 0), 1);
    EXPECT_EQ(model.GetControls()[1]->GetProperties()->GetIntValue(L"TABORDER", 0), 2);
}

TEST_F(TaskPaneModelTest, TaskCommandsRunTheirListsAndTasksAreRenamed) {
    COXTaskPaneModel& model = Open(L"40");
    ASSERT_GE(pane.commands.size(), 2u);
    // Commands stand in the order the tasks were added: 0 is "Find" with list 31, 1 is "Plain",
    // which has no click list.
    model.RunTaskCommand(pane.commands[0]);
    EXPECT_EQ(model.GetValues().GetValue(L"RAN"), L"yes");
    // An empty list and an unknown command run nothing.
    model.GetValues().SetAt(L"RAN", L"");
    model.RunTaskCommand(pane.commands[1]);
    model.RunTaskCommand(-5);
    EXPECT_EQ(model.GetValues().GetValue(L"RAN"), L"");

    ISysCard* card = model.GetCard();
    int group = -1, item = -1;
    // Field 8 is "Again", the second item of the second group, so the answer must be 1 and 1, the
    // same place the rename below reports.
    ASSERT_TRUE(model.FindItem(card->GetFieldByID(8), group, item));
    EXPECT_EQ(group, 1);
    EXPECT_EQ(item, 1);
    model.HandleActInstIDs(L"32", nullptr);
    // F5 is a control and not a task, so this act must add nothing to the renames; the comparison
    // below would show a second entry.
    model.HandleActInstIDs(L"33", nullptr);
    EXPECT_EQ(pane.renamed, std::vector<CString>{L"1:1:Renamed"});
}

TEST_F(TaskPaneModelTest, AnUnknownCardOrNoContextLeavesThePaneEmpty) {
    // SetUp adds card 40 only, so there is no card behind this id.
    Open(L"99");
    EXPECT_TRUE(pane.lines.empty());
    // This model never gets a context. Open would skip BuildPane after a failed start, so it is
    // called here directly to show that it refuses on its own.
    COXTaskPaneModel empty(pane);
    EXPECT_EQ(empty.InitTaskPane(), 0);
    EXPECT_FALSE(empty.BuildPane());
    EXPECT_TRUE(pane.lines.empty());
}
