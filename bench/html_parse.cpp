// The HTML document parser against libxml2's and gumbo's HTML parsers on the same pages. Every
// page is read into memory first (not timed); then each parser takes all pages, best of several
// rounds. Ours is timed from the page bytes: decoding as the HTTP client does it (UTF-8 when the
// bytes are UTF-8, else the charset the page declares), parsing and freeing the tree. Prints
// pages, MB and MB/s for each and, last, "ratio: X" (libxml2 time / our time).
//   html_parse [folder of *.gz pages] [rounds]
#include <gumbo.h>
#include <libxml/HTMLparser.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "OrvoCmnDll/foundation/OXStringEncoder.h"
#include "OrvoCmnDll/markup/OXHtmlParser.h"

#include "BenchSupport.h"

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

// Seconds of the fastest of rounds runs of work.
double Best(int rounds, const std::function<void()>& work) {
    double best = 1e300;
    for (int r = 0; r < rounds; ++r) {
        auto start = std::chrono::steady_clock::now();
        work();
        best =
            std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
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
    double ours = Best(rounds, [&] {
        for (const CStringA& page : pages) {
            CString text = DecodePage(page);
            COXHtmlParser parser;
            parser.Parse(text, L"", L"");
            nodes += static_cast<size_t>(parser.Root()->NumObjects());
        }
    });
    double libxml2 = Best(rounds, [&] {
        for (const CStringA& page : pages) {
            htmlDocPtr doc = htmlReadMemory(
                page.GetString(), page.GetLength(), nullptr, nullptr,
                HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
            xmlFreeDoc(doc);
        }
    });
    double gumbo = Best(rounds, [&] {
        for (const CStringA& page : pages) {
            GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, page.GetString(),
                                                           static_cast<size_t>(page.GetLength()));
            gumbo_destroy_output(&kGumboDefaultOptions, output);
        }
    });

    std::printf("pages: %zu, %.1f MB (uncompressed), best of %d rounds\n", pages.size(), mb, rounds);
    std::printf("COXHtmlParser (decode + parse + free): %.3f s, %.1f MB/s\n", ours, mb / ours);
    std::printf("libxml2 htmlReadMemory + xmlFreeDoc: %.3f s, %.1f MB/s\n", libxml2, mb / libxml2);
    std::printf("gumbo_parse + gumbo_destroy_output: %.3f s, %.1f MB/s\n", gumbo, mb / gumbo);
    std::printf("ratio: %.2f\n", libxml2 / ours);
    return nodes > 0 ? 0 : 1;
}
