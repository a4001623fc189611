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
// better). With --dump it runs a scripted series of edits and reads instead (pseudo-random over
// a document of the given rows, and over a few ill-formed ones) and writes every result and the
// documents to a file, to compare two builds byte for byte.
// Usage: bench_xml_document [rows] [rounds] [--dump file]
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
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

// The scripted edits of --dump: each step's result and what it reads go to out, so that a
// stale offset or a changed text shows as a difference. GetDoc joins the pieces of the text, so
// it is asked only now and then.
void DumpScript(COXMarkup& doc, int steps, unsigned seed, std::wstring& out) {
    auto next = [&seed](int n) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % static_cast<unsigned>(std::max(1, n)));
    };
    auto goToRow = [&](int r) {
        doc.ResetPos();
        doc.FindElem();
        doc.IntoElem();
        for (int i = 0; i <= r && doc.FindElem(); ++i) {
        }
    };
    auto number = [](int n) { return CString(std::to_wstring(n).c_str()); };
    int rows = 0;
    doc.ResetPos();
    doc.FindElem();
    doc.IntoElem();
    while (doc.FindElem())
        ++rows;
    for (int i = 0; i < steps; ++i) {
        const int r = next(rows + 1);
        goToRow(r);
        if (next(3) == 0)
            doc.FindChildElem(next(2) ? L"title" : L"extra");
        bool ok = false;
        switch (next(20)) {
            case 0:
                ok = doc.AddChildElem(L"extra", L"added <" + number(i) + L"> & more");
                break;
            case 1:
                ok = doc.InsertChildElem(L"extra", i);
                break;
            case 2:
                ok = doc.AddElem(L"row", L"new row " + number(i));
                break;
            case 3:
                ok = doc.InsertElem(L"row");
                break;
            case 4:
                ok = doc.RemoveElem();
                break;
            case 5:
                ok = doc.RemoveChildElem();
                break;
            case 6:
                ok = doc.SetAttrib(L"id", L"\"" + number(i) + L"\" & '");
                break;
            case 7:
                ok = doc.SetChildAttrib(L"mark", i);
                break;
            case 8:
                ok = doc.SetChildData(L"data " + number(i));
                break;
            case 9:
                ok = doc.SetData(L"<only text>", next(2) ? COXMarkup::AF_CDATA : 0);
                break;
            case 10:
                ok = doc.AddSubDoc(L"<piece a=\"1\"><p>" + number(i) + L"</p><q/></piece>");
                break;
            case 11:
                ok = doc.AddChildSubDoc(L"<a><b>x</a>");
                break;
            case 12:
                ok = doc.InsertNode(COXMarkup::XNT_COMMENT, L" note " + number(i) + L" ");
                break;
            case 13:
                ok = doc.AddNode(COXMarkup::XNT_TEXT, L"loose & text");
                break;
            case 14:
                ok = doc.SetElemContent(L"<title>T</title><extra/>");
                break;
            case 15:
                ok = doc.SavePos(L"p" + number(r)) && doc.RestorePos(L"p" + number(next(rows + 1)));
                break;
            case 16:
                ok = doc.AddChildElem(L"extra") && doc.IntoElem() && doc.RemoveElem() && doc.OutOfElem();
                break;
            case 17:
                ok = doc.FindNode() != 0;
                break;
            case 18:
                ok = doc.RemoveNode();
                break;
            default:
                if (i % 7 == 0)
                    out += doc.GetDoc().str();
                break;
        }
        out += std::to_wstring(i) + L" " + std::to_wstring(ok) + L" " + std::to_wstring(doc.GetNodeType()) +
               L" " + doc.GetTagName().str() + L"|" + doc.GetChildTagName().str() + L"|" +
               doc.GetSubDoc().str() + L"|" + doc.GetChildSubDoc().str() + L"|" + doc.GetData().str() + L"|" +
               doc.GetChildData().str() + L"|" + doc.GetAttrib(L"id").str() + L"|" +
               doc.GetAttribName(0).str() + L"|" + doc.GetElemContent().str() + L"\n";
    }
    out += doc.GetDoc().str() + L"\n";
    out += doc.IsWellFormed() ? L"well-formed\n" : L"ill-formed\n";
}

int Dump(const std::string& bytes, int rows, const std::string& path) {
    std::wstring out;
    {
        COXMarkup doc(CString::FromUtf8(bytes));
        DumpScript(doc, 4000, 1, out);
    }
    {
        // Built by appending, then edited.
        COXMarkup doc;
        doc.AddElem(L"rows");
        doc.IntoElem();
        for (int r = 0; r < rows; ++r) {
            doc.AddElem(L"row");
            doc.SetAttrib(L"id", r);
            doc.AddChildElem(L"title", L"Page " + CString(std::to_wstring(r).c_str()));
        }
        DumpScript(doc, 2000, 2, out);
    }
    const wchar_t* bad[] = {
        L"<rows><row>a < b<x></row><row/><row>c</rows>",
        L"<rows>\r\n<row id=x>1</row>\r\n</end>\r\n<row>2<!-- open",
        L"<rows><row><p>one<p>two</row><row a='1' b>t</row></rows><tail",
        L"text before<rows><row/></rows>text after",
    };
    for (unsigned k = 0; k < std::size(bad); ++k) {
        COXMarkup doc(bad[k]);
        DumpScript(doc, 300, 3 + k, out);
    }
    std::ofstream file(path, std::ios::binary);
    const CStringA utf8 = CString(out.c_str()).ToUtf8();
    file.write(utf8.GetString(), utf8.GetLength());
    std::printf("%zu characters written to %s\n", out.size(), path.c_str());
    return file ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    const std::string dump = bench::TakeOption(args, "--dump");
    bench::PrintLoadAverage();
    const int rows = args.size() > 0 ? std::max(2, std::atoi(args[0].c_str())) : 100000;
    const int rounds = args.size() > 1 ? std::max(1, std::atoi(args[1].c_str())) : 3;
    xmlInitParser();
    const std::string bytes = MakeDocument(rows);
    if (!dump.empty())
        return Dump(bytes, rows, dump);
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
