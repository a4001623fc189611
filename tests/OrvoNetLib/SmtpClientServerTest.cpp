// CSmtpClient against the real SMTP server (aiosmtpd) that scripts/test-servers.sh starts on
// 127.0.0.1: STARTTLS with the test's certificate, AUTH LOGIN and PLAIN, and what arrives.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "../common/NetTestServers.h"
#include "../common/ScratchFolder.h"
#include "OrvoNetLib/SmtpClient.h"
#include "ScriptedSmtpServer.h"

namespace {

// Runs whole CSmtpClient sessions against a live server and judges them by the return value, the
// error text and, for the one message sent, the .eml file the server stores. The fixture fetches
// the server's address, account, CA file and mail folder before each test. The sending test polls
// that folder with FindMail; DecodeHeader and Attachment then undo the MIME encoding, so the
// subject and the bytes can be compared with what went in. The last test brings in a second server
// that does not offer STARTTLS.
std::string Str(const CString& text) {
    return text.ToUtf8().str();
}

// The stored message that holds marker, waiting up to 30 s for it to arrive.
std::string FindMail(const CString& folder, const std::string& marker) {
    const std::filesystem::path path(Str(folder));
    for (int i = 0; i < 300; ++i) {
        std::error_code ec;
        // With the error_code overload a folder that cannot be opened gives an empty range, not an
        // exception, so the next round tries again.
        for (const auto& entry : std::filesystem::directory_iterator(path, ec)) {
            if (entry.path().extension() != ".eml")
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::stringstream bytes;
            bytes << in.rdbuf();
            if (bytes.str().find(marker) != std::string::npos)
                return bytes.str();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return std::string();
}

// The text of a header, its encoded words ("=?charset?B?...?=" or "?Q?") decoded from the ANSI
// code page.
CString DecodeHeader(const std::string& mail, const std::string& name) {
    // The leading CR LF ties the name to the start of a line; the 4 added below covers it and the
    // colon and space.
    size_t at = mail.find("\r\n" + name + ": ");
    if (at == std::string::npos)
        return CString();
    at += name.size() + 4;
    std::string value;
    while (true) {
        size_t end = mail.find("\r\n", at);
        value += mail.substr(at, end - at);
        if (end + 2 >= mail.size() || (mail[end + 2] != ' ' && mail[end + 2] != '\t'))
            break;
        // A line that starts with a space or tab continues the header: 3 skips CR, LF and that one
        // blank.
        at = end + 3;
    }
    // The bytes of the encoded words are gathered first and converted once at the end, so a
    // double-byte character split between two words still decodes. Text outside encoded words is
    // dropped.
    std::string bytes;
    size_t pos = 0;
    while ((pos = value.find("=?", pos)) != std::string::npos) {
        size_t q1 = value.find('?', pos + 2);
        size_t q2 = value.find('?', q1 + 1);
        size_t end = value.find("?=", q2 + 1);
        if (q1 == std::string::npos || q2 == std::string::npos || end == std::string::npos)
            break;
        const std::string text = value.substr(q2 + 1, end - q2 - 1);
        if (value[q1 + 1] == 'B' || value[q1 + 1] == 'b') {
            bytes += ScriptedSmtpServer::Unbase64(text);
        } else {
            for (size_t i = 0; i < text.size(); ++i) {
                if (text[i] == '=' && i + 2 < text.size()) {
                    // "=D6" becomes the single byte 0xD6; the index moves on by two and the loop's
                    // own step completes the three characters.
                    bytes += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
                    i += 2;
                } else {
                    bytes += text[i] == '_' ? ' ' : text[i];
                }
            }
        }
        pos = end + 2;
    }
    return CString::FromAnsi(bytes);
}

// The Base64 content of the part whose header names filename, decoded.
std::string Attachment(const std::string& mail, const std::string& filename) {
    size_t at = mail.find("filename=\"" + filename + "\"");
    if (at == std::string::npos)
        return std::string();
    size_t start = mail.find("\r\n\r\n", at);
    // The Base64 alphabet has no hyphen, so the first line starting with two hyphens is the next
    // boundary.
    size_t end = mail.find("\r\n--", start + 4);
    return ScriptedSmtpServer::Unbase64(mail.substr(start + 4, end - start - 4));
}

class SmtpClientServer : public ::testing::Test {
protected:
    // A failed assertion here keeps the test body from running, so no test works with an unset
    // m_server.
    void SetUp() override {
        std::string reason;
        ASSERT_TRUE(NetTestServer::Smtp(m_server, reason)) << reason;
    }
    NetTestServer m_server;
};

TEST_F(SmtpClientServer, ChineseSubjectAndBinaryAttachmentAfterStartTls) {
    ScratchFolder folder;
    std::string binary;
    // 7 is odd, so each full run of 256 steps yields every byte value once, CR, LF and NUL
    // included; i / 256 shifts the runs against each other (i = 0 gives 0, i = 256 gives 1).
    for (int i = 0; i < 70000; ++i)
        binary += static_cast<char>((i * 7 + i / 256) & 0xFF);
    const auto path = folder.path() / "data.bin";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // client reads it.
    std::ofstream(path, std::ios::binary) << binary;

    CSmtpClient client;
    client.SetTlsCaFile(m_server.caFile);
    CString error;
    ASSERT_EQ(client.Connect(m_server.host, CSmtpClient::MethodLogin, m_server.user, m_server.password,
                             m_server.port, &error),
              1)
        << Str(error);
    CSmtpMessage message;
    message.SetFromAddr(L"sender@example.org");
    message.SetMessageTo(L"\"收件人\" <tls-login@example.org>");
    const CString subject = L"中文主题：数据采集报告第一部分，共计七十二条记录，请查收附件";
    message.SetSubject(subject);
    // A line holding only a dot would end DATA if it went out as it is; the attachment behind it
    // is compared whole and would expose a cut.
    message.AddTextBody(L"正文 body text\n.\nend");
    CSmtpBodyPart file;
    file.SetFilename(CString::FromUtf8(path.string()));
    message.AddBodyPart(file);
    ASSERT_EQ(client.SendMessageW(message, &error), 1) << Str(error);
    client.Disconnect(1);

    const std::string mail = FindMail(m_server.folder, "tls-login@example.org");
    ASSERT_FALSE(mail.empty());
    EXPECT_EQ(Str(DecodeHeader(mail, "Subject")), Str(subject));
    EXPECT_EQ(Attachment(mail, "data.bin"), binary);
}

TEST_F(SmtpClientServer, PlainLogOnWithoutTls) {
    CSmtpClient client;
    client.SetTlsMode(CSmtpClient::TlsNever);
    CString error;
    ASSERT_EQ(client.Connect(m_server.host, CSmtpClient::MethodPlain, m_server.user, m_server.password,
                             m_server.port, &error),
              1)
        << Str(error);
    CSmtpClient wrong;
    wrong.SetTlsMode(CSmtpClient::TlsNever);
    EXPECT_EQ(wrong.Connect(m_server.host, CSmtpClient::MethodPlain, m_server.user, L"not the password",
                            m_server.port, &error),
              0);
    // The error is the server's reply, code first; 535 is SMTP's answer to refused credentials.
    EXPECT_EQ(Str(error).substr(0, 3), "535");
}

TEST_F(SmtpClientServer, CertificateMustVerifyUnlessIgnored) {
    // No CA file is set here, so the test's certificate has no known issuer and the handshake has
    // to fail.
    CSmtpClient strict;
    CString error;
    EXPECT_EQ(strict.Connect(m_server.host, CSmtpClient::MethodAuto, m_server.user, m_server.password,
                             m_server.port, &error),
              0);
    EXPECT_NE(Str(error).find("certificate verify failed"), std::string::npos) << Str(error);

    CSmtpClient lenient;
    lenient.SetIgnoreCertErrors(1);
    EXPECT_EQ(lenient.Connect(m_server.host, CSmtpClient::MethodAuto, m_server.user, m_server.password,
                              m_server.port, &error),
              1)
        << Str(error);
}

TEST_F(SmtpClientServer, RequiredTlsFailsWithoutStartTls) {
    NetTestServer plain;
    std::string reason;
    ASSERT_TRUE(NetTestServer::SmtpPlain(plain, reason)) << reason;
    CSmtpClient client;
    client.SetTlsMode(CSmtpClient::TlsRequired);
    CString error;
    EXPECT_EQ(client.Connect(plain.host, 0, L"", L"", plain.port, &error), 0);
    EXPECT_EQ(Str(error), "smtp server does not offer STARTTLS");

    // The default mode still talks to it without TLS.
    CSmtpClient fallback;
    EXPECT_EQ(fallback.Connect(plain.host, 6, L"", L"", plain.port, &error), 1) << Str(error);
}

}  // namespace
