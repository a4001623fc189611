// Ice's log lines in the application log.
#include "OvIceComMod/OXIceLogger.h"

#include "OrvoCmnDll/foundation/OXAmLog.h"

namespace {

// One log line: Ice breaks its texts with bare LFs, which the log would drop and so join the
// words around them ("zerolocal address"); a blank stands for each.
CString Text(const std::string& prefix, const std::string& message) {
    std::string line = prefix.empty() ? message : prefix + ": " + message;
    for (char& c : line)
        if (c == '\n')
            c = ' ';
    return CString::FromUtf8(line);
}

}  // namespace

void COXIceLogger::print(const std::string& message) {
    g_AppLogger.LogInfo(L"Ice %s", Text(m_prefix, message).GetString());
}

void COXIceLogger::trace(const std::string& category, const std::string& message) {
    g_AppLogger.LogDebug(L"Ice %s %s", CString::FromUtf8(category).GetString(),
                         Text(m_prefix, message).GetString());
}

void COXIceLogger::warning(const std::string& message) {
    g_AppLogger.LogWarn(L"Ice %s", Text(m_prefix, message).GetString());
}

void COXIceLogger::error(const std::string& message) {
    g_AppLogger.LogError(L"Ice %s", Text(m_prefix, message).GetString());
}

std::shared_ptr<Ice::Logger> COXIceLogger::cloneWithPrefix(const std::string& prefix) {
    return std::make_shared<COXIceLogger>(prefix);
}
