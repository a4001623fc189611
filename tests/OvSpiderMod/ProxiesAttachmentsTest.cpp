/*
 * Checks how a site's proxy pool and an attachment array keep their entries apart, and how single
 * proxies and attachments read their rows. The pool has a list that the rotation walks and an
 * index of identities that lookups and adding consult; the tests pin down where the two agree and
 * where they can differ. Attachments are keyed by address without regard to case, and that key has
 * to hold through adding, clearing and an XML round trip. Rows are built in memory, so no proxy is
 * contacted and no file is fetched.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "OrvoCmnDll/foundation/OXDataEncrypt.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISpiderAttachment.h"
#include "OvSpiderMod/siterule/ISpiderProxies.h"
#include "OvSpiderMod/siterule/ISpiderProxy.h"
#include "OvSpiderMod/siterule/SpiderAttachment.h"
#include "OvSpiderMod/siterule/SysAttachmentArray.h"
#include "OvSpiderMod/siterule/WebSpiderProxy.h"
#include "SpiderModTestSupport.h"
#include "common/AppLogCapture.h"

namespace {

using namespace SpiderObjects;

// The port is passed as text so that cases can give an empty or malformed one. User and password
// default to empty, which stands for a proxy without a login.
COXObject ProxyRow(const wchar_t* server, const wchar_t* port, const wchar_t* user = L"",
                   const wchar_t* password = L"") {
    return Row({{L"ProxyServer", server},
                {L"ProxyPort", port},
                {L"ProxyUserName", user},
                {L"ProxyUserPswd", password}});
}

class ProxyPoolTest : public SpiderModTest {
protected:
    void SetUp() override {
        SpiderModTest::SetUp();
        site = Make<IOXSpiderSite>(6001);
        // The pool is a plain pointer obtained from site, so site has to stay alive for as long as
        // a test uses it.
        pool = site->GetSiteProxies();
    }
    // Port and login are fixed, so only the server tells these proxies apart, and adding the same
    // server twice would be refused with null.
    ISpiderProxy* Add(const wchar_t* server) {
        COXObject row = ProxyRow(server, L"8080");
        return pool->AddProxy(&row);
    }
    // Turns a null proxy into "(none)", so an empty pool shows up as a readable mismatch instead
    // of a crash.
    CString NextServer() {
        ISpiderProxy* proxy = pool->GetNextProxy();
        return proxy ? proxy->GetProxyServer() : CString(L"(none)");
    }

    Owned<IOXSpiderSite> site;
    ISpiderProxies* pool = nullptr;
};

TEST_F(ProxyPoolTest, ProxyHashCarriesAHashOfThePasswordNotThePassword) {
    // The identity is server, colon, port, user, colon, password hash, with nothing between port
    // and user. Without a password the last part stays empty instead of being the hash of an empty
    // text. The port goes through a number, so 08080x becomes 8080.
    struct Case {
        const char* name;
        COXObject row;
        const wchar_t* hash;
    } cases[] = {
        {"no user", ProxyRow(L"S", L"8080"), L"S:8080:"},
        {"user and password", ProxyRow(L"S", L"8080", L"u", L"p"),
         L"S:8080u:516B9783FCA517EECBD1D064DA2D165310B19759"},
        {"port read as a number", ProxyRow(L"S", L"08080x", L"u"), L"S:8080u:"},
    };
    for (Case& row : cases) {
        SCOPED_TRACE(row.name);
        auto proxy = Make<ISpiderProxy>(6003);
        EXPECT_EQ(proxy->InitProps(&row.row), 1);
        EXPECT_EQ(proxy->GetProxyHash(), row.hash);
    }
    EXPECT_EQ(CWebSpiderProxy::MakeIdentity(L"S", L"1", L"u", L"p"),
              L"S:1u:" + DataEncrypt::COXDataEncrypt::MakeStringHash(L"p"));
}

TEST_F(ProxyPoolTest, RotationGoesRoundAndSkipsARemovedProxy) {
    EXPECT_EQ(pool->GetNextProxy(), nullptr);
    Add(L"A");
    ISpiderProxy* b = Add(L"B");
    Add(L"C");
    std::vector<CString> seen;
    // Five takes from three proxies end on B, which leaves C as the next in turn. After B is
    // removed the round is expected to go on with A, not C.
    for (int i = 0; i < 5; ++i)
        seen.push_back(NextServer());
    EXPECT_EQ(seen, (std::vector<CString>{L"A", L"B", L"C", L"A", L"B"}));
    EXPECT_EQ(pool->RemoveProxy(b), 1);
    seen.clear();
    for (int i = 0; i < 4; ++i)
        seen.push_back(NextServer());
    EXPECT_EQ(seen, (std::vector<CString>{L"A", L"C", L"A", L"C"}));
}

TEST_F(ProxyPoolTest, AddHasFreeAndRemoveByIdentity) {
    COXObject row = ProxyRow(L"S", L"8080", L"u", L"p");
    ISpiderProxy* proxy = pool->AddProxy(&row);
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->GetProxyUserPswd(), L"p");
    // The same server, port, user and password give the same identity, so the second add is
    // refused and the list does not grow.
    EXPECT_EQ(pool->AddProxy(&row), nullptr);
    struct Case {
        const char* name;
        COXObject row;
        int found;
    } lookups[] = {
        {"same row", ProxyRow(L"S", L"8080", L"u", L"p"), 1},
        {"port 08080", ProxyRow(L"S", L"08080", L"u", L"p"), 0},
        {"other password", ProxyRow(L"S", L"8080", L"u", L"q"), 0},
        {"no password", ProxyRow(L"S", L"8080", L"u"), 0},
        {"other server", ProxyRow(L"T", L"8080", L"u", L"p"), 0},
    };
    for (Case& lookup : lookups) {
        SCOPED_TRACE(lookup.name);
        EXPECT_EQ(pool->HasProxy(&lookup.row), lookup.found);
        // Freeing reports whether the proxy was found but does not take it out of the pool: the
        // size is still 1 further down.
        EXPECT_EQ(pool->FreeProxy(&lookup.row), lookup.found);
    }
    // A row needs both a server and a port; without either, or without a row at all, nothing is
    // added.
    COXObject noPort = ProxyRow(L"S", L"");
    COXObject noServer = ProxyRow(L"", L"8080");
    EXPECT_EQ(pool->AddProxy(&noPort), nullptr);
    EXPECT_EQ(pool->AddProxy(&noServer), nullptr);
    EXPECT_EQ(pool->AddProxy(nullptr), nullptr);
    EXPECT_EQ(pool->GetProxies().GetSize(), 1);

    // A proxy of another pool is not this pool's.
    auto other = Make<ISpiderProxy>(6003);
    EXPECT_EQ(pool->RemoveProxy(other.get()), 0);
    EXPECT_EQ(pool->RemoveAllProxies(), 1);
    EXPECT_EQ(pool->GetProxies().GetSize(), 0);
    // Clearing has to empty the index along with the list. Were the identity left behind, the last
    // add in this test would be refused as a duplicate.
    EXPECT_EQ(pool->HasProxy(&row), 0);
    EXPECT_EQ(pool->FreeProxy(&row), 0);
    EXPECT_NE(pool->AddProxy(&row), nullptr);
}

TEST_F(ProxyPoolTest, ProxiesAppendedToTheListAreNotIndexed) {
    auto proxy = Make<ISpiderProxy>(6003);
    COXObject row = ProxyRow(L"S", L"8080");
    proxy->InitProps(&row);
    // The list takes ownership through release, but this way around AddProxy leaves the index
    // untouched. The rotation therefore finds the proxy while HasProxy does not, and adding the
    // same row afterwards succeeds, leaving two entries for one identity.
    pool->GetProxies().Add(proxy.release());
    EXPECT_EQ(pool->HasProxy(&row), 0);
    EXPECT_EQ(NextServer(), L"S");
    EXPECT_NE(pool->AddProxy(&row), nullptr);
    EXPECT_EQ(pool->GetProxies().GetSize(), 2);
}

// Copies the addresses in array order, so one comparison checks content, order and count.
std::vector<std::wstring> Urls(const ISpiderAttachmentArray& array) {
    std::vector<std::wstring> urls;
    for (ISpiderAttachment* attachment : array)
        urls.push_back(attachment->GetFileURL().str());
    return urls;
}

TEST(SpiderAttachmentArray, AddressesAreKeysWithoutCase) {
    CSysAttachmentArray array;
    ISpiderAttachment* first = array.AddAttachment(L"http://a/F.jpg");
    ASSERT_NE(first, nullptr);
    // Case is ignored only for comparing; the address itself is kept as it was first written.
    EXPECT_EQ(first->GetFileURL(), L"http://a/F.jpg");
    EXPECT_EQ(array.AddAttachment(L"HTTP://A/f.JPG"), nullptr);
    EXPECT_EQ(array.AddAttachment(L""), nullptr);
    EXPECT_EQ(array.AddAttachment(nullptr), nullptr);
    EXPECT_EQ(array.HasAttachment(L"http://a/F.jpg"), 1);
    EXPECT_EQ(array.HasAttachment(L"HTTP://A/f.JPG"), 1);
    EXPECT_EQ(array.HasAttachment(L"http://a/g.jpg"), 0);
    ASSERT_EQ(array.GetSize(), 1);
    EXPECT_EQ(array[0], first);
    array.RemoveAllAttachments();
    EXPECT_EQ(array.GetSize(), 0);
    EXPECT_EQ(array.HasAttachment(L"http://a/F.jpg"), 0);
}

TEST(SpiderAttachmentArray, EmptyFormsAndARoundTrip) {
    CSysAttachmentArray array;
    EXPECT_EQ(array.AttachmentsToXML(), L"");
    array.AddAttachment(L"http://a/1");
    // An empty text returns 0 yet still clears the array, so the attachment added above is gone.
    // Loading replaces what was there and does not append.
    EXPECT_EQ(array.AttachmentsFromXML(L""), 0);
    EXPECT_EQ(array.GetSize(), 0);

    ISpiderAttachment* one = array.AddAttachment(L"http://a/1.doc");
    // The angle brackets and the ampersand would break the XML if written raw, so this name checks
    // escaping on the way out and back.
    one->SetAttName(L"Report <1> & more");
    one->SetProxyPort(8080);
    one->SetProxyUserPswd(L"pw");
    array.AddAttachment(L"http://a/2.pdf")->SetSheetID(3);
    CString text = array.AttachmentsToXML();

    CSysAttachmentArray copy;
    EXPECT_EQ(copy.AttachmentsFromXML(text), 1);
    EXPECT_EQ(Urls(copy), (std::vector<std::wstring>{L"http://a/1.doc", L"http://a/2.pdf"}));
    EXPECT_EQ(copy[0]->GetAttName(), L"Report <1> & more");
    EXPECT_EQ(copy[0]->GetProxyPort(), 8080);
    EXPECT_EQ(copy[0]->GetProxyUserPswd(), L"pw");
    EXPECT_EQ(copy[1]->GetSheetID(), 3);
    // Loading must also rebuild the keys, or a loaded address would be listed but not found, and
    // could be added twice.
    EXPECT_EQ(copy.HasAttachment(L"HTTP://A/2.PDF"), 1);
}

TEST(SpiderAttachmentArray, RowsWithEmptyOrRepeatedAddressesAreDropped) {
    COXRecordSet records;
    // Five rows shrink to two: the empty address goes, and the third and fifth repeat the first,
    // one of them in other case. The name copies the address as written, so the check on AttName
    // shows that the first row was kept.
    for (const wchar_t* url : {L"http://a/1", L"", L"HTTP://A/1", L"http://a/2", L"http://a/1"}) {
        auto row = std::make_unique<COXObject>(Row({{L"FileURL", url}, {L"AttName", url}}));
        records.Add(row.release());
    }
    CSysAttachmentArray array;
    // Dropped rows do not make the load fail: the result is still 1.
    EXPECT_EQ(array.AttachmentsFromXML(records.RecordsToXML()), 1);
    EXPECT_EQ(Urls(array), (std::vector<std::wstring>{L"http://a/1", L"http://a/2"}));
    EXPECT_EQ(array[0]->GetAttName(), L"http://a/1");
}

TEST(SpiderAttachment, AttFilePropMergesOverTheRow) {
    // AttFileProp is XML inside the row whose values are laid over the row's own: FileName turns
    // from a.jpg to b.jpg and Extra is new. In the unreadable case FileName is never closed, so
    // nothing of it is taken, not even the b.jpg before the break.
    struct Case {
        const char* name;
        const wchar_t* prop;
        const wchar_t* fileName;
        const wchar_t* extra;
        bool logged;
    } cases[] = {
        {"replaces and adds", L"<ROOT><FileName>b.jpg</FileName><Extra>1</Extra></ROOT>", L"b.jpg", L"1",
         false},
        {"empty", L"", L"a.jpg", L"", false},
        {"unreadable", L"<ROOT><FileName>b.jpg</ROOT>", L"a.jpg", L"", true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // A fresh capture for each case, made before InitProps runs, so lines logged by an earlier
        // case cannot count for this one.
        AppLogCapture log;
        CSpiderAttachment attachment;
        COXObject bag =
            Row({{L"FileName", L"a.jpg"}, {L"FileURL", L"http://a/"}, {L"AttFileProp", row.prop}});
        // Unreadable properties do not fail the call; the row's values stand and the log is the
        // only sign of the trouble.
        EXPECT_EQ(attachment.InitProps(&bag), 1);
        EXPECT_EQ(attachment.GetFileName(), row.fileName);
        EXPECT_EQ(attachment.GetFileURL(), L"http://a/");
        EXPECT_EQ(attachment.GetProp(L"Extra"), row.extra);
        EXPECT_EQ(!log.Lines().empty(), row.logged);
    }
}

}  // namespace
