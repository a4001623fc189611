// The XML forms of record sets: the full form of columns and rows and the rows-only form.
#include <memory>

#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXMarkup.h"
#include "OrvoCmnDll/markup/OXXMLReader.h"
#include "OrvoCmnDll/markup/OXXMLResult.h"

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
    COXXMLResult result;
    result.FillWithProps(fields, L"FIELD", 1);
    result.FillWithProps(*this, L"RECORD", 1);
    return result.TakeDoc();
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
    COXXMLResult result;
    result.FillWithProps(*this, L"RECORD", 1);
    return result.TakeDoc();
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
