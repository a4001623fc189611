#include "OvSpiderMod/ui/common/PageJob.h"

#include <exception>
#include <memory>
#include <utility>

#include <wx/toplevel.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoPlatform/gui/GuiThread.h"

namespace SpiderUi {

wxDEFINE_EVENT(EVT_WIZARD_ENABLENEXT, wxCommandEvent);
wxDEFINE_EVENT(EVT_WIZARD_BUSY, wxCommandEvent);
wxDEFINE_EVENT(EVT_WIZARD_JOINPROGRESS, wxCommandEvent);

namespace {

void PostBusy(wxWindow* target, int busy) {
    if (!target)
        return;
    auto* event = new wxCommandEvent(EVT_WIZARD_BUSY);
    event->SetInt(busy);
    wxQueueEvent(target, event);
}

}  // namespace

CPageJob::CPageJob(wxWindow* page, wxWindow* busyTarget) : m_page(page), m_busyTarget(busyTarget) {}

CPageJob::~CPageJob() {
    Wait();
}

void CPageJob::Wait() {
    if (m_thread.joinable())
        m_thread.join();
}

bool CPageJob::Start(Work work) {
    if (m_busy.exchange(true))
        return false;
    Wait();
    wxWindow* target = m_busyTarget ? m_busyTarget : wxGetTopLevelParent(m_page);
    // Busy at once (Start runs on the GUI thread), so nothing can be pressed before it arrives.
    if (target) {
        wxCommandEvent busy(EVT_WIZARD_BUSY);
        busy.SetInt(1);
        target->GetEventHandler()->ProcessEvent(busy);
    }
    // The weak references are made, read and dropped on the GUI thread: the worker only carries
    // them into the answer's hop.
    auto page = std::make_shared<wxWeakRef<wxWindow>>(m_page);
    auto busyTarget = std::make_shared<wxWeakRef<wxWindow>>(target);
    m_thread = std::thread(
        [this, work = std::move(work), page = std::move(page), busyTarget = std::move(busyTarget)]() mutable {
            Answer answer;
            try {
                answer = work();
            } catch (const std::exception& error) {
                g_AppLogger.LogError(L"Wizard page job failed: %S", error.what());
            } catch (...) {
                g_AppLogger.LogError(L"Wizard page job failed.");
            }
            m_busy.store(false);  // the owner outlives the thread (its destructor joins)
            PostToGuiThread(
                [answer = std::move(answer), page = std::move(page), busyTarget = std::move(busyTarget)] {
                    if (answer && page->get()) {
                        try {
                            answer();
                        } catch (const std::exception& error) {
                            g_AppLogger.LogError(L"Wizard page answer failed: %S", error.what());
                        }
                    }
                    PostBusy(busyTarget->get(), 0);
                });
        });
    return true;
}

}  // namespace SpiderUi
