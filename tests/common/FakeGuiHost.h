// A GUI host for tests: a set of live windows the test chooses (Window(n) makes handle n), a main
// window, and a record of every message box; Yes/No and Yes/No/Cancel boxes are answered with
// questionAnswer, the file choices with openPath and savePath (empty: cancelled), and the folder
// dialog with chosenFolder (empty: cancelled); progress windows record their title and range and
// answer "cancelled" from step cancelAtStep on (0: never); popup menus are counted and answer chosenCommand;
// look styles are recorded.
// Thread-safe.
#pragma once

#include <cstdint>
#include <mutex>
#include <set>
#include <vector>

#include "OrvoAppLib/IGuiHost.h"
#include "OrvoPlatform/core/String.h"

class FakeGuiHost : public IGuiHost {
public:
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
        std::lock_guard<std::mutex> lock(m_lock);
        m_boxes.push_back({owner, CString(text ? text : L""), CString(caption ? caption : L""), style});
        unsigned int buttons = style & MB_TYPEMASK;
        return buttons == MB_YESNO || buttons == MB_YESNOCANCEL ? questionAnswer : IDOK;
    }

    CString ChooseFileToOpen(HWND, const wchar_t*, const wchar_t*) override {
        std::lock_guard<std::mutex> lock(m_lock);
        return openPath;
    }
    int ChooseFileToSave(const wchar_t*, const wchar_t*, const wchar_t*, CString& path) override {
        std::lock_guard<std::mutex> lock(m_lock);
        if (savePath.IsEmpty())
            return 0;
        path = savePath;
        return 1;
    }

    CString ChooseFolder(HWND, const wchar_t*) override {
        std::lock_guard<std::mutex> lock(m_lock);
        return chosenFolder;
    }

    int BeginProgress(const wchar_t* title, int total) override {
        std::lock_guard<std::mutex> lock(m_lock);
        progressTitles.push_back(CString(title ? title : L""));
        progressTotals.push_back(total);
        return static_cast<int>(progressTotals.size());
    }
    BOOL StepProgress(int, int done, const wchar_t*) override {
        std::lock_guard<std::mutex> lock(m_lock);
        ++progressSteps;
        return cancelAtStep > 0 && done >= cancelAtStep ? FALSE : TRUE;
    }
    void EndProgress(int) override {
        std::lock_guard<std::mutex> lock(m_lock);
        ++progressEnded;
    }

    UINT TrackPopupMenu(const COXMenuItem&, CPoint, HWND) override {
        std::lock_guard<std::mutex> lock(m_lock);
        ++menusShown;
        return chosenCommand;
    }
    void ApplyLookStyle(int style) override {
        std::lock_guard<std::mutex> lock(m_lock);
        lookStyles.push_back(style);
    }

    int questionAnswer = IDNO;
    CString openPath;
    CString savePath;
    CString chosenFolder;
    // Popup menus shown, the command chosen in them (0: none), and the look styles applied.
    int menusShown = 0;
    UINT chosenCommand = 0;
    std::vector<int> lookStyles;
    // Progress windows: titles and ranges in order, steps shown, windows closed.
    std::vector<CString> progressTitles;
    std::vector<int> progressTotals;
    int progressSteps = 0;
    int progressEnded = 0;
    int cancelAtStep = 0;

private:
    mutable std::mutex m_lock;
    std::set<HWND> m_live;
    HWND m_main = nullptr;
    std::vector<Box> m_boxes;
};
