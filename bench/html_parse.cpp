// The HTML document parser against libxml2's and gumbo's HTML parsers on the same pages. Every
// page is read into memory first (not timed); then each parser takes all pages, the parsers
// taking turns round by round, best round each. Ours is timed from the page bytes: decoding as
// the HTTP client does it (UTF-8 when the bytes are UTF-8, else the charset the page declares),
// parsing and freeing the tree. Prints pages, MB and MB/s for each; then the share of the pages
// our parser skips by design (the contents of scripts and styles) and the peak memory of ours
// and of libxml2 on three generated pages (50 MB of plain text; 10 MB of short paragraphs;
// 1,000,000 unclosed "<a href=x>", which passes our parser's default element limit and is
// refused), each side in a child process of its own taking the body's text from the page's
// bytes; and, last, "ratio: X" (libxml2 time / our time). With --dump it times nothing and writes,
// for every page of the folder, our tree (every node), the title, the cleaned HTML, the text body
// and the text body taken out of the tree, to compare two builds byte for byte.
//   html_parse [folder of *.gz pages] [rounds] [--dump file]
#include <gumbo.h>
#include <libxml/HTMLparser.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "OrvoCmnDll/foundation/OXStringEncoder.h"
#include "OrvoCmnDll/markup/OXHtmlParser.h"

#include "BenchSupport.h"
#include "PeakMemory.h"
#include "TreeDump.h"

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

// The same of bytes handed over, as the HTTP client decodes the body it owns.
CString DecodeHandedPage(CStringA&& bytes) {
    if (COXStringEncoder::IsUTF8Encode(bytes))
        return COXStringEncoder::utf8ToUnicodeTaken(std::move(bytes));
    return DecodePage(bytes);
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

// The text of the node and its descendants, as libxml2 gives it; 0 characters for none.
size_t Libxml2TextLength(xmlNodePtr node) {
    xmlChar* content = node ? xmlNodeGetContent(node) : nullptr;
    const size_t length = content ? std::strlen(reinterpret_cast<const char*>(content)) : 0;
    xmlFree(content);
    return length;
}

xmlNodePtr FindBody(xmlNodePtr node) {
    for (; node; node = node->next) {
        if (node->type == XML_ELEMENT_NODE && xmlStrcasecmp(node->name, BAD_CAST "body") == 0)
            return node;
        if (xmlNodePtr found = FindBody(node->children))
            return found;
    }
    return nullptr;
}

std::string PeakLine(const char* side, size_t bytes, const bench::PeakMemory& peak, const char* refused) {
    char line[256];
    if (!peak.ok)
        std::snprintf(line, sizeof line, "  %s: not measured\n", side);
    else
        std::snprintf(line, sizeof line, "  %s: %.0f MB = %.1f x input bytes, %.3f s%s\n", side,
                      peak.peakBytes / 1e6, peak.peakBytes / static_cast<double>(bytes), peak.seconds,
                      peak.answer ? refused : "");
    return line;
}

// Peak memory of a generated page, each side in a child process of its own, the page's bytes
// included: ours decodes the bytes handed over, hands the text to the parser (ParseTaken, so that the tree
// views it), takes the text body and frees; libxml2 parses the bytes, takes the body's text
// (xmlNodeGetContent) and frees the document.
std::string PeakMemoryLine(const char* name, size_t bytes, const std::function<std::string()>& make) {
    bench::PeakMemory ours = bench::PeakMemoryOf(std::function<int()>([&] {
        CStringA page(make());
        COXHtmlParser parser;
        if (!parser.ParseTaken(DecodeHandedPage(std::move(page)), L"", L""))
            return parser.IsOverElementLimit();
        CString body = parser.TakeTextBody();
        return 0;
    }));
    bench::PeakMemory peer = bench::PeakMemoryOf(std::function<int()>([&] {
        const std::string page = make();
        htmlDocPtr doc =
            htmlReadMemory(page.data(), static_cast<int>(page.size()), nullptr, nullptr,
                           HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
        if (!doc)
            return 1;
        const size_t length = Libxml2TextLength(FindBody(xmlDocGetRootElement(doc)));
        xmlFreeDoc(doc);
        return length ? 0 : 1;
    }));
    char head[160];
    std::snprintf(head, sizeof head, "peak memory, %s (%.1f MB):\n", name, static_cast<double>(bytes) / 1e6);
    return head + PeakLine("COXHtmlParser", bytes, ours, " (refused: over the element limit)") +
           PeakLine("libxml2", bytes, peer, " (no body text)");
}

std::string PeakMemoryLines() {
    constexpr size_t kTextBytes = 50000000;
    constexpr size_t kParagraphBytes = 10000000;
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
    // A node per element: short paragraphs, as a long article or list page has them.
    lines += PeakMemoryLine("paragraphs", kParagraphBytes, [] {
        const std::string head = "<html><head><title>A large page</title></head><body>\n";
        const std::string tail = "</body></html>\n";
        std::string page = head;
        page.reserve(kParagraphBytes);
        for (int n = 0; page.size() + tail.size() < kParagraphBytes; ++n)
            page += "<p>Paragraph " + std::to_string(n) + " of a large page, with plain words in it.</p>\n";
        page.resize(kParagraphBytes - tail.size(), ' ');
        return page + tail;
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

// Each page's name, tree, title, cleaned HTML, text body and taken text body, in UTF-8.
void Dump(const std::vector<std::filesystem::path>& paths, const std::vector<CStringA>& pages,
          const std::filesystem::path& file) {
    std::ofstream out(file, std::ios::binary);
    for (size_t i = 0; i < pages.size(); ++i) {
        COXHtmlParser parser;
        CString text = L"PAGE: " + CString(paths[i].filename().wstring().c_str()) + L"\n";
        text += FormatText(L"PARSED: %d\nTREE:\n", parser.ParseTaken(DecodePage(pages[i]), L"", L""));
        bench::DumpTree(*parser.Root(), text);
        text += L"TITLE: " + parser.GetHtmlTitle() + L"\nHTML:\n" + parser.GetHtmlBody(L"", 1, L"") +
                L"\nTEXT:\n" + parser.GetTextBody(L"") + L"\nTAKEN TEXT:\n" + parser.TakeTextBody() + L"\n";
        out << text.ToUtf8().GetString();
    }
    std::printf("%zu pages written to %s\n", pages.size(), file.string().c_str());
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const std::filesystem::path dump = bench::TakeOption(args, "--dump");
    bench::PrintLoadAverage();
    // First, while the process is small.
    const std::string peakMemory = dump.empty() ? PeakMemoryLines() : std::string();
    std::filesystem::path folder = !args.empty() ? args[0] : "../shared/corpus/articles-en/html";
    int rounds = args.size() > 1 ? std::max(1, std::atoi(args[1].c_str())) : 5;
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
    if (!dump.empty()) {
        Dump(paths, pages, dump);
        return 0;
    }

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
