// The transport's client side.
#include "OvIceComMod/OXIceComClient.h"

#include <Ice/Ice.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoPlatform/core/Descriptors.h"
#include "OrvoPlatform/core/Sync.h"
#include "OrvoRemote.h"
#include "OvIceComMod/IceCommunicator.h"
#include "OvIceComMod/IceText.h"
#include "OvIceComMod/OXIceSettings.h"
#include "OvIceComMod/OXRemoteGate.h"

namespace {

// The lane of the calling thread: threads take lanes in turn as they make their first call.
unsigned ThreadSlot() {
    static std::atomic<unsigned> next{0};
    thread_local const unsigned slot = next.fetch_add(1, std::memory_order_relaxed);
    return slot;
}

}  // namespace

// One connection to the server: a proxy of its own (its connection id sets the lanes' connections
// apart, and threads of different lanes never wait on one proxy's lock) and the connection that
// answered hello last.
struct COXIceComClient::Lane {
    std::shared_ptr<OrvoRemote::RemoteGatePrx> proxy;
    // The connection that answered hello, held so that its address is never taken by another
    // connection while greetedAt names it; greetedAt is read without the lock.
    BasicLock<std::mutex> greetLock;
    std::shared_ptr<Ice::Connection> greeted GUARDED_BY(greetLock);
    std::atomic<const Ice::Connection*> greetedAt{nullptr};

    bool IsGreeted(const std::shared_ptr<Ice::Connection>& connection) const {
        return connection && connection.get() == greetedAt.load(std::memory_order_acquire);
    }
    void Greeted(const std::shared_ptr<Ice::Connection>& connection) EXCLUDES(greetLock) {
        std::shared_ptr<Ice::Connection> previous;
        ScopedLock<BasicLock<std::mutex>> lock(greetLock);
        greetedAt.store(connection.get(), std::memory_order_release);
        previous = std::exchange(greeted, connection);
    }
};

// A communicator with its lanes, made once from one set of settings and never changed after;
// calls running when it is replaced keep it alive until they end.
struct COXIceComClient::Route {
    COXIceSettings settings;
    CString endpoint;  // "host:port" for the outage texts
    std::shared_ptr<Ice::Communicator> communicator;
    std::vector<std::unique_ptr<Lane>> lanes;
};

struct COXIceComClient::Impl {
    BasicLock<std::mutex> lock;
    std::optional<COXIceSettings> chosen GUARDED_BY(lock);  // from UseSettings
    // The route in use; stored under the lock, loaded by calls without it.
    std::atomic<std::shared_ptr<Route>> route;
    CString lastError GUARDED_BY(lock);
    // Set with the lock held; read without it by every successful call, which takes the lock
    // only to end an outage.
    std::atomic<bool> failing{false};
    // Counts the outages recorded: a call begun before the last one proves nothing by succeeding.
    std::atomic<unsigned> outages{0};
    int failedCalls GUARDED_BY(lock) = 0;

    std::shared_ptr<Ice::Communicator> DropRoute() REQUIRES(lock) {
        std::shared_ptr<Route> old = route.exchange(nullptr);
        return old ? old->communicator : nullptr;
    }
    // The route, made from the settings when there is none; null with the reason in refusal.
    std::shared_ptr<Route> MakeRoute(CString& refusal) EXCLUDES(lock);
    void SetLastError(const CString& text) EXCLUDES(lock) {
        ScopedLock<BasicLock<std::mutex>> guard(lock);
        lastError = text;
    }
};

std::shared_ptr<COXIceComClient::Route> COXIceComClient::Impl::MakeRoute(CString& refusal) {
    ScopedLock<BasicLock<std::mutex>> guard(lock);
    if (std::shared_ptr<Route> made = route.load())
        return made;
    COXIceSettings wanted = chosen ? *chosen : COXIceSettings::ReadClient();
    auto made = std::make_shared<Route>();
    try {
        CString error;
        auto properties = BuildClientProperties(wanted, &error);
        if (!properties) {
            refusal = error;
        } else {
            made->communicator = OvIce::MakeCommunicator(properties);
            for (int i = 0; i < wanted.connections; ++i) {
                auto lane = std::make_unique<Lane>();
                auto base = made->communicator->stringToProxy(wanted.ProxyText());
                if (i > 0)
                    base = base->ice_connectionId("lane" + std::to_string(i));
                lane->proxy = Ice::uncheckedCast<OrvoRemote::RemoteGatePrx>(
                    base->ice_invocationTimeout(wanted.callTimeoutMs));
                made->lanes.push_back(std::move(lane));
            }
            made->endpoint.Format(L"%s:%d", wanted.host.GetString(), wanted.port);
            made->settings = std::move(wanted);
            if (made->settings.allowPlainTcp && !made->settings.useTls &&
                !IsLoopbackHost(made->settings.host))
                g_AppLogger.LogWarn(L"remote client uses plain TCP to %s (RMTALLOWPLAINTCP=1)",
                                    made->settings.host.GetString());
        }
    } catch (const std::exception& error) {
        refusal = OvIce::ErrorText(error);
        if (made->communicator)
            made->communicator->destroy();
    }
    if (!refusal.IsEmpty()) {
        lastError = refusal;
        g_AppLogger.LogError(L"remote client: %s", refusal.GetString());
        return nullptr;
    }
    route.store(made);
    return made;
}

COXIceComClient::COXIceComClient() : m_impl(std::make_unique<Impl>()) {}

COXIceComClient::~COXIceComClient() {
    Shutdown();
}

void COXIceComClient::UseSettings(const COXIceSettings& settings) {
    std::shared_ptr<Ice::Communicator> old;
    {
        ScopedLock<BasicLock<std::mutex>> lock(m_impl->lock);
        m_impl->chosen = settings;
        old = m_impl->DropRoute();
    }
    if (old)
        old->destroy();
}

void COXIceComClient::Shutdown() {
    std::shared_ptr<Ice::Communicator> old;
    {
        ScopedLock<BasicLock<std::mutex>> lock(m_impl->lock);
        old = m_impl->DropRoute();
    }
    if (old) {
        try {
            old->destroy();
        } catch (const std::exception& error) {
            g_AppLogger.LogWarn(L"remote client shutdown: %s", OvIce::ErrorText(error).GetString());
        }
    }
}

CString COXIceComClient::GetLastErrorText() {
    ScopedLock<BasicLock<std::mutex>> lock(m_impl->lock);
    return m_impl->lastError;
}

int COXIceComClient::IsServerAway() {
    return m_impl->failing.load(std::memory_order_relaxed) ? 1 : 0;
}

int COXIceComClient::Invoke(CString& answer, const wchar_t* service, const wchar_t* action,
                            const wchar_t* params, int) {
    answer.Empty();
    const CString serviceName(service ? service : L"");
    const CString actionName(action ? action : L"");
    CString refusal;
    std::shared_ptr<Route> route = m_impl->route.load();
    if (!route && !(route = m_impl->MakeRoute(refusal)))
        return 0;
    const COXIceSettings& settings = route->settings;

    // Checks before sending.
    std::string document = OvIce::ToUtf8(CString(params ? params : L""));
    if (!settings.IsServiceAllowed(serviceName))
        refusal.Format(L"service %s is not served remotely", serviceName.GetString());
    else if (!IsValidActionName(actionName))
        refusal.Format(L"invalid action name %s", actionName.GetString());
    else if (document.size() > settings.MessageLimitBytes())
        refusal.Format(L"document of %d bytes exceeds the message limit of %d KB",
                       static_cast<int>(document.size()), settings.msgSizeMaxKb);
    if (!refusal.IsEmpty()) {
        m_impl->SetLastError(refusal);
        return 0;
    }

    Lane& lane = *route->lanes[ThreadSlot() % route->lanes.size()];
    const unsigned outagesAtStart = m_impl->outages.load(std::memory_order_acquire);
    CString failure;
    bool outage = true;
    std::string reply;
    try {
        // The cached connection costs no request; a lane without one connects first.
        auto connection = lane.proxy->ice_getCachedConnection();
        if (!lane.IsGreeted(connection) && !lane.IsGreeted(connection = lane.proxy->ice_getConnection())) {
            // Ice opens its sockets without close-on-exec: a program started later (the browser's
            // helper processes) would hold this connection open after it is closed here.
            KeepDescriptorsFromChildren();
            std::string hello = lane.proxy->hello();
            if (hello != COXRemoteGate::kHello)
                failure.Format(L"server speaks another protocol: %s", CString::FromUtf8(hello).GetString());
            else
                lane.Greeted(connection);
        }
        if (failure.IsEmpty()) {
            reply = lane.proxy->call(OvIce::ToUtf8(serviceName), OvIce::ToUtf8(actionName), document);
            if (!OvIce::IsValidUtf8(reply)) {
                failure = L"the answer is not valid UTF-8";
                outage = false;
            }
        }
    } catch (const OrvoRemote::CallRefused& refused) {
        failure = L"call refused: " + CString::FromUtf8(refused.reason);
        outage = false;
    } catch (const std::exception& error) {
        failure = OvIce::ErrorText(error);
    }

    if (!failure.IsEmpty()) {
        bool report = false;
        {
            ScopedLock<BasicLock<std::mutex>> lock(m_impl->lock);
            m_impl->lastError = failure;
            if (outage) {
                report = !m_impl->failing.load(std::memory_order_relaxed);
                if (report)
                    m_impl->outages.fetch_add(1, std::memory_order_release);
                m_impl->failing.store(true, std::memory_order_relaxed);
                ++m_impl->failedCalls;
            }
        }
        if (report) {
            CString text;
            text.Format(OvIce::ModuleText(L"ID_ICECLIENT_NOSERVER", L"无法连接通信服务器 %s：%s").GetString(),
                        route->endpoint.GetString(), failure.GetString());
            g_AppLogger.LogError(L"%s", text.GetString());
            if (IOXWinApp* app = GetAppInterface()) {
                app->ShowPopupMesage(text);
                // The main window says so until the server answers again (the status bar).
                app->PostMDIMainFrameHandle(app->GetAppSysParam(L"RMTOUTAGEACTINSTIDS", L"").GetString(),
                                            nullptr);
            }
        }
        return 0;
    }

    // A call already on its way when the server went away can still be answered: only one sent
    // after the outage was recorded says the server is back.
    if (m_impl->failing.load(std::memory_order_relaxed)) {
        int recovered = 0;
        {
            ScopedLock<BasicLock<std::mutex>> lock(m_impl->lock);
            if (m_impl->failing.load(std::memory_order_relaxed) &&
                m_impl->outages.load(std::memory_order_relaxed) == outagesAtStart) {
                recovered = m_impl->failedCalls;
                m_impl->failing.store(false, std::memory_order_relaxed);
                m_impl->failedCalls = 0;
            }
        }
        if (recovered > 0) {
            g_AppLogger.LogInfo(L"remote server %s reachable again after %d failed calls",
                                route->endpoint.GetString(), recovered);
            // The status bar again, and the lists that kept their rows read them again.
            if (IOXWinApp* app = GetAppInterface())
                app->PostMDIMainFrameHandle(app->GetAppSysParam(L"RMTREACHEDACTINSTIDS", L"").GetString(),
                                            nullptr);
        }
    }
    answer = CString::FromUtf8(reply);
    return 1;
}
