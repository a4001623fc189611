// The world of a script test: an application double whose folder is a scratch folder (with the
// script folders "appdat" and "apptmp"), and helpers that run one script through a new parser
// and read an error document back.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OvComClient/services/OXScriptParser.h"
#include "SQLClientTestSupport.h"
#include "common/FakeWinApp.h"

// One run through a new parser, as the callers run scripts.
inline CString RunLua(const wchar_t* script, const wchar_t* params = L"", const wchar_t* entry = L"main") {
    lua_tinker::COXScriptParser parser;
    return parser.RunScript(script, entry, params);
}

// One run of a main without parameters whose body is body.
inline CString RunMain(const wchar_t* body) {
    CString script;
    script.Format(L"function main() %s end", body);
    return RunLua(script);
}

// The results of expressions (the items of a Lua list) joined with '|', through RunMain.
inline CString RunJoined(const wchar_t* expressions) {
    CString body;
    body.Format(L"return table.concat({%s}, '|')", expressions);
    return RunMain(body);
}

// The message of an error document; empty text for any other reply.
inline CString ErrorMessage(const CString& reply) {
    COXXMLReturnError error(reply.GetString());
    return error.IsSuccessed() ? CString() : CString(error.GetErrorString());
}

class ScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetServiceCaches();
        gOXWinApp = &app;
        std::filesystem::create_directories(folder.path() / "appdat");
        std::filesystem::create_directories(folder.path() / "apptmp");
    }
    void TearDown() override {
        gOXWinApp = nullptr;
        ResetServiceCaches();
    }

    ScratchFolder folder;
    ScopedAppDir appDir{folder.path().string()};
    FakeWinApp app;
};
