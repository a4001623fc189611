// Publication dates of article recognition (TEXTPUBDATE of COXTextParser::ParseArticle) against
// the pages' known dates, and the rule helpers' first date of a page (GetHtmlPageFirstDate) on
// the same pages as the peer. The date list (tests/fixtures/dates/articles-en.json, made by
// make-date-list.py beside it) holds the corpus pages whose date two sources agree on; without
// arguments both corpora are measured (articles-en and readability-pages with their lists). Prints,
// per corpus and side, the share of pages whose date is right (same day), wrong (another day) and
// missing, ours also its wrong and missing pages (a date found on a page without an article
// counts), the peer its wrong pages; then "ratio: X" last (peer time / our time, over all pages).
//   bench_recognise_dates [corpus folder] [date list]
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <json/json.h>

#include "OrvoCmnDll/foundation/OXStringEncoder.h"
#include "OvSpiderMod/engine/recognise/OXParserMemory.h"
#include "OvSpiderMod/engine/recognise/OXTextParser.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"

#include "BenchSupport.h"

namespace {

CString DecodePage(const CStringA& bytes) {
    if (COXStringEncoder::IsUTF8Encode(bytes))
        return COXStringEncoder::UTF8ToCString(bytes, 0);
    CString charset;
    if (COXStringEncoder::IsHtmlUTF8Encode(bytes, L"html", charset))
        charset = L"utf-8";
    return COXStringEncoder::mbcsToCString(bytes, charset);
}

// "YYYY-MM-DD" of a date text the rule helpers' parser reads; empty when it reads none.
std::string DayOf(const CString& date) {
    long long time = 0;
    if (date.IsEmpty() || !COvSpiderHelper::ParseDateTimeText(date, &time, 0))
        return std::string();
    const std::time_t t = static_cast<std::time_t>(time);
    std::tm local{};
    localtime_r(&t, &local);
    char buffer[16];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d", &local);
    return buffer;
}

struct Tally {
    int right = 0, wrong = 0, none = 0;
    void Count(const std::string& found, const std::string& truth) {
        if (found.empty())
            ++none;
        else if (found == truth)
            ++right;
        else
            ++wrong;
    }
    void Print(const char* side, size_t pages) const {
        std::printf("%s: right %.1f%%, wrong %.1f%%, none %.1f%%\n", side, 100.0 * right / pages,
                    100.0 * wrong / pages, 100.0 * none / pages);
    }
};

struct CorpusRun {
    size_t pages = 0;
    double ourSeconds = 0;
    double peerSeconds = 0;
};

// Measures one corpus against its date list; false when either cannot be read.
bool RunCorpus(const std::filesystem::path& folder, const std::filesystem::path& listPath, CorpusRun& run) {
    std::ifstream listFile(listPath, std::ios::binary);
    Json::Value list;
    Json::CharReaderBuilder builder;
    std::string errors;
    if (!Json::parseFromStream(builder, listFile, &list, &errors) || !list.isObject()) {
        std::fprintf(stderr, "bench_recognise_dates: cannot read %s\n", listPath.c_str());
        return false;
    }
    std::ifstream truthFile(folder / "ground-truth.json", std::ios::binary);
    Json::Value truth;
    if (!Json::parseFromStream(builder, truthFile, &truth, &errors) || !truth.isObject()) {
        std::fprintf(stderr, "bench_recognise_dates: cannot read %s\n",
                     (folder / "ground-truth.json").c_str());
        return false;
    }

    std::vector<CString> pages, urls;
    std::vector<std::string> ids, days;
    for (const auto& id : list.getMemberNames()) {
        const std::string bytes = bench::ReadPage(folder / "html" / (id + ".html.gz"));
        if (bytes.empty() || !truth.isMember(id))
            continue;
        pages.push_back(DecodePage(CStringA(bytes.c_str(), static_cast<int>(bytes.size()))));
        urls.push_back(CString::FromUtf8(truth[id].get("url", "").asString().c_str()));
        ids.push_back(id);
        days.push_back(list[id]["date"].asString());
    }
    if (pages.empty()) {
        std::fprintf(stderr, "bench_recognise_dates: no pages of the list in %s\n", folder.c_str());
        return false;
    }

    std::vector<CString> ours(pages.size()), peer(pages.size());
    const double ourSeconds = bench::Time([&] {
        for (size_t i = 0; i < pages.size(); ++i) {
            SpiderKParser::COXParserMemory memory;
            SpiderKParser::COXTextParser parser;
            parser.SetParserMemory(&memory, 0);
            // A page without an article keeps its date.
            parser.ParseArticle(pages[i], L"", urls[i], L"Content-Type: text/html");
            ours[i] = parser.GetTextBlock().strPubDate;
        }
    });
    const double peerSeconds = bench::Time([&] {
        for (size_t i = 0; i < pages.size(); ++i)
            peer[i] =
                COvSpiderHelper::GetHtmlPageFirstDate(pages[i], urls[i], L"", nullptr, nullptr, nullptr);
    });

    Tally ourTally, peerTally;
    std::vector<std::string> misses, peerWrong;
    for (size_t i = 0; i < pages.size(); ++i) {
        const std::string found = DayOf(ours[i]);
        ourTally.Count(found, days[i]);
        peerTally.Count(DayOf(peer[i]), days[i]);
        if (!DayOf(peer[i]).empty() && DayOf(peer[i]) != days[i])
            peerWrong.push_back(ids[i].substr(0, 24) + " want " + days[i] + " got " +
                                peer[i].ToUtf8().GetString());
        if (found != days[i])
            misses.push_back(ids[i].substr(0, 24) + " want " + days[i] + " got " +
                             (ours[i].IsEmpty() ? std::string("nothing") : ours[i].ToUtf8().GetString()));
    }
    std::printf("corpus: %s\n", folder.filename().c_str());
    std::printf("pages: %zu\n", pages.size());
    ourTally.Print("ours", pages.size());
    for (const auto& miss : misses)
        std::printf("  miss: %s\n", miss.c_str());
    peerTally.Print("page first date", pages.size());
    for (const auto& wrong : peerWrong)
        std::printf("  wrong: %s\n", wrong.c_str());
    run.pages += pages.size();
    run.ourSeconds += ourSeconds;
    run.peerSeconds += peerSeconds;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    bench::PrintLoadAverage();
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> corpora;
    if (argc > 1) {
        corpora.emplace_back(argv[1], argc > 2 ? std::filesystem::path(argv[2])
                                               : std::filesystem::path(ORVO_DATE_LISTS) / "articles-en.json");
    } else {
        for (const char* name : {"articles-en", "readability-pages"})
            corpora.emplace_back(std::filesystem::path("../shared/corpus") / name,
                                 std::filesystem::path(ORVO_DATE_LISTS) / (std::string(name) + ".json"));
    }
    CorpusRun run;
    for (const auto& [folder, list] : corpora)
        if (!RunCorpus(folder, list, run))
            return 1;
    std::printf("ours: %.1f pages/s\n", run.pages / run.ourSeconds);
    std::printf("page first date: %.1f pages/s\n", run.pages / run.peerSeconds);
    std::printf("ratio: %.2f\n", run.peerSeconds / run.ourSeconds);
    return 0;
}
