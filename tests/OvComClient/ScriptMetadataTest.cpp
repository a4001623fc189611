/*
 * Runs Lua scripts that start an act instance or ask for SQL text, with the metadata and the
 * application replaced by doubles and the SQL builder left real. The fixture registers metadata
 * and builder under their interface names, then adds the template NEWS, which scripts name and the
 * expected texts are built from. A script's ActInvoke passes through FakeActInst and its context
 * to InvokingApp, which keeps what it receives instead of running an act. The builder functions
 * are checked against text taken directly from the same builder, so the comparison follows its
 * wording.
 */
#include <vector>

#include "OvComClient/metadata/ISysActInst.h"
#include "OvComClient/metadata/ISysActInstContext.h"
#include "OvComClient/metadata/ISysTableFields.h"
#include "OvComClient/services/OXSQLBuilder.h"
#include "ScriptTestSupport.h"
#include "common/FakeTemplateMetadata.h"

namespace {

// A context that keeps its name and arguments and writes them as its document.
class RecordingContext : public ISysActInstContext {
public:
    int InitProps(COXObject*) override { return 1; }
    // Counts and deletes nothing, because the context is a member of FakeActInst and is read by
    // the test after its release.
    void Release() override { ++released; }
    CString GetProp(const wchar_t* name) override { return args[name]; }
    void SetProp(const wchar_t*, const wchar_t*) override {}
    COXObject* GetProps() override { return &args; }
    void SetContextName(const wchar_t* name) override { contextName = name; }
    void SetArg(const wchar_t* name, const wchar_t* value) override { args.SetAt(name, value); }
    // The text goes both into the caller's string and into the return value, so a caller may use
    // either.
    CString BuildCallerContextsXML(CString& xml) override {
        xml = args.ToXML();
        return xml;
    }

    CString contextName;
    COXObject args;
    int released = 0;
};

// Hands out the one context it holds for each NewContext call, so a test can look at what the
// script function put in.
class FakeActInst : public ISysActInst {
public:
    int InitProps(COXObject*) override { return 1; }
    void Release() override {}
    CString GetProp(const wchar_t*) override { return CString(); }
    void SetProp(const wchar_t*, const wchar_t*) override {}
    COXObject* GetProps() override { return &params; }
    void GetParams(COXObject* out) override { out->Append(params); }
    ISysActInstContext* NewContext(int) override { return &context; }
    CArray<ISysActDealer*>& GetDealers() override { return dealers; }

    COXObject params;
    RecordingContext context;
    CArray<ISysActDealer*> dealers;
};

class InvokingApp : public FakeWinApp {
public:
    // Ends the chain: the id and the context document are kept, and the fixed "done" shows that
    // this return value reaches the script's caller.
    CString ActInvoke(int actInstId, const wchar_t* contextXml) override {
        invokedId = actInstId;
        invokedWith = contextXml;
        return L"done";
    }
    int invokedId = 0;
    CString invokedWith;
};

class ScriptMetadataTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        // Must follow ScriptTest::SetUp, which points gOXWinApp at its own app; in the other order
        // the scripts would not reach invoking.
        gOXWinApp = &invoking;
        invoking.RegisterInterface(L"GUID_OVAPPCOMMODULE", &metadata);
        invoking.RegisterInterface(L"GUID_WHATSQLBUILDER", &builder);
        // The expected texts are built with type 4 as well, so both sides of a comparison concern
        // the same database type.
        invoking.SetAppRunTimeParam(L"CfgDatabaseType", L"4");
        news = metadata.AddTemplate(
            7, L"NEWS", L"NEWS", L"ID",
            {FieldRow(1, L"ID", 2), FieldRow(2, L"TITLE", 0, 200), FieldRow(3, L"HITS", 2)});
    }

    InvokingApp invoking;
    FakeTemplateMetadata metadata;
    COXSQLBuilder builder;
    IResObject* news = nullptr;
};

TEST_F(ScriptMetadataTest, ActInvokeHandsTheActInstanceItsParametersWithTheScriptsWinning) {
    FakeActInst actInst;
    // A's value refers to the argument X, which the instance itself does not have; B is given on
    // both sides to show which one wins.
    actInst.params.SetAt(L"A", L"@X@-1");
    actInst.params.SetAt(L"B", L"own");
    metadata.actInsts[12] = &actInst;
    EXPECT_EQ(RunLua(L"function main() return ActInvoke(12, '<ROOT><X>v</X><B>script</B></ROOT>') end"),
              L"done");
    EXPECT_EQ(invoking.invokedId, 12);
    EXPECT_EQ(actInst.context.contextName, L"CTX_Script");
    COXObject sent;
    ASSERT_EQ(sent.FromXML(invoking.invokedWith), 1);
    // "@X@-1" with the script's X = "v" becomes "v-1".
    EXPECT_EQ(sent.GetValue(L"A"), L"v-1");
    EXPECT_EQ(sent.GetValue(L"B"), L"script");
    // X is no parameter of the instance, yet it is sent along.
    EXPECT_EQ(sent.GetValue(L"X"), L"v");
    EXPECT_EQ(actInst.context.released, 1);

    // Cleared first, so that a zero afterwards shows the application was not called: no instance
    // 13 is in the metadata.
    invoking.invokedId = 0;
    EXPECT_EQ(RunLua(L"function main() return ActInvoke(13, '') end"), L"");
    EXPECT_EQ(invoking.invokedId, 0);
}

TEST_F(ScriptMetadataTest, BuilderFunctionsOverTheTemplate) {
    ISysTableField* title = news->GetTableFields()->GetFieldByName(L"TITLE");
    CString like, equal;
    // Operator 5 gives the LIKE condition and 0 the '=' condition that the rows below expect for '
    // like ' and '<>'.
    ASSERT_EQ(builder.BuildWhere(title, 4, L"abc", 5, &like, nullptr), 1);
    ASSERT_EQ(builder.BuildWhere(title, 4, L"abc", 0, &equal, nullptr), 1);
    EXPECT_NE(like.Find(L"LIKE"), -1);
    COXObject values;
    values.SetAt(L"TITLE", L"x");
    values.SetAt(L"HITS", L"3");

    struct Case {
        const char* name;
        const wchar_t* expression;
        // RunJoined puts '|' between the results: "1|" and the condition on success, "0|" when the
        // text is empty.
        CString expected;
    } rows[] = {
        {"LIKE in lower case with blanks", L"BuildSQLFilter('news', 0, 0, 'title', ' like ', 'abc')",
         L"1|" + like},
        {"an unlisted operator is '='", L"BuildSQLFilter('NEWS', 0, 0, 'TITLE', '<>', 'abc')", L"1|" + equal},
        {"no such column", L"BuildSQLFilter('NEWS', 0, 0, 'NONE', '=', 'abc')", L"0|"},
        {"no such template", L"BuildSQLFilter('NONE', 0, 0, 'TITLE', '=', 'abc')", L"0|"},
        {"where", L"BuildSQLWhere('NEWS', 0, 0, '<ROOT><TITLE>x</TITLE><HITS>3</HITS></ROOT>')",
         builder.JoinWhere(news, 4, &values)},
        {"where without template", L"BuildSQLWhere('NONE', 0, 0, '<ROOT><TITLE>x</TITLE></ROOT>')", L""},
        {"no template to create", L"BuildTableCreateDML(99, 4)", L"0|"},
    };
    for (const Case& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(RunJoined(row.expression), row.expected);
    }
    CString create = RunJoined(L"BuildTableCreateDML(7, 4)");
    // The 15 characters are "1|" and "CREATE TABLE " with its blank; the column list after them is
    // left unchecked.
    EXPECT_EQ(create.Left(15), L"1|CREATE TABLE ") << create.ToUtf8();
    EXPECT_EQ(create.Find(L"DROP"), -1);
}

}  // namespace
