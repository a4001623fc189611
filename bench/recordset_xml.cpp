// Record-set XML benchmark: COXRecordSet::ToXML then InitFromXML of 100,000 rows of 8 columns,
// against libxml2 on the same rows: the same document built with xmlTextWriter, then read with
// xmlReadMemory and walked into a vector of maps. Each side frees what it made inside its own
// time; rounds alternate between the sides and each side's best round counts. Each side keeps the
// document it wrote as it wrote it (ours the text ToXML returns, libxml2 its buffer's bytes) until
// it has read it back. Each round starts with the heap's free memory given back to the system, so
// each side pays for the memory it touches and no round reuses memory another left touched. Prints "ratio: X"
// last: libxml2's write + read time over ours (higher is better). With --dump it writes ours once to a file
// instead (ToXML, then RecordsToXML, as UTF-8), to compare the text of two builds byte for byte. Usage:
// bench_recordset_xml [rows] [rounds] [--dump file]
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlwriter.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OrvoCmnDll/foundation/OXRecordSet.h"

#include "BenchSupport.h"

namespace {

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

using bench::Time;

// One round of one side: the write makes the document, the read builds the rows back from it
// and frees them; the document is freed inside the read's time.
struct Figures {
    double write = 0, read = 0;
    size_t bytes = 0, rows = 0, values = 0;
    double Total() const { return write + read; }
};

// The record set the rows and fields make.
std::unique_ptr<COXRecordSet> MakeRecordSet(const std::vector<Row>& table,
                                            const std::vector<Row>& fieldRows) {
    auto set = std::make_unique<COXRecordSet>();
    for (const Row& field : fieldRows) {
        COXField column;
        for (const auto& [key, value] : field)
            column.SetAt(CString::FromUtf8(key), CString::FromUtf8(value));
        set->GetFields()->Add(column);
    }
    for (const Row& row : table) {
        auto* bag = new COXObject;
        for (const auto& [key, value] : row)
            bag->SetAt(CString::FromUtf8(key), CString::FromUtf8(value));
        set->Add(bag);
    }
    return set;
}

Figures RoundOurs(COXRecordSet& set, size_t fieldCount) {
    malloc_trim(0);  // no side writes into memory a round before it left touched
    Figures f;
    std::optional<CString> xml;
    f.write = Time([&] { xml = set.ToXML(); });
    f.bytes = static_cast<size_t>(xml->GetLength()) * sizeof(wchar_t);
    f.read = Time([&] {
        COXRecordSet back;
        back.InitFromXML(*xml, nullptr);
        xml.reset();
        f.rows = static_cast<size_t>(back.GetCount());
        for (int r = 0; r < back.GetCount(); ++r)
            f.values += static_cast<size_t>(back.GetAt(r)->GetCount());
        if (back.GetFieldsCount() != static_cast<int>(fieldCount)) {
            std::fprintf(stderr, "columns lost\n");
            std::exit(1);
        }
    });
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

// libxml2's document: the bytes its buffer holds, handed over without a copy.
struct XmlFree {
    void operator()(xmlChar* bytes) const { xmlFree(bytes); }
};
struct PeerText {
    std::unique_ptr<xmlChar, XmlFree> bytes;
    size_t size = 0;
};

PeerText WritePeer(const std::vector<Row>& table, const std::vector<Row>& fields) {
    xmlBufferPtr buffer = xmlBufferCreate();
    xmlTextWriterPtr writer = xmlNewTextWriterMemory(buffer, 0);
    xmlTextWriterStartDocument(writer, nullptr, "UTF-8", nullptr);
    xmlTextWriterStartElement(writer, BAD_CAST "ROOT");
    WriteList(writer, "FIELD", fields);
    WriteList(writer, "RECORD", table);
    xmlTextWriterEndElement(writer);
    xmlTextWriterEndDocument(writer);
    xmlFreeTextWriter(writer);
    PeerText text;
    text.size = static_cast<size_t>(xmlBufferLength(buffer));
    text.bytes.reset(xmlBufferDetach(buffer));
    xmlBufferFree(buffer);
    if (!text.bytes) {
        std::fprintf(stderr, "libxml2 did not hand over its buffer\n");
        std::exit(1);
    }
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

Figures RoundPeer(const std::vector<Row>& table, const std::vector<Row>& fields) {
    malloc_trim(0);
    Figures f;
    std::optional<PeerText> xml;
    f.write = Time([&] { xml = WritePeer(table, fields); });
    f.bytes = xml->size;
    f.read = Time([&] {
        xmlDocPtr doc = xmlReadMemory(reinterpret_cast<const char*>(xml->bytes.get()),
                                      static_cast<int>(xml->size), "rows.xml", nullptr, XML_PARSE_NONET);
        xml.reset();
        if (!doc) {
            std::fprintf(stderr, "libxml2 could not read its own document\n");
            std::exit(1);
        }
        std::vector<Row> columns, rows;
        xmlNodePtr root = xmlDocGetRootElement(doc);
        ReadList(root, "FIELD", columns);
        ReadList(root, "RECORD", rows);
        xmlFreeDoc(doc);
        f.rows = rows.size();
        for (const Row& row : rows)
            f.values += row.size();
    });
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    bench::PrintLoadAverage();
    std::vector<std::string> args(argv + 1, argv + argc);
    const std::string dump = bench::TakeOption(args, "--dump");
    const int rows = !args.empty() ? std::max(1, std::atoi(args[0].c_str())) : 100000;
    const int rounds = args.size() > 1 ? std::max(1, std::atoi(args[1].c_str())) : 5;
    xmlInitParser();
    const std::vector<Row> table = MakeRows(rows);
    const std::vector<Row> fields = MakeFields();
    std::unique_ptr<COXRecordSet> set = MakeRecordSet(table, fields);
    if (!dump.empty()) {
        std::ofstream out(dump, std::ios::binary);
        out << set->ToXML().ToUtf8().str() << set->RecordsToXML().ToUtf8().str();
        std::printf("rows: %d, written to %s\n", rows, dump.c_str());
        return out ? 0 : 1;
    }

    std::vector<Figures> ours, peer;
    bench::AlternateRounds(rounds, {[&] { ours.push_back(RoundOurs(*set, fields.size())); },
                                    [&] { peer.push_back(RoundPeer(table, fields)); }});
    const Figures& o = bench::BestRound(ours);
    const Figures& p = bench::BestRound(peer);
    if (o.rows != table.size() || p.rows != table.size() || o.values != p.values) {
        std::fprintf(stderr, "rows read back differ: ours %zu rows %zu values, libxml2 %zu rows %zu values\n",
                     o.rows, o.values, p.rows, p.values);
        return 1;
    }
    std::printf(
        "record set: %d rows of %zu columns; document %.1f MB (UTF-32), %.1f MB (libxml2, UTF-8); "
        "best of %d alternating rounds\n",
        rows, std::size(kColumns), o.bytes / 1e6, p.bytes / 1e6, rounds);
    std::printf("COXRecordSet::ToXML:       %8.1f ms\n", o.write * 1e3);
    std::printf("COXRecordSet::InitFromXML: %8.1f ms\n", o.read * 1e3);
    std::printf("libxml2 xmlTextWriter:     %8.1f ms\n", p.write * 1e3);
    std::printf("libxml2 read + walk:       %8.1f ms\n", p.read * 1e3);
    std::printf("write ratio: %.2f\n", p.write / o.write);
    std::printf("read ratio: %.2f\n", p.read / o.read);
    std::printf("ratio: %.2f\n", p.Total() / o.Total());
    xmlCleanupParser();
    return 0;
}
