// A private authority trusted through a PEM file, beside the system store.
#include <gtest/gtest.h>

#include "common/ScratchFolder.h"

#include "FixtureServer.h"
#include "NetTestSupport.h"

namespace {

// Serves one page over TLS with a fresh self-signed certificate and asks for it three times with
// the same client, changing only the trusted CA file between requests. The request should succeed
// only when that file is the server's own certificate.
TEST(HttpTls, TrustedCAFileAddsItsAuthority) {
    ScratchFolder folder;
    TestCertificate certificate = MakeSelfSignedCertificate(folder.path().string());
    ASSERT_FALSE(certificate.certPath.empty());
    FixtureServer secure(certificate);
    RecordingClient client;
    CURLItem item;
    item.m_strURL = Wide(secure.Url("/page"));
    struct Row {
        const char* name;
        CString caFile;
        int ok;
    } rows[] = {
        {"trusted file", CString::FromUtf8(certificate.certPath), 1},
        {"missing file", folder / L"missing.pem", 0},
        {"system store only", L"", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        client.SetTrustedCAFile(row.caFile.GetString());
        RecordingClient::Outcome outcome = client.Page(item);
        EXPECT_EQ(outcome.ok, row.ok) << outcome.error.ToUtf8().GetString();
    }
    // Hits adds up over all rows: three requests but one hit, so the two refused ones ended before
    // the page was served.
    EXPECT_EQ(secure.Hits("/page"), 1);
}

}  // namespace
