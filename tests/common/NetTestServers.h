// The FTP server and the SOCKS5 proxy that scripts/test-servers.sh starts for the network tests:
//   ORVO_TEST_FTP=host:port:user:password:folder
//   ORVO_TEST_SOCKS5=host:port:user:password
//   ORVO_TEST_SMTP=host:port:user:password:maildir:cafile (STARTTLS, AUTH LOGIN and PLAIN)
//   ORVO_TEST_SMTP_PLAIN=host:port (no STARTTLS)
// A test that needs one fails (never skips) when its variable is missing.
#pragma once

#include <cstdlib>
#include <string>

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/Number.h"
#include "OrvoPlatform/core/String.h"

struct NetTestServer {
    CString host, user, password, folder, caFile;
    int port = 0;

    // True when the variable holds the fields; reason says what is wrong otherwise.
    static bool Find(const char* variable, int fields, NetTestServer& server, std::string& reason) {
        const char* value = std::getenv(variable);
        if (!value || !*value) {
            reason = std::string(variable) + " is not set: run scripts/test, which starts the test servers " +
                     "(scripts/test-servers.sh)";
            return false;
        }
        CString text = CString::FromUtf8(value);
        CStringArray parts;
        int start = 0;
        for (int i = 0; i < fields - 1; ++i) {
            int colon = text.Find(L':', start);
            if (colon < 0) {
                reason = std::string(variable) + " has too few fields";
                return false;
            }
            parts.Add(text.Mid(start, colon - start));
            start = colon + 1;
        }
        parts.Add(text.Mid(start));
        server.host = parts[0];
        server.port = TextToInt(parts[1]);
        if (fields > 3) {
            server.user = parts[2];
            server.password = parts[3];
        }
        if (fields > 4)
            server.folder = parts[4];
        if (fields > 5)
            server.caFile = parts[5];
        return true;
    }
    static bool Ftp(NetTestServer& server, std::string& reason) {
        return Find("ORVO_TEST_FTP", 5, server, reason);
    }
    static bool Socks5(NetTestServer& server, std::string& reason) {
        return Find("ORVO_TEST_SOCKS5", 4, server, reason);
    }
    static bool Smtp(NetTestServer& server, std::string& reason) {
        return Find("ORVO_TEST_SMTP", 6, server, reason);
    }
    static bool SmtpPlain(NetTestServer& server, std::string& reason) {
        return Find("ORVO_TEST_SMTP_PLAIN", 2, server, reason);
    }
};
