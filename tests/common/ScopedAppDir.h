// Sets ORVO_APP_DIR (the application folder) for one scope and restores the old value after.
#pragma once

#include <stdlib.h>

#include <optional>
#include <string>

class ScopedAppDir {
public:
    explicit ScopedAppDir(const std::string& folder) {
        if (const char* old = std::getenv("ORVO_APP_DIR"))
            m_saved = old;
        setenv("ORVO_APP_DIR", folder.c_str(), 1);
    }
    ~ScopedAppDir() {
        if (m_saved)
            setenv("ORVO_APP_DIR", m_saved->c_str(), 1);
        else
            unsetenv("ORVO_APP_DIR");
    }
    ScopedAppDir(const ScopedAppDir&) = delete;
    ScopedAppDir& operator=(const ScopedAppDir&) = delete;

private:
    std::optional<std::string> m_saved;
};
