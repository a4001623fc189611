// The URL queue of a crawl: every address offered twice (check mode 1, the second offer refused),
// then every request taken, against a peer built from the standard library and nettle's SHA-1.
// Also the heap bytes per queued request at the peak and per known hash after loading a stored
// URL log of the same count.
//
//   bench_url_queue [count]   (default 1,000,000)
#include <malloc.h>
#include <nettle/sha1.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "BenchSupport.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoNetLib/URLItem.h"
#include "OrvoPlatform/core/CodePage.h"
#include "OvSpiderMod/siterule/ISpiderObject.h"
#include "OvSpiderMod/siterule/OXSpiderURLLog.h"

namespace {

// Addresses from a fixed seed: about a hundred hosts, paths and queries, a tenth with Chinese.
std::vector<CString> MakeAddresses(int count) {
    // The seed fixes the sequence, but each address uses up several draws, so adding or removing
    // one changes every address after it.
    std::mt19937 random(27);
    const wchar_t* const sections[] = {L"news", L"Sports", L"tech", L"bbs/thread", L"list", L"Article/Show"};
    const wchar_t* const chinese[] = {L"新闻", L"体育/足球", L"科技频道", L"论坛"};
    std::vector<CString> addresses;
    addresses.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        std::wstring url = (random() % 4 == 0 ? L"https://" : L"http://");
        url += L"www.site" + std::to_wstring(random() % 100) + (random() % 3 ? L".com" : L".com.cn");
        url += L'/';
        url += sections[random() % 6];
        // Addresses 0, 10, 20 and so on get a Chinese path segment, which costs one more draw than
        // the others.
        if (i % 10 == 0) {
            url += L'/';
            url += chinese[random() % 4];
        }
        url += L"/" + std::to_wstring(2000 + random() % 27) + L"/page_" + std::to_wstring(random() % 1000) +
               L".html";
        // The index in id makes each address distinct even when all the draws coincide. The counts
        // checked in Ours and Peer rest on this.
        url += L"?id=" + std::to_wstring(i) + L"&p=" + std::to_wstring(random() % 50);
        addresses.emplace_back(std::move(url));
    }
    return addresses;
}

// Heap bytes in use, large blocks that malloc maps on their own included.
size_t HeapInUse() {
    // The struct keyword is needed because the function of the same name hides the type.
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

void Ours(const std::vector<CString>& addresses, size_t* bytesAtPeak) {
    // Read before the log and the item exist, so whatever they allocate counts towards the peak.
    size_t before = HeapInUse();
    SpiderObjects::COXSpiderURLLog log;
    CURLItem item;
    item.m_nMode = 1;
    int queued = 0;
    for (const CString& address : addresses) {
        item.m_strURL = address;
        // The results are summed and checked after the loop: with 3 addresses, 1 for each first
        // offer and 0 for each second gives 3.
        queued += log.AddSiteSpiderURLItem(item, 0, 0);
        queued += log.AddSiteSpiderURLItem(item, 0, 0);
    }
    // Everything is queued and nothing taken yet, so this is the peak. The timed rounds pass null
    // and skip the reading.
    if (bytesAtPeak)
        *bytesAtPeak = HeapInUse() - before;
    int taken = 0;
    while (log.GetNextUnspiderURL(item))
        ++taken;
    // Losing an address or accepting a repeat ends the program, so no figure is printed for wrong
    // work.
    if (queued != static_cast<int>(addresses.size()) || taken != queued)
        std::abort();
}

std::string Sha1Hex(const std::string& bytes) {
    sha1_ctx context;
    sha1_init(&context);
    sha1_update(&context, bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
    uint8_t digest[SHA1_DIGEST_SIZE];
    sha1_digest(&context, sizeof digest, digest);
    static const char kDigits[] = "0123456789ABCDEF";
    std::string hex(40, '0');
    for (int i = 0; i < SHA1_DIGEST_SIZE; ++i) {
        // Two digits a byte, high half first: 0xAB gives 10 and 11, hence "AB", and 20 bytes fill
        // the 40 places.
        hex[2 * i] = kDigits[digest[i] >> 4];
        hex[2 * i + 1] = kDigits[digest[i] & 15];
    }
    return hex;
}

void Peer(const std::vector<CString>& addresses) {
    std::unordered_set<std::string> seen;
    std::deque<std::string> queue;
    for (const CString& address : addresses)
        for (int offer = 0; offer < 2; ++offer) {
            std::string url = WideToUtf8(address.str());
            // Only this copy is lowered and hashed; the queue keeps the address in its own case.
            // Bytes of multi-byte UTF-8 characters lie outside A to Z, so the loop leaves them as
            // they are.
            std::string lower = url;
            for (char& c : lower)
                if (c >= 'A' && c <= 'Z')
                    c = static_cast<char>(c - 'A' + 'a');
            // The second offer finds its hash in the set, so insert reports false and nothing is
            // queued.
            if (seen.insert(Sha1Hex(lower)).second)
                queue.push_back(std::move(url));
        }
    size_t taken = 0;
    while (!queue.empty()) {
        // The text is moved out first because pop_front destroys the element.
        std::string url = std::move(queue.front());
        queue.pop_front();
        taken += url.empty() ? 0 : 1;
    }
    if (taken != addresses.size())
        std::abort();
}

// A stored URL log of count hashes, made when it is opened.
class StoredLog : public ISpiderObject {
public:
    explicit StoredLog(int count) : m_count(count) {}
    int OpenSpiderSiteLog(const wchar_t*, CStringArray& hashes, CString*, int, int*, int*) override {
        // Hashing the decimal texts "0", "1", "2" and so on gives distinct keys in the same
        // 40-digit form that Peer uses.
        for (int i = 0; i < m_count; ++i)
            hashes.Add(CString(Utf8ToWide(Sha1Hex(std::to_string(i)))));
        return 1;
    }
    int CloseSpiderSiteLog(const wchar_t*, CString*) override { return 1; }
    int SaveSpiderSiteURLLog(const wchar_t*, COXObject*, CString*) override { return 1; }

private:
    int m_count;
};

}  // namespace

int main(int argc, char** argv) {
    bench::PrintLoadAverage();
    int count = argc > 1 ? std::atoi(argv[1]) : 1000000;
    // atoi gives 0 for text that is not a number, so that falls back to the default just as zero
    // and negative counts do.
    if (count <= 0)
        count = 1000000;
    std::vector<CString> addresses = MakeAddresses(count);

    size_t queueBytes = 0;
    Ours(addresses, &queueBytes);
    std::printf("addresses: %d\n", count);
    std::printf("heap bytes per queued URL at the peak: %.1f\n", static_cast<double>(queueBytes) / count);

    {
        // Declared before the log that is given its address, so it is destroyed after it.
        StoredLog stored(count);
        SpiderObjects::COXSpiderURLLog log(&stored);
        // Taken once the empty log exists, so only growth during the load is divided by the count.
        size_t before = HeapInUse();
        // StoredLog computes its hashes inside OpenSpiderSiteLog, so that work is timed too when
        // the load opens it.
        double seconds = bench::Time([&] { log.LoadSiteSpiderURLLog(L"SITE", 1); });
        size_t after = HeapInUse();
        std::printf("load %d stored hashes: %.3f s\n", count, seconds);
        std::printf("heap bytes per known hash: %.1f\n", static_cast<double>(after - before) / count);
    }

    std::vector<double> best =
        bench::BestOfAlternateRounds(3, {[&] { Ours(addresses, nullptr); }, [&] { Peer(addresses); }});
    std::printf("ours: %.3f s (offer twice, take all)\n", best[0]);
    std::printf("peer: %.3f s (SHA-1 of UTF-8, unordered_set of hex, deque of strings)\n", best[1]);
    // Above 1 means ours is faster: 3 s for the peer against 2 s for ours prints 1.50.
    std::printf("ratio: %.2f\n", best[1] / best[0]);
    return 0;
}
