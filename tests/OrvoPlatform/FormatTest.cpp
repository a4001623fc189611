#include "OrvoPlatform/core/Format.h"

#include <gtest/gtest.h>

#include "OrvoPlatform/core/String.h"

TEST(Format, Smoke) { EXPECT_EQ(FormatText(L"%s=%d", L"a", 5), L"a=5"); }
