// CFtpRequestContext: what one FTP worker thread runs on: the client, a copy of the job's item,
// and the two auto-reset events the waiting caller watches (a sign of life at every step, and
// the end of the worker). The worker writes the item; the caller reads it after the done event.
#pragma once

#include <atomic>

#include "OrvoNetLib/FtpClient.h"
#include "OrvoNetLib/FtpItem.h"
#include "OrvoPlatform/core/Sync.h"

class CFtpRequestContext {
public:
    CFtpRequestContext() = default;
    CFtpRequestContext(const CFtpRequestContext&) = delete;
    CFtpRequestContext& operator=(const CFtpRequestContext&) = delete;

    CFtpClient* m_pClient = nullptr;  // not owned
    CFtpItem m_item;
    Event m_hAliveEvent{false, false};
    Event m_hDoneEvent{false, false};
    std::atomic<int> m_bTimedOut{0};
    // The client's settings, copied when the job starts.
    FtpClientSettings m_settings;
};
