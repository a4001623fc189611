// The transport's server side.
#include "OvIceComMod/OXIceComServer.h"

#include <sys/stat.h>

#include <Ice/Ice.h>

#include <mutex>
#include <optional>

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoPlatform/core/Path.h"
#include "OvComServer/IRemoteSessionTable.h"
#include "OvIceComMod/IceCommunicator.h"
#include "OvIceComMod/IceText.h"
#include "OvIceComMod/OXIceSettings.h"
#include "OvIceComMod/OXRemoteGate.h"

// Runs an Ice server that hands remote calls to a gate object, from reading the settings to an
// orderly stop. One lock guards the chosen settings, the communicator and the adapter; the last
// two are set together after a complete start and taken out together by a stop. StartServer builds
// everything in locals first, so a failed start leaves the server stopped and can be tried again.
// StopServer empties the shared state under the lock and does its waiting outside it.
struct COXIceComServer::Impl {
    std::mutex lock;
    std::optional<COXIceSettings> chosen;
    std::shared_ptr<Ice::Communicator> communicator;
    std::shared_ptr<Ice::ObjectAdapter> adapter;
};

namespace {

// A WARN line when the key file is readable by group or others.
void CheckKeyFileMode(const CString& path) {
    if (path.IsEmpty())
        return;
    struct stat info {};
    // Any group or other bit counts: mode 0640 leaves 040 and warns, 0600 leaves 0. A file that
    // can't be examined gives no warning here.
    if (stat(OvIce::ToUtf8(path).c_str(), &info) == 0 && (info.st_mode & 077) != 0)
        g_AppLogger.LogWarn(L"TLS key file %s is readable by group or others", path.GetString());
}

// Opens the stored sessions of the application folder in the session table, when one is
// registered.
bool OpenSessionStore(CString* error) {
    IOXWinApp* app = GetAppInterface();
    auto* table =
        app ? dynamic_cast<IRemoteSessionTable*>(app->QueryInterface(L"GUID_REMOTESESSIONTABLE")) : nullptr;
    // Without an application or a registered table there is nothing to open, which counts as
    // success and doesn't stop the server from starting.
    if (!table)
        return true;
    CString path = GetAppFolder() + L"/appdat/remotesessions.db";
    return table->OpenStore(path, error) != 0;
}

CString EndpointsOf(const std::shared_ptr<Ice::ObjectAdapter>& adapter) {
    CString text;
    if (!adapter)
        return text;
    for (const auto& endpoint : adapter->getEndpoints()) {
        if (!text.IsEmpty())
            text += L", ";
        text += CString::FromUtf8(endpoint->toString());
    }
    return text;
}

}  // namespace

COXIceComServer::COXIceComServer() : m_impl(std::make_unique<Impl>()) {}

COXIceComServer::~COXIceComServer() {
    StopServer();
}

// A running server keeps the settings it was started with; these are read at the next start that
// finds no adapter.
void COXIceComServer::UseSettings(const COXIceSettings& settings) {
    std::lock_guard<std::mutex> lock(m_impl->lock);
    m_impl->chosen = settings;
}

int COXIceComServer::StartServer(CString* error) {
    // Held for the whole start, so of two threads starting at once the second waits, finds the
    // adapter and answers 1.
    std::lock_guard<std::mutex> lock(m_impl->lock);
    if (m_impl->adapter)
        return 1;
    COXIceSettings settings = m_impl->chosen ? *m_impl->chosen : COXIceSettings::ReadServer();
    CString cause;
    auto properties = BuildServerProperties(settings, &cause);
    if (!properties) {
        g_AppLogger.LogError(L"remote server: %s", cause.GetString());
        if (error)
            *error = cause;
        return 0;
    }
    if (settings.allowPlainTcp && !settings.useTls && !IsLoopbackHost(settings.host))
        g_AppLogger.LogWarn(L"remote server listens with plain TCP on %s (RMTALLOWPLAINTCP=1)",
                            settings.host.GetString());
    if (settings.useTls)
        CheckKeyFileMode(settings.keyFile);
    // Declared outside the try so that the handler can destroy it when a later step throws; an Ice
    // communicator must be destroyed explicitly.
    std::shared_ptr<Ice::Communicator> communicator;
    try {
        communicator = OvIce::MakeCommunicator(properties);
        auto adapter = communicator->createObjectAdapter("OrvoComSvr");
        adapter->add(std::make_shared<COXRemoteGate>(settings), Ice::stringToIdentity("OrvoRemoteGate"));
        // The store is opened before activate(), because from then on the adapter dispatches calls
        // to the gate. Throwing sends a refusal through the same cleanup as an Ice failure.
        if (!OpenSessionStore(&cause))
            throw std::runtime_error(OvIce::ToUtf8(L"session store: " + cause));
        adapter->activate();
        m_impl->communicator = communicator;
        m_impl->adapter = adapter;
    } catch (const std::exception& failure) {
        cause = OvIce::ErrorText(failure);
        if (communicator)
            communicator->destroy();
        g_AppLogger.LogError(L"remote server could not start: %s", cause.GetString());
        if (error)
            *error = cause;
        return 0;
    }
    g_AppLogger.LogInfo(L"remote server listening on %s", EndpointsOf(m_impl->adapter).GetString());
    return 1;
}

// Must not be called from within a remote call this adapter is running: waitForDeactivate would
// wait for that very call to end.
void COXIceComServer::StopServer() {
    std::shared_ptr<Ice::Communicator> communicator;
    std::shared_ptr<Ice::ObjectAdapter> adapter;
    {
        std::lock_guard<std::mutex> lock(m_impl->lock);
        // Once the members are moved out, a second stop finds no communicator and returns, and
        // GetEndpoints answers empty text without waiting for the running calls.
        communicator = std::move(m_impl->communicator);
        adapter = std::move(m_impl->adapter);
        m_impl->communicator.reset();
        m_impl->adapter.reset();
    }
    if (!communicator)
        return;
    try {
        // deactivate() only begins the stop; the wait lets calls already running finish before
        // destroy() takes the communicator from under them.
        adapter->deactivate();
        adapter->waitForDeactivate();
        communicator->destroy();
    } catch (const std::exception& failure) {
        g_AppLogger.LogWarn(L"remote server stop: %s", OvIce::ErrorText(failure).GetString());
    }
    g_AppLogger.LogInfo(L"remote server stopped");
}

CString COXIceComServer::GetEndpoints() {
    std::lock_guard<std::mutex> lock(m_impl->lock);
    // Asking a live adapter for its endpoints can throw; the caller then gets the same empty text
    // as for a stopped server.
    try {
        return EndpointsOf(m_impl->adapter);
    } catch (const std::exception&) {
        return CString();
    }
}
