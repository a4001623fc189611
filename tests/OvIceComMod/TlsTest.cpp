// TLS with a CA, a server certificate for "localhost" and a client certificate, made with openssl.
#include <gtest/gtest.h>

#include <cstdlib>

#include "IceWorld.h"

namespace {

// Runs calls between the Ice server and client of IceWorld over TLS, with certificates made anew
// for each test. SetUp fills serverSettings and clientSettings with a pair that works, and each
// test then changes one thing: the server's settings before it starts, or a copy of the client's
// settings handed to CallWith. The recorder's call count tells a refused connection from a call
// that reached the server.
class Tls : public IceWorld {
protected:
    void SetUp() override {
        IceWorld::SetUp();
        std::string command =
            std::string("bash '") + ORVO_ICE_CERT_SCRIPT + "' '" + folder.path().string() + "'";
        // A script that fails ends SetUp here, and gtest then skips the test body instead of
        // running it without certificates.
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        serverSettings.useTls = true;
        serverSettings.caFile = File("ca.pem");
        serverSettings.certFile = File("server.pem");
        serverSettings.keyFile = File("server.key");
        clientSettings.useTls = true;
        clientSettings.host = L"localhost";
        clientSettings.caFile = File("ca.pem");
    }
    CString File(const char* name) const { return FromFsPath(folder.path() / name); }

    // One call with these client settings: its result, the answer in answer.
    int CallWith(const COXIceSettings& settings, CString& answer) {
        client.UseSettings(settings);
        return client.Invoke(answer, L"GUID_OVSQLICESERVER", L"Echo", Document({{L"PAM_A", L"加密"}}), 0);
    }
};

TEST_F(Tls, CertificatesAreVerified) {
    StartServer();
    struct Case {
        const char* name;
        std::function<void(COXIceSettings&)> change;
        bool works;
    };
    const std::vector<Case> cases = {
        {"the right CA", [](COXIceSettings&) {}, true},
        {"another CA", [this](COXIceSettings& s) { s.caFile = File("other-ca.pem"); }, false},
        {"a name the certificate does not hold", [](COXIceSettings& s) { s.host = L"127.0.0.1"; }, false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        COXIceSettings settings = clientSettings;
        row.change(settings);
        // The recorder keeps counting across the rows, so each row compares with its own start:
        // the first goes from 0 to 1, the refused ones stay at 1.
        size_t before = recorder.CallCount();
        CString answer;
        int ok = CallWith(settings, answer);
        EXPECT_EQ(ok, row.works ? 1 : 0) << client.GetLastErrorText().ToUtf8().GetString();
        if (row.works) {
            EXPECT_EQ(recorder.CallCount(), before + 1);
        } else {
            EXPECT_EQ(answer, L"");
            EXPECT_FALSE(client.GetLastErrorText().IsEmpty());
            EXPECT_EQ(recorder.CallCount(), before);
        }
    }
}

TEST_F(Tls, ServerAsksForClientCertificates) {
    serverSettings.verifyClient = true;
    StartServer();
    CString answer;
    // These settings hold the CA but no client certificate, so the server refuses a client that
    // itself accepts the server.
    EXPECT_EQ(CallWith(clientSettings, answer), 0);
    EXPECT_FALSE(client.GetLastErrorText().IsEmpty());
    EXPECT_EQ(recorder.CallCount(), 0u);

    COXIceSettings withCertificate = clientSettings;
    withCertificate.certFile = File("client.pem");
    withCertificate.keyFile = File("client.key");
    EXPECT_EQ(CallWith(withCertificate, answer), 1) << client.GetLastErrorText().ToUtf8().GetString();
    EXPECT_EQ(recorder.CallCount(), 1u);
}

// A key file that group or others may read is named in a WARN line; the server starts all the same.
TEST_F(Tls, OpenKeyFileIsWarnedAbout) {
    std::filesystem::permissions(folder.path() / "server.key", std::filesystem::perms(0644));
    // The capture has to exist before the start, which is when the warning is written.
    AppLogCapture log;
    StartServer();
    int warnings = 0;
    for (const std::string& line : log.Lines())
        warnings += line.rfind("WARN", 0) == 0 &&
                            line.find("server.key is readable by group or others") != std::string::npos
                        ? 1
                        : 0;
    EXPECT_EQ(warnings, 1);
}

// Start failures name their cause: a missing certificate file.
TEST_F(Tls, MissingCertificateFailsTheStart) {
    serverSettings.certFile = File("missing.pem");
    // Started directly on the server object, so that the result and the error text can be checked.
    server.UseSettings(serverSettings);
    CString error;
    EXPECT_EQ(server.StartServer(&error), 0);
    EXPECT_FALSE(error.IsEmpty());
    EXPECT_EQ(server.GetEndpoints(), L"");
}

}  // namespace
