// The crawler's link queue: pages of 100 links each handed to DoAddSpiderURLLinks, every link
// offered twice, then every request taken from the URL log; against a peer that keeps SHA-1 keys
// of the lower-cased addresses in an unordered_set and the addresses with their Referer lines
// in a deque of strings. Also the heap bytes per queued URL at the peak and after the drain.
//
//   bench_crawl_queue [count]   (default 1,000,000)
#include <malloc.h>
#include <nettle/sha1.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "BenchSupport.h"
#include "OrvoCmnDll/markup/OXURL.h"
#include "OrvoNetLib/URLItem.h"
#include "OrvoPlatform/core/CodePage.h"
#include "OvSpiderMod/engine/crawl/OvWebSiteSpider.h"
#include "OvSpiderMod/siterule/WebSpiderSiteInfo.h"

namespace {

constexpr int kLinksPerPage = 100;
const wchar_t* const kSite = L"http://www.orvo-bench.com";

// Addresses of the site's own host from a fixed seed: paths of 40 to 80 characters, a tenth
// with Chinese text.
std::vector<CString> MakeAddresses(int count) {
    std::mt19937 random(33);
    const wchar_t* const sections[] = {L"news/",       L"Sports/", L"tech/",
                                       L"bbs/thread-", L"list/",   L"Article/Show_"};
    const wchar_t chinese[] = L"新闻体育足球科技频道论坛财经汽车房产教育";
    const wchar_t plain[] = L"abcdefghijklmnopqrstuvwxyz0123456789-_";
    std::vector<CString> addresses;
    addresses.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        std::wstring path = L"/";
        path += sections[random() % 6];
        path += std::to_wstring(i) + L"/";
        const size_t length = 40 + random() % 41;
        const bool withChinese = i % 10 == 0;
        while (path.size() < length - 5) {
            if (withChinese && random() % 3 == 0)
                path += chinese[random() % (sizeof chinese / sizeof chinese[0] - 1)];
            else
                path += plain[random() % (sizeof plain / sizeof plain[0] - 1)];
        }
        path += L".html";
        addresses.emplace_back(std::wstring(kSite) + path);
    }
    return addresses;
}

CString PageAddress(int page) {
    return CString(std::wstring(kSite) + L"/list_" + std::to_wstring(page) + L".html");
}

// Heap bytes in use, large blocks that malloc maps on their own included.
size_t HeapInUse() {
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

struct Figures {
    size_t atPeak = 0;
    size_t afterDrain = 0;
};

// Each request taken, in order: its address, a line feed and its request headers, in UTF-8.
using Drained = std::vector<std::string>;

// Our side: the seconds spent in DoAddSpiderURLLinks and the drain (the link arrays, the
// parser's work, are made outside the clock). With drained, the requests are kept (untimed use).
double Ours(const std::vector<CString>& addresses, Figures* figures, Drained* drained = nullptr) {
    SpiderObjects::CWebSpiderSiteInfo site;
    site.SetSiteURL(kSite);
    site.SetUnmatchURLFilterAction(2);
    COvWebSiteSpider spider;
    SpiderObjects::COXSpiderURLLog& log = spider.GetSpiderURLLog();
    const size_t before = HeapInUse();
    std::chrono::steady_clock::duration spent{};
    const int pages = static_cast<int>(addresses.size()) / kLinksPerPage;
    int queued = 0;
    for (int p = 0; p < pages; ++p) {
        CURLItem page;
        page.m_strURL = PageAddress(p);
        page.m_nLevel = 1;
        COXURLArray links;
        for (int i = 0; i < kLinksPerPage; ++i)
            links.AddURL(COXURL(addresses[static_cast<size_t>(p * kLinksPerPage + i)], CString()));
        auto start = std::chrono::steady_clock::now();
        queued += spider.DoAddSpiderURLLinks(&site, page, links, FALSE);
        queued += spider.DoAddSpiderURLLinks(&site, page, links, FALSE);
        spent += std::chrono::steady_clock::now() - start;
    }
    if (figures)
        figures->atPeak = HeapInUse() - before;
    auto start = std::chrono::steady_clock::now();
    CURLItem item;
    int taken = 0;
    while (log.GetNextUnspiderURL(item)) {
        ++taken;
        if (drained)
            drained->push_back(WideToUtf8(item.m_strURL.str()) + "\n" +
                               WideToUtf8(item.m_strReqHeaders.str()));
    }
    spent += std::chrono::steady_clock::now() - start;
    if (figures)
        figures->afterDrain = HeapInUse() - before;
    if (queued != pages * kLinksPerPage || taken != queued) {
        std::fprintf(stderr, "queued %d, taken %d of %d\n", queued, taken, pages * kLinksPerPage);
        std::abort();
    }
    log.ClearSpiderURLBuffer();
    return bench::Seconds(spent);
}

using Key = std::array<uint8_t, SHA1_DIGEST_SIZE>;
struct KeyHash {
    size_t operator()(const Key& key) const noexcept {
        size_t value;
        std::memcpy(&value, key.data(), sizeof value);
        return value;
    }
};

double Peer(const std::vector<CString>& addresses, Drained* drained = nullptr) {
    std::unordered_set<Key, KeyHash> seen;
    std::deque<std::string> queue;
    std::chrono::steady_clock::duration spent{};
    const int pages = static_cast<int>(addresses.size()) / kLinksPerPage;
    for (int p = 0; p < pages; ++p) {
        const std::string referer = "Referer:" + WideToUtf8(PageAddress(p).str()) + "\r\n";
        auto start = std::chrono::steady_clock::now();
        for (int offer = 0; offer < 2; ++offer)
            for (int i = 0; i < kLinksPerPage; ++i) {
                std::string url = WideToUtf8(addresses[static_cast<size_t>(p * kLinksPerPage + i)].str());
                std::string lower = url;
                for (char& c : lower)
                    if (c >= 'A' && c <= 'Z')
                        c = static_cast<char>(c - 'A' + 'a');
                sha1_ctx context;
                sha1_init(&context);
                sha1_update(&context, lower.size(), reinterpret_cast<const uint8_t*>(lower.data()));
                Key key;
                sha1_digest(&context, key.size(), key.data());
                if (seen.insert(key).second)
                    queue.push_back(url + "\n" + referer);
            }
        spent += std::chrono::steady_clock::now() - start;
    }
    auto start = std::chrono::steady_clock::now();
    size_t taken = 0;
    while (!queue.empty()) {
        std::string entry = std::move(queue.front());
        queue.pop_front();
        taken += entry.empty() ? 0 : 1;
        if (drained)
            drained->push_back(std::move(entry));
    }
    spent += std::chrono::steady_clock::now() - start;
    if (taken != static_cast<size_t>(pages * kLinksPerPage))
        std::abort();
    return bench::Seconds(spent);
}

}  // namespace

int main(int argc, char** argv) {
    bench::PrintLoadAverage();
    int count = argc > 1 ? std::atoi(argv[1]) : 1000000;
    if (count < kLinksPerPage)
        count = 1000000;
    count -= count % kLinksPerPage;
    std::vector<CString> addresses = MakeAddresses(count);

    // Both sides must queue and hand out the same requests in the same order.
    {
        Drained ours, peer;
        Ours(addresses, nullptr, &ours);
        Peer(addresses, &peer);
        if (ours != peer) {
            size_t at = 0;
            while (at < ours.size() && at < peer.size() && ours[at] == peer[at])
                ++at;
            std::fprintf(stderr, "the sides differ at request %zu of %zu (ours) and %zu (peer)\n", at,
                         ours.size(), peer.size());
            if (at < ours.size() && at < peer.size())
                std::fprintf(stderr, "ours: %s\npeer: %s\n", ours[at].c_str(), peer[at].c_str());
            return 1;
        }
    }

    Figures figures;
    Ours(addresses, &figures);
    std::printf("addresses: %d (%d pages of %d links, each offered twice)\n", count, count / kLinksPerPage,
                kLinksPerPage);
    std::printf("heap bytes per queued URL at the peak: %.1f\n", static_cast<double>(figures.atPeak) / count);
    std::printf("heap bytes per URL after the drain (hash entries): %.1f\n",
                static_cast<double>(figures.afterDrain) / count);

    double ours = 1e30, peer = 1e30;
    for (int round = 0; round < 3; ++round) {
        if (round % 2) {
            peer = std::min(peer, Peer(addresses));
            ours = std::min(ours, Ours(addresses, nullptr));
        } else {
            ours = std::min(ours, Ours(addresses, nullptr));
            peer = std::min(peer, Peer(addresses));
        }
    }
    std::printf("ours: %.3f s (DoAddSpiderURLLinks: action, request, queue; then the drain)\n", ours);
    std::printf("peer: %.3f s (SHA-1 of the lower-cased UTF-8, unordered_set of 20-byte keys, deque)\n",
                peer);
    std::printf("ratio: %.2f\n", peer / ours);
    return 0;
}
