// The Windows "lowest" thread priority on Linux: a few nice steps below the process, not the idle
// nice 19, under which any other work on the machine starves a thread (and whatever it holds).
#pragma once

// The default number of nice steps of lowest-priority threads below the process.
constexpr int kLowestPriorityNice = 4;

// The nice steps of lowest-priority threads below the process: ORVO_LOWEST_PRIORITY_NICE (0-19)
// when it is set to such a number, else kLowestPriorityNice; read once.
int LowestPriorityNice();

// The nice a lowest-priority thread runs at: the process's (its main thread's) plus
// LowestPriorityNice(), at most 19.
int LowestPriorityThreadNice();

// Sets the calling thread to LowestPriorityThreadNice() (setpriority on its own thread id); a
// thread started by another lowest-priority thread lands on the same value, not lower.
void SetThreadLowestPriority();
