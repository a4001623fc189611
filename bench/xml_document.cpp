// XML document benchmark: COXMarkup against libxml2 on the same generated UTF-8 document of
// 100,000 rows of 8 fields (about 20 MB). Each side reads the bytes (ours decodes them to wide
// text and parses), walks every element reading each name and each leaf's text, makes 1,000 edits
// in one place (a child added to the middle row and removed again, 500 times), then 1,000 edits
// far apart (the same at rows taken in turn from the start and from the end: 0, the last, 1, the
// one before the last, ...), and frees its document. Rounds alternate between the two sides; each
// side's best round counts. Prints the two edit ratios (libxml2's time for the 1,000 edits over
// ours) beside the parse ratio, and apart the time of the first addition and removal; then the
// edits' headline "edit ratio: X" (libxml2's time for all 2,000 edits over ours, each side's best
// round by that time) and "ratio: X" last: libxml2's read + walk + free time over ours (higher is
// better).
// Usage: bench_xml_document [rows] [rounds]
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "OrvoCmnDll/markup/OXMarkup.h"

#include "BenchSupport.h"

namespace {

constexpr int kEdits = 1000;  // half of them additions, half removals

// The row of the i-th edit pair far apart: 0, the last, 1, the one before the last, ...
int FarRow(int i, int rows) {
    const int k = i / 2 % std::max(1, rows / 2);
    return i % 2 ? rows - 1 - k : k;
}

std::string MakeDocument(int rows) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<rows>\r\n";
    text.reserve(static_cast<size_t>(rows) * 210 + 64);
    for (int r = 0; r < rows; ++r) {
        std::string n = std::to_string(r);
        text += "<row id=\"" + n + "\">\r\n";
        text += "<title>Page " + n + "</title>\r\n";
        text += "<url>/a/" + n + ".htm</url>\r\n";
        text += "<author>W" + std::to_string(r % 97) + "</author>\r\n";
        text += "<source>A &amp; B</source>\r\n";
        text += "<date>2024-05-" + std::to_string(10 + r % 20) + "</date>\r\n";
        text += "<size>" + std::to_string(r * 7 % 100000) + "</size>\r\n";
        text += "<state>1</state>\r\n";
        text += "<body>Text " + n + "</body>\r\n";
        text += "</row>\r\n";
    }
    text += "</rows>\r\n";
    return text;
}

using bench::Time;

// One round of one side; the ratio counts read + walk + free.
struct Figures {
    double read = 0, walk = 0, firstEdits = 0, edit = 0, free = 0;  // edit: all, first pair included
    double farEdit = 0;                                             // the edits far apart
    size_t elements = 0, nameChars = 0, dataChars = 0;
    double Total() const { return read + walk + free; }
};

// Decodes the UTF-8 bytes and parses them, walks every element, edits the middle row and frees
// the document.
Figures RoundOurs(const std::string& bytes, const CString& expected, int rows) {
    Figures f;
    std::optional<COXMarkup> doc(std::in_place);
    f.read = Time([&] {
        const CString text = CString::FromUtf8(bytes);
        doc->SetDoc(text);
    });
    if (!doc->IsWellFormed()) {
        std::fprintf(stderr, "not well-formed: %ls\n", doc->GetError().GetString());
        std::exit(1);
    }
    f.walk = Time([&] {
        doc->ResetPos();
        for (;;) {
            if (doc->FindElem()) {
                ++f.elements;
                f.nameChars += doc->GetTagName().GetLength();
                f.dataChars += doc->GetData().GetLength();
                doc->IntoElem();
                continue;
            }
            if (!doc->OutOfElem())
                break;
        }
    });

    doc->ResetPos();
    doc->FindElem();
    doc->IntoElem();
    for (int r = 0; r <= rows / 2; ++r)
        doc->FindElem();
    auto editPair = [&] {
        doc->AddChildElem(L"extra", L"added value");
        doc->IntoElem();
        doc->RemoveElem();
        doc->OutOfElem();
    };
    f.firstEdits = Time(editPair);
    f.edit = f.firstEdits + Time([&] {
                 for (int i = 1; i < kEdits / 2; ++i)
                     editPair();
             });

    // The rows of the edits far apart, saved by name before the clock, as a caller keeps them.
    auto rowName = [](int r) { return L"row" + CString(std::to_wstring(r).c_str()); };
    std::vector<bool> edited(rows);
    std::vector<CString> names;
    for (int i = 0; i < kEdits / 2; ++i) {
        edited[FarRow(i, rows)] = true;
        names.push_back(rowName(FarRow(i, rows)));
    }
    doc->ResetPos();
    doc->FindElem();
    doc->IntoElem();
    for (int r = 0; doc->FindElem(); ++r)
        if (edited[r])
            doc->SavePos(rowName(r));
    f.farEdit = Time([&] {
        for (int i = 0; i < kEdits / 2; ++i) {
            doc->RestorePos(names[i]);
            editPair();
        }
    });
    if (doc->GetDoc() != expected) {
        std::fprintf(stderr, "edits did not restore the text\n");
        std::exit(1);
    }
    f.free = Time([&] { doc.reset(); });
    return f;
}

void WalkPeer(xmlNodePtr node, Figures& f) {
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE)
            continue;
        ++f.elements;
        f.nameChars += std::strlen(reinterpret_cast<const char*>(node->name));
        bool hasElement = false;
        for (xmlNodePtr c = node->children; c && !hasElement; c = c->next)
            hasElement = c->type == XML_ELEMENT_NODE;
        if (hasElement) {
            WalkPeer(node->children, f);
        } else {
            xmlChar* content = xmlNodeGetContent(node);
            f.dataChars += content ? std::strlen(reinterpret_cast<const char*>(content)) : 0;
            xmlFree(content);
        }
    }
}

// The same work with libxml2.
Figures RoundPeer(const std::string& bytes, int rows) {
    Figures f;
    xmlDocPtr doc = nullptr;
    f.read = Time([&] {
        doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "bench.xml", nullptr,
                            XML_PARSE_NOBLANKS | XML_PARSE_NONET);
    });
    if (!doc) {
        std::fprintf(stderr, "libxml2 could not parse the document\n");
        std::exit(1);
    }
    f.walk = Time([&] { WalkPeer(xmlDocGetRootElement(doc), f); });

    xmlNodePtr row = xmlDocGetRootElement(doc)->children;
    for (int r = 0; r < rows / 2; ++r)
        row = row->next;
    auto editPair = [&] {
        xmlNodePtr added = xmlNewNode(nullptr, BAD_CAST "extra");
        xmlNodeSetContent(added, BAD_CAST "added value");
        xmlAddChild(row, added);
        xmlUnlinkNode(added);
        xmlFreeNode(added);
    };
    f.firstEdits = Time(editPair);
    f.edit = f.firstEdits + Time([&] {
                 for (int i = 1; i < kEdits / 2; ++i)
                     editPair();
             });

    std::vector<xmlNodePtr> rowsByIndex;
    for (xmlNodePtr n = xmlDocGetRootElement(doc)->children; n; n = n->next)
        rowsByIndex.push_back(n);
    f.farEdit = Time([&] {
        for (int i = 0; i < kEdits / 2; ++i) {
            row = rowsByIndex[FarRow(i, rows)];
            editPair();
        }
    });
    f.free = Time([&] { xmlFreeDoc(doc); });
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    bench::PrintLoadAverage();
    const int rows = argc > 1 ? std::max(2, std::atoi(argv[1])) : 100000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    xmlInitParser();
    const std::string bytes = MakeDocument(rows);
    const CString expected = CString::FromUtf8(bytes);
    std::printf("document: %d rows of 8 fields, %.1f MB, best of %d alternating rounds\n", rows,
                bytes.size() / 1e6, rounds);

    std::vector<Figures> ours, peer;
    bench::AlternateRounds(rounds, {[&] { ours.push_back(RoundOurs(bytes, expected, rows)); },
                                    [&] { peer.push_back(RoundPeer(bytes, rows)); }});
    const Figures& o = bench::BestRound(ours);
    const Figures& p = bench::BestRound(peer);
    std::printf("walked: COXMarkup %zu elements, %zu name and %zu text characters; libxml2 %zu, %zu, %zu\n",
                o.elements, o.nameChars, o.dataChars, p.elements, p.nameChars, p.dataChars);
    std::printf("COXMarkup decode + SetDoc:     %8.1f ms\n", o.read * 1e3);
    std::printf("COXMarkup walk:                %8.1f ms\n", o.walk * 1e3);
    std::printf("COXMarkup free:                %8.1f ms\n", o.free * 1e3);
    std::printf("COXMarkup %d edits:          %8.3f ms (first two %.3f ms)\n", kEdits, o.edit * 1e3,
                o.firstEdits * 1e3);
    std::printf("COXMarkup %d edits far apart: %8.3f ms\n", kEdits, o.farEdit * 1e3);
    std::printf("libxml2 xmlReadMemory:         %8.1f ms\n", p.read * 1e3);
    std::printf("libxml2 walk:                  %8.1f ms\n", p.walk * 1e3);
    std::printf("libxml2 xmlFreeDoc:            %8.1f ms\n", p.free * 1e3);
    std::printf("libxml2 %d edits:            %8.3f ms (first two %.3f ms)\n", kEdits, p.edit * 1e3,
                p.firstEdits * 1e3);
    std::printf("libxml2 %d edits far apart:   %8.3f ms\n", kEdits, p.farEdit * 1e3);
    std::printf("parse ratio (read + walk + free): %.2f\n", p.Total() / o.Total());
    std::printf("edit ratio (%d edits): %.4f\n", kEdits, p.edit / o.edit);
    std::printf("edit ratio after the first two: %.2f\n",
                (p.edit - p.firstEdits) / std::max(o.edit - o.firstEdits, 1e-9));
    std::printf("edit ratio far apart (%d edits): %.4f\n", kEdits, p.farEdit / std::max(o.farEdit, 1e-9));
    // The edits' own headline: all 2,000 edits of each side's best round by edit time.
    auto bestEdits = [](const std::vector<Figures>& side) {
        double best = 1e300;
        for (const Figures& f : side)
            best = std::min(best, f.edit + f.farEdit);
        return std::max(best, 1e-9);
    };
    const double oursEdits = bestEdits(ours), peerEdits = bestEdits(peer);
    std::printf("edits (%d in one place and %d far apart, best round): COXMarkup %.3f ms, libxml2 %.3f ms\n",
                kEdits, kEdits, oursEdits * 1e3, peerEdits * 1e3);
    std::printf("edit ratio: %.2f\n", peerEdits / oursEdits);
    std::printf("ratio: %.2f\n", p.Total() / o.Total());
    xmlCleanupParser();
    return 0;
}
