// `OrvoSpider --check-config`: starts the application without windows (every module loaded), runs
// COXConfigCheck on its configuration and prints one line per fault to out.
#pragma once

#include <cstdio>

class COrvoSpiderApp;

// Checks the started application; the process's exit code: 0 without faults, 1 with any, 2 when the
// check could not run (the reason on err).
int RunConfigCheck(COrvoSpiderApp& app, std::FILE* out, std::FILE* err);
// Starts the program's application of the application folder, checks it and exits it; the exit
// code as RunConfigCheck, 2 when start-up failed.
int CheckConfigCommand(std::FILE* out, std::FILE* err);
