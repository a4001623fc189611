// The fake application of the updater tests: appends "started <pid>" to "started.txt" of its
// working folder, then waits for a signal. With a file "ignore-term" in that folder it ignores
// SIGTERM, so only SIGKILL ends it.
#include <signal.h>
#include <unistd.h>

#include <fstream>

int main() {
    if (access("ignore-term", F_OK) == 0)
        signal(SIGTERM, SIG_IGN);
    std::ofstream("started.txt", std::ios::app) << "started " << getpid() << "\n";
    for (;;)
        pause();
}
