// CClientProgress: a progress window of a background task, asked of the GUI host (none without
// one). A step answers FALSE once the user cancelled or the tasks are being stopped. Ends the
// window when it goes. Used on one thread.
#pragma once

#include "OrvoAppLib/IGuiHost.h"
#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoSpider/SpiderClientExp.h"

namespace SpiderClient {

class CClientProgress {
public:
    CClientProgress(const CSpiderClientExp& owner, const CString& title, int total)
        : m_owner(owner),
          m_host(GetAppGuiHost()),
          m_token(m_host ? m_host->BeginProgress(title, total) : 0) {}
    ~CClientProgress() {
        if (m_host && m_token)
            m_host->EndProgress(m_token);
    }
    CClientProgress(const CClientProgress&) = delete;
    CClientProgress& operator=(const CClientProgress&) = delete;

    BOOL Step(int done) {
        if (m_owner.ClientTasksStopping())
            return FALSE;
        const BOOL going = m_host && m_token ? m_host->StepProgress(m_token, done, L"") : TRUE;
        return going && !m_owner.ClientTasksStopping();
    }

private:
    static IGuiHost* GetAppGuiHost() {
        IOXWinApp* app = GetAppInterface();
        return app ? app->GetGuiHost() : nullptr;
    }

    const CSpiderClientExp& m_owner;
    IGuiHost* m_host;
    int m_token;
};

}  // namespace SpiderClient
