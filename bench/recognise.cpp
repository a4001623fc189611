// Article recognition (COXTextParser::ParseArticle) against readability-lxml on the same pages of
// each corpus: body F1 against the corpus's ground truth, titles and speed. The pages are unpacked
// and decoded untimed; ours parses each page with a new recogniser, a fresh memory and learning
// off, on one thread; the peer (bench/peers/readability_text.py) does the same loop in Python and
// reports its own time. The sides take turns for the given rounds and each side's median time
// counts. Per corpus it prints, per side, the mean and median F1 over token bags, the share of
// pages with F1 of at least 0.9, the empty results and the mean F1 over word 4-gram shingles (over
// the pages that hold an article); for ours also the pages with an article where it found none,
// the share of titles that agree with the corpus's (where it gives them), the share of bodies with
// a word glued or split where the source has a tag boundary (bench/TextJoins.h; 0 is right), then
// pages/s and the corpus's ratio. "ratio: X" comes last: the peer's time over ours, both corpora.
//   bench_recognise [corpus folder ...|-] [rounds] [--no-peer] [--joins] [--hint] [--site]
//   [--handed] [--pages] [--scores] [--dump folder]
// Without folders (or with "-") both ../shared/corpus/articles-en and
// ../shared/corpus/readability-pages; 5 rounds. With --dump it runs ours once, writes each page's
// title, date, author, body text and body HTML, the HTML parser's text, the page text and the
// parser's tree into folder/<corpus>/<page>.txt, and times nothing. Without the peer (--no-peer,
// or when it cannot run) ours is measured alone and no ratio is printed. --joins names each body
// with a glued or split word and its first such word. --hint gives each page's <title> as the
// caller's title hint, as the gathering does with the link text of a list page (the scorer then
// serves only where the own steps fall short; a page without an article by the hint is read again
// without it). --site recognises each corpus as one site's pages
// are gathered: one memory that the first eleven pages teach, shared in the corpus's order, and the
// title hints. --pages prints per corpus the pages with the lowest ratio of the peer's time over
// ours (each side's median of its rounds, page by page), with their size and markup. --handed
// hands the recogniser a copy of each page, as the gathering does (its parse views the copy).
// --scores prints every page's F1 and shingle F1 (ours), to compare two builds page by page.
#include <json/json.h>
#include <unicode/uchar.h>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "OrvoCmnDll/foundation/OXStringEncoder.h"
#include "OrvoCmnDll/markup/OXHtmlParser.h"
#include "OrvoCmnDll/markup/OXStringSegment.h"
#include "OrvoPlatform/core/PageMemory.h"
#include "OvSpiderMod/engine/recognise/OXParserMemory.h"
#include "OvSpiderMod/engine/recognise/OXTextParser.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"

#include "BenchSupport.h"
#include "TextJoins.h"
#include "TreeDump.h"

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

bool g_scores = false;  // --scores: every page's F1 and shingle F1, not only the lowest

// Prints the side's figures over the pages that hold an article; with ids, also its ten pages
// of lowest F1 (with --scores every page's, in the corpus's order).
void Report(const char* side, const std::vector<CString>& results, const std::vector<CString>& truths,
            const std::vector<bool>& article, const std::vector<std::string>* ids = nullptr) {
    std::vector<double> f1, shingleOf;
    std::vector<size_t> pageOf;
    double shingles = 0;
    int empty = 0;
    for (size_t i = 0; i < results.size(); ++i) {
        if (!article[i])
            continue;
        const auto ours = Tokens(results[i]), truth = Tokens(truths[i]);
        if (results[i].IsEmpty())
            ++empty;
        f1.push_back(BagF1(ours, truth));
        pageOf.push_back(i);
        shingleOf.push_back(ShingleF1(ours, truth));
        shingles += shingleOf.back();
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
    for (size_t i = 0; g_scores && i < n; ++i)
        std::printf("  page: %s F1 %.4f shingle F1 %.4f\n", (*ids)[pageOf[i]].c_str(), f1[i], shingleOf[i]);
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return f1[a] < f1[b]; });
    for (size_t i = 0; i < std::min<size_t>(10, n); ++i)
        std::printf("  lowest: %s F1 %.3f\n", (*ids)[pageOf[order[i]]].c_str(), f1[order[i]]);
}

// A title agrees when its words and the corpus's agree (bag F1 of at least 0.8).
bool TitleAgrees(const CString& ours, const CString& truth) {
    return BagF1(Tokens(ours), Tokens(truth)) >= 0.8;
}

// A title agrees too with the corpus's title less the parts after its last " - ", " | ", " – ",
// " — ", " · " or "_", or in brackets at its end, that name the site or section (at most 40
// characters, no longer than what stays or at most two words), where the corpus kept them and ours did not:
// "Mozilla - Wikipedia" holds the title "Mozilla".
bool TitleAgreesWithoutSite(const CString& ours, const CString& truth) {
    CString rest = truth;
    rest.Trim();
    for (int parts = 0; parts < 3; ++parts) {
        int cut = -1, width = 0;
        const int n = rest.GetLength();
        if (n > 0 && (rest[n - 1] == L']' || rest[n - 1] == 0xFF1E)) {
            cut = std::max(rest.ReverseFind(L'['), rest.ReverseFind(static_cast<wchar_t>(0xFF1C)));
        }
        for (int i = n - 1; i > 0 && cut < 0; --i) {
            const wchar_t c = rest[i];
            if (c == L'_') {
                cut = i;
                width = 1;
            } else if (i + 2 < n && c == L' ' && rest[i + 2] == L' ' &&
                       std::wcschr(L"-|\u2013\u2014\u00B7", rest[i + 1])) {
                cut = i;
                width = 3;
            }
        }
        const int part = n - cut - width;
        if (cut <= 0 || part > 40 || (part > cut && Tokens(rest.Mid(cut + width)).size() > 2))
            return false;
        rest = rest.Left(cut);
        rest.Trim();
        if (TitleAgrees(ours, rest))
            return true;
    }
    return false;
}

struct Corpus {
    std::string name;
    std::vector<CString> pages, urls, truths, titles;
    std::vector<CString> authors;         // the corpus's byline, else the author list's name
    std::vector<bool> article, authored;  // authored: the page's author is known (may be none)
    std::vector<std::string> ids;
};

bool LoadCorpus(const std::filesystem::path& folder, Corpus& corpus) {
    corpus.name = folder.filename().string();
    if (corpus.name.empty())
        corpus.name = folder.parent_path().filename().string();
    std::ifstream truthFile(folder / "ground-truth.json", std::ios::binary);
    std::stringstream truthText;
    truthText << truthFile.rdbuf();
    Json::Value truth;
    Json::Reader reader;
    if (!reader.parse(truthText.str(), truth) || !truth.isObject()) {
        std::fprintf(stderr, "bench_recognise: cannot read %s\n", (folder / "ground-truth.json").c_str());
        return false;
    }
    // Without bylines in the ground truth, the pages whose author two sources agree on
    // (tests/fixtures/authors, from the working folder).
    Json::Value authorList;
    {
        std::ifstream listFile(std::filesystem::path("tests/fixtures/authors") / (corpus.name + ".json"),
                               std::ios::binary);
        std::stringstream listText;
        listText << listFile.rdbuf();
        if (!Json::Reader().parse(listText.str(), authorList) || !authorList.isObject())
            authorList = Json::Value(Json::objectValue);
    }
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "html"))
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        std::string id = file.filename().string();
        id = id.substr(0, id.find(".htm"));
        const Json::Value& entry = truth[id];
        if (!entry.isObject() || !entry["articleBody"].isString())
            continue;
        const std::string bytes = bench::ReadPage(file);
        corpus.pages.push_back(DecodePage(CStringA(bytes.c_str(), static_cast<int>(bytes.size()))));
        corpus.truths.push_back(CString::FromUtf8(entry["articleBody"].asString()));
        corpus.titles.push_back(CString::FromUtf8(entry.get("title", "").asString()));
        corpus.urls.push_back(CString::FromUtf8(entry.get("url", "").asString()));
        corpus.article.push_back(entry.get("readerable", true).asBool());
        const Json::Value& listed = authorList[id];
        corpus.authored.push_back(entry.isMember("byline") || listed.isObject());
        corpus.authors.push_back(CString::FromUtf8(entry["byline"].isString() ? entry["byline"].asString()
                                                   : listed.isObject() ? listed.get("author", "").asString()
                                                                       : std::string()));
        corpus.ids.push_back(id);
    }
    return true;
}

// --hint: each page is recognised with its <title> (white space folded) as the caller's title
// hint, as the gathering gives the link text of a list page that links its articles by their
// titles; a page without an article by it is read again without the hint, as the gathering does.
bool g_titleHint = false;
// --site: the pages of a corpus are one site's, as gathered from one list page: one memory that
// learns from its first eleven pages, shared in the corpus's order, each page with its title hint.
bool g_oneSite = false;
// --handed: a copy of each page handed over, as the gathering makes it.
bool g_handed = false;

struct Recognised {
    std::vector<CString> bodies, titles, html, dates, authors;
    int noArticle = 0;
    // With --pages: each page's seconds in each round.
    std::vector<std::vector<double>> pageSeconds;
};

// --pages: per-page times of both sides.
bool g_pageTimes = false;

void RecogniseAll(const Corpus& corpus, Recognised& out) {
    out.bodies.assign(corpus.pages.size(), CString());
    out.titles.assign(corpus.pages.size(), CString());
    out.html.assign(corpus.pages.size(), CString());
    out.dates.assign(corpus.pages.size(), CString());
    out.authors.assign(corpus.pages.size(), CString());
    out.noArticle = 0;
    SpiderKParser::COXParserMemory siteMemory;
    if (g_pageTimes)
        out.pageSeconds.resize(corpus.pages.size());
    for (size_t i = 0; i < corpus.pages.size(); ++i) {
        const auto pageStart = std::chrono::steady_clock::now();
        SpiderKParser::COXParserMemory pageMemory;
        SpiderKParser::COXTextParser parser;
        // As a gathering run, the site's first eleven pages learn.
        parser.SetParserMemory(g_oneSite ? &siteMemory : &pageMemory, g_oneSite && i <= 10 ? 1 : 0);
        CString hint;
        if (g_titleHint || g_oneSite) {
            COXHtmlParser html;
            html.Parse(corpus.pages[i], corpus.urls[i], L"Content-Type: text/html");
            // White space folded, as a link's text reads.
            const CString title = html.GetHtmlTitle();
            CString folded;
            for (const wchar_t c : title.str()) {
                const bool blank = std::iswspace(c);
                if (!blank)
                    folded += c;
                else if (!folded.IsEmpty() && folded[folded.GetLength() - 1] != L' ')
                    folded += L' ';
            }
            folded.TrimRight();
            hint = folded;
        }
        auto recognise = [&](const CString& titleHint) {
            return g_handed ? parser.ParseArticle(CString(corpus.pages[i]), titleHint, corpus.urls[i],
                                                  L"Content-Type: text/html")
                            : parser.ParseArticle(corpus.pages[i], titleHint, corpus.urls[i],
                                                  L"Content-Type: text/html");
        };
        int found = recognise(hint);
        // A hint that names no title of the page: the gathering reads the page again without it.
        if (!found && hint.GetLength() > 3)
            found = recognise(CString());
        if (found) {
            out.bodies[i] = parser.GetTextBlock().strBodyText;
            out.titles[i] = parser.GetTextBlock().strTitle;
            out.html[i] = parser.GetTextBlock().strBodyHtml;
            out.dates[i] = parser.GetTextBlock().strPubDate;
            out.authors[i] = parser.GetTextBlock().strAuthor;
        } else if (corpus.article[i]) {
            ++out.noArticle;
        }
        if (g_pageTimes)
            out.pageSeconds[i].push_back(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - pageStart).count());
    }
}

// Markup of a page for --pages: start tags, the share of its characters inside script and style
// elements, character references and characters beyond ASCII.
struct PageShape {
    int tags = 0, references = 0, nonAscii = 0;
    double scriptShare = 0;
};

// Whether text starts with name (lower-case ASCII), case ignored.
bool StartsNoCase(std::wstring_view text, std::wstring_view name) {
    if (text.size() < name.size())
        return false;
    for (size_t k = 0; k < name.size(); ++k)
        if (static_cast<wchar_t>(std::towlower(static_cast<wint_t>(text[k]))) != name[k])
            return false;
    return true;
}

PageShape ShapeOf(const CString& page) {
    PageShape shape;
    const std::wstring_view text = page.view();
    size_t inScript = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c > 0x7F)
            ++shape.nonAscii;
        else if (c == L'&')
            ++shape.references;
        else if (c == L'<' && i + 1 < text.size() &&
                 ((text[i + 1] >= L'a' && text[i + 1] <= L'z') ||
                  (text[i + 1] >= L'A' && text[i + 1] <= L'Z'))) {
            ++shape.tags;
            for (const std::wstring_view name : {std::wstring_view(L"script"), std::wstring_view(L"style")}) {
                if (!StartsNoCase(text.substr(i + 1), name))
                    continue;
                size_t end = text.find(L"</", i);
                for (; end != std::wstring_view::npos; end = text.find(L"</", end + 2))
                    if (StartsNoCase(text.substr(end + 2), name))
                        break;
                if (end == std::wstring_view::npos)
                    end = text.size();
                inScript += end - i;
                i = end;
                break;
            }
        }
    }
    shape.scriptShare = text.empty() ? 0 : static_cast<double>(inScript) / text.size();
    return shape;
}

// --pages: the pages of the lowest ratio, the peer's median time over ours, with their shape.
void PrintPages(const Corpus& corpus, const Recognised& ours,
                const std::vector<std::vector<double>>& peerSeconds) {
    struct Row {
        size_t page;
        double ours, peer;
    };
    std::vector<Row> rows;
    for (size_t i = 0; i < corpus.pages.size() && i < ours.pageSeconds.size(); ++i) {
        if (ours.pageSeconds[i].empty() || i >= peerSeconds.size() || peerSeconds[i].empty())
            continue;
        rows.push_back({i, bench::Median(ours.pageSeconds[i]), bench::Median(peerSeconds[i])});
    }
    if (rows.empty()) {
        std::printf("pages: no per-page times of the peer\n");
        return;
    }
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return a.peer * b.ours < b.peer * a.ours;  // a.peer / a.ours < b.peer / b.ours
    });
    std::printf(
        "pages of the lowest ratio (median ms of each side; characters, start tags, share in script "
        "and style, references, beyond ASCII):\n");
    for (size_t k = 0; k < rows.size() && k < 15; ++k) {
        const Row& row = rows[k];
        const PageShape shape = ShapeOf(corpus.pages[row.page]);
        std::printf(
            "  %-24.24s ours %7.3f peer %8.3f ratio %5.1f  chars %8d tags %5d script %3.0f%% refs %5d "
            "non-ASCII %6d\n",
            corpus.ids[row.page].c_str(), row.ours * 1e3, row.peer * 1e3,
            row.ours > 0 ? row.peer / row.ours : 0, corpus.pages[row.page].GetLength(), shape.tags,
            100 * shape.scriptShare, shape.references, shape.nonAscii);
    }
}

void Dump(const Corpus& corpus, const std::filesystem::path& folder) {
    Recognised ours;
    RecogniseAll(corpus, ours);
    std::filesystem::create_directories(folder / corpus.name);
    for (size_t i = 0; i < corpus.pages.size(); ++i) {
        COXHtmlParser html;
        html.Parse(corpus.pages[i], corpus.urls[i], L"Content-Type: text/html");
        CString tree;
        bench::DumpTree(*html.Root(), tree);
        CString text = L"TITLE: " + ours.titles[i] + L"\nDATE: " + ours.dates[i] + L"\nAUTHOR: " +
                       ours.authors[i] + L"\nBODY TEXT:\n" + ours.bodies[i] + L"\nBODY HTML:\n" +
                       ours.html[i] + L"\nPARSER TEXT:\n" + html.GetTextBody(L"") + L"\nPAGE TEXT:\n" +
                       COvSpiderHelper::GetHtmlPageText(corpus.pages[i], 1, nullptr, nullptr, corpus.urls[i],
                                                        L"Content-Type: text/html") +
                       L"\nTREE:\n" + tree;
        std::ofstream out(folder / corpus.name / (corpus.ids[i] + ".txt"), std::ios::binary);
        out << text.ToUtf8().GetString();
    }
    std::printf("%s: %zu pages written\n", corpus.name.c_str(), corpus.pages.size());
}

// Runs both sides (ours alone without withPeer) over the corpus and prints its figures; false
// when the peer did not run.
bool RunCorpus(const Corpus& corpus, int rounds, bool withPeer, bool showJoins, double& ourTotal,
               double& peerTotal) {
    Json::Value peerInput(Json::arrayValue);
    for (size_t i = 0; i < corpus.pages.size(); ++i) {
        Json::Value page;
        page["html"] = std::string(corpus.pages[i].ToUtf8().GetString());
        page["url"] = std::string(corpus.urls[i].ToUtf8().GetString());
        peerInput.append(page);
    }
    Recognised ours;
    auto runOurs = [&] { return bench::Time([&] { RecogniseAll(corpus, ours); }); };

    const std::filesystem::path input = std::filesystem::temp_directory_path() /
                                        ("bench_recognise_pages." + std::to_string(getpid()) + ".json");
    {
        std::ofstream out(input, std::ios::binary);
        out << Json::FastWriter().write(peerInput);
    }
    // Debian's interpreter, which python3-readability serves.
    const std::filesystem::path script = std::filesystem::path(ORVO_BENCH_PEERS) / "readability_text.py";
    const std::string command = "/usr/bin/python3 '" + script.string() + "' < '" + input.string() + "'";
    std::vector<CString> peer;
    std::vector<std::vector<double>> peerPageSeconds(corpus.pages.size());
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
        peer.resize(corpus.pages.size());
        const Json::Value& times = peerOutput["times"];
        for (Json::ArrayIndex i = 0; times.isArray() && i < times.size() && i < peerPageSeconds.size(); ++i)
            peerPageSeconds[i].push_back(times[i].asDouble());
        return peerOutput["seconds"].asDouble();
    };

    // The sides take turns, the opener changing each round; each side's median counts. Without
    // the peer, ours alone is measured and the figures say so.
    std::vector<double> ourRounds, peerRounds;
    bool peerRan = withPeer;
    for (int r = 0; r < rounds; ++r) {
        for (int turn = 0; turn < 2; ++turn) {
            if ((r + turn) % 2 == 0) {
                ourRounds.push_back(runOurs());
            } else if (peerRan) {
                const double seconds = runPeer();
                if (seconds < 0) {
                    std::fprintf(
                        stderr,
                        "bench_recognise: the peer gave no result (python3-readability installed?)\n");
                    peerRan = false;
                    continue;
                }
                peerRounds.push_back(seconds);
            }
        }
    }
    std::filesystem::remove(input);
    const double ourSeconds = bench::Median(ourRounds);
    const double peerSeconds = peerRan ? bench::Median(peerRounds) : 0;
    ourTotal += ourSeconds;
    peerTotal += peerSeconds;

    const size_t articles =
        static_cast<size_t>(std::count(corpus.article.begin(), corpus.article.end(), true));
    std::printf("corpus %s: %zu pages, %zu with an article\n", corpus.name.c_str(), corpus.pages.size(),
                articles);
    Report("ours", ours.bodies, corpus.truths, corpus.article, &corpus.ids);
    std::printf("ours: no article on %d of the pages with one (%.1f%%)\n", ours.noArticle,
                articles ? 100.0 * ours.noArticle / articles : 0);
    int titled = 0, agreeing = 0, agreeingAside = 0;
    for (size_t i = 0; i < corpus.pages.size(); ++i) {
        if (!corpus.article[i] || corpus.titles[i].IsEmpty())
            continue;
        ++titled;
        const bool agrees = TitleAgrees(ours.titles[i], corpus.titles[i]);
        agreeing += agrees;
        if (agrees || TitleAgreesWithoutSite(ours.titles[i], corpus.titles[i])) {
            ++agreeingAside;
            continue;
        }
        std::printf("  title: %s ours \"%s\", corpus \"%s\"\n", corpus.ids[i].c_str(),
                    ours.titles[i].ToUtf8().GetString(), corpus.titles[i].ToUtf8().GetString());
    }
    if (titled) {
        std::printf("ours: titles agree on %d of %d (%.1f%%)\n", agreeing, titled, 100.0 * agreeing / titled);
        std::printf("ours: titles agree, the corpus's site part aside, on %d of %d (%.1f%%)\n", agreeingAside,
                    titled, 100.0 * agreeingAside / titled);
    } else
        std::printf("ours: titles not measured (the corpus gives no titles)\n");
    int authored = 0, authorsAgree = 0, bothEmpty = 0;
    for (size_t i = 0; i < corpus.pages.size(); ++i) {
        if (!corpus.authored[i])
            continue;
        ++authored;
        const std::vector<std::wstring> mine = Tokens(ours.authors[i]), theirs = Tokens(corpus.authors[i]);
        if (mine.empty() && theirs.empty()) {
            ++bothEmpty;
            continue;
        }
        if (BagF1(mine, theirs) >= 0.8) {
            ++authorsAgree;
            continue;
        }
        CString truth;  // on one line, blanks folded
        for (int k = 0; k < corpus.authors[i].GetLength(); ++k) {
            const wchar_t c = corpus.authors[i][k];
            if (!iswspace(c))
                truth += c;
            else if (!truth.IsEmpty() && truth[truth.GetLength() - 1] != L' ')
                truth += L' ';
        }
        std::printf("  author: %s ours \"%s\", corpus \"%s\"\n", corpus.ids[i].c_str(),
                    ours.authors[i].ToUtf8().GetString(), truth.ToUtf8().GetString());
    }
    if (authored)
        std::printf("ours: authors agree on %d of %d (%.1f%%), both none on %d, differ on %d\n",
                    authorsAgree + bothEmpty, authored, 100.0 * (authorsAgree + bothEmpty) / authored,
                    bothEmpty, authored - authorsAgree - bothEmpty);
    else
        std::printf("ours: authors not measured (no bylines, no author list)\n");
    int bodies = 0, faulty = 0;
    for (size_t i = 0; i < corpus.pages.size(); ++i) {
        if (ours.bodies[i].IsEmpty())
            continue;
        ++bodies;
        std::wstring first;
        const int faults = bench::TextJoins(corpus.pages[i]).Faults(Tokens(ours.bodies[i]), &first);
        faulty += faults > 0;
        if (faults > 0 && showJoins)
            std::printf("  joins: %s %d, first %s\n", corpus.ids[i].c_str(), faults,
                        CString(first.c_str()).ToUtf8().GetString());
    }
    std::printf("ours: words glued or split at tags in %d of %d bodies (%.1f%%)\n", faulty, bodies,
                bodies ? 100.0 * faulty / bodies : 0);
    if (peerRan)
        Report("readability", peer, corpus.truths, corpus.article);
    std::printf("rounds: %d, each side's median\n", rounds);
    std::printf("ours: %.1f pages/s\n", corpus.pages.size() / ourSeconds);
    if (!peerRan)
        return false;
    std::printf("readability: %.1f pages/s\n", corpus.pages.size() / peerSeconds);
    if (g_pageTimes)
        PrintPages(corpus, ours, peerPageSeconds);
    std::printf("%s ratio: %.2f\n", corpus.name.c_str(), peerSeconds / ourSeconds);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    KeepMemoryForPages();  // as the programs that recognise pages do; the peer runs in a process of its own
    bench::PrintLoadAverage();
    std::vector<std::filesystem::path> folders;
    std::filesystem::path dump;
    int rounds = 5;
    bool withPeer = true;
    bool showJoins = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--no-peer")
            withPeer = false;
        else if (arg == "--joins")
            showJoins = true;
        else if (arg == "--hint")
            g_titleHint = true;
        else if (arg == "--site")
            g_oneSite = true;
        else if (arg == "--handed")
            g_handed = true;
        else if (arg == "--pages")
            g_pageTimes = true;
        else if (arg == "--scores")
            g_scores = true;
        else if (arg == "--dump" && i + 1 < argc)
            dump = argv[++i];
        else if (arg == "-")
            continue;
        else if (!arg.empty() &&
                 std::all_of(arg.begin(), arg.end(), [](char c) { return c >= '0' && c <= '9'; }))
            rounds = std::max(1, std::atoi(arg.c_str()));
        else
            folders.push_back(arg);
    }
    if (folders.empty())
        folders = {"../shared/corpus/articles-en", "../shared/corpus/readability-pages"};
    double ourTotal = 0, peerTotal = 0;
    bool peerRan = withPeer;
    for (const auto& folder : folders) {
        Corpus corpus;
        if (!LoadCorpus(folder, corpus))
            return 1;
        if (!dump.empty()) {
            Dump(corpus, dump);
            continue;
        }
        peerRan = RunCorpus(corpus, rounds, peerRan, showJoins, ourTotal, peerTotal) && peerRan;
    }
    if (!dump.empty())
        return 0;
    if (!peerRan) {
        std::printf("readability: not run; no ratio\n");
        return 1;
    }
    std::printf("ratio: %.2f\n", ourTotal > 0 ? peerTotal / ourTotal : 0);
    return 0;
}
