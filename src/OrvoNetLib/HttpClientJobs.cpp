// Requests on threads: the asynchronous jobs and their notifications, the running count,
// stopping, the process-wide request registry, and the attempt runner with its worker thread.
#include <chrono>
#include <map>
#include <typeinfo>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoNetLib/HttpClient.h"
#include "OrvoNetLib/HttpClientThreads.h"
#include "OrvoNetLib/HttpWakeWord.h"
#include "OrvoPlatform/core/ScopeGuard.h"

namespace {

// The request registry of the process: id -> context, and the last id handed out.
struct RequestRegistry {
    CCriticalSection lock;
    unsigned int index GUARDED_BY(lock) = 0;
    std::map<unsigned int, std::shared_ptr<CHttpRequestContext>> contexts GUARDED_BY(lock);
};

RequestRegistry& Registry() {
    // Never destroyed: clients may outlive the other statics at exit.
    static RequestRegistry* registry = new RequestRegistry();
    return *registry;
}

// Milliseconds of the steady clock.
long long SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The next id: 2 ... kMaxRequestContextIndex, then round again.
unsigned int NextIndex(RequestRegistry& registry) REQUIRES(registry.lock) {
    if (registry.index >= CHttpClient::kMaxRequestContextIndex)
        registry.index = 1;
    return ++registry.index;
}

// Signals one of the events the caller of an attempt waits for, and wakes that caller.
void SignalCaller(CHttpRequestContext* context, Event& event) {
    event.Set();
    context->m_nSignals.fetch_add(1, std::memory_order_acq_rel);
    HttpWakeWord::WakeOne(context->m_nSignals);
}

// Waits at most timeoutMs (INFINITE: for ever) for hRequestActive or hRequestDone: the index of
// the one taken (active first), or -1 when the time ran out. The caller sleeps on the context's
// signal count, which changes after every Set, so a Set after its look is never missed.
int WaitForProgressOrEnd(CHttpRequestContext& context, DWORD timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (true) {
        const uint32_t seen = context.m_nSignals.load(std::memory_order_acquire);
        const int taken = WaitAny({&context.hRequestActive, &context.hRequestDone}, 0);
        if (taken >= 0)
            return taken;
        if (timeoutMs == INFINITE)
            HttpWakeWord::Wait(context.m_nSignals, seen, nullptr);
        else if (!HttpWakeWord::WaitUntil(context.m_nSignals, seen, deadline))
            return WaitAny({&context.hRequestActive, &context.hRequestDone}, 0);
    }
}

}  // namespace

// ---- Control.

void CHttpClient::StopHttpClient() {
    m_bStopped = 1;
    ScopedLock<CCriticalSection> guard(m_csAbortEvents);
    for (auto& entry : m_mapAbortEvents)
        entry.first->Set();
}

void CHttpClient::StartHttpClient() {
    {
        RequestRegistry& registry = Registry();
        ScopedLock<CCriticalSection> guard(registry.lock);
        registry.index = 1;
    }
    m_bStopped = 0;
}

void CHttpClient::ResetHttpClient() {
    StartHttpClient();
}

void CHttpClient::WaitForHttpClientThreads() {
    m_threads->JoinAll();
}

void CHttpClient::ShutdownHttpClient() {
    StopHttpClient();
    WaitForHttpClientThreads();
}

void CHttpClient::IncreaseHttpClientCount() {
    try {
        {
            ScopedLock<CCriticalSection> guard(m_csClientCount);
            ++m_nHttpClientCount;
        }
        OnHttpClientCountChange();
    } catch (...) {
        DumpHttpClientError(L"IncreaseHttpClientCount", CString(), CString());
    }
}

void CHttpClient::DecreaseHttpClientCount() {
    try {
        int count;
        {
            ScopedLock<CCriticalSection> guard(m_csClientCount);
            if (m_nHttpClientCount > 0)
                --m_nHttpClientCount;
            count = m_nHttpClientCount;
        }
        OnHttpClientCountChange();
        if (count == 0)
            OnHttpClientIdle();
    } catch (...) {
        DumpHttpClientError(L"DecreaseHttpClientCount", CString(), CString());
    }
}

// ---- Asynchronous operations.

int CHttpClient::GetHtmlFromUrlEx(CURLItem item) {
    const int task = item.m_nTaskID;
    g_AppLogger.LogDebug(L"采集线程:%d 已进入CHttpClient::GetHtmlFromUrlEx=====", task);
    bool started = StartClientThread([this, item]() mutable { XHttpClientThread(kJobPage, item); });
    g_AppLogger.LogDebug(L"采集线程:%d 已退出CHttpClient::GetHtmlFromUrlEx=====", task);
    return started ? 1 : 0;
}

int CHttpClient::GetFileFromUrlEx(CURLItem item, CString path) {
    item.m_strFilePath = path;
    return StartClientThread([this, item]() mutable { XHttpClientThread(kJobFile, item); }) ? 1 : 0;
}

int CHttpClient::PutFileToServerEx(CURLItem item, CString path) {
    item.m_strFilePath = path;
    return StartClientThread([this, item]() mutable { XHttpClientThread(kJobUpload, item); }) ? 1 : 0;
}

int CHttpClient::DoSomeUndefOperater(CURLItem item) {
    return StartClientThread([this, item]() mutable { XHttpClientThread(kJobUndefined, item); }) ? 1 : 0;
}

void CHttpClient::XHttpClientThread(int kind, CURLItem& item) {
    if (kind == kJobUndefined) {
        DoUndefineOperater(item);
        return;
    }
    if (kind < kJobFile || kind > kJobHeaders)
        return;
    g_AppLogger.LogDebug(L"采集线程:%d 已进入CHttpClient::_XHttpClientThread=====", item.m_nTaskID);
    IncreaseHttpClientCount();
    DoHttpClientThread(kind, item);
    DecreaseHttpClientCount();
    g_AppLogger.LogDebug(L"采集线程:%d 已退出CHttpClient::_XHttpClientThread=====", item.m_nTaskID);
}

void CHttpClient::DoHttpClientThread(int kind, CURLItem& item) {
    try {
        CString error, headers;
        int code = 0;
        switch (kind) {
            case kJobFile: {
                CString path = item.m_strFilePath;
                unsigned long bytes = RequestFileFromURL(item, path, error, code);
                if (bytes > 0)
                    OnDownloadFileComplete(item, path, bytes);
                else
                    OnDownloadFileFail(item, error);
                break;
            }
            case kJobPage: {
                g_AppLogger.LogDebug(L"采集线程:%d 已进入CHttpClient::DoHttpClientThread=====",
                                     item.m_nTaskID);
                CString html, extra;
                if (FetchHtmlFromURL(item, html, headers, extra, error, code))
                    OnDownloadHtmlComplete(item, std::move(html), std::move(headers), extra);
                else
                    OnDownloadHtmlFail(item, headers, error);
                g_AppLogger.LogDebug(L"采集线程:%d 已退出CHttpClient::DoHttpClientThread=====",
                                     item.m_nTaskID);
                break;
            }
            case kJobUpload: {
                const CString path = item.m_strFilePath;
                CString response;
                if (RequestUploadFile(item, path, response, error, code))
                    OnUploadFileComplete(item, path, 1);
                else
                    OnUploadFileFail(item, error);
                break;
            }
            case kJobHeaders:
                RequestHeaderFromURL(item, headers, error, code);
                break;
            default:
                break;
        }
    } catch (...) {
        DumpHttpClientError(L"DoHttpClientThread", item.m_strURL, CString());
    }
}

bool CHttpClient::StartClientThread(std::function<void()> body) {
    // The object is complete here, so its dynamic type tells a subclass.
    if (typeid(*this) != typeid(CHttpClient))
        m_bSubclassThreads = true;
    if (HttpClientThreads::OnJobThreadOf(this) && JobFollowsOnJobThread())
        return m_threads->StartAfterBody(std::move(body));
    return m_threads->Start(std::move(body), HttpClientThreads::Kind::Job);
}

bool CHttpClient::StartWorkerThread(std::function<void()> body) {
    if (typeid(*this) != typeid(CHttpClient))
        m_bSubclassThreads = true;
    return m_threads->Start(std::move(body), HttpClientThreads::Kind::Worker);
}

void CHttpClient::RunNotification(std::function<void()> notify) {
    if (HttpClientThreads::CurrentOwner() == this) {
        notify();
        return;
    }
    auto finished = std::make_shared<Event>();
    bool started = StartClientThread([notify = std::move(notify), finished] {
        ScopeGuard signal([&] { finished->Set(); });
        notify();
    });
    if (started)
        finished->Wait(GetSettings().reqHtmlTimeOut);
}

// ---- The request registry.

unsigned int CHttpClient::GetRequestContextIndex() {
    RequestRegistry& registry = Registry();
    ScopedLock<CCriticalSection> guard(registry.lock);
    return NextIndex(registry);
}

unsigned int CHttpClient::RegisterNewRequestContext(const std::shared_ptr<CHttpRequestContext>& context) {
    if (!context)
        return 0;
    RequestRegistry& registry = Registry();
    ScopedLock<CCriticalSection> guard(registry.lock);
    for (unsigned int tries = 0; tries < kMaxRequestContextIndex; ++tries) {
        unsigned int id = NextIndex(registry);
        if (registry.contexts.emplace(id, context).second) {
            context->m_nContextID = id;
            return id;
        }
    }
    return 0;
}

int CHttpClient::RegisterRequestContext(const std::shared_ptr<CHttpRequestContext>& context) {
    if (!context || context->m_nContextID == 0)
        return 0;
    RequestRegistry& registry = Registry();
    ScopedLock<CCriticalSection> guard(registry.lock);
    return registry.contexts.emplace(context->m_nContextID, context).second ? 1 : 0;
}

int CHttpClient::UnRegisterRequestContext(unsigned int id) {
    RequestRegistry& registry = Registry();
    ScopedLock<CCriticalSection> guard(registry.lock);
    registry.contexts.erase(id);
    return 1;
}

std::shared_ptr<CHttpRequestContext> CHttpClient::GetRequestContext(unsigned int id) {
    RequestRegistry& registry = Registry();
    ScopedLock<CCriticalSection> guard(registry.lock);
    auto found = registry.contexts.find(id);
    return found == registry.contexts.end() ? nullptr : found->second;
}

// ---- One attempt on its worker thread.

std::shared_ptr<CHttpRequestContext> CHttpClient::NewRequestContext(int kind, const CURLItem& item) {
    auto context = std::make_shared<CHttpRequestContext>();
    context->m_nRequestType = kind;
    context->m_pHttpClient = this;
    context->m_urlItem = item;
    context->m_settings = GetSettings();
    AdjustRequestSettings(item, context->m_settings);
    return context;
}

int CHttpClient::DoRequestHttpSmthFromURL(const std::shared_ptr<CHttpRequestContext>& context) {
    const int task = context->m_urlItem.m_nTaskID;
    g_AppLogger.LogDebug(L"采集线程:%d 已进入CHttpClient::DoRequestHttpSmthFromURL=====", task);
    Event* abort = &context->hRequestAbort;
    {
        ScopedLock<CCriticalSection> guard(m_csAbortEvents);
        m_mapAbortEvents[abort] = 1;
    }
    // The abort event is listed only while this caller holds the context.
    ScopeGuard unlist([&] {
        ScopedLock<CCriticalSection> guard(m_csAbortEvents);
        m_mapAbortEvents.erase(abort);
    });

    context->m_bThreadExited = 0;
    const unsigned int id = RegisterNewRequestContext(context);
    if (id == 0) {
        SetContextError(context.get(), 1, L"No free request id");
        return 1;
    }
    ScopeGuard unregister([id] { UnRegisterRequestContext(id); });
    // The first progress signal comes after a sixteenth of the wait: a quick attempt wakes its
    // caller once, when it is done.
    context->m_nLastProgress = SteadyMs();
    if (HttpClientThreads::OnJobThreadOf(this) && !AttemptNeedsWorker(context->m_urlItem)) {
        // The job thread is the worker: no hand-off and no wait; the transfer watches the
        // progress wait. The loop below sees the attempt ended, as a quick worker's.
        context->m_bOnCaller = true;
        RunRequestWorker(context);
    } else if (!StartWorkerThread([this, context] { RunRequestWorker(context); })) {
        SetContextError(context.get(), 1, L"Cannot start a worker thread");
        return 1;
    }

    bool progressed = false;
    int misses = 0;
    while (true) {
        if (context->m_bThreadExited) {
            // A quick attempt (a loopback or cached page) ends before its caller first waits: its
            // results were written before the flag, so nothing is lost and nothing is wrong.
            if (!progressed)
                g_AppLogger.LogDebug(
                    L"采集线程:%d 还没来得及进入等待_XRequestSmthThread就已经退出了,已不需要再等待=====",
                    task);
            break;
        }
        g_AppLogger.LogDebug(L"采集线程:%d 正等待CHttpClient::DoRequestHttpSmthFromURL=====", task);
        int signalled = WaitForProgressOrEnd(*context, context->m_settings.reqHtmlTimeOut);
        if (signalled == 0) {
            progressed = true;
            misses = 0;
        } else if (signalled == 1) {
            break;
        } else if (misses == 2) {
            g_AppLogger.LogError(L"采集线程:%d 已等待强制退出超过2分钟仍无响应,正在强制退出", task);
            // The late worker ends at its next check; its context stays alive while it runs.
            context->hRequestAbort.Set();
            g_AppLogger.LogDebug(L"采集线程:%d 已退出CHttpClient::DoRequestHttpSmthFromURL=====", task);
            return 0;
        } else {
            context->hRequestAbort.Set();
            ++misses;
        }
    }
    // The worker has ended: the page is this caller's to decode.
    const int kind = context->m_nRequestType;
    if (context->m_bSucceeded && (kind == CHttpRequestContext::kPage || kind == CHttpRequestContext::kUpload))
        DecodeReceivedPage(context.get());
    g_AppLogger.LogDebug(L"采集线程:%d 已退出CHttpClient::DoRequestHttpSmthFromURL=====", task);
    return 1;
}

void CHttpClient::RunRequestWorker(const std::shared_ptr<CHttpRequestContext>& context) {
    DoRequestSmthThread(context.get());
    context->ResetRequestContext();
    context->m_bThreadExited = 1;
    context->hThreadExit.Set();
    if (context->m_bOnCaller)
        context->hRequestDone.Set();  // nobody sleeps on the signal count
    else
        SignalCaller(context.get(), context->hRequestDone);
}

void CHttpClient::SignalProgress(CHttpRequestContext* context) {
    const long long now = SteadyMs();
    if (context->m_nLastProgress != 0 &&
        now - context->m_nLastProgress < context->m_settings.reqHtmlTimeOut / 16)
        return;
    context->m_nLastProgress = now;
    if (!context->m_bOnCaller)
        SignalCaller(context, context->hRequestActive);
}

void CHttpClient::CheckProgressWait(CHttpRequestContext* context) {
    if (context->m_bOnCaller &&
        SteadyMs() - context->m_nLastProgress >= static_cast<long long>(context->m_settings.reqHtmlTimeOut))
        context->hRequestAbort.Set();
}

bool CHttpClient::AttemptNeedsWorker(const CURLItem& item) {
    (void)item;
    return typeid(*this) != typeid(CHttpClient);
}

bool CHttpClient::IsAttemptAbandoned(CHttpRequestContext* context) const {
    CheckProgressWait(context);
    return m_bStopped || context->hRequestAbort.IsSet();
}
