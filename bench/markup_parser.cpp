// The markup parser against libxml2's HTML parser on the same pages, from the page bytes on both
// sides: ours decodes the UTF-8 bytes to wide text, parses and frees the tree; libxml2 reads the
// same bytes as UTF-8 with recovery on (a tolerant parser's work) and frees its document. A round
// is every page once; rounds alternate between the two sides and each side's best round counts.
// Prints the figures and, last, "ratio: X" (libxml2 time / our time).
//   markup_parser <folder of .html or .html.gz pages> [rounds]
#include <libxml/HTMLparser.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "OrvoCmnDll/markup/OXParser.h"

#include "BenchSupport.h"

int main(int argc, char** argv) {
    bench::PrintLoadAverage();
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder of pages> [rounds]\n", argv[0]);
        return 2;
    }
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const std::vector<std::string> pages = bench::ReadPages(argv[1]);
    if (pages.empty()) {
        std::fprintf(stderr, "no pages in %s\n", argv[1]);
        return 1;
    }
    size_t bytes = 0;
    for (const std::string& page : pages)
        bytes += page.size();

    size_t nodes = 0, peerDocs = 0;
    auto ourRound = [&] {
        nodes = 0;
        for (const std::string& page : pages) {
            const CString text = CString::FromUtf8(page);
            COXParser parser;
            parser.Parse(text);
            nodes += static_cast<size_t>(parser.Root()->NumObjects());
        }
    };
    auto peerRound = [&] {
        peerDocs = 0;
        for (const std::string& page : pages) {
            htmlDocPtr doc = htmlReadMemory(
                page.data(), static_cast<int>(page.size()), nullptr, "UTF-8",
                HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
            peerDocs += doc != nullptr;
            xmlFreeDoc(doc);
        }
    };
    const std::vector<double> best = bench::BestOfAlternateRounds(rounds, {ourRound, peerRound});
    const double ours = best[0], peer = best[1], mb = static_cast<double>(bytes) / 1e6;
    std::printf(
        "pages: %zu, %.1f MB, best of %d alternating rounds (%zu top-level nodes, %zu libxml2 documents)\n",
        pages.size(), mb, rounds, nodes, peerDocs);
    std::printf("COXParser (decode + parse + free): %.3f s, %.1f MB/s\n", ours, mb / ours);
    std::printf("libxml2 htmlReadMemory (recover) + xmlFreeDoc: %.3f s, %.1f MB/s\n", peer, mb / peer);
    std::printf("ratio: %.2f\n", peer / ours);
    return 0;
}
