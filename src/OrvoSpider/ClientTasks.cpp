// Background tasks of the action object: each on a thread of its own, tracked until it ends.
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoSpider/SpiderClientExp.h"
#include "OvComClient/metadata/ActContextFrame.h"

namespace SpiderClient {

int CSpiderClientExp::StartClientTask(int type, const wchar_t* params, const wchar_t* context) {
    auto task = std::make_unique<CLIENTTASK>();
    task->pOwner = this;
    task->nType = type;
    task->strParams = params ? params : L"";
    task->strContext = context ? context : L"";
    // Held to the end of the method, so checking the stop flag and adding the thread to m_tasks
    // are one step for WaitForClientTasks.
    std::lock_guard<std::mutex> hold(m_taskLock);
    JoinEndedTasks();
    if (m_stopTasks) {
        g_AppLogger.LogWarn(L"StartClientTask: the application is exiting; task %d was not started", type);
        return 0;
    }
    auto entry = std::make_unique<TaskThread>();
    // The thread keeps this pointer; it stays valid when entry moves into the list, because only
    // the unique_ptr moves.
    TaskThread* slot = entry.get();
    try {
        entry->thread = std::thread([slot, running = task.get()] {
            ClientTaskThreadProc(running);
            slot->done = true;
        });
    } catch (...) {
        g_AppLogger.LogError(L"StartClientTask: no thread for task %d", type);
        return 0;
    }
    // The thread owns the task from its start and may already have deleted it; release only drops
    // the pointer without reading it. If no thread could be made, the unique_ptr here frees the
    // task.
    task.release();
    m_tasks.push_back(std::move(entry));
    return 1;
}

unsigned CSpiderClientExp::ClientTaskThreadProc(CLIENTTASK* task) {
    std::unique_ptr<CLIENTTASK> owned(task);
    if (!task || !task->pOwner)
        return 0;
    // An exception that left a std::thread function would end the whole process.
    try {
        task->pOwner->RunClientTask(task->nType, task->strParams, task->strContext);
    } catch (...) {
        g_AppLogger.LogError(L"ClientTaskThreadProc: task %d unknown error. %s", task->nType,
                             CurrentExceptionText());
    }
    return 0;
}

int CSpiderClientExp::RunClientTask(int type, const wchar_t* params, const wchar_t* context) {
    switch (type) {
        case 1:
            BackupSpiderSites(params, context);
            break;
        case 2:
            RestoreSpiderSites(params, context);
            break;
        case 3:
            GatherLinkRecords(params, context);
            break;
        case 4:
            RestoreSitesFromDat(params, context);
            break;
        default:
            break;
    }
    return 1;
}

// The caller must hold m_taskLock. done is set as the thread's last step, so join hardly waits.
void CSpiderClientExp::JoinEndedTasks() {
    for (auto it = m_tasks.begin(); it != m_tasks.end();) {
        if ((*it)->done) {
            (*it)->thread.join();
            it = m_tasks.erase(it);
        } else {
            ++it;
        }
    }
}

void CSpiderClientExp::WaitForClientTasks() {
    std::list<std::unique_ptr<TaskThread>> running;
    {
        std::lock_guard<std::mutex> hold(m_taskLock);
        // Takes the list out so that the joins run without the lock; a task that needs m_taskLock
        // could otherwise never finish. Tasks started after the swap are not waited for.
        running.swap(m_tasks);
    }
    for (auto& task : running)
        task->thread.join();
}

void CSpiderClientExp::StopClientTasks() {
    // Must be set before waiting: a start that passed the check earlier has its thread in the list
    // by the time the swap gets the lock, and later starts are refused.
    m_stopTasks = true;
    WaitForClientTasks();
}

int CSpiderClientExp::GetRunningClientTaskCount() {
    std::lock_guard<std::mutex> hold(m_taskLock);
    int count = 0;
    for (auto& task : m_tasks)
        count += task->done ? 0 : 1;
    return count;
}

}  // namespace SpiderClient
