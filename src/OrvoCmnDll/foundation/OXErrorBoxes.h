// The error boxes shown on the calling thread. A chain that runs an act and shows the act's error
// answer in a box looks at the boxes shown while the act ran, so that a failure the act has said
// in a box of its own is not said a second time; a box about something else (a timer's chain
// failing under the act's dialog, an input check) does not count. The GUI hosts count the boxes
// they show. Thread-safe: each thread has its own count.
#pragma once

#include <cstdint>

#include "OrvoPlatform/core/String.h"

// How many error boxes the calling thread has shown.
std::uint64_t OXErrorBoxesShown();

// Counts a box of that message-box style and text shown by the calling thread when its icon is the
// error icon (MB_ICONERROR); other boxes are not counted.
void OXCountBoxShown(unsigned int style, const wchar_t* text);

// True when one of the calling thread's error boxes after the first `since` held the text (an
// empty text: any box). Only the last few boxes' texts are kept.
bool OXErrorBoxSaid(std::uint64_t since, const wchar_t* text);

// The error boxes of the calling thread from its making on. Not copyable.
class COXErrorBoxWatch {
public:
    COXErrorBoxWatch() : m_start(OXErrorBoxesShown()) {}
    COXErrorBoxWatch(const COXErrorBoxWatch&) = delete;
    COXErrorBoxWatch& operator=(const COXErrorBoxWatch&) = delete;
    // True once an error box holding the text was shown on this thread since the watch was made.
    bool Said(const wchar_t* text) const { return OXErrorBoxSaid(m_start, text); }

private:
    std::uint64_t m_start;
};

// A chain no user started (a timer's) runs on the calling thread while one of these lives. A right
// refused there shows no box, since nobody asked and the box would come back with every tick: the
// act is not run and the refusal is logged once per act instance.
class COXUnattendedRun {
public:
    COXUnattendedRun();
    ~COXUnattendedRun();
    COXUnattendedRun(const COXUnattendedRun&) = delete;
    COXUnattendedRun& operator=(const COXUnattendedRun&) = delete;
};

// True while the calling thread runs a chain no user started.
bool OXUnattendedRun();

// Logs the refusal of the act instance in such a chain the first time it is refused.
void OXLogUnattendedRefusal(int actInstId, const CString& text);
