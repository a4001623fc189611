// The markup parser against libxml2's HTML parser on the same pages: each page is parsed
// `rounds` times by both; our parser reads the page already decoded to wide text (decoding is
// timed apart). Prints the figures and, last, "ratio: X" (libxml2 time / our time).
//   markup_parser <folder of .html or .html.gz pages> [rounds]
#include <libxml/HTMLparser.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "OrvoCmnDll/markup/OXParser.h"
#include "OrvoPlatform/core/CodePage.h"

#include "BenchSupport.h"

namespace {

using bench::ReadPage;
using bench::Seconds;

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder of pages> [rounds]\n", argv[0]);
        return 2;
    }
    int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
    std::vector<std::string> pages;
    size_t bytes = 0;
    for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
        if (entry.is_regular_file() && entry.path().string().find(".htm") != std::string::npos) {
            pages.push_back(ReadPage(entry.path()));
            bytes += pages.back().size();
        }
    }
    if (pages.empty()) {
        std::fprintf(stderr, "no pages in %s\n", argv[1]);
        return 1;
    }

    auto start = std::chrono::steady_clock::now();
    std::vector<std::wstring> texts;
    for (const std::string& page : pages)
        texts.push_back(Utf8ToWide(page));
    double decode = Seconds(std::chrono::steady_clock::now() - start);

    size_t nodes = 0;
    start = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; ++r) {
        for (const std::wstring& text : texts) {
            COXParser parser;
            parser.Parse(text.c_str());
            nodes += parser.Root()->NumObjects();
        }
    }
    double ours = Seconds(std::chrono::steady_clock::now() - start);

    start = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; ++r) {
        for (const std::string& page : pages) {
            htmlDocPtr doc = htmlReadMemory(page.data(), static_cast<int>(page.size()), nullptr, "UTF-8",
                                            HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
            xmlFreeDoc(doc);
        }
    }
    double peer = Seconds(std::chrono::steady_clock::now() - start);

    double mb = static_cast<double>(bytes) * rounds / 1e6;
    std::printf("pages: %zu, %.1f MB, %d rounds (%zu top-level nodes)\n", pages.size(), bytes / 1e6, rounds,
                nodes);
    std::printf("decode to wide text: %.3f s (once)\n", decode);
    std::printf("COXParser: %.3f s, %.1f MB/s\n", ours, mb / ours);
    std::printf("libxml2 HTML parser: %.3f s, %.1f MB/s\n", peer, mb / peer);
    std::printf("ratio: %.2f\n", peer / ours);
    return 0;
}
