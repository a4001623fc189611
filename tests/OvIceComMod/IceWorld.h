// The world of the transport tests: a fake application that records popup messages, a
// dispatcher that records what reaches it, and a server and a client of the transport on
// 127.0.0.1 (the server on a port the system picks).
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "OrvoAppLib/IActInvokeBase.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXXMLParam.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OrvoPlatform/core/Object.h"
#include "OvIceComMod/OXIceComClient.h"
#include "OvIceComMod/OXIceComServer.h"
#include "OvIceComMod/OXIceSettings.h"
#include "common/AppLogCapture.h"
#include "common/FakeWinApp.h"
#include "common/ScopedAppDir.h"
#include "common/ScratchFolder.h"

// The application double: popup messages and the act instances posted to the main window are
// recorded.
class PopupApp : public FakeWinApp {
public:
    void ShowPopupMesage(const wchar_t* text) override {
        std::lock_guard<std::mutex> lock(popupLock);
        popups.push_back(CString(text ? text : L""));
    }
    std::vector<CString> Popups() {
        std::lock_guard<std::mutex> lock(popupLock);
        return popups;
    }
    // The act instance lists handed to the main window (empty ones run nothing and are left out).
    void PostMDIMainFrameHandle(const wchar_t* actInstIds, COXObject*) override {
        std::lock_guard<std::mutex> lock(popupLock);
        if (actInstIds && *actInstIds)
            posted.push_back(CString(actInstIds));
    }
    std::vector<CString> Posted() {
        std::lock_guard<std::mutex> lock(popupLock);
        return posted;
    }

private:
    std::mutex popupLock;
    std::vector<CString> popups;
    std::vector<CString> posted;
};

// A dispatcher that records each call and answers through a function (by default it echoes the
// document).
class RecordingDispatcher : public CObject, public IActInvokeBase {
public:
    struct Call {
        CString action;
        CString params;
    };
    std::function<CString(const CString& action, const CString& params)> answer =
        [](const CString&, const CString& params) { return params; };

    CString ActInvoke(const wchar_t* function, const wchar_t* paramsXml) override {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_calls.push_back(Call{CString(function), CString(paramsXml)});
        }
        return answer(CString(function), CString(paramsXml));
    }
    std::vector<Call> Calls() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_calls;
    }
    size_t CallCount() {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_calls.size();
    }

private:
    std::mutex m_lock;
    std::vector<Call> m_calls;
};

// The text's UTF-8 bytes.
inline std::string Utf8Bytes(const CString& text) {
    CStringA bytes = text.ToUtf8();
    return std::string(bytes.GetString(), static_cast<size_t>(bytes.GetLength()));
}

// The port of an endpoint text ("tcp -h 127.0.0.1 -p 4711 -t 60000"); 0 when there is none.
inline int EndpointPort(const CString& endpoints) {
    int at = endpoints.Find(L" -p ");
    if (at < 0)
        return 0;
    return COXStringHelper::ParseINT(endpoints.Mid(at + 4));
}

class IceWorld : public ::testing::Test {
protected:
    void SetUp() override {
        gOXWinApp = &app;
        app.RegisterInterface(L"GUID_OVSQLICESERVER", &recorder);
        serverSettings.port = 0;
    }
    void TearDown() override {
        client.Shutdown();
        server.StopServer();
        gOXWinApp = nullptr;
        gIceComClient = nullptr;
        gIceComServer = nullptr;
    }

    // Starts the server with serverSettings and points the client at it; the port it listens on.
    int StartServer() {
        server.UseSettings(serverSettings);
        CString error;
        EXPECT_EQ(server.StartServer(&error), 1) << error.ToUtf8().GetString();
        int port = EndpointPort(server.GetEndpoints());
        EXPECT_GT(port, 0) << server.GetEndpoints().ToUtf8().GetString();
        clientSettings.port = port;
        client.UseSettings(clientSettings);
        return port;
    }

    static CString Document(std::initializer_list<std::pair<const wchar_t*, CString>> params) {
        COXXMLParam document;
        for (const auto& [key, value] : params)
            document.SetStringParam(key, value);
        return document.GetXML();
    }
    static CString ErrorText(const CString& answer) {
        COXXMLReturnError error(answer.GetString());
        return error.IsSuccessed() ? CString() : CString(error.GetErrorString());
    }

    // The answer of one call through the client; its result in ok.
    CString Call(const wchar_t* service, const wchar_t* action, const CString& params, int* ok = nullptr) {
        CString answer;
        int result = client.Invoke(answer, service, action, params, 0);
        if (ok)
            *ok = result;
        return answer;
    }

    ScratchFolder folder;
    PopupApp app;
    RecordingDispatcher recorder;
    COXIceSettings serverSettings;
    COXIceSettings clientSettings;
    COXIceComServer server;
    COXIceComClient client;
};
