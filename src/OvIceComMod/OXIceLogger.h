// COXIceLogger: Ice's own warnings and errors in the application log. Internal to the module
// (it derives from Ice's logger, so only the module's sources include it). Ice's texts name
// connections and exceptions, never a payload: the protocol trace stays off.
#pragma once

#include <Ice/Logger.h>

#include <string>

class COXIceLogger : public Ice::Logger {
public:
    explicit COXIceLogger(std::string prefix = std::string()) : m_prefix(std::move(prefix)) {}

    void print(const std::string& message) override;
    void trace(const std::string& category, const std::string& message) override;
    void warning(const std::string& message) override;
    void error(const std::string& message) override;
    std::string getPrefix() override { return m_prefix; }
    std::shared_ptr<Ice::Logger> cloneWithPrefix(const std::string& prefix) override;

private:
    std::string m_prefix;
};
