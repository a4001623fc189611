// The gathering panels under a full-speed crawl: four threads post gathered-URL rows (0x2505) and
// download progress (0x2508) to the real URL log and download log panels, whose views refresh at
// most every 100 ms; the peer is a plain wxListCtrl in report mode that inserts and scrolls to a
// row per message (the direct form), fed the same messages, keeping the same rows. Prints
// messages per second, the longest GUI stall (largest gap between ticks of a 10 ms timer) and the
// time to scroll to and select the last row, then "ratio: X" (peer time / our time).
//
// bench_panel_events [URL messages] [progress messages]   (defaults 100000 50000; needs DISPLAY)
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <thread>
#include <vector>

#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/timer.h>
#include <wx/wx.h>

#include "BenchSupport.h"
#include "OrvoAppLib/OXAppBase.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/core/MessageTarget.h"
#include "OrvoPlatform/gui/GuiThread.h"
#include "OrvoPlatform/gui/WxText.h"
#include "OvComClient/metadata/SysAct.h"
#include "OvComClient/metadata/SysActInst.h"
#include "OvComClient/metadata/SysActInstContext.h"
#include "OvSpiderMod/OvSpiderMod.h"
#include "OvSpiderMod/engine/crawl/SpiderMessages.h"
#include "OvSpiderMod/engine/download/OvWebDownloader.h"
#include "OvSpiderMod/siterule/SpiderAttachment.h"
#include "OvSpiderMod/ui/panels/OvSpiderPanels.h"
#include "common/FakeClientServices.h"

namespace {

using Clock = std::chrono::steady_clock;
// Ids run from 1 to this figure. Both sides get one download row per id before the clock starts,
// and the posters compute 1 + i % kAttachments, so each progress message names an id that was
// queued.
constexpr int kAttachments = 100;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Runs the GUI thread's events until done (bounded against hangs).
bool Pump(const std::function<bool()>& done, std::chrono::seconds bound = std::chrono::seconds(900)) {
    // The condition is tested before the time, so one that already holds returns true without
    // handling an event; false means the bound passed first.
    const auto end = Clock::now() + bound;
    while (!done()) {
        if (Clock::now() > end)
            return false;
        wxTheApp->ProcessPendingEvents();
        // The argument true makes a nested call return quietly instead of raising wxWidgets'
        // assertion about a recursive yield.
        wxTheApp->Yield(true);
    }
    return true;
}

// The largest gap between ticks of a 10 ms timer while it runs.
class StallMeter : public wxTimer {
public:
    // Resets both fields, so one meter serves both sides in turn. The first gap runs from this
    // call to the first tick.
    void Begin() {
        m_last = Clock::now();
        m_longest = Clock::duration::zero();
        Start(10);
    }
    void Notify() override {
        const auto now = Clock::now();
        // The timer can tick only when the GUI thread is free, so a handler that holds it for 80
        // ms shows as a gap of at least 80 ms. An idle thread reads about 10 ms, not 0.
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }
    double LongestMs() const { return Seconds(m_longest) * 1000; }

private:
    Clock::time_point m_last;
    Clock::duration m_longest{};
};

// Makes a heap attachment whose ownership travels with the message; ReleaseDownloadLogPayload is
// posted beside it to free it.
LPARAM QueuedAttachment(int id) {
    auto* copy = new SpiderObjects::CSpiderAttachment;
    copy->SetAttID(id);
    copy->SetFileURL(CString(L"http://127.0.0.1/files/") + COXStringHelper::toString(id) + L".pdf");
    copy->SetSavePath(CString(L"appdat/att/") + COXStringHelper::toString(id) + L".pdf");
    // The cast to the interface comes first because the receiver turns the LPARAM straight back
    // into ISpiderAttachment*. Going through the class pointer could give another address if the
    // interface is not its first base.
    return reinterpret_cast<LPARAM>(static_cast<ISpiderAttachment*>(copy));
}

// Packs the id above the low 16 bits and the code into them, so the code must stay below 65536. Id
// 5 with code 13 gives 5 * 65536 + 13 = 327693; the peer reads back 13 by the mask 0xFFFF and 5 by
// the shift.
WPARAM Code(long long id, int code) {
    return (static_cast<WPARAM>(id) << 16) | static_cast<WPARAM>(code);
}

// Four posters: two of URL rows, two of progress; every message to its target's handle.
void PostAll(HWND urlTarget, HWND downloadTarget, int urlMessages, int progressMessages) {
    std::vector<std::thread> posters;
    for (int t = 0; t < 2; ++t) {
        posters.emplace_back([=] {
            // One thread takes the even numbers and the other the odd ones, so an odd total is
            // still posted exactly: 5 messages split into 0, 2, 4 and 1, 3.
            for (int i = t; i < urlMessages; i += 2) {
                auto* info = new SPIDERURLLOGINFO;
                info->strURL.Format(L"http://127.0.0.1/article/%d.html", i);
                info->strTitle.Format(L"Article %d", i);
                info->strText = L"OK";
                info->nLevel = 1 + i % 3;
                info->nSuccess = 1;
                PostSpiderMessage(urlTarget, WM_SPIDER_URLLOG, 0, info);
            }
        });
        posters.emplace_back([=] {
            // The step of 2 over 100 ids gives one thread the odd ids and the other the even ones,
            // so a row's progress comes from a single thread. The percentage cycles through 0 to
            // 100: i = 250 goes to id 51 with 250 % 101 = 48.
            for (int i = t; i < progressMessages; i += 2)
                PostMessage(downloadTarget, WM_SPIDER_DOWNLOADLOG, Code(1 + i % kAttachments, 13), i % 101,
                            ReleaseDownloadLogPayload);
        });
    }
    // Returning only when all four threads have posted is what lets RunOurs send its end marker
    // last.
    for (std::thread& poster : posters)
        poster.join();
}

struct Figures {
    double seconds = 0;
    double stallMs = 0;
    double scrollMs = 0;
};

// The direct form: a report list that inserts and scrolls per message.
class PeerList : public IMessageTarget {
public:
    explicit PeerList(wxWindow* parent, int cap) : m_cap(cap) {
        list = new wxListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_HRULES);
        for (const char* title : {"time", "address", "title", "depth", "result", "progress"})
            list->AppendColumn(title);
    }
    LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == WM_SPIDER_URLLOG) {
            // Takes ownership of the posted row, which is freed when this branch ends.
            std::unique_ptr<SPIDERURLLOGINFO> info(reinterpret_cast<SPIDERURLLOGINFO*>(lParam));
            if (list->GetItemCount() >= m_cap)
                list->DeleteAllItems();
            // The time is a fixed text, so the peer spends nothing on reading or formatting a
            // clock.
            const long row = list->InsertItem(list->GetItemCount(), "2026-01-01 00:00:00");
            list->SetItem(row, 1, ToWx(info->strURL));
            list->SetItem(row, 2, ToWx(info->strTitle));
            list->SetItem(row, 3, wxString::Format("%d", info->nLevel));
            list->SetItem(row, 4, ToWx(info->strText));
            list->EnsureVisible(row);
            // Counted after the row is complete, so RunPeer's wait cannot end before the last row
            // is filled and scrolled to.
            ++urlRows;
        } else if (msg == WM_SPIDER_DOWNLOADLOG) {
            const int code = static_cast<int>(wParam & 0xFFFF);
            if (code == 13) {
                auto it = m_rows.find(static_cast<long long>(wParam >> 16));
                // Progress for an unknown id changes no row but is still counted below, so the
                // wait in RunPeer does not depend on the lookup.
                if (it != m_rows.end())
                    list->SetItem(it->second, 5, wxString::Format("%.2f%%", static_cast<double>(lParam)));
            } else if (code == 10) {
                auto* attachment = reinterpret_cast<ISpiderAttachment*>(lParam);
                m_rows[attachment->GetAttID()] =
                    list->InsertItem(list->GetItemCount(), ToWx(attachment->GetFileURL()));
            }
            // Must follow the branches above, since code 10 reads the attachment that this call
            // releases. It also runs for code 13, whose lParam is a plain percentage.
            ReleaseDownloadLogPayload(msg, wParam, lParam);
            ++downloadMessages;
        }
        return 0;
    }
    wxListCtrl* list;
    // Counts messages, not list rows: the list can be emptied at its cap, so its row count could
    // not tell when everything has arrived.
    std::atomic<long> urlRows{0};
    std::atomic<long> downloadMessages{0};

private:
    int m_cap;
    std::map<long long, long> m_rows;
};

Figures RunPeer(wxFrame* frame, int urlMessages, int progressMessages, StallMeter& meter) {
    PeerList peer(frame, 100000);
    frame->GetSizer()->Add(peer.list, 1, wxEXPAND);
    frame->Layout();
    // One handle receives both kinds of message; OnMessage tells them apart by the message number.
    HWND handle = RegisterMessageTarget(&peer, true);
    for (int id = 1; id <= kAttachments; ++id)
        PostMessage(handle, WM_SPIDER_DOWNLOADLOG, Code(0, 10), QueuedAttachment(id),
                    ReleaseDownloadLogPayload);
    // The download rows exist before the clock starts, so making them is not part of the measured
    // time.
    Pump([&] { return peer.downloadMessages == kAttachments; });
    Figures figures;
    meter.Begin();
    const auto start = Clock::now();
    std::thread posting([&] { PostAll(handle, handle, urlMessages, progressMessages); });
    // The download total includes the 100 setup messages: by default the wait is for 100000 URL
    // rows and 50100 download messages.
    Pump([&] {
        return peer.urlRows == urlMessages && peer.downloadMessages == kAttachments + progressMessages;
    });
    figures.seconds = Seconds(Clock::now() - start);
    // Joined only after pumping. Joining first would hold the GUI thread, and no message would be
    // handled until the last was posted.
    posting.join();
    meter.Stop();
    figures.stallMs = meter.LongestMs();
    const long last = peer.list->GetItemCount() - 1;
    const auto scrollStart = Clock::now();
    peer.list->EnsureVisible(last);
    peer.list->SetItemState(last, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    // Update and the yield bring the repaint inside the clock; otherwise only the calls that
    // request it would be timed.
    peer.list->Update();
    wxTheApp->Yield(true);
    figures.scrollMs = Seconds(Clock::now() - scrollStart) * 1000;
    // The peer is a local object, so its handle is withdrawn before it goes out of scope.
    UnregisterMessageTarget(handle);
    peer.list->Destroy();
    return figures;
}

Figures RunOurs(COXAppBase& app, wxFrame* frame, int urlMessages, int progressMessages, StallMeter& meter) {
    COXObject bag;
    const CString xml = app.BuildCurrentContext(&bag, GetClientObject()->GetSysActInst(11), nullptr, nullptr);
    auto* urls = new SpiderLogList::COvSpiderLogPanel;
    auto* downloads = new SpiderLogList::COvDownloaderPanel;
    if (!urls->Create(0, nullptr, frame, 1, TRUE, xml) ||
        !downloads->Create(0, nullptr, frame, 2, TRUE, xml)) {
        std::fprintf(stderr, "the panels could not be made\n");
        std::exit(1);
    }
    frame->GetSizer()->Add(urls, 3, wxEXPAND);
    frame->GetSizer()->Add(downloads, 1, wxEXPAND);
    frame->Layout();
    const HWND urlHandle = urls->GetSafeHwnd(), downloadHandle = downloads->GetSafeHwnd();
    for (int id = 1; id <= kAttachments; ++id)
        PostMessage(downloadHandle, WM_SPIDER_DOWNLOADLOG, Code(0, 10), QueuedAttachment(id),
                    ReleaseDownloadLogPayload);
    Pump([&] { return downloads->GetModel().GetRowCount() == kAttachments; });
    Figures figures;
    meter.Begin();
    const auto start = Clock::now();
    std::thread posting([&] {
        PostAll(urlHandle, downloadHandle, urlMessages, progressMessages);
        // Delivery keeps posting order: this caption comes after every progress message.
        PostMessage(downloadHandle, WM_SPIDER_DOWNLOADLOG, Code(0, 17),
                    reinterpret_cast<LPARAM>(new CString(L"end")), ReleaseDownloadLogPayload);
    });
    // Progress only alters existing rows and leaves no count to wait for, hence the caption as end
    // marker. The URL side waits for at most 100000 rows, the figure Run sets as the limit.
    Pump([&] {
        return urls->GetModel().GetRowCount() == std::min(urlMessages, 100000) &&
               downloads->GetModel().GetCaption() == L"end";
    });
    // The views refresh on a delay, so the last rows may not be shown yet. Flushing before the
    // clock is read charges that final refresh to our side.
    urls->FlushView();
    downloads->FlushView();
    wxTheApp->Yield(true);
    figures.seconds = Seconds(Clock::now() - start);
    posting.join();
    meter.Stop();
    figures.stallMs = meter.LongestMs();
    auto* list = dynamic_cast<wxListCtrl*>(urls->GetListWindow());
    const long last = list->GetItemCount() - 1;
    const auto scrollStart = Clock::now();
    list->EnsureVisible(last);
    list->SetItemState(last, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    list->Update();
    wxTheApp->Yield(true);
    figures.scrollMs = Seconds(Clock::now() - scrollStart) * 1000;
    // Both panels go before RunPeer adds its list to the same frame.
    urls->Destroy();
    downloads->Destroy();
    return figures;
}

// The count covers the posted URL and progress messages, not the setup rows: 150000 messages in 3
// s print as 50000 messages/s.
void Print(const char* side, const Figures& figures, int messages) {
    std::printf(
        "%s: %d messages in %.2f s (%.0f messages/s), longest GUI stall %.1f ms, scroll to and select the "
        "last row %.1f ms\n",
        side, messages, figures.seconds, messages / figures.seconds, figures.stallMs, figures.scrollMs);
}

}  // namespace

class PanelBenchApp : public wxApp {
public:
    bool OnInit() override {
        // Puts the run off until the main loop is going, which the ExitMainLoop at the end of Run
        // relies on.
        CallAfter([this] { Run(); });
        return true;
    }

private:
    void Run() {
        const int urlMessages = argc > 1 ? std::atoi(argv[1].mb_str()) : 100000;
        const int progressMessages = argc > 2 ? std::atoi(argv[2].mb_str()) : 50000;
        bench::PrintLoadAverage();
        InstallGuiThreadRunner();
        COXAppBase app;
        InitApplicationModule(&app, 0);
        // The same limit that RunPeer gives PeerList, so neither side is set to hold more URL rows
        // than the other.
        app.SetAppUserParam(L"SPIDERURLLOGMAXROWS", L"100000");
        app.RegisterRuntimeObj(1020, RUNTIME_CLASS(CSysActInstContext));
        FakeMetadataObject metadata;
        app.RegisterInterface(L"GUID_OVAPPCOMMODULE", &metadata);
        auto* act = new CSysAct;
        auto* actInst = new CSysActInst;
        COXObject actRow, row;
        actRow.SetValue(L"SysActID", L"1");
        act->InitProps(&actRow);
        row.SetValue(L"ActInsID", L"11");
        row.SetValue(L"SysActID", L"1");
        row.SetValue(L"Instname", L"Bench");
        actInst->InitProps(&row);
        actInst->SetSysAct(act);
        // The key matches the ActInsID above and the 11 that RunOurs asks for when it builds the
        // panels' context.
        metadata.actInsts[11] = actInst;

        auto* frame = new wxFrame(nullptr, wxID_ANY, "panel events", wxPoint(0, 0), wxSize(1000, 700));
        frame->SetSizer(new wxBoxSizer(wxVERTICAL));
        frame->Show();
        Pump([&] { return frame->IsShownOnScreen(); }, std::chrono::seconds(30));
        StallMeter meter;
        const int messages = urlMessages + progressMessages;
        const Figures ours = RunOurs(app, frame, urlMessages, progressMessages, meter);
        Print("ours", ours, messages);
        // Our figures are out before the peer's run starts, which may take far longer.
        std::fflush(stdout);
        const Figures peer = RunPeer(frame, urlMessages, progressMessages, meter);
        Print("peer (wxListCtrl, a row inserted and scrolled to per message)", peer, messages);
        // Above 1 means our panels were faster: 12 s for the peer against 3 s for ours prints
        // 4.00.
        std::printf("ratio: %.2f\n", peer.seconds / ours.seconds);
        std::fflush(stdout);
        frame->Destroy();
        // The registered metadata is a local object, so it is unregistered before Run returns. Its
        // map is then cleared so that it holds no pointer to the instance released next.
        app.RegisterInterface(L"GUID_OVAPPCOMMODULE", nullptr);
        metadata.actInsts.clear();
        actInst->Release();
        act->Release();
        UninstallGuiThreadRunner();
        ExitMainLoop();
    }
};

wxIMPLEMENT_APP(PanelBenchApp);
