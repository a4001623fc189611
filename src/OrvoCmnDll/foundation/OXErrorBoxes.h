// The error boxes shown on the calling thread. A chain that runs an act and shows the act's error
// answer in a box compares the count before and after the act, so that a failure the act has said
// in a box of its own is not said a second time. The GUI hosts count the boxes they show.
// Thread-safe: each thread has its own count.
#pragma once

// How many error boxes the calling thread has shown.
int OXErrorBoxesShown();

// Counts a box of that message-box style shown by the calling thread when its icon is the error
// icon (MB_ICONERROR); other boxes are not counted.
void OXCountBoxShown(unsigned int style);

// The error boxes of the calling thread from its making on. Not copyable.
class COXErrorBoxWatch {
public:
    COXErrorBoxWatch() : m_start(OXErrorBoxesShown()) {}
    COXErrorBoxWatch(const COXErrorBoxWatch&) = delete;
    COXErrorBoxWatch& operator=(const COXErrorBoxWatch&) = delete;
    // True once an error box was shown on this thread since the watch was made.
    bool Said() const { return OXErrorBoxesShown() != m_start; }

private:
    int m_start;
};
