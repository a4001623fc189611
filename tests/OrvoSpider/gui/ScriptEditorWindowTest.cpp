// 工具 → 脚本编辑 of the shipped configuration under Xvfb: the page lists the stored scripts
// (SYSAPPSCRIPT of the configuration database) beside the script editor; a click on a script
// shows its text (an encrypted one decrypted), and the editor's 保存 writes the edited text back
// as written (CJK and emoji kept), encrypted again where it was stored encrypted.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/stattext.h>

#include <string>

#include "AppWindowWorld.h"
#include "OrvoCmnDll/foundation/OXDataEncrypt.h"
#include "OrvoCmnDll/foundation/OXScriptKey.h"
#include "OvAppGuiMod/pages/CustomEditCtrl.h"
#include "OvAppGuiMod/pages/OXMacrosEditHandler.h"

namespace {

using namespace appworld;
using DataEncrypt::COXDataEncrypt;

class ScriptEditorWindowTest : public AppWindowWorld {
protected:
    // A stored script's text in the configuration database file, decrypted when encrypted.
    std::string Stored(int id, bool* encrypted = nullptr) {
        const std::string text =
            Scalar(ConfigPath(), "SELECT SCRIPT FROM SYSAPPSCRIPT WHERE SCRIPTID = ?", {std::to_string(id)});
        const bool isEncrypted =
            Scalar(ConfigPath(), "SELECT ENCRYPTFLAG FROM SYSAPPSCRIPT WHERE SCRIPTID = ?",
                   {std::to_string(id)}) == "1";
        if (encrypted)
            *encrypted = isEncrypted;
        if (!isEncrypted)
            return text;
        return COXDataEncrypt::DecryptStringByDes(CString::FromUtf8(text.c_str()), GetAppScriptEncryptKey())
            .ToUtf8()
            .GetString();
    }
};

TEST_F(ScriptEditorWindowTest, TheToolsItemOpensTheStoredScriptsAndSavesAnEditedOne) {
    const CString secret = L"function main(p)\n  return \"密\"\nend";
    const std::string sealed =
        COXDataEncrypt::EncryptStringByDes(secret, GetAppScriptEncryptKey()).ToUtf8().GetString();
    SeedConfig("scripts-1",
               "INSERT INTO SYSAPPSCRIPT(SCRIPTID, SCRIPTNAME, SCRIPTTYPE, SCRIPT, ENCRYPTFLAG) VALUES"
               "(100001, '整理标题', 0, 'function main(p)\n  return p\nend', 0),"
               "(100002, '加密脚本', 0, '" +
                   sealed + "', 1)");
    COXMDIFrameWnd* main = Start();
    ASSERT_NE(main, nullptr);
    BoxAnswers boxes;

    // Through the menu bar, as a user opens it: a menu once open left GTK's sizing of the page
    // behind, and the caption stayed cut at the width of the one before.
    main->Raise();
    PumpSettled();
    wxUIActionSimulator keys;
    keys.Char('t', wxMOD_ALT);
    PumpSettled();
    keys.Char('r');
    PumpSettled();
    GridListCtrl::COXGridListCtrl* grid = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        return (grid = FindGridShowing(wxString::FromUTF8("整理标题"))) != nullptr;
    })) << DescribeWindows()
        << LogTail();
    MacroEditCtrl::COXMacroEditContainer* editor = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
        return (editor = FindAnyWindow<MacroEditCtrl::COXMacroEditContainer>()) != nullptr;
    })) << DescribeWindows();
    ASSERT_NE(editor->GetView()->GetHandler(), nullptr);
    MacroEditCtrl::CCustomEditCtrl* edit = editor->GetView()->GetEditCtrl();
    wxButton* save = FindButton(editor, wxString::FromUTF8("保存"));
    ASSERT_NE(save, nullptr) << "the editor's mini tool bar has 保存";

    struct Case {
        const char* name;
        int id;
        CString shown;
        CString added;
        bool encrypted;
    } cases[] = {
        {"整理标题", 100001, L"function main(p)\n  return p\nend", L"\n-- 标题 ✓ 😀", false},
        {"加密脚本", 100002, secret, L"\n-- 新的 🚀", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int row = RowShowing(grid, wxString::FromUTF8(c.name));
        ASSERT_GE(row, 0);
        ClickCell(grid, row, 1);
        EXPECT_TRUE(PumpUntil([&] { return edit->GetText() == c.shown; }))
            << "shown: " << edit->GetText().ToUtf8().GetString() << "\n"
            << LogTail();
        EXPECT_EQ(editor->GetView()->GetHandler()->GetScriptID(), c.id);
        // The mini tool bar names the script, whole.
        auto* caption = FindAnyWindow<wxStaticText>(
            [&](wxStaticText* label) { return label->GetLabel() == wxString::FromUTF8(c.name); });
        ASSERT_NE(caption, nullptr) << DescribeWindows();
        EXPECT_GE(caption->GetSize().x, caption->GetBestSize().x);
        // What GTK draws: the label's own allocation, not only the size wx keeps for it.
        PumpSettled();
        EXPECT_GE(GtkAllocatedWidth(caption), caption->GetBestSize().x) << "wx size " << caption->GetSize().x;
        EXPECT_LT(caption->GetRect().GetRight(), save->GetPosition().x) << "the name is not under 保存";
        edit->AppendText(c.added.GetString());
        Click(save);
        PumpPending();
        bool encrypted = false;
        EXPECT_EQ(Stored(c.id, &encrypted), (c.shown + c.added).ToUtf8().GetString());
        EXPECT_EQ(encrypted, c.encrypted);
    }
    EXPECT_TRUE(boxes.texts.empty()) << "no error box: " << boxes.texts.front();
    Screenshot(wxGetTopLevelParent(editor), L"script-editor-page.png");

    // Going back to the first script shows what was saved, not the text first read.
    Choose(grid, RowShowing(grid, wxString::FromUTF8("整理标题")));
    EXPECT_TRUE(PumpUntil([&] {
        return edit->GetText() == CString(L"function main(p)\n  return p\nend\n-- 标题 ✓ 😀");
    })) << edit->GetText().ToUtf8().GetString();
}

}  // namespace
