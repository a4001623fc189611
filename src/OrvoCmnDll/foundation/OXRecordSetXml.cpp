// The XML forms of record sets: the full form of columns and rows and the rows-only form.
#include <cwchar>
#include <memory>
#include <string>
#include <string_view>

#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/foundation/OXXmlName.h"
#include "OrvoCmnDll/markup/OXMarkup.h"
#include "OrvoCmnDll/markup/OXXMLReader.h"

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
class ListWriter {
public:
    explicit ListWriter(std::wstring& out) : m_out(out) {}

    void List(const CArray<COXObject*, COXObject*>& rows, std::wstring_view name) {
        if (rows.GetSize() == 0) {
            Empty(name);
            return;
        }
        Reserve(rows, name.size());
        Open(name);
        m_item.assign(name);
        m_item += L"_ITEM";
        for (COXObject* row : rows) {
            const size_t start = m_out.size();
            Open(m_item);
            bool any = false;
            if (row)
                row->ForEach([&](const CString& key, const CString& value) { any |= Pair(key, value); });
            if (any) {
                Close(m_item);
            } else {
                m_out.resize(start);
                Empty(m_item);
            }
        }
        Close(name);
    }

private:
    void Open(std::wstring_view name) {
        m_out += L'<';
        m_out += name;
        m_out += L">\r\n";
    }
    void Close(std::wstring_view name) {
        m_out += L"</";
        m_out += name;
        m_out += L">\r\n";
    }
    void Empty(std::wstring_view name) {
        m_out += L'<';
        m_out += name;
        m_out += L"/>\r\n";
    }

    bool Pair(const CString& key, const CString& value) {
        if (key.IsEmpty())
            return false;
        std::wstring_view tag = key.view();
        CString escaped;
        if (!IsPlainTagName(key)) {
            escaped = KeyToTagName(key);
            tag = escaped.view();
        }
        const wchar_t* text = value.GetString();
        const size_t length = std::wcslen(text);
        if (length == 0) {
            Empty(tag);
            return true;
        }
        m_out += L'<';
        m_out += tag;
        m_out += L'>';
        size_t plain = 0;
        for (size_t i = 0; i < length; ++i) {
            const wchar_t c = text[i];
            if (c > L'>' || (c != L'<' && c != L'>' && c != L'&'))
                continue;
            m_out.append(text + plain, i - plain);
            m_out += c == L'<' ? L"&lt;" : c == L'>' ? L"&gt;" : L"&amp;";
            plain = i + 1;
        }
        m_out.append(text + plain, length - plain);
        m_out += L"</";
        m_out += tag;
        m_out += L">\r\n";
        return true;
    }

    // Room for the list, its values' escapes aside, so the text grows about once.
    void Reserve(const CArray<COXObject*, COXObject*>& rows, size_t nameLength) {
        size_t length = m_out.size() + 2 * nameLength + 8;
        for (COXObject* row : rows) {
            length += 2 * nameLength + 20;
            if (row)
                row->ForEach([&length](const CString& key, const CString& value) {
                    length +=
                        2 * static_cast<size_t>(key.GetLength()) + static_cast<size_t>(value.GetLength()) + 7;
                });
        }
        m_out.reserve(length);
    }

    std::wstring& m_out;
    std::wstring m_item;
};

}  // namespace

int COXRecordSet::AddRecord(const wchar_t* xml) {
    auto row = std::make_unique<COXObject>();
    COXStringHelper::ParseProperty(xml, row.get(), 0);
    int index = static_cast<int>(Add(row.get()));
    row.release();
    return index;
}

CString COXRecordSet::ToXML() {
    CArray<COXObject*, COXObject*> fields;
    for (COXField& field : m_arrFields)
        fields.Add(&field);
    std::wstring xml = L"<ROOT>\r\n";
    ListWriter writer(xml);
    writer.List(fields, L"FIELD");
    writer.List(*this, L"RECORD");
    xml += L"</ROOT>\r\n";
    return CString(std::move(xml));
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
    std::wstring xml = L"<ROOT>\r\n";
    ListWriter(xml).List(*this, L"RECORD");
    xml += L"</ROOT>\r\n";
    return CString(std::move(xml));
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
