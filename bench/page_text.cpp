// Page text (COvSpiderHelper::GetHtmlPageText) against libxml2 on the same pages, both sides
// starting from the page's bytes: ours decodes each page to wide text as the HTTP client does and
// takes its text in mode 1 (text) and mode 0 (text without link texts), decoding inside the
// clock; libxml2 parses the bytes (decoding them itself), unlinks the script and style elements
// and the comments and takes the root's content. The sides take turns round by round, best round
// each. Ours also runs on a made page of 5,000 script and comment blocks (about 1 MB): its MB/s
// beside the corpus figure shows whether the block removal stays linear (it must reach half the
// corpus MB/s). Prints pages, MB and MB/s for each (and the decoding alone), then "ratio: X"
// last (libxml2 time / our decode + mode-1 time over the corpus).
//   bench_page_text [folder of *.gz pages] [rounds]
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "OrvoCmnDll/foundation/OXStringEncoder.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"

#include "BenchSupport.h"

namespace {

// The page as the HTTP client decodes it.
CString DecodePage(const CStringA& bytes) {
    if (COXStringEncoder::IsUTF8Encode(bytes))
        return COXStringEncoder::UTF8ToCString(bytes, 0);
    CString charset;
    if (COXStringEncoder::IsHtmlUTF8Encode(bytes, L"html", charset))
        charset = L"utf-8";
    return COXStringEncoder::mbcsToCString(bytes, charset);
}

void CollectRemoved(xmlNodePtr node, std::vector<xmlNodePtr>& removed) {
    for (xmlNodePtr child = node ? node->children : nullptr; child; child = child->next) {
        if (child->type == XML_COMMENT_NODE || (child->type == XML_ELEMENT_NODE && child->name &&
                                                (xmlStrcasecmp(child->name, BAD_CAST "script") == 0 ||
                                                 xmlStrcasecmp(child->name, BAD_CAST "style") == 0)))
            removed.push_back(child);
        else
            CollectRemoved(child, removed);
    }
}

size_t Libxml2Text(const CStringA& page) {
    htmlDocPtr doc =
        htmlReadMemory(page.GetString(), page.GetLength(), nullptr, nullptr,
                       HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
    if (!doc)
        return 0;
    size_t length = 0;
    if (xmlNodePtr root = xmlDocGetRootElement(doc)) {
        std::vector<xmlNodePtr> removed;
        CollectRemoved(root, removed);
        for (xmlNodePtr node : removed) {
            xmlUnlinkNode(node);
            xmlFreeNode(node);
        }
        xmlChar* content = xmlNodeGetContent(root);
        if (content) {
            length = static_cast<size_t>(xmlStrlen(content));
            xmlFree(content);
        }
    }
    xmlFreeDoc(doc);
    return length;
}

CString MadePage() {
    std::wstring page = L"<html><body>";
    for (int i = 0; i < 5000; ++i) {
        page += L"<p>Paragraph " + std::to_wstring(i) + L" of the made page.</p>";
        page += L"<script type=\"text/javascript\">var counter = " + std::to_wstring(i) +
                L"; track(counter);</script>";
        page += L"<!-- a comment block between the paragraphs, number " + std::to_wstring(i) + L" -->";
    }
    page += L"</body></html>";
    return CString(page.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    bench::PrintLoadAverage();
    std::filesystem::path folder = argc > 1 ? argv[1] : "../shared/corpus/articles-en/html";
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    std::vector<std::filesystem::path> paths;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.is_regular_file() && entry.path().extension() == ".gz")
            paths.push_back(entry.path());
    if (error || paths.empty()) {
        std::fprintf(stderr, "page_text: no *.gz pages in %s\n", folder.string().c_str());
        return 1;
    }
    std::sort(paths.begin(), paths.end());
    std::vector<CStringA> pages;
    size_t bytes = 0;
    for (const auto& path : paths) {
        pages.emplace_back(bench::ReadPage(path));
        bytes += static_cast<size_t>(pages.back().GetLength());
    }
    const double mb = static_cast<double>(bytes) / 1e6;

    size_t characters = 0;
    auto ourMode = [&](int mode) {
        return [&, mode] {
            for (const CStringA& page : pages)
                characters += static_cast<size_t>(
                    COvSpiderHelper::GetHtmlPageText(DecodePage(page), mode, nullptr, nullptr, L"", L"")
                        .GetLength());
        };
    };
    auto decodeOnly = [&] {
        for (const CStringA& page : pages)
            characters += static_cast<size_t>(DecodePage(page).GetLength());
    };
    auto libxml2Round = [&] {
        for (const CStringA& page : pages)
            characters += Libxml2Text(page);
    };
    const std::vector<double> best =
        bench::BestOfAlternateRounds(rounds, {ourMode(1), ourMode(0), libxml2Round, decodeOnly});
    const double mode1 = best[0], mode0 = best[1], libxml2 = best[2], decode = best[3];

    const CStringA made = MadePage().ToUtf8();
    const double madeMb = static_cast<double>(made.GetLength()) / 1e6;
    double madeSeconds = 1e9;
    for (int r = 0; r < rounds; ++r)
        madeSeconds =
            std::min(madeSeconds, bench::Time([&] {
                         characters += static_cast<size_t>(
                             COvSpiderHelper::GetHtmlPageText(DecodePage(made), 1, nullptr, nullptr, L"", L"")
                                 .GetLength());
                     }));

    std::printf("pages: %zu, %.1f MB (uncompressed), best of %d alternating rounds\n", pages.size(), mb,
                rounds);
    std::printf("decoding alone: %.3f s, %.1f MB/s\n", decode, mb / decode);
    std::printf("decoding + GetHtmlPageText mode 1: %.3f s, %.1f MB/s\n", mode1, mb / mode1);
    std::printf("decoding + GetHtmlPageText mode 0: %.3f s, %.1f MB/s\n", mode0, mb / mode0);
    std::printf("libxml2 htmlReadMemory + unlink + xmlNodeGetContent: %.3f s, %.1f MB/s\n", libxml2,
                mb / libxml2);
    const double corpusRate = mb / mode1, madeRate = madeMb / madeSeconds;
    std::printf(
        "made page, 5,000 script and comment blocks (%.2f MB), decoding + mode 1: %.4f s, %.1f MB/s (corpus "
        "%.1f "
        "MB/s): %s\n",
        madeMb, madeSeconds, madeRate, corpusRate,
        madeRate >= corpusRate / 2 ? "linear" : "SLOWER THAN HALF THE CORPUS RATE");
    std::printf("ratio: %.2f\n", libxml2 / mode1);
    return characters > 0 ? 0 : 1;
}
