// The XML forms of record sets: the full form of columns and rows and the rows-only form.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/foundation/OXXmlName.h"
#include "OrvoCmnDll/markup/OXMarkup.h"
#include "OrvoCmnDll/markup/OXXMLReader.h"
#include "OrvoPlatform/core/PageMemory.h"

namespace {

// Calls take(bag) with each row of the list element under the document's root, in order. The
// document is back in its position afterwards.
template <class Take>
void ReadRows(COXMarkup& doc, const wchar_t* list, Take take) {
    COXXMLReader reader(&doc, list, 1);
    for (; !reader.End(); reader.MoveNext()) {
        auto bag = std::make_unique<COXObject>();
        reader.FillToPropertys(bag.get());
        take(std::move(bag));
    }
}

// The record set's XML is written straight into one text, exactly as COXXMLResult lays out the
// same lists: one element per line ended by CR LF, an empty element as "<name/>", values with
// "<", ">" and "&" escaped (up to a zero character), a pair with an empty key left out.
// The document is walked twice through Layout, first to measure it and then to append it to
// text that already has room for all of it, so a large set's text is written once, never copied
// to grow, and its memory touched once.

using namespace std::string_view_literals;

// "<", ">", "&" and the zero that ends a value.
inline bool IsSpecial(wchar_t c) {
    constexpr uint64_t kSpecial = (uint64_t{1} << L'<') | (uint64_t{1} << L'>') | (uint64_t{1} << L'&') | 1u;
    return static_cast<uint32_t>(c) < 64 && ((kSpecial >> static_cast<uint32_t>(c)) & 1) != 0;
}

// The first walk: counts the characters and notes, value by value, which values are written as
// they are.
class Measure {
public:
    void Put(std::wstring_view text) { m_length += text.size(); }
    void Value(std::wstring_view value) {
        size_t length = value.size();
        size_t escapes = 0;
        for (size_t i = 0; i < value.size(); ++i) {
            const wchar_t c = value[i];
            if (!IsSpecial(c))
                continue;
            if (c == 0) {
                length = i;
                break;
            }
            escapes += c == L'&' ? 4 : 3;
        }
        m_plain.push_back(escapes == 0 && length == value.size());
        m_length += length + escapes;
    }

    size_t Length() const { return m_length; }
    const std::vector<bool>& Plain() const { return m_plain; }

private:
    size_t m_length = 0;
    std::vector<bool> m_plain;
};

// The second walk: appends the text the first walk measured.
class Write {
public:
    Write(std::wstring& out, const std::vector<bool>& plain) : m_out(out), m_plain(plain) {}

    void Put(std::wstring_view text) { m_out.append(text); }
    void Value(std::wstring_view value) {
        if (m_plain[m_next++]) {
            m_out.append(value);
            return;
        }
        size_t run = 0;
        for (size_t i = 0; i < value.size(); ++i) {
            const wchar_t c = value[i];
            if (!IsSpecial(c))
                continue;
            m_out.append(value.substr(run, i - run));
            if (c == 0)
                return;
            m_out.append(c == L'<' ? L"&lt;"sv : c == L'>' ? L"&gt;"sv : L"&amp;"sv);
            run = i + 1;
        }
        m_out.append(value.substr(run));
    }

private:
    std::wstring& m_out;
    const std::vector<bool>& m_plain;
    size_t m_next = 0;
};

using Rows = CArray<COXObject*, COXObject*>;

struct NamedList {
    const Rows& rows;
    std::wstring_view name;
};

// The elements of the document, the same for either walk.
class Layout {
public:
    template <class Sink>
    void Document(Sink& sink, std::initializer_list<NamedList> lists) {
        sink.Put(L"<ROOT>\r\n"sv);
        for (const NamedList& list : lists)
            List(sink, list.rows, list.name);
        sink.Put(L"</ROOT>\r\n"sv);
    }

private:
    template <class Sink>
    void List(Sink& sink, const Rows& rows, std::wstring_view name) {
        if (rows.GetSize() == 0) {
            Empty(sink, name);
            return;
        }
        Open(sink, name);
        m_item.assign(name);
        m_item += L"_ITEM"sv;
        for (COXObject* row : rows) {
            size_t pairs = 0;
            if (row)
                row->ForEach([&](const CString& key, const CString& value) {
                    if (key.IsEmpty())
                        return;
                    if (pairs == 0)
                        Open(sink, m_item);
                    Pair(sink, TagName(pairs++, key), value.view());
                });
            if (pairs == 0)
                Empty(sink, m_item);
            else
                Close(sink, m_item);
        }
        Close(sink, name);
    }

    template <class Sink>
    static void Pair(Sink& sink, std::wstring_view tag, std::wstring_view value) {
        if (value.empty() || value[0] == 0) {
            Empty(sink, tag);
            return;
        }
        sink.Put(L"<"sv);
        sink.Put(tag);
        sink.Put(L">"sv);
        sink.Value(value);
        Close(sink, tag);
    }

    template <class Sink>
    static void Open(Sink& sink, std::wstring_view name) {
        sink.Put(L"<"sv);
        sink.Put(name);
        sink.Put(L">\r\n"sv);
    }
    template <class Sink>
    static void Close(Sink& sink, std::wstring_view name) {
        sink.Put(L"</"sv);
        sink.Put(name);
        sink.Put(L">\r\n"sv);
    }
    template <class Sink>
    static void Empty(Sink& sink, std::wstring_view name) {
        sink.Put(L"<"sv);
        sink.Put(name);
        sink.Put(L"/>\r\n"sv);
    }

    static bool SameText(std::wstring_view a, std::wstring_view b) {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i] != b[i])
                return false;
        return true;
    }

    // The tag of a row's index-th written pair. Rows mostly hold the same keys in the same
    // order, so the row before's tag at that index is taken again when its key is the same.
    std::wstring_view TagName(size_t index, const CString& key) {
        if (index >= m_tags.size())
            m_tags.resize(index + 1);
        auto& [cachedKey, tag] = m_tags[index];
        if (!SameText(cachedKey.view(), key.view())) {
            cachedKey = key;
            tag = IsPlainTagName(key) ? key : KeyToTagName(key);
        }
        return tag.view();
    }

    std::wstring m_item;
    std::vector<std::pair<CString, CString>> m_tags;
};

// The document of the lists, in order, under "ROOT".
CString WriteDocument(std::initializer_list<NamedList> lists) {
    Layout layout;
    Measure measure;
    layout.Document(measure, lists);
    std::wstring xml;
    xml.reserve(measure.Length());
    AdviseHugePages(xml.data(), measure.Length() * sizeof(wchar_t));
    Write write(xml, measure.Plain());
    layout.Document(write, lists);
    return CString(std::move(xml));
}

}  // namespace

int COXRecordSet::AddRecord(const wchar_t* xml) {
    auto row = std::make_unique<COXObject>();
    COXStringHelper::ParseProperty(xml, row.get(), 0);
    int index = static_cast<int>(Add(row.get()));
    row.release();
    return index;
}

CString COXRecordSet::ToXML() {
    Rows fields;
    for (COXField& field : m_arrFields)
        fields.Add(&field);
    return WriteDocument({{fields, L"FIELD"}, {*this, L"RECORD"}});
}

int COXRecordSet::InitFromXML(const wchar_t* xml, CString* error) {
    RemoveAll();
    RemoveAllFields();
    ResetCursor();
    COXMarkup doc;
    if (!doc.SetDoc(xml)) {
        if (error)
            *error = doc.GetError();
        return 0;
    }
    ReadRows(doc, L"FIELD", [this](std::unique_ptr<COXObject> bag) {
        COXField field;
        field.Append(*bag);
        m_arrFields.Add(field);
    });
    ReadRows(doc, L"RECORD", [this](std::unique_ptr<COXObject> bag) {
        Add(bag.get());
        bag.release();
    });
    ResetCursor();
    return 1;
}

CString COXRecordSet::RecordsToXML() {
    if (GetCount() == 0)
        return CString();
    return WriteDocument({{*this, L"RECORD"}});
}

int COXRecordSet::RecordsFormXML(const wchar_t* xml) {
    if (!xml || !*xml)
        return 0;
    COXMarkup doc;
    doc.SetDoc(xml);
    RemoveAll();
    ResetCursor();
    ReadRows(doc, L"RECORD", [this](std::unique_ptr<COXObject> bag) {
        Add(bag.get());
        bag.release();
    });
    ResetCursor();
    return 1;
}
