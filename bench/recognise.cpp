// Article recognition (COXTextParser::ParseArticle) against readability-lxml on the same pages:
// body F1 against the corpus's ground truth and speed. The pages are unpacked and decoded untimed;
// ours parses each page with a new recogniser, a fresh memory and learning off, on one thread;
// the peer (bench/peers/readability_text.py) does the same loop in Python and reports its own
// time. The sides take turns for the given rounds and each side's median time counts. Prints, per side, the
// mean and median F1 over token bags, the share of pages with F1 of at least 0.9, the empty results and the
// mean F1 over word 4-gram shingles; then pages/s and "ratio: X" last (peer time / our time). Ours also
// prints its share of pages with no article found.
//   bench_recognise [corpus folder|-] [rounds]   (default ../shared/corpus/articles-en, 5 rounds)
#include <json/json.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "OrvoCmnDll/foundation/OXJsonParser.h"
#include "OrvoCmnDll/foundation/OXStringEncoder.h"
#include "OrvoCmnDll/markup/OXStringSegment.h"
#include "OvSpiderMod/engine/recognise/OXParserMemory.h"
#include "OvSpiderMod/engine/recognise/OXTextParser.h"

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

std::vector<std::wstring> Tokens(const CString& text) {
    std::vector<std::wstring> tokens;
    std::wstring token;
    auto flush = [&] {
        if (!token.empty())
            tokens.push_back(token);
        token.clear();
    };
    for (int i = 0; i < text.GetLength(); ++i) {
        const wchar_t c = text[i];
        if (COXStringSegment::IsAsianChar(c)) {
            flush();
            tokens.push_back(std::wstring(1, c));
        } else if (u_isalnum(static_cast<UChar32>(c))) {
            token.push_back(static_cast<wchar_t>(u_tolower(static_cast<UChar32>(c))));
        } else {
            flush();
        }
    }
    flush();
    return tokens;
}

double BagF1(const std::vector<std::wstring>& ours, const std::vector<std::wstring>& truth) {
    if (ours.empty() || truth.empty())
        return 0;
    std::map<std::wstring, int> counts;
    for (const auto& t : truth)
        ++counts[t];
    double overlap = 0;
    for (const auto& t : ours) {
        auto found = counts.find(t);
        if (found != counts.end() && found->second > 0) {
            --found->second;
            ++overlap;
        }
    }
    const double p = overlap / ours.size(), r = overlap / truth.size();
    return p + r > 0 ? 2 * p * r / (p + r) : 0;
}

std::set<std::wstring> Shingles(const std::vector<std::wstring>& tokens) {
    std::set<std::wstring> out;
    for (size_t i = 0; i + 4 <= tokens.size(); ++i)
        out.insert(tokens[i] + L' ' + tokens[i + 1] + L' ' + tokens[i + 2] + L' ' + tokens[i + 3]);
    return out;
}

double ShingleF1(const std::vector<std::wstring>& ours, const std::vector<std::wstring>& truth) {
    const auto a = Shingles(ours), b = Shingles(truth);
    if (a.empty() || b.empty())
        return 0;
    double common = 0;
    for (const auto& s : a)
        common += b.count(s);
    const double p = common / a.size(), r = common / b.size();
    return p + r > 0 ? 2 * p * r / (p + r) : 0;
}

// Prints the side's figures; with ids, also its ten pages of lowest F1.
void Report(const char* side, const std::vector<CString>& results, const std::vector<CString>& truths,
            const std::vector<std::string>* ids = nullptr) {
    std::vector<double> f1;
    double shingles = 0;
    int empty = 0;
    for (size_t i = 0; i < results.size(); ++i) {
        const auto ours = Tokens(results[i]), truth = Tokens(truths[i]);
        if (results[i].IsEmpty())
            ++empty;
        f1.push_back(BagF1(ours, truth));
        shingles += ShingleF1(ours, truth);
    }
    double mean = 0;
    int good = 0;
    for (double v : f1) {
        mean += v;
        good += v >= 0.9;
    }
    const size_t n = f1.size();
    const double median = bench::Median(f1);
    std::printf("%s: mean F1 %.3f, median %.3f, F1 >= 0.9 %.1f%%, empty %d, shingle F1 %.3f\n", side,
                n ? mean / n : 0, median, n ? 100.0 * good / n : 0, empty, n ? shingles / n : 0);
    if (!ids)
        return;
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return f1[a] < f1[b]; });
    for (size_t i = 0; i < std::min<size_t>(10, n); ++i)
        std::printf("  lowest: %s F1 %.3f\n", (*ids)[order[i]].c_str(), f1[order[i]]);
}

}  // namespace

int main(int argc, char** argv) {
    bench::PrintLoadAverage();
    const std::filesystem::path folder =
        argc > 1 && std::string(argv[1]) != "-" ? argv[1] : "../shared/corpus/articles-en";
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    std::ifstream truthFile(folder / "ground-truth.json", std::ios::binary);
    std::stringstream truthText;
    truthText << truthFile.rdbuf();
    COXJsonParser truthJson;
    if (!truthJson.Parse(truthText.str().c_str())) {
        std::fprintf(stderr, "bench_recognise: cannot read %s\n", (folder / "ground-truth.json").c_str());
        return 1;
    }
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "html"))
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());

    std::vector<CString> pages, urls, truths;
    std::vector<std::string> ids;
    Json::Value peerInput(Json::arrayValue);
    for (const auto& file : files) {
        std::string id = file.filename().string();
        id = id.substr(0, id.find('.'));
        COXJsonParser entry = truthJson.GetChild(id.c_str());
        char* body = entry.GetString("articleBody");
        char* url = entry.GetString("url");
        if (!body || !url) {
            delete[] body;
            delete[] url;
            continue;
        }
        const std::string bytes = bench::ReadPage(file);
        pages.push_back(DecodePage(CStringA(bytes.c_str(), static_cast<int>(bytes.size()))));
        truths.push_back(CString::FromUtf8(body));
        ids.push_back(id);
        urls.push_back(CString::FromUtf8(url));
        delete[] body;
        delete[] url;
        Json::Value page;
        page["html"] = std::string(pages.back().ToUtf8().GetString());
        page["url"] = std::string(urls.back().ToUtf8().GetString());
        peerInput.append(page);
    }

    std::vector<CString> ours(pages.size());
    int noArticle = 0;
    auto runOurs = [&] {
        return bench::Time([&] {
            noArticle = 0;
            for (size_t i = 0; i < pages.size(); ++i) {
                SpiderKParser::COXParserMemory memory;
                SpiderKParser::COXTextParser parser;
                parser.SetParserMemory(&memory, 0);
                if (parser.ParseArticle(pages[i], L"", urls[i], L"Content-Type: text/html"))
                    ours[i] = parser.GetTextBlock().strBodyText;
                else
                    ++noArticle;
            }
        });
    };

    const std::filesystem::path input = std::filesystem::temp_directory_path() / "bench_recognise_pages.json";
    {
        std::ofstream out(input, std::ios::binary);
        out << Json::FastWriter().write(peerInput);
    }
    // Debian's interpreter, which python3-readability serves.
    const std::filesystem::path script = std::filesystem::path(ORVO_BENCH_PEERS) / "readability_text.py";
    const std::string command = "/usr/bin/python3 '" + script.string() + "' < '" + input.string() + "'";
    std::vector<CString> peer;
    // The peer's own time of its loop (no interpreter start-up), or a negative figure on failure.
    auto runPeer = [&] {
        const std::string output = bench::CommandOutput(command);
        Json::Value peerOutput;
        Json::Reader reader;
        if (!reader.parse(output, peerOutput) || !peerOutput.isObject())
            return -1.0;
        peer.clear();
        for (const auto& text : peerOutput["texts"])
            peer.push_back(CString::FromUtf8(text.asString()));
        peer.resize(pages.size());
        return peerOutput["seconds"].asDouble();
    };

    // The sides take turns, the opener changing each round; each side's median counts.
    std::vector<double> ourRounds, peerRounds;
    for (int r = 0; r < rounds; ++r) {
        for (int turn = 0; turn < 2; ++turn) {
            if ((r + turn) % 2 == 0) {
                ourRounds.push_back(runOurs());
            } else {
                const double seconds = runPeer();
                if (seconds < 0) {
                    std::filesystem::remove(input);
                    std::fprintf(
                        stderr,
                        "bench_recognise: the peer gave no result (python3-readability installed?)\n");
                    return 1;
                }
                peerRounds.push_back(seconds);
            }
        }
    }
    std::filesystem::remove(input);
    const double ourSeconds = bench::Median(ourRounds), peerSeconds = bench::Median(peerRounds);

    std::printf("pages: %zu\n", pages.size());
    Report("ours", ours, truths, &ids);
    std::printf("ours: no article on %d pages (%.1f%%)\n", noArticle,
                pages.empty() ? 0 : 100.0 * noArticle / pages.size());
    // The corpus gives bodies only; a title figure needs headlines beside them.
    std::printf("ours: title F1 not measured (the corpus gives no headlines)\n");
    Report("readability", peer, truths);
    std::printf("rounds: %d, each side's median\n", rounds);
    std::printf("ours: %.1f pages/s\n", pages.size() / ourSeconds);
    std::printf("readability: %.1f pages/s\n", pages.size() / peerSeconds);
    std::printf("ratio: %.2f\n", peerSeconds / ourSeconds);
    return 0;
}
