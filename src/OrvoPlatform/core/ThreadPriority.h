// The Windows "lowest" thread priority on Linux: a few nice steps below the process, not the idle
// nice 19, under which any other work on the machine starves a thread (and whatever it holds).
#pragma once

// The default nice of lowest-priority threads.
constexpr int kLowestPriorityNice = 4;

// The nice of lowest-priority threads: ORVO_LOWEST_PRIORITY_NICE (0-19) when it is set to such a
// number, else kLowestPriorityNice; read once.
int LowestPriorityNice();

// Sets the calling thread to LowestPriorityNice() (setpriority on its own thread id).
void SetThreadLowestPriority();
