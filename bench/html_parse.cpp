// The HTML document parser against libxml2's and gumbo's HTML parsers on the same pages. Every
// page is read into memory first (not timed); then each parser takes all pages, the parsers
// taking turns round by round, best round each. Ours is timed from the page bytes: decoding as
// the HTTP client does it (UTF-8 when the bytes are UTF-8, else the charset the page declares),
// parsing and freeing the tree. Prints pages, MB and MB/s for each; then the share of the pages
// our parser skips by design (the contents of scripts and styles) and our peak memory on two
// generated pages (50 MB of plain text; 1,000,000 unclosed "<a href=x>", which passes the
// parser's default element limit and is refused), each decoded, parsed, its text body taken and
// freed in a child process of its own; and, last, "ratio: X" (libxml2 time / our time).
//   html_parse [folder of *.gz pages] [rounds]
#include <gumbo.h>
#include <libxml/HTMLparser.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "OrvoCmnDll/foundation/OXStringEncoder.h"
#include "OrvoCmnDll/markup/OXHtmlParser.h"

#include "BenchSupport.h"
#include "PeakMemory.h"

namespace {

using bench::ReadPage;

// The page as the HTTP client decodes it.
CString DecodePage(const CStringA& bytes) {
    if (COXStringEncoder::IsUTF8Encode(bytes))
        return COXStringEncoder::UTF8ToCString(bytes, 0);
    CString charset;
    if (COXStringEncoder::IsHtmlUTF8Encode(bytes, L"html", charset))
        charset = L"utf-8";
    return COXStringEncoder::mbcsToCString(bytes, charset);
}

// Counts what the parser skips in scripts and styles: the reader's move over their contents.
class SkipCounter : public COXHtmlParser {
public:
    size_t skipped = 0;

protected:
    int OnParsedNewStartTag(COXParserElement* element) override {
        const wchar_t* before = m_pPos;
        int result = COXHtmlParser::OnParsedNewStartTag(element);
        if (before && m_pPos && (element->IsName(L"script", 0) || element->IsName(L"style", 0)))
            skipped += static_cast<size_t>(m_pPos - before);
        return result;
    }
};

void PrintSkippedShare(const std::vector<CStringA>& pages) {
    size_t characters = 0, skipped = 0;
    for (const CStringA& page : pages) {
        CString text = DecodePage(page);
        SkipCounter parser;
        parser.Parse(text, L"", L"");
        characters += static_cast<size_t>(text.GetLength());
        skipped += parser.skipped;
    }
    std::printf("skipped by design (script and style contents): %.1f%% of the pages' characters\n",
                characters ? 100.0 * static_cast<double>(skipped) / static_cast<double>(characters) : 0.0);
}

// Peak memory of decoding, parsing, taking the text body and freeing a generated page, the
// page's bytes included; and whether the parser refused the page for its element limit.
std::string PeakMemoryLine(const char* name, size_t bytes, const std::function<std::string()>& make) {
    bench::PeakMemory peak = bench::PeakMemoryOf(std::function<int()>([&] {
        CStringA page(make());
        CString text = DecodePage(page);
        COXHtmlParser parser;
        if (!parser.Parse(text, L"", L""))
            return parser.IsOverElementLimit();
        CString body = parser.TakeTextBody();
        return 0;
    }));
    char line[256];
    if (!peak.ok)
        std::snprintf(line, sizeof line, "peak memory, %s: not measured\n", name);
    else
        std::snprintf(line, sizeof line,
                      "peak memory, %s (%.1f MB): %.0f MB = %.1f x input bytes, %.3f s%s\n", name,
                      static_cast<double>(bytes) / 1e6, peak.peakBytes / 1e6,
                      peak.peakBytes / static_cast<double>(bytes), peak.seconds,
                      peak.answer ? " (refused: over the element limit)" : "");
    return line;
}

std::string PeakMemoryLines() {
    constexpr size_t kTextBytes = 50000000;
    constexpr int kAnchors = 1000000;
    std::string lines = PeakMemoryLine("plain text", kTextBytes, [] {
        std::string text;
        text.reserve(kTextBytes);
        const std::string line = "The quick brown fox jumps over the lazy dog, again and again.\n";
        while (text.size() + line.size() <= kTextBytes)
            text += line;
        text.append(kTextBytes - text.size(), ' ');
        return text;
    });
    const std::string anchor = "<a href=x>";
    lines += PeakMemoryLine("unclosed <a href=x> x 1,000,000", anchor.size() * kAnchors, [&] {
        std::string page;
        page.reserve(anchor.size() * kAnchors);
        for (int i = 0; i < kAnchors; ++i)
            page += anchor;
        return page;
    });
    return lines;
}

}  // namespace

int main(int argc, char** argv) {
    bench::PrintLoadAverage();
    // First, while the process is small.
    const std::string peakMemory = PeakMemoryLines();
    std::filesystem::path folder = argc > 1 ? argv[1] : "../shared/corpus/articles-en/html";
    int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    std::vector<std::filesystem::path> paths;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.is_regular_file() && entry.path().extension() == ".gz")
            paths.push_back(entry.path());
    if (error || paths.empty()) {
        std::fprintf(stderr, "html_parse: no *.gz pages in %s\n", folder.string().c_str());
        return 1;
    }
    std::sort(paths.begin(), paths.end());
    std::vector<CStringA> pages;
    size_t bytes = 0;
    for (const auto& path : paths) {
        pages.emplace_back(ReadPage(path));
        bytes += static_cast<size_t>(pages.back().GetLength());
    }
    const double mb = static_cast<double>(bytes) / 1e6;

    size_t nodes = 0;
    auto ourRound = [&] {
        for (const CStringA& page : pages) {
            CString text = DecodePage(page);
            COXHtmlParser parser;
            parser.Parse(text, L"", L"");
            nodes += static_cast<size_t>(parser.Root()->NumObjects());
        }
    };
    auto libxml2Round = [&] {
        for (const CStringA& page : pages) {
            htmlDocPtr doc = htmlReadMemory(
                page.GetString(), page.GetLength(), nullptr, nullptr,
                HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
            xmlFreeDoc(doc);
        }
    };
    auto gumboRound = [&] {
        for (const CStringA& page : pages) {
            GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, page.GetString(),
                                                           static_cast<size_t>(page.GetLength()));
            gumbo_destroy_output(&kGumboDefaultOptions, output);
        }
    };
    const std::vector<double> best =
        bench::BestOfAlternateRounds(rounds, {ourRound, libxml2Round, gumboRound});
    const double ours = best[0], libxml2 = best[1], gumbo = best[2];

    std::printf("pages: %zu, %.1f MB (uncompressed), best of %d alternating rounds\n", pages.size(), mb,
                rounds);
    std::printf("COXHtmlParser (decode + parse + free): %.3f s, %.1f MB/s\n", ours, mb / ours);
    std::printf("libxml2 htmlReadMemory + xmlFreeDoc: %.3f s, %.1f MB/s\n", libxml2, mb / libxml2);
    std::printf("gumbo_parse + gumbo_destroy_output: %.3f s, %.1f MB/s\n", gumbo, mb / gumbo);
    PrintSkippedShare(pages);
    std::printf("%s", peakMemory.c_str());
    std::printf("ratio: %.2f\n", libxml2 / ours);
    return nodes > 0 ? 0 : 1;
}
