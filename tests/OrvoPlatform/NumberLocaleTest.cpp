#include "OrvoPlatform/core/NumberLocale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "common/ScopedNumberLocale.h"

namespace {

std::string Printed(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// A scope prints numbers with a point on its own thread alone, keeps the thread's other
// categories, and gives the thread its own numbers back when it ends.
TEST(NumbersAsC, AScopeChangesItsOwnThreadUntilItEnds) {
    ScopedNumberLocale german("de_DE.UTF-8");
    ASSERT_TRUE(german.Installed()) << german.Missing();
    const char* characters = std::setlocale(LC_CTYPE, nullptr);
    const std::string before(characters ? characters : "");
    ASSERT_EQ(Printed(1.5), "1,5");
    const size_t characterBytes = MB_CUR_MAX;
    CNumbersAsC numbers;
    {
        const CNumbersAsC::Scope scope(numbers);
        EXPECT_EQ(Printed(1.5), "1.5");
        EXPECT_EQ(std::strtod("2.25", nullptr), 2.25);
        EXPECT_STREQ(std::localeconv()->decimal_point, ".");
        EXPECT_EQ(MB_CUR_MAX, characterBytes);
        std::string other;
        std::thread([&] { other = Printed(1.5); }).join();
        EXPECT_EQ(other, "1,5");
        {
            const CNumbersAsC::Scope again(numbers);  // scopes nest
            EXPECT_EQ(Printed(0.5), "0.5");
        }
        EXPECT_EQ(Printed(0.5), "0.5");
    }
    EXPECT_EQ(Printed(1.5), "1,5");
    const char* after = std::setlocale(LC_CTYPE, nullptr);
    EXPECT_EQ(std::string(after ? after : ""), before);
}

}  // namespace
