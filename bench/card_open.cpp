// Opening and closing a card of 200 fields (edit boxes, combo boxes of 50 options, date fields)
// through "CallAutoCard" on the GUI thread, from the call to the dialog's first paint, then its
// destruction. The peer is a plain wxDialog with the same 200 wx controls at the same places and
// no metadata. The side that opens a round alternates. Prints both times per open and "ratio: X"
// last (peer time / our time).
//
// bench_card_open [rounds]   (default 20; needs DISPLAY and the modules beside the program)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>

#include <wx/choice.h>
#include <wx/datectrl.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/wx.h>

#include "BenchSupport.h"
#include "OrvoAppLib/OXAppBase.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/gui/GuiThread.h"
#include "OrvoPlatform/gui/WindowHandles.h"
#include "OvAppGuiMod/OvAppGuiMod.h"
#include "OvAppGuiMod/pages/IGuiClientObject.h"
#include "OvComClient/metadata/SysAct.h"
#include "OvComClient/metadata/SysActInst.h"
#include "OvComClient/metadata/SysActInstContext.h"
#include "OvComClient/metadata/SysCard.h"
#include "common/FakeClientServices.h"

namespace {

using Clock = std::chrono::steady_clock;
// The count fixes the layout: four columns make 50 rows, the last at top 10 + 49 * 28 = 1382, so
// its 24-pixel fields end at 1406, inside the dialog height of 1440.
constexpr int kFields = 200;
constexpr int kOptions = 50;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Runs the event loop by hand until done() holds or the bound passes. The predicate is tested
// first, so one that already holds returns true without a single event being dispatched.
bool Pump(const std::function<bool()>& done, std::chrono::seconds bound = std::chrono::seconds(120)) {
    const auto end = Clock::now() + bound;
    while (!done()) {
        if (Clock::now() > end)
            return false;
        wxTheApp->ProcessPendingEvents();
        // The argument true makes a Yield inside another Yield return quietly instead of raising
        // an assertion.
        wxTheApp->Yield(true);
    }
    return true;
}

// Answers card lookups from a map that Run fills, with null for an unknown ID. The pointers are
// borrowed: no reference is taken here, so Run must keep the card alive while lookups can come and
// release it itself.
class CardMetadata : public FakeMetadataObject {
public:
    ISysCard* GetSysCard(int cardId) override {
        auto it = cards.find(cardId);
        return it == cards.end() ? nullptr : it->second;
    }
    std::map<int, ISysCard*> cards;
};

// The kind, place and size of field i.
struct FieldPlace {
    int kind, left, top, width, height;
};
// Kinds cycle by i % 3, which gives 67 edit boxes, 67 combo boxes and 66 date fields. Field 5, for
// example, is kind 125 in column 1 of row 1: left 210, top 38. Both sides take their layout from
// here, so a change reaches both.
FieldPlace PlaceOf(int i) {
    static const int kinds[] = {112, 113, 125};
    return {kinds[i % 3], 10 + (i % 4) * 200, 10 + (i / 4) * 28, 180, 24};
}

// Builds "Option 0,0;Option 1,1;" and so on up to 49, with a semicolon before each entry but the
// first.
CString OptionList() {
    CString list;
    for (int i = 0; i < kOptions; ++i)
        list.AppendFormat(L"%sOption %d,%d", i ? L";" : L"", i, i);
    return list;
}

// The caller gets the card with the reference from new and has to release it.
CSysCard* MakeCard() {
    auto* card = new CSysCard;
    COXObject row;
    row.SetValue(L"SysCardID", L"1");
    card->InitProps(&row);
    card->SetProp(L"Border", L"2");
    card->SetProp(L"Width", L"820");
    card->SetProp(L"Height", L"1440");
    COXRecordSet rows;
    CString options = OptionList();
    for (int i = 0; i < kFields; ++i) {
        FieldPlace place = PlaceOf(i);
        auto* field = new COXObject;
        // IDs and names count from one: i = 0 becomes field 1, named F1.
        field->SetValue(L"FieldID", COXStringHelper::toString(i + 1));
        field->SetValue(L"FieldName", L"F" + COXStringHelper::toString(i + 1));
        field->SetValue(L"InputType", COXStringHelper::toString(place.kind));
        field->SetValue(L"Left", COXStringHelper::toString(place.left));
        field->SetValue(L"Top", COXStringHelper::toString(place.top));
        field->SetValue(L"Width", COXStringHelper::toString(place.width));
        field->SetValue(L"Height", COXStringHelper::toString(place.height));
        if (place.kind == 113) {
            field->SetValue(L"DataSource", L"0");
            field->SetValue(L"ListValue", options);
        }
        rows.Add(field);
    }
    card->LoadFields(&rows);
    return card;
}

// Shows the dialog that open() answers, waits for its first paint and destroys it; the time.
double OpenToPaint(const std::function<wxWindow*()>& open) {
    const auto start = Clock::now();
    wxWindow* dialog = open();
    if (!dialog)
        return -1;
    bool painted = false;
    // The handler is bound only after open() has returned, when a first paint may already be over;
    // the Refresh below asks for another, so the wait has something to end it. Skip lets the
    // normal paint handling go on.
    dialog->Bind(wxEVT_PAINT, [&painted](wxPaintEvent& event) {
        painted = true;
        event.Skip();
    });
    dialog->Refresh();
    if (!Pump([&] { return painted; }))
        return -1;
    // The clock is read before Destroy, so taking the dialog down is not part of the returned
    // time.
    const double seconds = Seconds(Clock::now() - start);
    dialog->Destroy();
    Pump([] { return true; });
    // Destroy only schedules a top-level window for deletion; handling the pending events here
    // deletes it before the next opening is timed.
    wxTheApp->ProcessPendingEvents();
    return seconds;
}

// The controls are children of the dialog, so they go when it is destroyed.
wxWindow* OpenPeer(wxWindow* owner) {
    auto* dialog = new wxDialog(owner, wxID_ANY, "peer", wxDefaultPosition, wxSize(820, 1440),
                                wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    wxArrayString options;
    for (int i = 0; i < kOptions; ++i)
        options.Add(wxString::Format("Option %d", i));
    for (int i = 0; i < kFields; ++i) {
        FieldPlace place = PlaceOf(i);
        wxPoint at(place.left - 4, place.top - 2);
        wxSize size(place.width, place.height);
        if (place.kind == 112)
            new wxTextCtrl(dialog, wxID_ANY, wxEmptyString, at, size);
        else if (place.kind == 113)
            new wxChoice(dialog, wxID_ANY, at, size, options);
        else
            new wxDatePickerCtrl(dialog, wxID_ANY, wxDefaultDateTime, at, size);
    }
    // Show, unlike ShowModal, returns at once, which leaves OpenToPaint free to pump events until
    // the paint.
    dialog->Show();
    return dialog;
}

}  // namespace

// Run does the whole benchmark as one event of the main loop. It sets up the services and
// metadata, times both sides by turns, prints the figures, undoes the setup and ends the loop.
class CardBenchApp : public wxApp {
public:
    bool OnInit() override {
        // Deferring Run lets OnInit return first, so windows are opened and events pumped with the
        // main loop already going.
        CallAfter([this] { Run(); });
        return true;
    }

private:
    void Run() {
        // An argument that is no number reads as 0 and is raised to 1, so the divisions by rounds
        // below are sound.
        const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1].mb_str())) : 20;
        bench::PrintLoadAverage();
        InstallGuiThreadRunner();
        COXAppBase app;
        InitApplicationModule(&app, 0);
        app.RegisterRuntimeObj(1020, RUNTIME_CLASS(CSysActInstContext));
        CardMetadata metadata;
        app.RegisterInterface(L"GUID_OVAPPCOMMODULE", &metadata);
        CSysCard* card = MakeCard();
        // The key must match PAM_SYSCARDID in the bag below, as 11 must match the ActInsID of the
        // instance.
        metadata.cards[1] = card;
        auto* act = new CSysAct;
        auto* actInst = new CSysActInst;
        COXObject actRow, row;
        actRow.SetValue(L"SysActID", L"1");
        actRow.SetValue(L"FunName", L"CallAutoCard");
        act->InitProps(&actRow);
        row.SetValue(L"ActInsID", L"11");
        row.SetValue(L"SysActID", L"1");
        actInst->InitProps(&row);
        actInst->SetSysAct(act);
        metadata.actInsts[11] = actInst;

        auto* frame = new wxFrame(nullptr, wxID_ANY, "card open", wxPoint(0, 0), wxSize(400, 300));
        frame->Show();
        SetTopWindow(frame);
        // Waiting for the frame keeps its own startup out of the first timing. The result is not
        // used: after 30 seconds the rounds start regardless.
        Pump([&] { return frame->IsShownOnScreen(); }, std::chrono::seconds(30));
        IGuiClientObject* gui = GetGuiClient();
        COXObject bag;
        bag.SetValue(L"PAM_SYSCARDID", L"1");
        bag.SetValue(L"PAM_CREATEFLAG", L"0");
        // Built once and used for every opening, so its cost is in neither figure.
        const CString context = app.BuildCurrentContext(&bag, actInst, nullptr, nullptr);

        double ours = 0, peer = 0;
        bool failed = !gui;
        for (int round = 0; round < rounds && !failed; ++round) {
            // The side that opens a round alternates, so that neither always finds the caches
            // warmed by the other.
            auto openOurs = [&] {
                // ActInvoke answers a window handle as text, which is turned back into the wx
                // window; a null window makes OpenToPaint return -1.
                return OpenToPaint([&]() -> wxWindow* {
                    return GetHandleWindow(HandleFromText(gui->ActInvoke(L"CallAutoCard", context)));
                });
            };
            auto openPeer = [&] { return OpenToPaint([&] { return OpenPeer(frame); }); };
            double a, b;
            if (round % 2 == 0) {
                a = openOurs();
                b = openPeer();
            } else {
                b = openPeer();
                a = openOurs();
            }
            // A failed side returns -1, which still goes into the sums, but the failed branch
            // below prints none of them.
            failed = a < 0 || b < 0;
            ours += a;
            peer += b;
        }
        if (failed) {
            std::printf("card open failed\n");
        } else {
            // Seconds over all rounds become milliseconds per opening: 0.5 s over 20 rounds prints
            // 25.0.
            std::printf("ours (CallAutoCard, %d fields): %.1f ms per open\n", kFields, ours / rounds * 1000);
            std::printf("peer (plain wxDialog, the same %d controls): %.1f ms per open\n", kFields,
                        peer / rounds * 1000);
            // Above 1 our side is the quicker: 0.6 s for the peer against 0.3 s for ours prints
            // 2.00.
            std::printf("ratio: %.2f\n", peer / ours);
        }
        std::fflush(stdout);
        frame->Destroy();
        // The metadata object is a local registered by address, and it is destroyed before app, so
        // the registration is withdrawn first.
        app.RegisterInterface(L"GUID_OVAPPCOMMODULE", nullptr);
        // The maps are emptied before the releases, so they never hold pointers to released
        // objects. The instance is released ahead of the action it was given.
        metadata.actInsts.clear();
        metadata.cards.clear();
        actInst->Release();
        act->Release();
        card->Release();
        UninstallGuiThreadRunner();
        ExitMainLoop();
    }
};

wxIMPLEMENT_APP(CardBenchApp);
