// CSmtpClient against the scripted SMTP server on 127.0.0.1: the method choice, the log-ons,
// the envelope with DSN, replies that servers really send and the faults of bad peers.
#include <gtest/gtest.h>

#include <openssl/ssl.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "../common/NetTestServers.h"
#include "../common/ScratchFolder.h"
#include "OrvoNetLib/SmtpClient.h"
#include "OrvoPlatform/core/Clock.h"
#include "ScriptedSmtpServer.h"
#include "TestCertificate.h"

namespace {

// Plays one SMTP session per case with a server whose replies the test scripts, then compares the
// client's result and error text with the commands and data the server recorded. Handlers run on
// the server's side while the client's call blocks, so what they share with the test is declared
// before the server, and endless ones watch an atomic flag. TestClient adds hooks that record the
// progress of a send and can stop it. The cases go from log-on through envelope and reply parsing
// to sending, TLS and a proxy; a send needs a successful Connect first.
std::string Str(const CString& text) {
    return text.ToUtf8().str();
}

// A client whose steps report to the test.
class TestClient : public CSmtpClient {
public:
    // Bounds each test that sets no time-out of its own, so a stuck exchange fails and does not
    // hang the run.
    TestClient() { SetTimeout(10000); }
    // Returning 0 stops the send. With stopAt 8192 a report of 4096 goes on and a report of 8192
    // stops; the value is recorded either way, and stopAt 0 lets everything through.
    int OnSendProgress(DWORD sent, DWORD total) override {
        progress.push_back(sent);
        (void)total;
        return stopAt == 0 || sent < stopAt;
    }
    void OnSendBodyEnd(int ok, CString error) override {
        endOk = ok;
        endError = error;
        ++ends;
    }
    using CSmtpClient::m_bConnected;
    std::vector<DWORD> progress;
    DWORD stopAt = 0;
    // Neither 0 nor 1 until OnSendBodyEnd runs, so a hook that was not called cannot pass for a
    // result.
    int endOk = -1;
    int ends = 0;
    CString endError;
};

// The defaults supply an account for the methods that log on; the tests that use method 0 or 6
// connect without one being sent.
int ConnectTo(TestClient& client, const ScriptedSmtpServer& server, int method, const wchar_t* user = L"u",
              const wchar_t* password = L"p", CString* error = nullptr) {
    return client.Connect(L"127.0.0.1", method, user, password, server.port(), error);
}

// rfind with position 0 can match only at the start of the command, so this is a prefix test:
// "AUTH" finds "AUTH LOGIN".
bool Has(const std::vector<std::string>& commands, const std::string& prefix) {
    for (const std::string& c : commands)
        if (c.rfind(prefix, 0) == 0)
            return true;
    return false;
}

// Handlers named after the faults they play.
ScriptedSmtpServer::Handler AuthLoginAccepting(std::string* user, std::string* password,
                                               const std::string& secondChallenge = "UGFzc3dvcmQ6") {
    // Captures by value: the lambda outlives this call and so needs its own copy of
    // secondChallenge. The two pointers are copied as well, but what they point to must live as
    // long as the server.
    return [=](ScriptedSmtpSession& s, const std::string&) {
        s.Reply("334 VXNlcm5hbWU6\r\n");
        *user = ScriptedSmtpServer::Unbase64(s.ReadLine());
        s.Reply("334 " + secondChallenge + "\r\n");
        // After an unusual challenge the handler reads nothing more itself; whatever the client
        // sends next is then recorded by the session as a command, which the test can count.
        if (secondChallenge != "UGFzc3dvcmQ6")
            return;
        *password = ScriptedSmtpServer::Unbase64(s.ReadLine());
        s.Reply("235 ok\r\n");
    };
}

TEST(SmtpClientLogOn, MethodChoiceFromTheEhloReply) {
    struct Row {
        const char* name;
        std::vector<std::string> ehlo;
        const char* expectedAuth;  // the AUTH command sent, or "" for none
    } rows[] = {
        {"login before plain", {"AUTH LOGIN PLAIN", "8BITMIME"}, "AUTH LOGIN"},
        {"ntlm wins", {"AUTH PLAIN NTLM"}, "AUTH NTLM"},
        {"no auth line", {"8BITMIME"}, ""},
        {"auth on the last line", {"SIZE 1000", "AUTH PLAIN"}, "AUTH PLAIN"},
        {"old equals form", {"AUTH=CRAM-MD5"}, "AUTH CRAM-MD5"},
    };
    // Each row offers a list of capabilities and names the command that MethodAuto must pick from
    // it. With "AUTH PLAIN NTLM", for example, the client has to open with AUTH NTLM although
    // PLAIN is listed first.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string user, password;  // outlive the server's handler
        ScriptedSmtpServer server(row.ehlo);
        server.SetNtlmAccount(u"u", u"", u"p");
        // Only the choice of command is under test, so the dialogues are minimal: NTLM is refused
        // at once, and PLAIN and CRAM-MD5 share one branch with an empty challenge, one answer
        // line and a 235.
        server.On("AUTH", [&](ScriptedSmtpSession& s, const std::string& line) {
            if (line == "AUTH LOGIN")
                AuthLoginAccepting(&user, &password)(s, line);
            else if (line.rfind("AUTH NTLM", 0) == 0)
                s.Reply("535 no ntlm here\r\n");
            else
                s.Reply("334 \r\n"), s.ReadLine(), s.Reply("235 ok\r\n");
        });
        TestClient client;
        const int result = ConnectTo(client, server, CSmtpClient::MethodAuto);
        const std::vector<std::string> commands = server.Commands();
        ASSERT_GE(commands.size(), 1u);
        EXPECT_EQ(commands[0].rfind("EHLO ", 0), 0u);
        // With no AUTH line offered, MethodAuto counts a connection without a log-on as success.
        // The other rows leave the result unchecked, since the NTLM one is refused by the handler.
        if (*row.expectedAuth == 0) {
            EXPECT_EQ(result, 1);
            EXPECT_FALSE(Has(commands, "AUTH"));
        } else {
            EXPECT_TRUE(Has(commands, row.expectedAuth)) << commands.size();
        }
    }
}

TEST(SmtpClientLogOn, LoginWithItsTwoChallenges) {
    std::string user, password;  // outlive the server's handler
    ScriptedSmtpServer server({"AUTH LOGIN"});
    server.On("AUTH", AuthLoginAccepting(&user, &password));
    TestClient client;
    CString error;
    EXPECT_EQ(ConnectTo(client, server, CSmtpClient::MethodLogin, L"someone", L"secret", &error), 1)
        << Str(error);
    EXPECT_EQ(user, "someone");
    EXPECT_EQ(password, "secret");
    // The password never stays in the last reply.
    EXPECT_EQ(Str(client.GetLastCommandResponse()).find("secret"), std::string::npos);

    // The second challenge is not the one the client expects. It must give up there, hand back
    // that reply as the error, and not start another AUTH.
    ScriptedSmtpServer wrong({"AUTH LOGIN"});
    wrong.On("AUTH", AuthLoginAccepting(&user, &password, "V2hhdDo="));  // "What:"
    TestClient refused;
    EXPECT_EQ(ConnectTo(refused, wrong, CSmtpClient::MethodLogin, L"someone", L"secret", &error), 0);
    EXPECT_EQ(Str(error), "334 V2hhdDo=\r\n");
    EXPECT_EQ(wrong.Count("AUTH"), 1);
    EXPECT_EQ(wrong.Commands().size(), 3u);  // EHLO, AUTH LOGIN, the user name: no password
}

TEST(SmtpClientLogOn, PlainIsFourBytesForOneLetterNames) {
    std::string credentials;  // outlives the server's handler
    ScriptedSmtpServer server({"AUTH PLAIN"});
    server.On("AUTH", [&](ScriptedSmtpSession& s, const std::string&) {
        s.Reply("334 \r\n");
        credentials = ScriptedSmtpServer::Unbase64(s.ReadLine());
        s.Reply("235 ok\r\n");
    });
    TestClient client;
    EXPECT_EQ(ConnectTo(client, server, CSmtpClient::MethodPlain, L"a", L"b"), 1);
    // An empty identity, NUL, "a", NUL, "b" makes 1 + 1 + 1 + 1 = 4 bytes. The length is passed
    // explicitly because the string constructor would otherwise stop at the first NUL.
    EXPECT_EQ(credentials, std::string("\0a\0b", 4));
}

TEST(SmtpClientLogOn, CramMd5AnswersTheRfc2195Example) {
    std::string answer;  // outlives the server's handler
    ScriptedSmtpServer server({"AUTH CRAM-MD5"});
    server.On("AUTH", [&](ScriptedSmtpSession& s, const std::string&) {
        // Challenge and answer both travel as Base64, so the handler encodes the one and decodes
        // the other before the comparison.
        s.Reply("334 " + ScriptedSmtpServer::Base64("<1896.697170952@postoffice.reston.mci.net>") + "\r\n");
        answer = ScriptedSmtpServer::Unbase64(s.ReadLine());
        s.Reply("235 ok\r\n");
    });
    TestClient client;
    EXPECT_EQ(ConnectTo(client, server, CSmtpClient::MethodCramMD5, L"tim", L"tanstaaftanstaaf"), 1);
    // The user name, a space and the HMAC-MD5 of the decoded challenge keyed with the password, as
    // 32 lower-case hexadecimal digits.
    EXPECT_EQ(answer, "tim b913a602c7eda7a495b4e6e7334d3890");
}

TEST(SmtpClientLogOn, Ntlm) {
    ScriptedSmtpServer server({"AUTH NTLM"});
    server.SetNtlmAccount(u"user", u"DOMAIN", u"SecREt01");
    TestClient client;
    CString error;
    // Domain and user arrive as one string; the account on the server holds them apart, so the
    // log-on passes only if the client splits them at the backslash.
    EXPECT_EQ(ConnectTo(client, server, CSmtpClient::MethodNTLM, L"DOMAIN\\user", L"SecREt01", &error), 1)
        << Str(error);
    EXPECT_TRUE(server.NtlmAccepted());

    ScriptedSmtpServer wrong({"AUTH NTLM"});
    // Same user and domain, different password: the server refuses the proof and its reply becomes
    // the error.
    wrong.SetNtlmAccount(u"user", u"DOMAIN", u"other");
    TestClient refused;
    EXPECT_EQ(ConnectTo(refused, wrong, CSmtpClient::MethodNTLM, L"DOMAIN\\user", L"SecREt01", &error), 0);
    EXPECT_EQ(Str(error), "535 refused\r\n");

    // A CHALLENGE that fills the whole token buffer.
    ScriptedSmtpServer big({"AUTH NTLM"});
    big.SetNtlmAccount(u"user", u"", u"pw", 16384);
    TestClient bigClient;
    // Connecting without a log-on leaves NTLMAuthenticate to be called directly, which shows its
    // status code where Connect would give only 0.
    ASSERT_EQ(ConnectTo(bigClient, big, 6), 1);  // EHLO without a log-on
    EXPECT_EQ(bigClient.NTLMAuthenticate(L"user", L"pw"), SEC_E_INSUFFICIENT_MEMORY);

    // No logged-on user to fall back on: nothing is sent.
    ScriptedSmtpServer anonymous({"AUTH NTLM"});
    TestClient anonymousClient;
    EXPECT_EQ(ConnectTo(anonymousClient, anonymous, 6), 1);
    EXPECT_EQ(anonymousClient.NTLMAuthenticate(L"", L"pw"), SEC_E_NO_CREDENTIALS);
    // Through Connect the same condition shows as a plain 0. The count below covers both attempts.
    EXPECT_EQ(ConnectTo(anonymousClient, anonymous, CSmtpClient::MethodNTLM, L"", L"pw"), 0);
    EXPECT_EQ(anonymous.Count("AUTH"), 0);
}

// The rows show how the dsn value maps to NOTIFY: 7 asks for all three events, 6 lacks bit 1 and
// so drops SUCCESS, 0 becomes NEVER, and 0xFFFFFFFF leaves out RET, ENVID and NOTIFY altogether.
// The return type picks RET: 0 for HDRS, 1 for FULL.
TEST(SmtpClientEnvelope, DsnParameters) {
    struct Row {
        const char* name;
        DWORD dsn;
        int returnType;
        const char* mail;  // prefix of MAIL FROM
        const char* rcpt;
    } rows[] = {
        {"none of the bits", 0, 0, "MAIL FROM:<me@x.org> RET=HDRS ENVID=", "RCPT TO:<a@x.org> NOTIFY=NEVER"},
        {"failure and delay", 6, 1,
         "MAIL FROM:<me@x.org> RET=FULL ENVID=", "RCPT TO:<a@x.org> NOTIFY=FAILURE,DELAY"},
        {"all", 7, 0,
         "MAIL FROM:<me@x.org> RET=HDRS ENVID=", "RCPT TO:<a@x.org> NOTIFY=SUCCESS,FAILURE,DELAY"},
        {"not requested", 0xFFFFFFFF, 0, "MAIL FROM:<me@x.org>", "RCPT TO:<a@x.org>"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedSmtpServer server;
        TestClient client;
        ASSERT_EQ(ConnectTo(client, server, 0), 1);
        CArray<CSmtpAddress> to;
        // The display name must not reach the envelope: RCPT TO carries only the address in angle
        // brackets.
        to.Add(CSmtpAddress(L"\"A\" <a@x.org>"));
        CSmtpAddress from(L"me@x.org");
        CString envid;
        const char body[] = "Subject: t\r\n\r\nhi\r\n";
        // sizeof counts the closing NUL of the literal, hence the 1 taken off.
        EXPECT_EQ(
            client.SendMessageW(body, sizeof(body) - 1, to, from, envid, nullptr, 0, row.dsn, row.returnType),
            1);
        const std::vector<std::string> commands = server.Commands();
        ASSERT_GE(commands.size(), 3u);
        // A prefix comparison, because the ENVID value is new for each message; the exact line is
        // checked below once envid is known.
        EXPECT_EQ(commands[1].rfind(row.mail, 0), 0u) << commands[1];
        EXPECT_EQ(commands[2], row.rcpt);
        if (row.dsn == 0xFFFFFFFF) {
            EXPECT_EQ(commands[1], row.mail);
            EXPECT_TRUE(envid.IsEmpty());
        } else {
            // A new identifier of 32 upper-case hexadecimal digits, kept for the caller.
            ASSERT_EQ(envid.GetLength(), 32);
            // Digits and A to F pass; a to f are hexadecimal too but fail the second condition.
            for (int i = 0; i < 32; ++i)
                EXPECT_TRUE(iswxdigit(envid[i]) && !iswlower(envid[i]));
            EXPECT_EQ(commands[1], std::string(row.mail) + Str(envid));
        }
        // The recorded data includes the terminator. The body already ends in CR LF and still gets
        // "\r\n.\r\n" after it, so an empty line stands before the dot.
        EXPECT_EQ(server.Data(), std::string(body) + "\r\n.\r\n");
    }
}

TEST(SmtpClientEnvelope, RefusedCcGoesOnAndRefusedToStops) {
    const auto refuse = [](const std::string& who) {
        // who is copied into the handler, which outlives the call that made it. It is looked for
        // anywhere in the RCPT line, and other recipients get 250.
        return [who](ScriptedSmtpSession& s, const std::string& line) {
            s.Reply(line.find(who) != std::string::npos ? "550 no such user\r\n" : "250 OK\r\n");
        };
    };
    struct Row {
        const char* name;
        const char* refused;
        int result;
        bool data;
    } rows[] = {{"refuse Cc", "cc@x.org", 1, true}, {"refuse To", "to@x.org", 0, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedSmtpServer server;
        server.On("RCPT", refuse(row.refused));
        TestClient client;
        ASSERT_EQ(ConnectTo(client, server, 0), 1);
        CSmtpMessage message;
        message.SetFromAddr(L"me@x.org");
        message.SetMessageTo(L"to@x.org, two@x.org");
        message.SetMessageCC(L"cc@x.org");
        message.AddTextBody(L"hello");
        CString error;
        EXPECT_EQ(client.SendMessageW(message, &error), row.result);
        EXPECT_EQ(server.Count("DATA"), row.data ? 1 : 0);
        if (!row.data) {
            EXPECT_EQ(Str(error), "550 no such user\r\n");
            EXPECT_EQ(server.Count("RCPT"), 1);
        }
    }
}

TEST(SmtpClientReplies, ShortReplyCompletesAndBrokenRepliesFail) {
    // "220\r\n" is a whole reply.
    {
        ScriptedSmtpServer server;
        server.Greeting("220\r\n");
        TestClient client;
        EXPECT_EQ(ConnectTo(client, server, 0), 1);
        // 250 is the code of the HELO reply, which proves that the client got past the bare
        // greeting.
        EXPECT_EQ(client.GetLastCommandResponseCode(), 250);
    }
    // A multi-line reply in pieces, cut inside a line.
    {
        ScriptedSmtpServer server;
        server.On("HELO", [](ScriptedSmtpSession& s, const std::string&) {
            // The code 250 itself is cut in two, "25" and "0-second". The pauses make separate
            // reads likely, so the client has to join bytes before it looks at lines.
            s.Reply("250-first\r\n25");
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            s.Reply("0-second\r\n");
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            s.Reply("250 last\r\n");
        });
        TestClient client;
        EXPECT_EQ(ConnectTo(client, server, 0), 1);
        EXPECT_EQ(Str(client.GetLastCommandResponse()), "250-first\r\n250-second\r\n250 last\r\n");
    }
    // A reply without its final CR LF ends in the time-out.
    {
        ScriptedSmtpServer server;
        server.Greeting("220 no line end");
        TestClient client;
        client.SetTimeout(300);
        CString error;
        EXPECT_EQ(ConnectTo(client, server, 0, L"u", L"p", &error), 0);
        // The unfinished text is kept as the last response even though the read failed.
        EXPECT_EQ(Str(client.GetLastCommandResponse()), "220 no line end");
        // A direct second read on the same connection: the server sends nothing more, so this one
        // reports the time-out itself.
        CStringA buffer;
        EXPECT_EQ(client.ReadSmtpResponse(buffer, &error), 0);
        EXPECT_EQ(Str(error), "timeout to read smtp server response");
    }
}

TEST(SmtpClientReplies, EndlessReplyStopsAtTheCap) {
    std::atomic<bool> done{false};  // outlives the server's handler
    ScriptedSmtpServer server;
    server.On("HELO", [&](ScriptedSmtpSession& s, const std::string&) {
        // Each line is 4 + 1000 + 2 = 1006 bytes and has the hyphen that announces another, so the
        // reply never completes. The loop ends after about 1 MB, when done is set, or when the
        // client has gone.
        const std::string line = "250-" + std::string(1000, 'x') + "\r\n";
        for (int i = 0; i < 1000 && !done && s.Reply(line); ++i) {
        }
    });
    TestClient client;
    CString error;
    EXPECT_EQ(ConnectTo(client, server, 0, L"u", L"p", &error), 0);
    done = true;
    EXPECT_EQ(Str(error), "smtp server response too long");
}

TEST(SmtpClientReplies, DripBoundsTheWholeReply) {
    // A byte every 50 ms never completes a line; the whole reply is bounded, not each piece.
    std::atomic<bool> done{false};
    TestClient client;
    client.SetTimeout(400);
    std::atomic<int> dripped{0};
    // A raw connection server, not the SMTP one, because the greeting itself has to drip.
    ScriptedServer dripping([&](ScriptedConnection& c) {
        while (!done && c.Send("2")) {
            ++dripped;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    CString error;
    EXPECT_EQ(client.Connect(L"127.0.0.1", 0, L"", L"", dripping.port(), &error), 0);
    done = true;
    // Two drips show that the client went on reading after the first byte. About 8 fit into 400
    // ms; the upper bound of 1000, some 50 s, leaves ample room for a slow machine.
    EXPECT_GE(dripped.load(), 2);
    EXPECT_LT(dripped.load(), 1000);
}

TEST(SmtpClientReplies, ServerThatStopsReadingInData) {
    std::atomic<bool> done{false};  // outlives the server's handler
    ScriptedSmtpServer server;
    server.On("DATA", [&](ScriptedSmtpSession& s, const std::string&) {
        s.Reply("354 go ahead\r\n");
        // Nothing is read from here on, so the buffers between the two sides fill up and the
        // client's send blocks until its 500 ms run out.
        while (!done)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        s.ended = true;
    });
    TestClient client;
    client.SetTimeout(500);
    ASSERT_EQ(ConnectTo(client, server, 0), 1);
    CArray<CSmtpAddress> to;
    to.Add(CSmtpAddress(L"to@x.org"));
    CSmtpAddress from(L"me@x.org");
    CString envid, error;
    const std::string body(32 * 1024 * 1024, 'x');  // more than the socket buffers hold
    // Chunks of 1 MiB, and 0xFFFFFFFF for no DSN parameters.
    EXPECT_EQ(client.SendMessageW(body.data(), static_cast<DWORD>(body.size()), to, from, envid, &error,
                                  1 << 20, 0xFFFFFFFF, 0),
              0);
    done = true;
    // A time-out while writing has its own text, different from the one for reading a reply.
    EXPECT_EQ(Str(error), "Send smtp command error");
    EXPECT_EQ(client.IsConnected(), 0);
}

TEST(SmtpClientReplies, CloseDuringAReply) {
    ScriptedSmtpServer server;
    server.On("HELO", [](ScriptedSmtpSession& s, const std::string&) {
        s.Reply("250-half");
        s.connection.Close();
        s.ended = true;
    });
    TestClient client;
    CString error;
    EXPECT_EQ(ConnectTo(client, server, 0, L"u", L"p", &error), 0);
    EXPECT_EQ(Str(error), "220 scripted ESMTP\r\n");  // the previous reply
    // Connect handed back the last complete reply; reading directly brings out the actual cause,
    // the closed connection.
    CStringA buffer;
    EXPECT_EQ(client.ReadSmtpResponse(buffer, &error), 0);
    EXPECT_EQ(Str(error), "smtp connection was graceful disconnect");
}

// Starts each test with a connected client that has not logged on, and with one recipient. Members
// are destroyed in reverse order, so the client goes before the server and the folder with its
// files goes last.
class SmtpClientSend : public ::testing::Test {
protected:
    CString WriteFile(const char* name, const std::string& bytes) {
        const auto path = m_folder.path() / name;
        // The temporary stream is closed by the end of this statement, so the returned path names
        // a complete file.
        std::ofstream(path, std::ios::binary) << bytes;
        return CString::FromUtf8(path.string());
    }
    ScratchFolder m_folder;
    ScriptedSmtpServer m_server;
    TestClient m_client;
    CArray<CSmtpAddress> m_to;
    CSmtpAddress m_from{L"me@x.org"};
    CString m_envid;
    void SetUp() override {
        ASSERT_EQ(m_client.Connect(L"127.0.0.1", 0, L"", L"", m_server.port(), nullptr), 1);
        m_to.Add(CSmtpAddress(L"to@x.org"));
    }
};

TEST_F(SmtpClientSend, RefusedBeforeMailFrom) {
    CString error;
    // A message file of 0 bytes, and one that does not exist.
    EXPECT_EQ(
        m_client.SendMessageW(WriteFile("empty.eml", ""), m_to, m_from, m_envid, &error, 4096, 0xFFFFFFFF, 0),
        0);
    EXPECT_EQ(
        m_client.SendMessageW(L"/nonexistent/x.eml", m_to, m_from, m_envid, &error, 4096, 0xFFFFFFFF, 0), 0);
    // A missing attachment.
    CSmtpMessage message;
    message.SetFromAddr(L"me@x.org");
    message.SetMessageTo(L"to@x.org");
    message.AddTextBody(L"see attached");
    CSmtpBodyPart file;
    file.SetFilename(L"/nonexistent/report.pdf");
    message.AddBodyPart(file);
    EXPECT_EQ(m_client.SendMessageW(message, &error), 0);
    // The error names the file, so the caller can tell which attachment was at fault.
    EXPECT_EQ(Str(error), "cannot read attachment file: /nonexistent/report.pdf");
    // Addresses holding CR LF.
    CSmtpMessage injected;
    injected.SetFromAddr(L"me@x.org");
    // Added to m_To directly, so the address reaches the send with its CR LF in place. Written out
    // unchanged, it would put a second RCPT TO on a line of its own.
    injected.m_To.Add(CSmtpAddress(L"", L"a@x.org>\r\nRCPT TO:<b@x.org"));
    injected.AddTextBody(L"x");
    EXPECT_EQ(m_client.SendMessageW(injected, &error), 0);
    EXPECT_EQ(Str(error), "invalid character in mail address");
    CSmtpAddress badFrom(L"", L"me@x.org\r\nDATA");
    EXPECT_EQ(m_client.SendMessageW("x\r\n", 3, m_to, badFrom, m_envid, &error, 0, 0xFFFFFFFF, 0), 0);
    EXPECT_EQ(Str(error), "invalid character in mail address");

    // The refusals above happened on the client's side before the envelope began, so the
    // connection is still in step with the server and stays open.
    EXPECT_EQ(m_server.Count("MAIL"), 0);
    EXPECT_EQ(m_client.IsConnected(), 1);
}

TEST_F(SmtpClientSend, FileInChunksAndStopByTheCaller) {
    const std::string body = "Subject: s\r\n\r\n" + std::string(10000, 'b') + "\r\n";
    const CString path = WriteFile("m.eml", body);
    CString error;
    EXPECT_EQ(m_client.SendMessageW(path, m_to, m_from, m_envid, &error, 4096, 0xFFFFFFFF, 0), 1)
        << Str(error);
    EXPECT_EQ(m_server.Data(), body + "\r\n.\r\n");
    // Progress is cumulative. The body is 14 + 10000 + 2 = 10016 bytes, so the last chunk holds
    // the remaining 1824.
    EXPECT_EQ(m_client.progress, (std::vector<DWORD>{4096, 8192, static_cast<DWORD>(body.size())}));
    EXPECT_EQ(m_client.endOk, 1);

    // The caller stops at the second chunk: the server stays in DATA, so the connection closes.
    m_client.progress.clear();
    m_client.stopAt = 8192;
    // This goes over the connection of the first send, so it also shows that a completed message
    // leaves the session usable.
    EXPECT_EQ(m_client.SendMessageW(body.data(), static_cast<DWORD>(body.size()), m_to, m_from, m_envid,
                                    &error, 4096, 0xFFFFFFFF, 0),
              0);
    EXPECT_EQ(Str(error), "sending stopped by the caller");
    EXPECT_EQ(m_client.endOk, 0);
    EXPECT_EQ(Str(m_client.endError), "sending stopped by the caller");
    EXPECT_EQ(m_client.IsConnected(), 0);
}

TEST_F(SmtpClientSend, MessageArrivesAsItsBodyStream) {
    // The message is rendered twice, once into expected and once by the send. A fixed clock keeps
    // whatever depends on the time equal in both.
    ManualClock clock(std::chrono::system_clock::from_time_t(1710043506));
    ScopedClock useClock(&clock);
    const std::string bytes = "\x01\x02\xff binary\r\n.\r\n";
    CSmtpMessage message;
    message.SetFromAddr(L"me@x.org");
    message.SetMessageTo(L"to@x.org");
    message.SetSubject(L"report");
    message.AddTextBody(L".dot first\nline");
    CSmtpBodyPart file;
    file.SetFilename(WriteFile("a.bin", bytes));
    message.AddBodyPart(file);
    std::string expected;
    ASSERT_EQ(message.WriteBodyStream(
                  [&](const char* piece, int length) {
                      // The piece is taken by its length, not as a terminated string; returning 1
                      // lets the stream go on.
                      expected.append(piece, static_cast<size_t>(length));
                      return 1;
                  },
                  nullptr),
              1);
    CString error;
    ASSERT_EQ(m_client.SendMessageW(message, &error), 1) << Str(error);
    const std::string data = m_server.Data();
    // No terminator is added here, unlike in the tests that send raw bytes: the body stream
    // already carries the doubled dots and the closing dot line.
    EXPECT_EQ(data, expected);
    EXPECT_NE(data.find("Subject: =?gb2312?Q?report?=\r\n"), std::string::npos);
    // The dot that opens the text is doubled for the wire, and the line break inside the text is
    // encoded, so both parts stay on one line.
    EXPECT_NE(data.find("\r\n..dot first=0D=0Aline"), std::string::npos);
    // 15 bytes give 20 Base64 characters, short enough to stand unbroken on one line, and the dot
    // line inside the attachment disappears in the encoding.
    EXPECT_NE(data.find(ScriptedSmtpServer::Base64(bytes)), std::string::npos);
    m_client.Disconnect(1);
    EXPECT_EQ(m_server.Count("QUIT"), 1);
    EXPECT_EQ(m_client.IsConnected(), 0);
}

// TLS from the start (mode 3): a server that speaks TLS before its greeting.
TEST(SmtpClientTls, ImplicitTlsBeforeTheGreeting) {
    ScratchFolder folder;
    const TestCertificate certificate = MakeSelfSignedCertificate(folder.path().string());
    ASSERT_FALSE(certificate.certPath.empty());
    std::string helo;
    // The handshake comes before any SMTP text, so the greeting is written only once SSL_accept
    // has succeeded.
    ScriptedServer server([&](ScriptedConnection& c) {
        SSL_CTX* context = SSL_CTX_new(TLS_server_method());
        SSL_CTX_use_certificate_file(context, certificate.certPath.c_str(), SSL_FILETYPE_PEM);
        SSL_CTX_use_PrivateKey_file(context, certificate.keyPath.c_str(), SSL_FILETYPE_PEM);
        SSL* ssl = SSL_new(context);
        // SSL_set_fd does not take over the descriptor: SSL_free leaves it open, and closing it
        // stays with the connection object.
        SSL_set_fd(ssl, c.fd());
        if (SSL_accept(ssl) == 1) {
            SSL_write(ssl, "220 tls\r\n", 9);
            char line[256] = {};
            const int n = SSL_read(ssl, line, sizeof(line) - 1);
            // A failed or closed read gives n <= 0, which becomes an empty string and not a huge
            // length.
            helo.assign(line, n > 0 ? static_cast<size_t>(n) : 0);
            SSL_write(ssl, "250 ok\r\n", 8);
            SSL_read(ssl, line, sizeof(line));  // until the client goes
        }
        SSL_free(ssl);
        SSL_CTX_free(context);
    });
    TestClient client;
    client.SetTlsMode(CSmtpClient::TlsImplicit);
    // A self-signed certificate is its own issuer, so the same file serves as the CA file.
    client.SetTlsCaFile(CString::FromUtf8(certificate.certPath));
    client.SetHeloHostname(L"me.example");
    CString error;
    EXPECT_EQ(client.Connect(L"127.0.0.1", 0, L"", L"", server.port(), &error), 1) << Str(error);
    // Going away ends the handler's last SSL_read. The wait below then makes sure the handler has
    // finished before helo, which it writes, is read here.
    client.Disconnect(0);
    ASSERT_TRUE(server.WaitHandled(1));
    EXPECT_EQ(helo, "HELO me.example\r\n");
}

TEST(SmtpClientProxy, ConnectThroughSocks5WithUserAndPassword) {
    NetTestServer socks;
    std::string reason;
    ASSERT_TRUE(NetTestServer::Socks5(socks, reason)) << reason;
    ScriptedSmtpServer server;
    TestClient client;
    client.SetSmtpClientProxy(COXSocketProxy::kSocks5, socks.host, socks.port, socks.user, socks.password);
    CString error;
    EXPECT_EQ(client.Connect(L"127.0.0.1", 0, L"", L"", server.port(), &error), 1) << Str(error);
    // The scripted server saw the HELO, so the traffic really passed through the proxy to its
    // target.
    EXPECT_EQ(server.Count("HELO"), 1);

    // An empty host clears the proxy.
    client.SetSmtpClientProxy(COXSocketProxy::kSocks5, L"", socks.port, L"", L"");
    // The empty host outweighs the kSocks5 passed with it: the stored type goes back to kNone.
    EXPECT_EQ(client.m_Proxy.m_nProxyType, COXSocketProxy::kNone);
}

}  // namespace
