// The program's entry: the windows of the application, or, without them, the client that hands
// a document to the running application (--send-document FILE), the configuration check
// (--check-config) and the refusal to start without a display.
#include "OrvoSpider/OrvoSpiderWxApp.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "OrvoAppLib/wx/CopyDataSocket.h"
#include "OrvoPlatform/core/PageMemory.h"
#include "OrvoPlatform/core/Path.h"
#include "OrvoPlatform/gui/CharacterLocale.h"
#include "OrvoSpider/ConfigCheckCommand.h"
#include "OrvoSpider/ProgramExit.h"

wxIMPLEMENT_APP_NO_MAIN(COrvoSpiderWxApp);

namespace {

// Sends the file's bytes to the running application of this folder; the process's exit code.
int SendDocument(const char* file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "OrvoSpider: cannot read %s\n", file);
        return 1;
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CString error;
    CString appName = PathRemoveExtension(PathFileName(GetProgramPath()));
    CString socketPath = COXCopyDataSocket::SocketPath(appName, GetAppFolder(), &error);
    if (!socketPath.IsEmpty() &&
        COXCopyDataSocket::SendDocument(socketPath, CStringA(bytes.data(), static_cast<int>(bytes.size())),
                                        &error))
        return 0;
    std::fprintf(stderr, "OrvoSpider: %s\n", error.ToUtf8().GetString());
    return 1;
}

// The program started through a link of an application folder works in that folder, not in the
// folder the link leads to; ORVO_APP_DIR, when set, still names it.
void TakeStartFolder(const char* startPath) {
    if (const char* folder = std::getenv("ORVO_APP_DIR"); folder && *folder)
        return;
    if (!startPath || !std::strchr(startPath, '/'))
        return;
    std::error_code error;
    std::filesystem::path start = std::filesystem::absolute(startPath, error);
    if (!error)
        setenv("ORVO_APP_DIR", start.lexically_normal().parent_path().c_str(), 1);
}

}  // namespace

int main(int argc, char** argv) {
    TakeStartFolder(argc > 0 ? argv[0] : nullptr);
    if (argc == 3 && std::strcmp(argv[1], "--send-document") == 0)
        return SendDocument(argv[2]);
    if (argc > 1 && std::strcmp(argv[1], "--send-document") == 0) {
        std::fprintf(stderr, "usage: OrvoSpider --send-document FILE\n");
        return 2;
    }
    if (argc == 2 && std::strcmp(argv[1], "--check-config") == 0)
        return CheckConfigCommand(stdout, stderr);
    if (!COXWinApp::HasDisplay()) {
        std::fprintf(stderr, "OrvoSpider: %s\n", COXWinApp::kNoDisplayText);
        return 1;
    }
    KeepMemoryForPages();
    TakeUtf8CharacterLocale();
    int code = wxEntry(argc, argv);
    if (code == 0 && COXAppBase::IsRestartRequested()) {
        const int error = COXAppBase::RestartProgram(argv);
        std::fprintf(stderr, "OrvoSpider: the restart failed: %s\n", std::strerror(error));
        return 1;
    }
    return ProgramExitCode(code, stderr);
}
