// XML document benchmark: COXMarkup against libxml2 on the same generated document of
// 100,000 rows of 8 fields (about 20 MB). Times the parse, a walk over every element that
// reads each name and each leaf's text, and 100 child additions and removals in the middle
// row. Prints "ratio: X" last: libxml2's parse + walk time over ours (higher is better).
// Usage: bench_xml_document [rows]
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "OrvoCmnDll/markup/OXMarkup.h"
#include "OrvoPlatform/core/CodePage.h"

namespace {

constexpr int kEdits = 100;
constexpr int kRepeats = 3;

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

double Seconds(const std::function<void()>& work) {
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Figures {
    double parse = 1e9, walk = 1e9, edit = 0;
    size_t elements = 0, nameChars = 0, dataChars = 0;
};

Figures RunOurs(const std::string& bytes, int rows) {
    Figures f;
    const CString text(Utf8ToWide(bytes));
    COXMarkup doc;
    for (int i = 0; i < kRepeats; ++i)
        f.parse = std::min(f.parse, Seconds([&] { doc.SetDoc(text); }));
    if (!doc.IsWellFormed()) {
        std::fprintf(stderr, "not well-formed: %ls\n", doc.GetError().GetString());
        std::exit(1);
    }
    for (int i = 0; i < kRepeats; ++i) {
        size_t elements = 0, nameChars = 0, dataChars = 0;
        f.walk = std::min(f.walk, Seconds([&] {
                              doc.ResetPos();
                              for (;;) {
                                  if (doc.FindElem()) {
                                      ++elements;
                                      nameChars += doc.GetTagName().GetLength();
                                      dataChars += doc.GetData().GetLength();
                                      doc.IntoElem();
                                      continue;
                                  }
                                  if (!doc.OutOfElem())
                                      break;
                              }
                          }));
        f.elements = elements;
        f.nameChars = nameChars;
        f.dataChars = dataChars;
    }

    doc.ResetPos();
    doc.FindElem();
    doc.IntoElem();
    for (int r = 0; r <= rows / 2; ++r)
        doc.FindElem();
    f.edit = Seconds([&] {
        for (int i = 0; i < kEdits; ++i) {
            doc.AddChildElem(L"extra", L"added value");
            doc.IntoElem();
            doc.RemoveElem();
            doc.OutOfElem();
        }
    });
    if (doc.GetDoc() != text) {
        std::fprintf(stderr, "edits did not restore the text\n");
        std::exit(1);
    }
    return f;
}

void WalkPeer(xmlNodePtr node, size_t& elements, size_t& nameChars, size_t& dataChars) {
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE)
            continue;
        ++elements;
        nameChars += std::strlen(reinterpret_cast<const char*>(node->name));
        bool hasElement = false;
        for (xmlNodePtr c = node->children; c && !hasElement; c = c->next)
            hasElement = c->type == XML_ELEMENT_NODE;
        if (hasElement) {
            WalkPeer(node->children, elements, nameChars, dataChars);
        } else {
            xmlChar* content = xmlNodeGetContent(node);
            dataChars += content ? std::strlen(reinterpret_cast<const char*>(content)) : 0;
            xmlFree(content);
        }
    }
}

Figures RunPeer(const std::string& bytes, int rows) {
    Figures f;
    xmlDocPtr doc = nullptr;
    for (int i = 0; i < kRepeats; ++i) {
        if (doc)
            xmlFreeDoc(doc);
        f.parse = std::min(f.parse, Seconds([&] {
                               doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "bench.xml",
                                                   nullptr, XML_PARSE_NOBLANKS | XML_PARSE_NONET);
                           }));
    }
    if (!doc) {
        std::fprintf(stderr, "libxml2 could not parse the document\n");
        std::exit(1);
    }
    for (int i = 0; i < kRepeats; ++i) {
        size_t elements = 0, nameChars = 0, dataChars = 0;
        f.walk = std::min(
            f.walk, Seconds([&] { WalkPeer(xmlDocGetRootElement(doc), elements, nameChars, dataChars); }));
        f.elements = elements;
        f.nameChars = nameChars;
        f.dataChars = dataChars;
    }

    xmlNodePtr row = xmlDocGetRootElement(doc)->children;
    for (int r = 0; r < rows / 2; ++r)
        row = row->next;
    f.edit = Seconds([&] {
        for (int i = 0; i < kEdits; ++i) {
            xmlNodePtr added = xmlNewNode(nullptr, BAD_CAST "extra");
            xmlNodeSetContent(added, BAD_CAST "added value");
            xmlAddChild(row, added);
            xmlUnlinkNode(added);
            xmlFreeNode(added);
        }
    });
    xmlFreeDoc(doc);
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    const int rows = argc > 1 ? std::max(2, std::atoi(argv[1])) : 100000;
    xmlInitParser();
    const std::string bytes = MakeDocument(rows);
    std::printf("document: %d rows of 8 fields, %.1f MB\n", rows, bytes.size() / 1e6);

    Figures ours = RunOurs(bytes, rows);
    Figures peer = RunPeer(bytes, rows);
    std::printf("walked: COXMarkup %zu elements, %zu name and %zu text characters; libxml2 %zu, %zu, %zu\n",
                ours.elements, ours.nameChars, ours.dataChars, peer.elements, peer.nameChars, peer.dataChars);
    std::printf("COXMarkup parse (SetDoc): %8.1f ms\n", ours.parse * 1e3);
    std::printf("COXMarkup walk:           %8.1f ms\n", ours.walk * 1e3);
    std::printf("COXMarkup %d edits:      %8.1f ms\n", kEdits, ours.edit * 1e3);
    std::printf("libxml2 parse (xmlReadMemory): %8.1f ms\n", peer.parse * 1e3);
    std::printf("libxml2 walk:                  %8.1f ms\n", peer.walk * 1e3);
    std::printf("libxml2 %d edits:             %8.1f ms\n", kEdits, peer.edit * 1e3);
    std::printf("edit ratio: %.2g\n", peer.edit / ours.edit);
    std::printf("ratio: %.2f\n", (peer.parse + peer.walk) / (ours.parse + ours.walk));
    xmlCleanupParser();
    return 0;
}
