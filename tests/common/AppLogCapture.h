// Points a logger (g_AppLogger unless told otherwise) at a scratch folder for one scope, at a
// chosen level, and reads back what it wrote. At the end the logger writes nowhere again (empty
// folder) at level 1.
#pragma once

#include <string>
#include <vector>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXLogText.h"
#include "common/ScratchFolder.h"

class AppLogCapture {
public:
    explicit AppLogCapture(int level = 3, COXAmLog& logger = g_AppLogger) : m_logger(logger) {
        m_logger.SetLogFilePath(m_folder.Folder());
        m_logger.SetLogFileName(L"capture");
        m_logger.SetLogFileExt(L".log");
        m_logger.SetLogAsDayLog(0);
        m_logger.SetLogLevel(level);
    }
    ~AppLogCapture() {
        m_logger.SetLogFilePath(L"");
        m_logger.SetLogLevel(1);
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

    // The same lines as text.
    std::vector<CString> WideLines() const {
        std::vector<CString> lines;
        for (const std::string& line : Lines())
            lines.push_back(ReadLogText(CStringA(line.c_str(), static_cast<int>(line.size()))));
        return lines;
    }

private:
    COXAmLog& m_logger;
    ScratchFolder m_folder;
};
