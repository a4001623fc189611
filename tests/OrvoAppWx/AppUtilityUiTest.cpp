// The application utilities with the screen side installed as the wx application installs it:
// the clipboard holds Chinese text, the folder and ODBC prompts answer 0 when cancelled, and a
// font of points is sized for the screen's dpi.
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dcscreen.h>
#include <wx/modalhook.h>

#include "OrvoAppLib/wx/OXWxAppUtilityUi.h"
#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "WxTestSupport.h"

namespace {

class CancelDialogs : public wxModalDialogHook {
public:
    CancelDialogs() { Register(); }
    ~CancelDialogs() override { Unregister(); }
    int Enter(wxDialog*) override {
        ++asked;
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
    int asked = 0;
};

class AppUtilityUiTest : public WxTest {
protected:
    void SetUp() override {
        WxTest::SetUp();
        COXAppUtility::SetUi(&m_ui);
        COXStringHelper::SetScreenDpi(wxScreenDC().GetPPI().GetHeight());
    }
    void TearDown() override {
        COXAppUtility::SetUi(nullptr);
        COXStringHelper::SetScreenDpi(0);
    }

    COXWxAppUtilityUi m_ui;
};

TEST_F(AppUtilityUiTest, ClipboardHoldsChineseText) {
    COXAppUtility::CopyStringToClipboard(nullptr, L"采集网页信息 — 定制工具条");
    wxTextDataObject data;
    {
        wxClipboardLocker locker;
        ASSERT_FALSE(!locker);
        ASSERT_TRUE(wxTheClipboard->GetData(data));
    }
    EXPECT_EQ(data.GetText(), wxString(L"采集网页信息 — 定制工具条"));
}

TEST_F(AppUtilityUiTest, CancelledPromptsAnswerZero) {
    CancelDialogs cancel;
    CString folder = L"unchanged";
    EXPECT_EQ(COXAppUtility::BrowseFileFolder(L"Folder", folder), 0);
    CString connection, error;
    EXPECT_EQ(COXAppUtility::BrowseAndGetODBCConnectionStr(nullptr, connection, error), 0);
    EXPECT_TRUE(connection.IsEmpty());
    EXPECT_EQ(error, CString(L"SQLDriverConnect Error."));
    EXPECT_EQ(cancel.asked, 2);
}

TEST_F(AppUtilityUiTest, PointSizedFontTakesTheScreensDpi) {
    int dpi = wxScreenDC().GetPPI().GetHeight();
    LOGFONT font{};
    ASSERT_EQ(COXStringHelper::ParseFont(L"宋体,120,0,0,0,134,0,1", font), 1);
    EXPECT_EQ(font.lfHeight, -static_cast<LONG>(dpi * 12 / 72.0 + 0.5));
}

}  // namespace
