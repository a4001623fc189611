#include "OrvoPlatform/core/Number.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>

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
        SCOPED_TRACE(CString(row.text).ToUtf8().GetString());
        EXPECT_EQ(TextToInt(row.text), row.asInt);
        EXPECT_DOUBLE_EQ(TextToDouble(row.text), row.asDouble);
    }
}

// A number out of a double's range was taken as too small only when its text held "e-", so a long
// run of zeros after the point read as infinity and 1e400 written as 1000...0e-5 read as 0.
TEST(TextToNumber, OutOfRangeTellsTinyFromHuge) {
    const std::wstring zeros(400, L'0');
    const std::wstring tiny = L"0." + zeros + L"1";
    const std::wstring negativeTiny = L"-" + tiny;
    const std::wstring hugeScaledDown = L"1" + zeros + L"e-5";
    const std::wstring tinyScaledUp = L"0.0001e400";
    struct Row {
        const char* name;
        const wchar_t* text;
        int asInt;
        double asDouble;
    } rows[] = {
        {"zeros after the point", tiny.c_str(), 0, 0.0},
        {"negative zeros after the point", negativeTiny.c_str(), 0, 0.0},
        {"huge with a negative exponent", hugeScaledDown.c_str(), INT_MAX, HUGE_VAL},
        {"small with a large exponent", tinyScaledUp.c_str(), 0, HUGE_VAL},
        {"negative exponent", L"1e-400", 1, 0.0},
        {"positive exponent", L"-1e400", -1, -HUGE_VAL},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TextToInt(row.text), row.asInt);
        EXPECT_EQ(TextToDouble(row.text), row.asDouble);
    }
}

}  // namespace
