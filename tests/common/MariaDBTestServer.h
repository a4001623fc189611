// The MariaDB test server that scripts/test starts (ORVO_TEST_MYSQL=host:port:user:password:database),
// or the reason why there is none (ORVO_TEST_MYSQL_SKIP), and the process id that tests put into
// the names they make on the shared server, so that test programs run in parallel.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "OrvoPlatform/core/Number.h"
#include "OrvoPlatform/core/String.h"

// The test server's settings, or why there is none.
struct TestServer {
    CString host, user, password, database;
    int port = 0;

    // 1 ready, 0 skip (reason from the test script), -1 not configured (reason says so).
    static int Find(TestServer& server, std::string& reason) {
        if (const char* skip = std::getenv("ORVO_TEST_MYSQL_SKIP"); skip && *skip) {
            reason = std::string("MariaDB test server not started: ") + skip;
            return 0;
        }
        const char* value = std::getenv("ORVO_TEST_MYSQL");
        if (!value || !*value) {
            reason = "ORVO_TEST_MYSQL is not set: run scripts/test, which starts the MariaDB test server";
            return -1;
        }
        CString text = CString::FromUtf8(value);
        CString parts[5];
        int start = 0;
        for (int i = 0; i < 4; ++i) {
            int colon = text.Find(L':', start);
            if (colon < 0) {
                reason = "ORVO_TEST_MYSQL is not host:port:user:password:database";
                return -1;
            }
            parts[i] = text.Mid(start, colon - start);
            start = colon + 1;
        }
        parts[4] = text.Mid(start);
        server.host = parts[0];
        server.port = TextToInt(parts[1]);
        server.user = parts[2];
        server.password = parts[3];
        server.database = parts[4];
        return 1;
    }
};

inline CString Pid() {
    CString pid;
    pid.Format(L"%d", static_cast<int>(getpid()));
    return pid;
}
