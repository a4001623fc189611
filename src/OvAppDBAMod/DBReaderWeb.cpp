// The web back end of COXDBRecordReader: the record set the remote database answered, owned.
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OvAppDBAMod/DBReaderBackends.h"

namespace {

// The rows are already in memory, so m_row is the whole cursor: MoveNext advances it, FieldValue
// reads through it, and RecordCount can be asked at any time without moving it.
class WebBackend : public COXDBRecordReader::Backend {
public:
    explicit WebBackend(std::unique_ptr<COXRecordSet> records) : m_records(std::move(records)) {}

    int MoveNext(bool first) override {
        // The first call leaves m_row at 0, so two rows answer 1, 1, then 0 with m_row at 2.
        if (!first)
            ++m_row;
        return m_row < m_records->GetCount() ? 1 : 0;
    }
    int FieldCount() override { return m_records->GetFieldsCount(); }
    int RecordCount() override { return m_records->GetCount(); }
    CString FieldName(int index) override { return m_records->GetFieldName(index); }
    // The lookup goes through the column's name, so two columns sharing a name give the same
    // value.
    CString FieldValue(int index) override { return FieldValue(m_records->GetFieldName(index).GetString()); }
    // A name the row lacks gives empty text.
    CString FieldValue(const wchar_t* name) override {
        // True for an empty set and once MoveNext has answered 0; GetAt then has no row to give.
        if (m_row >= m_records->GetCount())
            return CString();
        CString value;
        m_records->GetAt(m_row)->Lookup(name, value);
        return value;
    }

private:
    std::unique_ptr<COXRecordSet> m_records;
    int m_row = 0;
};

}  // namespace

std::unique_ptr<COXDBRecordReader::Backend> MakeWebReaderBackend(std::unique_ptr<COXRecordSet> records) {
    return std::make_unique<WebBackend>(std::move(records));
}
