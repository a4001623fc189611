// SpiderUi::CPageJob: a wizard page's network job. The work runs on a thread of its own (normal
// priority), one job at a time per page; the wizard gets EVT_WIZARD_BUSY 1 when it starts and 0
// when it ends; the work's answer (a call) runs on the GUI thread only while the page still
// exists, else it is dropped. The owner's destructor waits for the job (the destructor here).
// Workers never touch a control or show a box: they hand everything to the answer.
// Start, IsBusy and the destructor are GUI-thread calls.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

#include <wx/event.h>

class wxWindow;

namespace SpiderUi {

// The wizard's events: a page's completeness (GetInt 1 complete, 0 not), a job's busy state
// (GetInt 1 busy, 0 idle) and the joining progress (GetInt the page number, GetExtraLong the
// page count).
wxDECLARE_EVENT(EVT_WIZARD_ENABLENEXT, wxCommandEvent);
wxDECLARE_EVENT(EVT_WIZARD_BUSY, wxCommandEvent);
wxDECLARE_EVENT(EVT_WIZARD_JOINPROGRESS, wxCommandEvent);

class CPageJob {
public:
    using Answer = std::function<void()>;
    using Work = std::function<Answer()>;

    // page: the window whose answer it is; busyTarget: the window told the busy state (its
    // top-level window when null at Start).
    explicit CPageJob(wxWindow* page, wxWindow* busyTarget = nullptr);
    ~CPageJob();
    CPageJob(const CPageJob&) = delete;
    CPageJob& operator=(const CPageJob&) = delete;

    // Starts work; false (nothing started) while a job runs. work runs on the job's thread;
    // the call it answers runs on the GUI thread while the page exists. An exception of work is
    // logged and the job ends without an answer.
    bool Start(Work work);
    bool IsBusy() const { return m_busy.load(); }
    // Waits for the job's thread (its answer may still be queued).
    void Wait();

private:
    wxWindow* m_page;
    wxWindow* m_busyTarget;
    std::atomic<bool> m_busy{false};
    std::thread m_thread;
};

}  // namespace SpiderUi
