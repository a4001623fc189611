/*
 * Starts the application, has a frame run a select from its context values, and checks that the
 * found row's columns become context values under their column names.
 */
#include <gtest/gtest.h>

#include "MetadataStandIn.h"
#include "OrvoAppLib/OXMainFrameHandler.h"
#include "StartupTestSupport.h"

namespace {

// Context values read from a record of the configuration database, the frame's values bound.
TEST_F(StartupTest, FrameContextValuesComeFromARecordWithBoundValues) {
    Sql("CREATE TABLE SITES(CODE VARCHAR(20), NUM INT, NAME VARCHAR(50), OWNER VARCHAR(50))");
    // The doubled quote stores a'b. Both rows hold NUM 7, so the CODE with its quote must match to
    // pick this one.
    Sql("INSERT INTO SITES VALUES('a''b', 7, 'quoted', 'me')");
    Sql("INSERT INTO SITES VALUES('x', 7, 'plain', 'you')");
    ASSERT_EQ(Start(), 1);
    m_app->RegisterRuntimeObj(1020, ContextClass());
    COXMainFrameHandler frame(m_app.get());
    frame.GetContextValues().SetAt(L"CODE", L"a'b");
    frame.GetContextValues().SetAt(L"NUM", L"7");
    COXObject inputs;
    inputs.SetAt(L"PAM_SETCTXVALMETHOD", L"1");
    inputs.SetAt(L"PAM_SQLEXEPOS", L"0");
    // The frame has no value for @NONE@; the row is still found, so it compares equal to ''.
    inputs.SetAt(L"PAM_VALUESQL",
                 L"SELECT NAME, OWNER FROM SITES WHERE CODE='@CODE@' AND NUM=@NUM@ AND '@NONE@'=''");
    EXPECT_EQ(frame.ActInvoke(L"CallSetMDIFrameContextValue", ContextDoc(inputs).GetString()), L"");
    EXPECT_EQ(frame.GetContextValues().GetValue(L"NAME"), L"quoted");
    EXPECT_EQ(frame.GetContextValues().GetValue(L"OWNER"), L"me");
}

}  // namespace
