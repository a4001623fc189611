// The toolkit's language and the C library's own messages. With the toolkit's texts in Chinese,
// strerror (inside the socket and Ice errors the log shows, e.g. "connection refused: ...") came
// out as "????" while the character type category stayed "C"; it is UTF-8 now.
#include <errno.h>

#include <clocale>
#include <cstring>
#include <string>

#include "OrvoAppLib/wx/OXWinApp.h"
#include "WxTestSupport.h"

namespace {

TEST(ToolkitLanguageTest, TheCLibraryMessagesAreReadableUnderTheCCharacterType) {
    const std::string messages = std::setlocale(LC_MESSAGES, nullptr);
    const std::string characters = std::setlocale(LC_CTYPE, nullptr);
    if (!std::setlocale(LC_MESSAGES, "zh_CN.UTF-8"))
        GTEST_SKIP() << "no zh_CN.UTF-8 locale";
    std::setlocale(LC_CTYPE, "C");
    COXWinApp::ApplyToolkitLanguage(true);
    const std::string text = std::strerror(ECONNREFUSED);
    std::setlocale(LC_CTYPE, characters.c_str());
    std::setlocale(LC_MESSAGES, messages.c_str());
    EXPECT_FALSE(text.empty());
    EXPECT_EQ(text.find('?'), std::string::npos) << text;
}

}  // namespace
