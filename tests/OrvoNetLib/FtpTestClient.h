// An FTP client for the tests: records its notifications and lifts the protected steps.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "OrvoNetLib/FtpClient.h"

// Stands in for a real user of CFtpClient: the overridden notifications store what they receive,
// and the test reads it back through accessors. Notifications can arrive on the worker thread
// while the test thread reads, so both sides take m_lock and the accessors return copies. None of
// the overrides calls the base class. The using declarations make inherited members public so that
// tests can drive single protocol steps directly.
class FtpTestClient : public CFtpClient {
public:
    struct Status {
        STATUS_TYPE type;
        CString text;
    };

    // Short waits, one attempt unless a test says otherwise.
    FtpTestClient() {
        SetFtpClientWaits(20000, 20000, 20000, 20000);
        SetConnectTimeout(20000);
    }

    using CFtpClient::ChangeDirectory;
    using CFtpClient::GetCurrentDir;
    using CFtpClient::GetDataConnectionInfo;
    using CFtpClient::GetFtpFileSize;
    using CFtpClient::GetLocalTcpPort;
    using CFtpClient::m_csLocalPort;
    using CFtpClient::m_nNextLocalPort;
    using CFtpClient::ParseFtpFeatResponse;
    using CFtpClient::ReadFtpResponse;
    using CFtpClient::SendFtpCommand;
    using CFtpClient::SetCurrentDir;

    void OnFtpClientStatus(CFtpItem&, STATUS_TYPE type, const wchar_t* text) override {
        std::lock_guard<std::mutex> guard(m_lock);
        // The text is copied into a CString, so the record does not depend on the caller's buffer.
        m_statuses.push_back({type, CString(text)});
    }
    void OnFtpClientProgress(CFtpItem&, int percent) override {
        std::function<void(int)> hook;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_progress.push_back(percent);
            // The hook is copied under the lock but called after it is released. A hook that calls
            // Progress() or Statuses() would otherwise deadlock, as std::mutex is not recursive.
            // The percent is already recorded when the hook runs.
            hook = onProgress;
        }
        if (hook)
            hook(percent);
    }
    void OnFtpClientComplete(CFtpItem& item) override {
        std::lock_guard<std::mutex> guard(m_lock);
        m_completed.push_back(item);
    }
    void OnFtpClientIdle() override {
        std::lock_guard<std::mutex> guard(m_lock);
        ++m_idle;
    }
    void DoUndefineFtpCltOperater(CFtpItem&) override {
        std::lock_guard<std::mutex> guard(m_lock);
        ++m_undefined;
    }

    std::vector<Status> Statuses() const {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_statuses;
    }
    // The texts of one type, in order.
    std::vector<CString> Texts(STATUS_TYPE type) const {
        std::vector<CString> out;
        // Statuses() takes the lock itself, so this method must not hold it.
        for (const Status& s : Statuses())
            if (s.type == type)
                out.push_back(s.text);
        return out;
    }
    // Counts messages that contain the part, not occurrences: a text holding it twice adds 1.
    int CountTexts(STATUS_TYPE type, const wchar_t* part) const {
        int count = 0;
        for (const CString& text : Texts(type))
            count += text.Find(part) >= 0 ? 1 : 0;
        return count;
    }
    std::vector<CFtpItem> Completed() const {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_completed;
    }
    int Undefined() const {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_undefined;
    }
    int Idle() const {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_idle;
    }
    std::vector<int> Progress() const {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_progress;
    }
    // Clears the statuses only; progress, completed items and both counters keep adding up.
    void ClearStatuses() {
        std::lock_guard<std::mutex> guard(m_lock);
        m_statuses.clear();
    }

    // Runs on the worker thread at each progress notification.
    std::function<void(int)> onProgress;

private:
    // Mutable so that the const accessors can lock it.
    mutable std::mutex m_lock;
    std::vector<Status> m_statuses;
    std::vector<int> m_progress;
    std::vector<CFtpItem> m_completed;
    int m_idle = 0;
    int m_undefined = 0;
};
