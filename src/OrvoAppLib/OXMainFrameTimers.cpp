// COXMainFrameHandler: the main window's timers and the timer dealers.
#include <algorithm>

#include "OrvoAppLib/OXAppBase.h"
#include "OrvoAppLib/OXMainFrameHandler.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXErrorBoxes.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/ISysTimerDealer.h"

namespace {

// Milliseconds of the units 0 seconds, 1 minutes, 2 hours, 3 days; 0 for any other unit. Periods
// are 64-bit, so a month of days does not overflow.
int64_t UnitFactor(int unit) {
    static const int64_t factors[] = {1000, 60000, 3600000, 86400000};
    return unit >= 0 && unit <= 3 ? factors[unit] : 0;
}

// The dealers of the metadata in dealer order; null when there are none.
CArray<ISysTimerDealer*>* TimerDealers() {
    IComClientObject* metadata = GetClientObject();
    return metadata ? metadata->GetSysTimerDealers() : nullptr;
}

// True when the dealer is not controlled or its enable expression is true over the run-time
// parameters; an expression that does not evaluate counts as false.
bool DealerEnabled(ISysTimerDealer& dealer, COXObject& runTime) {
    if (!dealer.GetEnableControl())
        return true;
    long error = 0;
    return COXStringHelper::CalcBOOLExpress(dealer.GetEnableExpress(), &runTime, &error) == 1;
}

// The value of a dealer's time expression in the unit, in ms; 0 when it does not evaluate to a
// positive number or the unit is unknown.
int64_t DealerPeriod(const CString& expression, int unit, COXObject& runTime, int dealerId) {
    long error = 0;
    int value = COXStringHelper::CalcExpressValue(expression, &runTime, &error);
    if (error) {
        g_AppLogger.LogError(L"Timer dealer %d: the time %s does not evaluate (error %d)", dealerId,
                             expression, static_cast<int>(error));
        return 0;
    }
    return value > 0 ? value * UnitFactor(unit) : 0;
}

}  // namespace

void COXMainFrameHandler::OnTimer(UINT id) {
    if (id == kStartupTimer) {
        m_timers.KillTimer(id);
        if (m_pApp && COXStringHelper::ParseBOOL(m_pApp->GetAppSysParam(L"ENABLEUPDATE", L"1").GetString())) {
            COXObject task;
            task.SetAt(L"PAM_NOTIFYMSG", L"0");
            m_pApp->AssignNewXLongTask(1, task.ToXML().GetString(), L"");
        }
        CheckStartupTimerDealActInst();
        CheckIsNeedTimerDealActInst();
        return;
    }
    ISysTimerDealer* dealer = nullptr;
    {
        ScopedLock<CCriticalSection> lock(m_timerLock);
        auto it = m_dealers.find(static_cast<int>(id));
        if (it != m_dealers.end())
            dealer = it->second;
    }
    if (!dealer)
        return;
    if (dealer->GetTimingType() == 1)
        m_timers.KillTimer(id);
    COXObject runTime = RunTimeParams();
    if (!DealerEnabled(*dealer, runTime))
        return;
    RunDealerChain(id, dealer);
}

void COXMainFrameHandler::RunDealerChain(UINT id, ISysTimerDealer* dealer) {
    // Nobody asked for a timer's acts: a right refused there is logged, not shown.
    const COXUnattendedRun unattended;
    COXObject args;
    args.SetParamValue(L"PAM_TIMERDEALERID", static_cast<int>(id));
    HanlderActInstIDs(dealer->GetActInsIDs().GetString(), &args);
}

int COXMainFrameHandler::CheckStartupTimerDealActInst() {
    CArray<ISysTimerDealer*>* dealers = TimerDealers();
    if (!dealers)
        return 1;
    COXObject runTime = RunTimeParams();
    for (INT_PTR i = 0; i < dealers->GetSize(); ++i) {
        ISysTimerDealer* dealer = dealers->GetAt(i);
        if (!dealer || dealer->GetActInsIDs().IsEmpty() || dealer->GetTimingType() != 1 ||
            !DealerEnabled(*dealer, runTime))
            continue;
        int id = dealer->GetDealerID();
        ScopedLock<CCriticalSection> lock(m_timerLock);
        m_dealers[id] = dealer;
        int64_t delay = DealerPeriod(dealer->GetStartupTime(), dealer->GetTimerUnit(), runTime, id);
        if (delay > 0)
            m_timers.SetTimer(static_cast<UINT>(id), delay);
    }
    return 1;
}

int COXMainFrameHandler::CheckIsNeedTimerDealActInst() {
    CArray<ISysTimerDealer*>* dealers = TimerDealers();
    if (!dealers)
        return 1;
    COXObject runTime = RunTimeParams();
    for (INT_PTR i = 0; i < dealers->GetSize(); ++i) {
        ISysTimerDealer* dealer = dealers->GetAt(i);
        if (!dealer || dealer->GetActInsIDs().IsEmpty() || dealer->GetTimingType() != 0)
            continue;
        int id = dealer->GetDealerID();
        {
            ScopedLock<CCriticalSection> lock(m_timerLock);
            m_dealers[id] = dealer;
        }
        bool enabled = DealerEnabled(*dealer, runTime);
        int unit = dealer->GetTimerUnit();
        if (!UnitFactor(unit))
            continue;
        int64_t interval = DealerPeriod(dealer->GetInterVal(), unit, runTime, id);
        bool runs = enabled && interval > 0;
        ScopedLock<CCriticalSection> lock(m_timerLock);
        auto running = m_runningTimers.find(id);
        if (running != m_runningTimers.end()) {
            if (!runs) {
                m_timers.KillTimer(static_cast<UINT>(id));
                m_runningTimers.erase(running);
            } else if (running->second != interval) {
                // A new period starts the timer again; the same period keeps its phase.
                running->second = interval;
                m_timers.SetTimer(static_cast<UINT>(id), interval);
            }
        } else if (runs) {
            m_runningTimers[id] = interval;
            m_timers.SetTimer(static_cast<UINT>(id), interval);
        }
    }
    return 1;
}

int COXMainFrameHandler::RemoveAllTimerDealerActInst() {
    ScopedLock<CCriticalSection> lock(m_timerLock);
    for (const auto& [id, interval] : m_runningTimers) {
        if (id > 0)
            m_timers.KillTimer(static_cast<UINT>(id));
    }
    m_runningTimers.clear();
    m_dealers.clear();
    return 1;
}
