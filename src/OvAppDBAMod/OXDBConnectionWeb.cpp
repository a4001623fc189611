// COXDBConnection over the remote web database (engine kind 6): every operation goes to its
// COXWebDBClient.
#include <memory>

#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvAppDBAMod/DBReaderBackends.h"
#include "OvAppDBAMod/DBStatementCache.h"
#include "OvAppDBAMod/OXDBConnection.h"

int COXDBConnection::OpenWeb(CString& text) {
    return m_web.OpenDBConnection(m_info, &text);
}

int COXDBConnection::ExecuteWeb(const CString& sql, CString& text, int* affected) {
    return m_web.ExecuteSQL(sql, &text, affected);
}

IDataReader* COXDBConnection::ReaderWeb(const CString& sql, int page, int pageSize, CString& text) {
    // The client hands back a raw pointer that is owned from here on. Null means failure, with the
    // reason in text.
    std::unique_ptr<COXRecordSet> records(m_web.ExecuteReader(sql, &text, page, pageSize));
    if (!records)
        return nullptr;
    return new COXDBRecordReader(MakeWebReaderBackend(std::move(records)));
}

// Builds a statement with each ? outside quotes replaced by the next value in quoted form; in "a =
// ? AND b = '?'" only the first is replaced. sql must not be null.
int COXDBConnection::FillPlaceholders(const wchar_t* sql, const CStringArray& values, CString& out,
                                      CString& text) {
    std::wstring filled;
    INT_PTR next = 0;
    int placeholders = 0;
    wchar_t quote = 0;
    // Only for database type 3 does a backslash escape the next character, so that the quote in
    // 'it\'s ?' doesn't end the string and expose the ? behind it.
    bool backslashes = GetDBType() == 3;
    for (const wchar_t* p = sql; *p; ++p) {
        wchar_t c = *p;
        if (quote) {
            filled.push_back(c);
            if (c == quote)
                quote = 0;  // a doubled quote reopens at once
            else if (backslashes && c == L'\\' && p[1])
                filled.push_back(*++p);
            continue;
        }
        if (c == L'\'' || c == L'"') {
            quote = c;
            filled.push_back(c);
        } else if (c == L'?') {
            ++placeholders;
            // Placeholders beyond the last value are still counted, so the check after the loop
            // catches too many as well as too few. out is written only when the numbers agree.
            if (next < values.GetSize())
                filled += COXStringHelper::QuoteSQLString(values.GetAt(next++), GetDBType()).str();
        } else {
            filled.push_back(c);
        }
    }
    if (placeholders != values.GetSize()) {
        text = PlaceholderMismatchText(placeholders, static_cast<std::size_t>(values.GetSize()));
        return 0;
    }
    out = CString(std::move(filled));
    return 1;
}
