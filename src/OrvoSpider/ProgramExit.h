// The end of the program's start: its exit code and the line that says why on stderr.
#pragma once

#include <cstdio>

// The exit code of the program whose window loop ended with code (-1: the start failed), and the
// line for err: a start refused beside a running instance, a start-up that failed. A logon the
// user cancelled ends with 0 and says nothing.
int ProgramExitCode(int code, std::FILE* err);
