#include "OrvoPlatform/core/Number.h"

#include <gtest/gtest.h>

#include <climits>

#include "OrvoPlatform/core/String.h"

namespace {

TEST(TextToNumber, ReadsLikeTheRunTime) {
    struct Row {
        const wchar_t* text;
        int asInt;
        double asDouble;
    } rows[] = {
        {L"42", 42, 42.0},
        {L"  +7.5", 7, 7.5},
        {L"-3e2", -3, -300.0},
        {L"abc", 0, 0.0},
        {L"", 0, 0.0},
        {L".5", 0, 0.5},
        {L"1e", 1, 1.0},
        {L"99999999999", INT_MAX, 99999999999.0},
        {L"-99999999999", INT_MIN, -99999999999.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(CStringA(row.text).GetString());
        EXPECT_EQ(TextToInt(row.text), row.asInt);
        EXPECT_DOUBLE_EQ(TextToDouble(row.text), row.asDouble);
    }
}

}  // namespace
