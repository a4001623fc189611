// A GUI host for tests: a set of live windows the test chooses (Window(n) makes handle n), a main
// window, and a record of every message box; Yes/No and Yes/No/Cancel boxes are answered with
// questionAnswer, the file choices with openPath and savePath (empty: cancelled; the save
// question's title is kept in saveTitle), and the folder dialog with chosenFolder (empty:
// cancelled); popup menus are counted and answer chosenCommand; look styles are recorded. The
// spider windows: the site wizard answers wizardAnswer after running onWizard (which may change
// the site and template), the board selection ticks the rows of selectBoards (none ticked:
// answers 0), panels answer a handle counted from 9000 and record their kind, host and rectangle;
// the log-on dialogs record their texts and answer logonAnswer (the check code checkCode);
// progress windows (also those of RunStoppableWithProgress) record every step and answer FALSE
// (stop) from step cancelAtStep on (0: never), running onStep (outside the lock) first. Error
// boxes are counted as the program's hosts count them (OXErrorBoxes.h).
// Thread-safe.
#pragma once

#include <fnmatch.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <vector>

#include "OrvoCmnDll/foundation/OXErrorBoxes.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"

#include "OrvoAppLib/IGuiHost.h"
#include "OrvoPlatform/core/String.h"

class FakeGuiHost : public IGuiHost {
public:
    // True when the first choice of a "text|patterns|..." filter shows a file of that name.
    static bool FirstFilterShows(const CString& filter, const char* name) {
        const int bar = filter.Find(L'|');
        if (bar < 0)
            return false;
        CString patterns = filter.Mid(bar + 1);
        const int end = patterns.Find(L'|');
        if (end >= 0)
            patterns = patterns.Left(end);
        for (int start = 0; start <= patterns.GetLength();) {
            const int semi = patterns.Find(L';', start);
            const CString one = semi < 0 ? patterns.Mid(start) : patterns.Mid(start, semi - start);
            if (!one.IsEmpty() && ::fnmatch(one.ToUtf8().GetString(), name, 0) == 0)
                return true;
            start = semi < 0 ? patterns.GetLength() + 1 : semi + 1;
        }
        return false;
    }
    struct Box {
        HWND owner;
        CString text;
        CString caption;
        unsigned int style;
    };

    static HWND Window(std::uintptr_t n) { return reinterpret_cast<HWND>(n); }

    void SetLive(HWND window, bool live) {
        std::lock_guard<std::mutex> lock(m_lock);
        if (live)
            m_live.insert(window);
        else
            m_live.erase(window);
    }
    void SetMainWindow(HWND window) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_main = window;
    }
    std::vector<Box> Boxes() const {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_boxes;
    }

    HWND GetMainWindow() override {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_main;
    }
    int IsWindow(HWND window) override {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_live.count(window) ? 1 : 0;
    }
    int MessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, unsigned int style) override {
        OXCountBoxShown(style, text);
        std::function<void()> whileOpen;
        int answer = IDOK;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_boxes.push_back({owner, CString(text ? text : L""), CString(caption ? caption : L""), style});
            unsigned int buttons = style & MB_TYPEMASK;
            if (buttons == MB_YESNO || buttons == MB_YESNOCANCEL) {
                answer = questionAnswer;
                whileOpen = onQuestion;
            }
        }
        // What happens while the user reads the question (a timer's work in its modal loop).
        if (whileOpen)
            whileOpen();
        return answer;
    }

    CString ChooseFileToOpen(HWND, const wchar_t*, const wchar_t* filter) override {
        std::lock_guard<std::mutex> lock(m_lock);
        openFilter = filter ? filter : L"";
        return openPath;
    }
    int ChooseFileToSave(const wchar_t* title, const wchar_t*, const wchar_t*, CString& path) override {
        std::lock_guard<std::mutex> lock(m_lock);
        saveTitle = title ? title : L"";
        if (savePath.IsEmpty())
            return 0;
        path = savePath;
        return 1;
    }

    CString ChooseFolder(HWND, const wchar_t*) override {
        std::lock_guard<std::mutex> lock(m_lock);
        return chosenFolder;
    }

    UINT TrackPopupMenu(const COXMenuItem&, CPoint, HWND) override {
        std::lock_guard<std::mutex> lock(m_lock);
        ++menusShown;
        return chosenCommand;
    }
    UINT TrackMenuHandle(HMENU, CPoint, HWND) override {
        std::lock_guard<std::mutex> lock(m_lock);
        ++menusShown;
        return chosenCommand;
    }
    void ApplyLookStyle(int style) override {
        std::lock_guard<std::mutex> lock(m_lock);
        lookStyles.push_back(style);
    }

    int RunSiteWizard(IOXSpiderSite* site, SpiderObjects::COXBBSTempl* templ, int mode, int resPos, int,
                      const wchar_t*, const wchar_t*, int, int) override {
        std::function<void(IOXSpiderSite*, SpiderObjects::COXBBSTempl*)> body;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            wizardModes.push_back(mode);
            wizardResPositions.push_back(resPos);
            body = onWizard;
        }
        if (body)
            body(site, templ);
        return wizardAnswer;
    }
    int SelectForumBoards(COXRecordSet* rows) override {
        std::lock_guard<std::mutex> lock(m_lock);
        boardsOffered = rows ? rows->GetCount() : 0;
        if (!rows || selectBoards.empty())
            return 0;
        for (int index : selectBoards)
            if (index >= 0 && index < rows->GetCount())
                rows->GetAt(index)->SetAt(L"SELECTED", L"1");
        return 1;
    }
    HWND CreateSpiderPanel(int kind, HWND host, const CRect* rect, const wchar_t*) override {
        std::lock_guard<std::mutex> lock(m_lock);
        panels.push_back({kind, host, rect ? *rect : CRect(), rect != nullptr});
        return Window(9000 + panels.size());
    }
    int RunExtractTestDialog() override {
        std::lock_guard<std::mutex> lock(m_lock);
        ++extractTests;
        return 0;
    }
    int ConfirmManualLogon(const wchar_t* address) override {
        std::lock_guard<std::mutex> lock(m_lock);
        logons.push_back({CString(address ? address : L"")});
        return logonAnswer;
    }
    int AskCheckCode(const wchar_t* imageAddress, const wchar_t* imageFile, const wchar_t* requestHeaders,
                     const wchar_t* postData, CString& code) override {
        std::lock_guard<std::mutex> lock(m_lock);
        logons.push_back(
            {CString(imageAddress), CString(imageFile), CString(requestHeaders), CString(postData)});
        if (logonAnswer == 1)
            code = checkCode;
        return logonAnswer;
    }
    int BeginProgress(const wchar_t* title, int total) override {
        std::lock_guard<std::mutex> lock(m_lock);
        progressTitles.push_back(CString(title ? title : L""));
        progressTotals.push_back(total);
        return static_cast<int>(progressTitles.size());
    }
    BOOL StepProgress(int, int done, const wchar_t*) override {
        std::function<void(int)> body;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            ++progressSteps;
            body = onStep;
        }
        if (body)
            body(done);
        std::lock_guard<std::mutex> lock(m_lock);
        return cancelAtStep > 0 && progressSteps >= cancelAtStep ? FALSE : TRUE;
    }
    void EndProgress(int) override {
        std::lock_guard<std::mutex> lock(m_lock);
        ++progressEnded;
    }
    // The work runs on the calling thread; its title and what it said are kept.
    void RunWithProgress(const wchar_t* title,
                         const std::function<void(const ProgressSay& say)>& work) override {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            progressRuns.push_back(CString(title ? title : L""));
        }
        work([this](const CString& text) {
            std::lock_guard<std::mutex> lock(m_lock);
            progressTexts.push_back(text);
        });
    }
    // The work in place, a progress window of the title: each text it says is a step (as
    // StepProgress counts them) and is kept, as are those of RunWithProgress; stop answers true
    // from step cancelAtStep on.
    void RunStoppableWithProgress(
        const wchar_t* title,
        const std::function<void(const ProgressSay& say, const ProgressStop& stop)>& work) override {
        BeginProgress(title, 0);
        {
            std::lock_guard<std::mutex> lock(m_lock);
            progressRuns.push_back(CString(title ? title : L""));
        }
        work(
            [this](const CString& text) {
                {
                    std::lock_guard<std::mutex> lock(m_lock);
                    progressTexts.push_back(text);
                }
                StepProgress(0, 0, nullptr);
            },
            [this] {
                std::lock_guard<std::mutex> lock(m_lock);
                return cancelAtStep > 0 && progressSteps >= cancelAtStep;
            });
        EndProgress(0);
    }

    // Child frames go to childFrames when set (a test hands them to a real frame); else none.
    HWND OpenChildFrame(const wchar_t* caption, int actInsId, const wchar_t* pageKey,
                        const std::function<HWND(HWND host)>& make) override {
        return childFrames ? childFrames->OpenChildFrame(caption, actInsId, pageKey, make) : nullptr;
    }

    struct Panel {
        int kind;
        HWND host;
        CRect rect;
        bool withRect;
    };

    int questionAnswer = IDNO;
    std::function<void()> onQuestion;  // runs while a question is open, before its answer
    // The spider windows' answers and what they saw (read them when no action runs).
    int wizardAnswer = 0;
    std::function<void(IOXSpiderSite*, SpiderObjects::COXBBSTempl*)> onWizard;
    std::vector<int> wizardModes, wizardResPositions;
    std::vector<int> selectBoards;
    int boardsOffered = 0;
    std::vector<Panel> panels;
    int extractTests = 0;
    int logonAnswer = 0;
    CString checkCode;
    std::vector<std::vector<CString>> logons;
    int cancelAtStep = 0;
    std::function<void(int)> onStep;
    std::vector<CString> progressTitles;
    std::vector<CString> progressRuns;   // titles of RunWithProgress and RunStoppableWithProgress
    std::vector<CString> progressTexts;  // said by the work of either
    std::vector<int> progressTotals;
    int progressSteps = 0;
    int progressEnded = 0;
    CString openPath;
    CString openFilter;  // the filter of the last open question
    CString savePath;
    CString saveTitle;
    CString chosenFolder;
    // Popup menus shown, the command chosen in them (0: none), and the look styles applied.
    int menusShown = 0;
    UINT chosenCommand = 0;
    std::vector<int> lookStyles;
    IGuiHost* childFrames = nullptr;

private:
    mutable std::mutex m_lock;
    std::set<HWND> m_live;
    HWND m_main = nullptr;
    std::vector<Box> m_boxes;
};
