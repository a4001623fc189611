// The record read view's values: a gathered record with one HTML table per related table and one
// HTML block of its pictures and attachments. Every value and address written into HTML is
// escaped; an address that a page must not follow is written as "#".
#include <vector>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXMarkup.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OrvoSpider/SpiderClientExp.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysActInstContext.h"
#include "OvComClient/services/ISQLClient.h"

namespace SpiderClient {

namespace {

// Escapes a value that stands between two tags. A value inside a quoted attribute goes through
// Attribute instead, which also asks for quotes to be escaped.
CString Text(const CString& value) {
    return COXMarkup::EscapeText(value.GetString());
}

// An unescaped quote in the value would end the attribute early, and the rest of the value would
// be read as markup.
CString Attribute(const CString& value) {
    return COXMarkup::EscapeText(value.GetString(), COXMarkup::AF_ESCAPE_QUOTES);
}

// The pieces of text between separators, empty ones included.
std::vector<CString> Pieces(const CString& text, wchar_t separator) {
    // A separator at the end leaves a last empty piece: "A,ID;" split at ";" gives "A,ID" and "".
    // Empty text gives one empty piece, so the result has at least one element.
    std::vector<CString> pieces;
    int start = 0;
    for (int at = text.Find(separator); at >= 0; at = text.Find(separator, start)) {
        pieces.push_back(text.Mid(start, at - start));
        start = at + 1;
    }
    pieces.push_back(text.Mid(start));
    return pieces;
}

// An attachment address a page may follow: http, https or ftp, or a relative reference; "#" for
// any other scheme ("javascript:", "data:", ...). Blanks and control characters, which browsers
// drop from a scheme, do not hide one.
CString SafeLink(const CString& address) {
    // The compacted copy serves only to judge the scheme; an accepted address is returned as it
    // was given. For "java script:x" the copy is "javascript:x", its scheme "javascript" is not in
    // the list, and the result is "#".
    CString compact;
    for (int i = 0; i < address.GetLength(); ++i)
        if (address[i] > L' ')
            compact += address[i];
    int colon = compact.Find(L':');
    if (colon < 0)
        return address;
    CString scheme = compact.Left(colon);
    // The characters before the colon must form a scheme name: a letter first, then letters,
    // digits, "+", "-" or ".". In "a/b:c" the slash at index 1 fails this, so the address passes
    // as relative.
    for (int i = 0; i < scheme.GetLength(); ++i) {
        wchar_t c = scheme[i];
        bool letter = (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
        bool other = (c >= L'0' && c <= L'9') || c == L'+' || c == L'-' || c == L'.';
        if (!letter && !(i > 0 && other))
            return address;  // the colon belongs to a path or a query: a relative reference
    }
    if (scheme.IsEmpty())
        return address;
    // Letter case does not matter, so "HTTP" passes. Anything else shaped like a scheme is
    // refused, which includes a drive path: "C:\a.jpg" has the scheme "C" and becomes "#".
    for (const wchar_t* allowed : {L"http", L"https", L"ftp"})
        if (scheme.CompareNoCase(allowed) == 0)
            return address;
    return L"#";
}

// Both names are SQL names; otherwise one WARN line names the entry.
bool RelatedNamesValid(const CString& table, const CString& keyField) {
    if (COXStringHelper::IsSQLName(table) && COXStringHelper::IsSQLName(keyField))
        return true;
    g_AppLogger.LogWarn(L"RELATESHEETS entry skipped, not a table and column name: %s,%s", table, keyField);
    return false;
}

// Without a SQL client the result is 0 and the rows are left untouched, so a caller passing a new
// set finds it empty.
int ReadRows(const CString& sql, COXRecordSet& rows) {
    ISQLClient* client = GetSQLClient();
    return client ? client->ReadQueryRecords(sql, &rows, 1, nullptr) : 0;
}

}  // namespace

// Answers the record as XML. An id below 1 or an unknown sheet gives an empty string, while a
// record that cannot be read gives an error document.
CString CSpiderClientExp::CallReadSpiderRecord(const wchar_t* paramsXml) {
    return RunActionFrame(paramsXml, [this](ISysActInstContext& context) -> CString {
        int sheetId = context.GetIntParam(L"PAM_SPIDERSHEETID", 1);
        int recordId = context.GetIntParam(L"PAM_SPIDERRECORDID", 1);
        if (sheetId < 1 || recordId < 1)
            return CString();
        IComClientObject* metadata = GetClientObject();
        IResObject* sheet = metadata ? metadata->GetResObject(sheetId, 1, nullptr) : nullptr;
        if (!sheet)
            return CString();
        ISQLClient* sql = GetSQLClient();
        COXObject record;
        CString error;
        if (!sql || !sql->ReadResTableRecord(sheetId, recordId, 1, 1, &record, &error))
            return COXXMLReturnError(0, error).GetDoc();
        // The property holds "table,key column" entries separated by semicolons. When it is empty
        // the plain record is returned here, so ATTTABLE is not added either.
        CString related = sheet->GetProp(L"RELATESHEETS");
        if (related.IsEmpty())
            return record.ToXML();
        for (const CString& entry : Pieces(related, L';')) {
            if (entry.IsEmpty())
                continue;
            // An entry needs exactly two non-empty parts. In "A,ID;;B" the first entry is used,
            // the empty one is passed over, and "B" is dropped without a log line because
            // RelatedNamesValid is reached only with two parts.
            std::vector<CString> parts = Pieces(entry, L',');
            if (parts.size() != 2 || parts[0].IsEmpty() || parts[1].IsEmpty() ||
                !RelatedNamesValid(parts[0], parts[1]))
                continue;
            // The HTML is stored under the related table's own name, next to the record's columns.
            // It is an empty string when the table has no rows for this record.
            record.SetAt(parts[0], BuildRelatedTableHtml(sheetId, recordId, parts[0], parts[1]));
        }
        record.SetAt(L"ATTTABLE", BuildAttachmentTablesHtml(sheetId, recordId));
        return record.ToXML();
    });
}

// Selects the rows whose key column equals the record id and writes one table row for each, with
// one cell per column. The table's name becomes the element id and each column's name the cell's
// class, so a page can address both.
CString CSpiderClientExp::BuildRelatedTableHtml(int sheetId, int recordId, const wchar_t* table,
                                                const wchar_t* keyField) {
    (void)sheetId;
    CString tableName(table ? table : L"");
    CString keyName(keyField ? keyField : L"");
    // Table and column names cannot be bound as statement parameters and are formatted into the
    // SQL text, so they are checked here too, whoever calls the method. The record id goes in as
    // an integer.
    if (!RelatedNamesValid(tableName, keyName))
        return CString();
    COXRecordSet rows;
    if (!ReadRows(CString(FormatText(L"SELECT * FROM %s WHERE %s=%d", tableName, keyName, recordId)), rows) ||
        rows.GetCount() == 0)
        return CString();
    CString html(FormatText(L"<table id=\"%s\">\r\n", Attribute(tableName)));
    for (int i = 0; i < rows.GetCount(); ++i) {
        html += L"<tr>\r\n";
        rows.GetAt(i)->ForEach([&html](const CString& column, const CString& value) {
            html += CString(FormatText(L"<td class=\"%s\">%s</td>\r\n", Attribute(column), Text(value)));
        });
        html += L"</tr>\r\n";
    }
    html += L"</table>\r\n";
    return html;
}

// Builds up to two tables, pictures first. The same query runs twice, with ATTTYPE 1 for pictures
// and 0 for the others; a row with another ATTTYPE appears in neither.
CString CSpiderClientExp::BuildAttachmentTablesHtml(int sheetId, int recordId) {
    const wchar_t* query =
        L"SELECT FILEURL,ATTNAME,FILENAME FROM SYSATTACHMENT WHERE SHEETID=%d AND RECORDID=%d AND "
        L"ATTFROMTYPE=0 AND ATTTYPE=%d";
    COXRecordSet pictures, others;
    ReadRows(CString(FormatText(query, sheetId, recordId, 1)), pictures);
    ReadRows(CString(FormatText(query, sheetId, recordId, 0)), others);
    // With nothing to show the result is an empty string, not an empty table.
    if (pictures.GetCount() == 0 && others.GetCount() == 0)
        return CString();
    CString html;
    if (pictures.GetCount() > 0) {
        html += L"<table class=\"pictable\">";
        for (int i = 0; i < pictures.GetCount(); ++i) {
            COXObject* row = pictures.GetAt(i);
            CString name = row->GetValue(L"ATTNAME");
            // SafeLink judges the address as stored, and its result is then escaped for the
            // attribute. The name is written twice, so it is escaped once for the attribute and
            // once for the text.
            html += CString(
                FormatText(L"<tr><td><div><img src=\"%s\" alt=\"%s\"/></div><div>%s</div></td></tr>",
                           Attribute(SafeLink(row->GetValue(L"FILEURL"))), Attribute(name), Text(name)));
        }
        html += L"</table>";
    }
    if (others.GetCount() > 0) {
        html += L"<table class=\"atttable\">";
        for (int i = 0; i < others.GetCount(); ++i) {
            COXObject* row = others.GetAt(i);
            CString name = row->GetValue(L"ATTNAME");
            html += CString(FormatText(L"<tr><td><a href=\"%s\" title=\"%s\">%s</a></td></tr>",
                                       Attribute(SafeLink(row->GetValue(L"FILEURL"))), Attribute(name),
                                       Text(name)));
        }
        html += L"</table>";
    }
    return html;
}

}  // namespace SpiderClient
