// The ODBC back end of COXDBRecordReader: the rows of the query held in a COXOdbcResult.
#include "OvAppDBAMod/DBReaderBackends.h"
#include "OvAppDBAMod/OXOdbcResult.h"

namespace {

// m_row is the cursor over rows already in memory: it starts on row 0, and only MoveNext moves it.
// The result must not be null, as the methods use it without a test.
class OdbcBackend : public COXDBRecordReader::Backend {
public:
    explicit OdbcBackend(std::unique_ptr<COXOdbcResult> result) : m_result(std::move(result)) {}

    int MoveNext(bool first) override {
        // The first call stays on row 0. With 2 rows, three calls leave m_row at 0, 1 and 2, and
        // the third returns 0.
        if (!first)
            ++m_row;
        return m_row < m_result->RowCount() ? 1 : 0;
    }
    int FieldCount() override { return m_result->FieldCount(); }
    int RecordCount() override { return m_result->RowCount(); }
    CString FieldName(int index) override { return m_result->FieldName(index); }
    CString FieldValue(int index) override {
        // Past the last row the result is not asked, so the text is empty.
        return m_row < m_result->RowCount() ? m_result->Value(m_row, index) : CString();
    }
    CString TakeFieldValue(int index) override {
        return m_row < m_result->RowCount() ? m_result->TakeValue(m_row, index) : CString();
    }
    // A name the result lacks gives empty text.
    CString FieldValue(const wchar_t* name) override {
        int index = m_result->FindColumn(name);
        return index < 0 ? CString() : FieldValue(index);
    }

private:
    std::unique_ptr<COXOdbcResult> m_result;
    int m_row = 0;
};

}  // namespace

std::unique_ptr<COXDBRecordReader::Backend> MakeOdbcReaderBackend(std::unique_ptr<COXOdbcResult> result) {
    return std::make_unique<OdbcBackend>(std::move(result));
}
