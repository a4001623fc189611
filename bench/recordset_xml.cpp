// Record-set XML benchmark: COXRecordSet::ToXML then InitFromXML of 100,000 rows of 8 columns,
// against libxml2 on the same rows: the same document built with xmlTextWriter, then read with
// xmlReadMemory and walked into a vector of maps. Prints "ratio: X" last: libxml2's write + read
// time over ours (higher is better).
// Usage: bench_recordset_xml [rows]
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlwriter.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoPlatform/core/CodePage.h"

namespace {

constexpr int kRepeats = 3;
const char* const kColumns[] = {"TITLE", "URL", "AUTHOR", "SOURCE", "PUBDATE", "SIZE", "STATE", "BODY"};

using Row = std::map<std::string, std::string>;

std::vector<Row> MakeRows(int rows) {
    std::vector<Row> table(rows);
    for (int r = 0; r < rows; ++r) {
        std::string n = std::to_string(r);
        table[r] = {{"TITLE", "Page " + n + " <news>"},
                    {"URL", "http://example.com/a/" + n + ".htm?x=1&y=2"},
                    {"AUTHOR", "W" + std::to_string(r % 97)},
                    {"SOURCE", "A & B"},
                    {"PUBDATE", "2024-05-" + std::to_string(10 + r % 20) + " 08:00:00"},
                    {"SIZE", std::to_string(r * 7 % 100000)},
                    {"STATE", "1"},
                    {"BODY", "Text of page " + n + ", gathered."}};
    }
    return table;
}

std::vector<Row> MakeFields() {
    std::vector<Row> fields;
    for (const char* name : kColumns)
        fields.push_back({{"FIELDNAME", name}, {"FIELDTYPE", "202"}, {"FIELDSIZE", "255"}});
    return fields;
}

double Seconds(const std::function<void()>& work) {
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Figures {
    double write = 1e9, read = 1e9;
    size_t bytes = 0, rows = 0, values = 0;
};

Figures RunOurs(const std::vector<Row>& table, const std::vector<Row>& fieldRows) {
    COXRecordSet set;
    for (const Row& field : fieldRows) {
        COXField column;
        for (const auto& [key, value] : field)
            column.SetAt(CString(Utf8ToWide(key)), CString(Utf8ToWide(value)));
        set.GetFields()->Add(column);
    }
    for (const Row& row : table) {
        auto* bag = new COXObject;
        for (const auto& [key, value] : row)
            bag->SetAt(CString(Utf8ToWide(key)), CString(Utf8ToWide(value)));
        set.Add(bag);
    }
    Figures f;
    CString xml;
    for (int i = 0; i < kRepeats; ++i)
        f.write = std::min(f.write, Seconds([&] { xml = set.ToXML(); }));
    f.bytes = xml.GetLength() * sizeof(wchar_t);
    for (int i = 0; i < kRepeats; ++i) {
        COXRecordSet back;
        f.read = std::min(f.read, Seconds([&] { back.InitFromXML(xml, nullptr); }));
        f.rows = back.GetCount();
        f.values = 0;
        for (int r = 0; r < back.GetCount(); ++r)
            f.values += back.GetAt(r)->GetCount();
        if (back.GetFieldsCount() != static_cast<int>(fieldRows.size())) {
            std::fprintf(stderr, "columns lost\n");
            std::exit(1);
        }
    }
    return f;
}

void WriteList(xmlTextWriterPtr writer, const char* list, const std::vector<Row>& rows) {
    std::string item = std::string(list) + "_ITEM";
    xmlTextWriterStartElement(writer, BAD_CAST list);
    for (const Row& row : rows) {
        xmlTextWriterStartElement(writer, BAD_CAST item.c_str());
        for (const auto& [key, value] : row)
            xmlTextWriterWriteElement(writer, BAD_CAST key.c_str(), BAD_CAST value.c_str());
        xmlTextWriterEndElement(writer);
    }
    xmlTextWriterEndElement(writer);
}

std::string WritePeer(const std::vector<Row>& table, const std::vector<Row>& fields) {
    xmlBufferPtr buffer = xmlBufferCreate();
    xmlTextWriterPtr writer = xmlNewTextWriterMemory(buffer, 0);
    xmlTextWriterStartDocument(writer, nullptr, "UTF-8", nullptr);
    xmlTextWriterStartElement(writer, BAD_CAST "ROOT");
    WriteList(writer, "FIELD", fields);
    WriteList(writer, "RECORD", table);
    xmlTextWriterEndElement(writer);
    xmlTextWriterEndDocument(writer);
    xmlFreeTextWriter(writer);
    std::string text(reinterpret_cast<const char*>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
    xmlBufferFree(buffer);
    return text;
}

// The item elements of the list element named list under root, as maps of name -> text.
void ReadList(xmlNodePtr root, const char* list, std::vector<Row>& out) {
    for (xmlNodePtr node = root->children; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE || xmlStrcmp(node->name, BAD_CAST list) != 0)
            continue;
        for (xmlNodePtr item = node->children; item; item = item->next) {
            if (item->type != XML_ELEMENT_NODE)
                continue;
            Row& row = out.emplace_back();
            for (xmlNodePtr field = item->children; field; field = field->next) {
                if (field->type != XML_ELEMENT_NODE)
                    continue;
                xmlChar* content = xmlNodeGetContent(field);
                row[reinterpret_cast<const char*>(field->name)] =
                    content ? reinterpret_cast<const char*>(content) : "";
                xmlFree(content);
            }
        }
        break;
    }
}

Figures RunPeer(const std::vector<Row>& table, const std::vector<Row>& fields) {
    Figures f;
    std::string xml;
    for (int i = 0; i < kRepeats; ++i)
        f.write = std::min(f.write, Seconds([&] { xml = WritePeer(table, fields); }));
    f.bytes = xml.size();
    for (int i = 0; i < kRepeats; ++i) {
        std::vector<Row> columns, rows;
        f.read = std::min(f.read, Seconds([&] {
                              xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()),
                                                            "rows.xml", nullptr, XML_PARSE_NONET);
                              if (!doc) {
                                  std::fprintf(stderr, "libxml2 could not read its own document\n");
                                  std::exit(1);
                              }
                              xmlNodePtr root = xmlDocGetRootElement(doc);
                              ReadList(root, "FIELD", columns);
                              ReadList(root, "RECORD", rows);
                              xmlFreeDoc(doc);
                          }));
        f.rows = rows.size();
        f.values = 0;
        for (const Row& row : rows)
            f.values += row.size();
    }
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    const int rows = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    xmlInitParser();
    const std::vector<Row> table = MakeRows(rows);
    const std::vector<Row> fields = MakeFields();

    Figures ours = RunOurs(table, fields);
    Figures peer = RunPeer(table, fields);
    if (ours.rows != table.size() || peer.rows != table.size() || ours.values != peer.values) {
        std::fprintf(stderr, "rows read back differ: ours %zu rows %zu values, libxml2 %zu rows %zu values\n",
                     ours.rows, ours.values, peer.rows, peer.values);
        return 1;
    }
    std::printf("record set: %d rows of %zu columns; document %.1f MB (UTF-32), %.1f MB (libxml2, UTF-8)\n",
                rows, std::size(kColumns), ours.bytes / 1e6, peer.bytes / 1e6);
    std::printf("COXRecordSet::ToXML:       %8.1f ms\n", ours.write * 1e3);
    std::printf("COXRecordSet::InitFromXML: %8.1f ms\n", ours.read * 1e3);
    std::printf("libxml2 xmlTextWriter:     %8.1f ms\n", peer.write * 1e3);
    std::printf("libxml2 read + walk:       %8.1f ms\n", peer.read * 1e3);
    std::printf("write ratio: %.2f\n", peer.write / ours.write);
    std::printf("read ratio: %.2f\n", peer.read / ours.read);
    std::printf("ratio: %.2f\n", (peer.write + peer.read) / (ours.write + ours.read));
    xmlCleanupParser();
    return 0;
}
