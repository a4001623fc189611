// A GUI host for tests: a set of live windows the test chooses (Window(n) makes handle n), a main
// window, and a record of every message box; Yes/No and Yes/No/Cancel boxes are answered with
// questionAnswer; the folder dialog answers chosenFolder (empty: cancelled).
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

    CString ChooseFolder(HWND, const wchar_t*) override {
        std::lock_guard<std::mutex> lock(m_lock);
        return chosenFolder;
    }

    int questionAnswer = IDNO;
    CString chosenFolder;

private:
    mutable std::mutex m_lock;
    std::set<HWND> m_live;
    HWND m_main = nullptr;
    std::vector<Box> m_boxes;
};
