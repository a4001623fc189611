// Points g_AppLogger at a scratch folder for one scope, at a chosen level, and reads back what it
// wrote. At the end the logger writes nowhere again (empty folder) at level 1.
#pragma once

#include <string>
#include <vector>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "common/ScratchFolder.h"

class AppLogCapture {
public:
    explicit AppLogCapture(int level = 3) {
        g_AppLogger.SetLogFilePath(m_folder.Folder());
        g_AppLogger.SetLogFileName(L"capture");
        g_AppLogger.SetLogFileExt(L".log");
        g_AppLogger.SetLogAsDayLog(0);
        g_AppLogger.SetLogLevel(level);
    }
    ~AppLogCapture() {
        g_AppLogger.SetLogFilePath(L"");
        g_AppLogger.SetLogLevel(1);
    }
    AppLogCapture(const AppLogCapture&) = delete;
    AppLogCapture& operator=(const AppLogCapture&) = delete;

    // The lines written so far as "LEVEL<TAB>message", without the time and the CR LF.
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        std::string bytes = TakeBytes(m_folder / L"capture.log");
        for (size_t start = 0, end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
            std::string line = bytes.substr(start, end - start);
            size_t tab = line.find('\t');
            lines.push_back(tab == std::string::npos ? line : line.substr(tab + 1));
        }
        return lines;
    }

private:
    ScratchFolder m_folder;
};
