// COXIceSettings: the transport's settings, read once (system parameters on the server, user
// parameters on a client), and the Ice properties made from them. Nothing else reaches the Ice
// communicators: no configuration file, no command-line property, no plugin loaded by name.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "OrvoPlatform/core/String.h"

namespace Ice {
class Properties;
}

struct COXIceSettings {
    CString host = L"127.0.0.1";  // client: where to connect; server: the listen address
    int port = 10860;
    bool useTls = false;
    bool allowPlainTcp = false;
    CString caFile;  // absolute paths (relative ones resolved from the application folder)
    CString certFile;
    CString keyFile;
    bool verifyClient = false;
    int connectTimeoutMs = 5000;
    int callTimeoutMs = 120000;
    int idleCloseSec = 300;
    int msgSizeMaxKb = 32768;
    int serverThreads = 16;
    int connections = 8;  // client: connections to the server, calling threads spread over them
    CString retryIntervals = L"0 500 2000";
    int logonFailLimit = 5;
    int sessionIdleHours = 24;
    // The services reachable over the network.
    std::vector<CString> services = {L"GUID_OVSQLICESERVER", L"GUID_POWERICESERVER", L"GUID_FILETRANSICESVR",
                                     L"GUID_SPIDERICESERVER"};

    // The settings from the user parameters (a client) or the system parameters (the server).
    static COXIceSettings ReadClient();
    static COXIceSettings ReadServer();

    // TRUE when the service is in the list (exact names).
    bool IsServiceAllowed(const CString& service) const;
    // The most bytes a message may carry.
    size_t MessageLimitBytes() const { return static_cast<size_t>(msgSizeMaxKb) * 1024; }
    // "OrvoRemoteGate:tcp -h H -p P" (or ssl) for a client.
    std::string ProxyText() const;
    // "tcp -h H -p P" (or ssl) for the server's adapter.
    std::string EndpointText() const;
    // Empty text when plain TCP may be used with this host, else the refusal.
    CString CheckPlainTcp() const;
};

// An action name is 1-64 ASCII letters, digits and "_".
bool IsValidActionName(const CString& action);
// TRUE for 127.0.0.0/8, "localhost" and "::1".
bool IsLoopbackHost(const CString& host);

// The properties of a client's or the server's communicator; null with the reason in error when
// the settings are refused (plain TCP to another host).
std::shared_ptr<Ice::Properties> BuildClientProperties(const COXIceSettings& settings, CString* error);
std::shared_ptr<Ice::Properties> BuildServerProperties(const COXIceSettings& settings, CString* error);
