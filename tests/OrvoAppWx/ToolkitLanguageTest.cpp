// The interface's language for the toolkit: the system's own messages (a file error's text) read
// whole in Chinese, as the windows show them, also when the environment names the "C" locale (the
// window tests run so): the program takes UTF-8 characters before the toolkit starts.
#include <cerrno>
#include <clocale>
#include <string>
#include <system_error>

#include "OrvoAppLib/wx/OXWinApp.h"
#include "WxTestSupport.h"

namespace {

class ToolkitLanguageTest : public WxTest {
protected:
    void TearDown() override { COXWinApp::ApplyToolkitLanguage(false); }
};

TEST_F(ToolkitLanguageTest, SystemMessagesReadWholeInChinese) {
    if (!COXWinApp::ApplyToolkitLanguage(true))
        GTEST_SKIP() << "no zh_CN.UTF-8 locale or wxstd catalog";
    struct Case {
        int code;
        const char* text;
    };
    const Case cases[] = {{ENOENT, "没有那个文件或目录"}, {EACCES, "权限不够"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const std::string message = std::error_code(c.code, std::generic_category()).message();
        EXPECT_EQ(message, c.text);
    }
}

}  // namespace
