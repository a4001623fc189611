// The transport's client side.
#include "OvIceComMod/OXIceComClient.h"

#include <Ice/Ice.h>

#include <mutex>
#include <optional>

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoRemote.h"
#include "OvIceComMod/IceCommunicator.h"
#include "OvIceComMod/IceText.h"
#include "OvIceComMod/OXIceSettings.h"
#include "OvIceComMod/OXRemoteGate.h"

struct COXIceComClient::Impl {
    std::mutex lock;
    std::optional<COXIceSettings> chosen;    // from UseSettings
    std::optional<COXIceSettings> settings;  // in use
    std::shared_ptr<Ice::Communicator> communicator;
    std::shared_ptr<OrvoRemote::RemoteGatePrx> proxy;
    std::shared_ptr<Ice::Connection> greeted;  // the connection that answered hello
    CString lastError;
    bool everSucceeded = false;
    bool failing = false;
    int failedCalls = 0;

    void DestroyLocked(std::shared_ptr<Ice::Communicator>& out) {
        out = std::move(communicator);
        communicator.reset();
        proxy.reset();
        greeted.reset();
        settings.reset();
    }
};

namespace {

CString Text(const std::exception& error) {
    return CString::FromUtf8(error.what());
}

}  // namespace

COXIceComClient::COXIceComClient() : m_impl(std::make_unique<Impl>()) {}

COXIceComClient::~COXIceComClient() {
    Shutdown();
}

void COXIceComClient::UseSettings(const COXIceSettings& settings) {
    std::shared_ptr<Ice::Communicator> old;
    {
        std::lock_guard<std::mutex> lock(m_impl->lock);
        m_impl->chosen = settings;
        m_impl->DestroyLocked(old);
    }
    if (old)
        old->destroy();
}

void COXIceComClient::Shutdown() {
    std::shared_ptr<Ice::Communicator> old;
    {
        std::lock_guard<std::mutex> lock(m_impl->lock);
        m_impl->DestroyLocked(old);
    }
    if (old) {
        try {
            old->destroy();
        } catch (const std::exception& error) {
            g_AppLogger.LogWarn(L"remote client shutdown: %s", Text(error).GetString());
        }
    }
}

CString COXIceComClient::GetLastErrorText() {
    std::lock_guard<std::mutex> lock(m_impl->lock);
    return m_impl->lastError;
}

int COXIceComClient::Invoke(CString& answer, const wchar_t* service, const wchar_t* action,
                            const wchar_t* params, int) {
    answer.Empty();
    const CString serviceName(service ? service : L"");
    const CString actionName(action ? action : L"");
    std::shared_ptr<OrvoRemote::RemoteGatePrx> proxy;
    COXIceSettings settings;
    CString refusal;
    {
        std::lock_guard<std::mutex> lock(m_impl->lock);
        if (!m_impl->proxy) {
            COXIceSettings wanted = m_impl->chosen ? *m_impl->chosen : COXIceSettings::ReadClient();
            try {
                CString error;
                auto properties = BuildClientProperties(wanted, &error);
                if (!properties) {
                    refusal = error;
                } else {
                    m_impl->communicator = OvIce::MakeCommunicator(properties);
                    auto base = m_impl->communicator->stringToProxy(wanted.ProxyText());
                    m_impl->proxy = Ice::uncheckedCast<OrvoRemote::RemoteGatePrx>(
                        base->ice_invocationTimeout(wanted.callTimeoutMs));
                    m_impl->settings = wanted;
                    if (wanted.allowPlainTcp && !wanted.useTls && !IsLoopbackHost(wanted.host))
                        g_AppLogger.LogWarn(L"remote client uses plain TCP to %s (RMTALLOWPLAINTCP=1)",
                                            wanted.host.GetString());
                }
            } catch (const std::exception& error) {
                refusal = Text(error);
                std::shared_ptr<Ice::Communicator> dropped;
                m_impl->DestroyLocked(dropped);
                if (dropped)
                    dropped->destroy();
            }
            if (!refusal.IsEmpty()) {
                m_impl->lastError = refusal;
                g_AppLogger.LogError(L"remote client: %s", refusal.GetString());
                return 0;
            }
        }
        proxy = m_impl->proxy;
        settings = *m_impl->settings;
    }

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
        std::lock_guard<std::mutex> lock(m_impl->lock);
        m_impl->lastError = refusal;
        return 0;
    }

    CString endpoint;
    endpoint.Format(L"%s:%d", settings.host.GetString(), settings.port);
    CString failure;
    bool outage = true;
    std::string reply;
    try {
        auto connection = proxy->ice_getConnection();
        bool greeted;
        {
            std::lock_guard<std::mutex> lock(m_impl->lock);
            greeted = connection && connection == m_impl->greeted;
        }
        if (!greeted) {
            std::string hello = proxy->hello();
            if (hello != COXRemoteGate::kHello) {
                failure.Format(L"server speaks another protocol: %s", CString::FromUtf8(hello).GetString());
            } else {
                std::lock_guard<std::mutex> lock(m_impl->lock);
                m_impl->greeted = connection;
            }
        }
        if (failure.IsEmpty()) {
            reply = proxy->call(OvIce::ToUtf8(serviceName), OvIce::ToUtf8(actionName), document);
            if (!OvIce::IsValidUtf8(reply)) {
                failure = L"the answer is not valid UTF-8";
                outage = false;
            }
        }
    } catch (const OrvoRemote::CallRefused& refused) {
        failure = L"call refused: " + CString::FromUtf8(refused.reason);
        outage = false;
    } catch (const std::exception& error) {
        failure = Text(error);
    }

    if (!failure.IsEmpty()) {
        bool report = false;
        {
            std::lock_guard<std::mutex> lock(m_impl->lock);
            m_impl->lastError = failure;
            if (outage) {
                report = !m_impl->failing;
                m_impl->failing = true;
                ++m_impl->failedCalls;
            }
        }
        if (report) {
            CString text;
            text.Format(OvIce::ModuleText(L"ID_ICECLIENT_NOSERVER", L"无法连接通信服务器 %s：%s").GetString(),
                        endpoint.GetString(), failure.GetString());
            g_AppLogger.LogError(L"%s", text.GetString());
            if (IOXWinApp* app = GetAppInterface())
                app->ShowPopupMesage(text);
        }
        return 0;
    }

    int recovered = 0;
    {
        std::lock_guard<std::mutex> lock(m_impl->lock);
        if (m_impl->failing)
            recovered = m_impl->failedCalls;
        m_impl->failing = false;
        m_impl->failedCalls = 0;
        m_impl->everSucceeded = true;
    }
    if (recovered > 0)
        g_AppLogger.LogInfo(L"remote server %s reachable again after %d failed calls", endpoint.GetString(),
                            recovered);
    answer = CString::FromUtf8(reply);
    return 1;
}
