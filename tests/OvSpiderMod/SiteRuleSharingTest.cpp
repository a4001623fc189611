/*
 * Checks two promises of a site rule that is shared and logged: its log text hides passwords, and
 * threads may read its settings at the same time. Reading counts as a change here, because a
 * getter adds a missing setting to the property bag with empty text. The second test therefore
 * lets many threads read an empty rule at once and inspects the bag after they have ended.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISpiderProxies.h"
#include "OvSpiderMod/siterule/ISpiderProxy.h"
#include "SpiderModTestSupport.h"

namespace {

using namespace SpiderObjects;

// Both passwords start with "s3cret", so one search covers both bags. The stars must be present as
// well, which shows that the password entry was masked and not just dropped. The user name stays
// readable.
TEST_F(SpiderModTest, LogTextsOfARuleAndAProxyShowNoPassword) {
    auto site = Make<IOXSpiderSite>(6001);
    COXObject row = Row({{L"SiteName", L"site"}, {L"LogonUser", L"editor"}, {L"LogonPswd", L"s3cret-logon"}});
    site->InitProps(&row);
    COXObject proxyRow = Row({{L"ProxyServer", L"S"},
                              {L"ProxyPort", L"8080"},
                              {L"ProxyUserName", L"u"},
                              {L"ProxyUserPswd", L"s3cret-proxy"}});
    ISpiderProxy* proxy = site->GetSiteProxies()->AddProxy(&proxyRow);
    ASSERT_NE(proxy, nullptr);
    struct Case {
        const char* name;
        COXObject* bag;
        const wchar_t* shown;
    } cases[] = {{"rule", site->GetProps(), L"editor"}, {"proxy", proxy->GetProps(), L"S:8080u:"}};
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        CString text = COXStringHelper::toLogString(row.bag);
        EXPECT_NE(text.Find(row.shown), -1) << text.ToUtf8().GetString();
        EXPECT_EQ(text.Find(L"s3cret"), -1) << text.ToUtf8().GetString();
        EXPECT_NE(text.Find(L"******"), -1);
    }
}

TEST_F(SpiderModTest, ThreadsReadingMissingSettingsOfOneRuleLeaveEveryNamePresent) {
    auto site = Make<IOXSpiderSite>(6001);
    IOXSpiderSite* shared = site.get();
    constexpr int kThreads = 8;
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    // Even threads call the typed getters and odd threads read by name, so both ways into the bag
    // run against each other.
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            ++ready;
            // Spins until all eight threads have arrived; without it the first could add every
            // name before the last one starts.
            while (ready < kThreads) {
            }
            if (t % 2 == 0) {
                // Every getter, all threads in the same order.
#define READ_INT(Key) EXPECT_EQ(shared->Get##Key(), 0);
#define READ_TEXT(Key) EXPECT_EQ(shared->Get##Key(), L"");
                ORVO_SPIDER_SITE_SETTINGS(READ_INT, READ_TEXT)
#undef READ_INT
#undef READ_TEXT
                return;
            }
            // Each thread starts elsewhere in the list and reads every setting once.
            constexpr size_t count = std::size(kSpiderSiteSettings);
            for (size_t i = 0; i < count; ++i) {
                // The modulo wraps the index, so each setting is still read once. Threads 1, 3, 5
                // and 7 start 17, 51, 85 and 119 places into the list.
                const SpiderSettingKey& key = kSpiderSiteSettings[(i + t * 17) % count];
                if (key.isInt)
                    EXPECT_EQ(COXStringHelper::ParseINT(shared->GetProp(key.name)), 0);
                else
                    EXPECT_EQ(shared->GetProp(key.name), L"");
            }
        });
    }
    // The bag is inspected only after every thread has ended, and the rule outlives the raw
    // pointer they share.
    for (std::thread& thread : threads)
        thread.join();
    COXObject* bag = site->GetProps();
    // An equal count together with the lookups below means that no name was lost and none was
    // added twice.
    EXPECT_EQ(bag->GetCount(), static_cast<INT_PTR>(std::size(kSpiderSiteSettings)));
    for (const SpiderSettingKey& key : kSpiderSiteSettings) {
        CString value;
        EXPECT_TRUE(bag->Lookup(key.name, value)) << CString(key.name).ToUtf8().GetString();
        EXPECT_EQ(value, L"");
    }
}

}  // namespace
