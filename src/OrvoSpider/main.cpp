// The program without windows: start-up, then exit.
#include "OrvoSpider/OrvoSpiderApp.h"

namespace {

COrvoSpiderApp theApp;

}  // namespace

int main() {
    int started = theApp.InitInstance();
    theApp.ExitInstance();
    return started ? 0 : 1;
}
