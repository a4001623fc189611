// The script editor in place on a real frame: a Lua script from the act shown with its keywords
// styled, a breakpoint toggled with its line colour, Ctrl+G going to line 3 through the dialog.
#include <gtest/gtest.h>
#include <wx/modalhook.h>
#include <wx/textctrl.h>

#include "GuiOwner.h"
#include "OvAppGuiMod/pages/CustomEditCtrl.h"

using MacroEditCtrl::CCustomEditCtrl;
using MacroEditCtrl::COXMacroEditContainer;

namespace {

// Answers the go-to-line dialog with a line, without showing it.
class AnswerLine : public wxModalDialogHook {
public:
    AnswerLine(const char* line, int answer) : m_line(line), m_answer(answer) { Register(); }
    ~AnswerLine() override { Unregister(); }
    int Enter(wxDialog* dialog) override {
        ++asked;
        if (auto* edit = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(8003)))
            edit->SetValue(m_line);
        return m_answer;
    }
    void Exit(wxDialog*) override {}
    int asked = 0;

private:
    const char* m_line;
    int m_answer;
};

class MacroEditWindowTest : public GuiWindowTest {};

TEST_F(MacroEditWindowTest, ScriptShownStyledWithBreakpointsAndGoToLine) {
    AddActInst(61, L"CallCreateMacroEdit");
    auto* context = dynamic_cast<ISysActInstContext*>(app.CreateRuntimeObj(1020));
    ASSERT_NE(context, nullptr);
    context->SetActInst(metadata.actInsts[61]);
    context->SetArg(L"PAM_MINITOOLBARID", L"0");
    CString xml;
    context->BuildCallerContextsXML(xml);
    context->Release();
    COXMacroEditContainer* container = COXMacroEditContainer::Create(owner, wxID_ANY, xml);
    ASSERT_NE(container, nullptr);
    container->SetSize(owner->GetClientSize());
    container->Layout();
    ASSERT_NE(container->GetView()->GetHandler(), nullptr);
    CCustomEditCtrl* edit = container->GetView()->GetEditCtrl();

    auto load = dynamic_cast<ISysActInstContext*>(app.CreateRuntimeObj(1020));
    load->SetActInst(metadata.actInsts[61]);
    load->SetArg(L"PAM_SCRIPTSOURCE", L"1");
    load->SetArg(L"PAM_SCRIPTTEXT", L"local n = 1\n-- note\nif n then\n  return \"x\"\nend\n");
    CString loadXml;
    load->BuildCallerContextsXML(loadXml);
    load->Release();
    container->GetView()->GetHandler()->ActInvoke(L"CallLoadScript", loadXml);
    ASSERT_EQ(edit->GetLineCount(), 6);
    edit->Colourise(0, -1);
    EXPECT_EQ(edit->GetStyleAt(0), wxSTC_LUA_WORD);  // local
    EXPECT_EQ(edit->GetStyleAt(edit->PositionFromLine(1)), wxSTC_LUA_COMMENTLINE);

    // Breakpoints: the caret's row, with its line colour; all removed together.
    edit->GotoLine(2);
    EXPECT_EQ(edit->ToggleBreakpoint(-1), 1);
    EXPECT_EQ(edit->GetMarkers(2), CCustomEditCtrl::kBreakpoint | CCustomEditCtrl::kLineColour);
    EXPECT_EQ(edit->ToggleBreakpoint(2), 0);
    EXPECT_EQ(edit->GetMarkers(2), 0u);
    edit->ToggleBreakpoint(0);
    edit->ToggleBreakpoint(4);
    edit->DeleteAllBreakpoints();
    EXPECT_EQ(edit->GetMarkers(0) | edit->GetMarkers(4), 0u);
    GuiWindowTest::Screenshot(container, L"script-editor.png");

    // Go to line: OK with 3, Cancel moving nothing, a non-integer refused.
    edit->GotoLine(0);
    {
        AnswerLine answer("3", 1);
        edit->GoToLineDialog();
        EXPECT_EQ(answer.asked, 1);
    }
    EXPECT_EQ(edit->GetCurrentLine(), 2);
    {
        AnswerLine answer("5", 2);
        edit->GoToLineDialog();
    }
    EXPECT_EQ(edit->GetCurrentLine(), 2);
    {
        AnswerLine answer("three", 1);
        edit->GoToLineDialog();
    }
    EXPECT_EQ(edit->GetCurrentLine(), 2);
    container->Destroy();
    PumpPending();
}

}  // namespace
