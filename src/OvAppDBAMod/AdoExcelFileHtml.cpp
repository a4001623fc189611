// The Excel-readable HTML table export of CAdoExcelFile: the header at the start, rows appended as
// they come, the closing text at the end. Every text goes through WriteText as UTF-8.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <cwchar>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/markup/OXHtmlEntity.h"
#include "OrvoPlatform/core/CodePage.h"
#include "OrvoPlatform/core/Number.h"
#include "OrvoPlatform/core/Path.h"
#include "OvAppDBAMod/AdoExcelFile.h"

namespace {

// Bytes gathered before they go to the file.
constexpr size_t kFlushBytes = 1 << 16;

// The document properties, the style sheet and the workbook description between the link
// elements and the end of the head.
const wchar_t kHeadMiddle[] =
    L"<!--[if gte mso 9]><xml>\r\n"
    L" <o:DocumentProperties>\r\n"
    L"  <o:Created>1996-12-17T01:32:42Z</o:Created>\r\n"
    L"  <o:LastSaved>2008-08-10T11:36:45Z</o:LastSaved>\r\n"
    L"  <o:Version>11.5606</o:Version>\r\n"
    L" </o:DocumentProperties>\r\n"
    L" <o:OfficeDocumentSettings>\r\n"
    L"  <o:RemovePersonalInformation/>\r\n"
    L" </o:OfficeDocumentSettings>\r\n"
    L"</xml><![endif]-->\r\n"
    L"<style>\r\n"
    L"<!--table\r\n"
    L"\t{mso-displayed-decimal-separator:\"\\.\";\r\n"
    L"\tmso-displayed-thousand-separator:\"\\,\";}\r\n"
    L"@page\r\n"
    L"\t{margin:1.0in .75in 1.0in .75in;\r\n"
    L"\tmso-header-margin:.5in;\r\n"
    L"\tmso-footer-margin:.5in;}\r\n"
    L"tr\r\n"
    L"\t{mso-height-source:auto;\r\n"
    L"\tmso-ruby-visibility:none;}\r\n"
    L"col\r\n"
    L"\t{mso-width-source:auto;\r\n"
    L"\tmso-ruby-visibility:none;}\r\n"
    L"br\r\n"
    L"\t{mso-data-placement:same-cell;}\r\n"
    L".style0\r\n"
    L"\t{mso-number-format:General;\r\n"
    L"\ttext-align:general;\r\n"
    L"\tvertical-align:bottom;\r\n"
    L"\twhite-space:nowrap;\r\n"
    L"\tmso-rotate:0;\r\n"
    L"\tmso-background-source:auto;\r\n"
    L"\tmso-pattern:auto;\r\n"
    L"\tcolor:windowtext;\r\n"
    L"\tfont-size:12.0pt;\r\n"
    L"\tfont-weight:400;\r\n"
    L"\tfont-style:normal;\r\n"
    L"\ttext-decoration:none;\r\n"
    L"\tfont-family:\"Times New Roman\";\r\n"
    L"\tmso-font-charset:134;\r\n"
    L"\tborder:none;\r\n"
    L"\tmso-protection:locked visible;\r\n"
    L"\tmso-style-name:Normal;\r\n"
    L"\tmso-style-id:0;}\r\n"
    L"td\r\n"
    L"\t{mso-style-parent:style0;\r\n"
    L"\tpadding-top:1px;\r\n"
    L"\tpadding-right:1px;\r\n"
    L"\tpadding-left:1px;\r\n"
    L"\tmso-ignore:padding;\r\n"
    L"\tcolor:windowtext;\r\n"
    L"\tfont-size:12.0pt;\r\n"
    L"\tfont-weight:400;\r\n"
    L"\tfont-style:normal;\r\n"
    L"\ttext-decoration:none;\r\n"
    L"\tfont-family:\"Times New Roman\";\r\n"
    L"\tmso-font-charset:134;\r\n"
    L"\tmso-number-format:General;\r\n"
    L"\ttext-align:general;\r\n"
    L"\tvertical-align:bottom;\r\n"
    L"\tborder:none;\r\n"
    L"\tmso-background-source:auto;\r\n"
    L"\tmso-pattern:auto;\r\n"
    L"\tmso-protection:locked visible;\r\n"
    L"\twhite-space:nowrap;\r\n"
    L"\tmso-rotate:0;}\r\n"
    L"ruby\r\n"
    L"\t{ruby-align:left;}\r\n"
    L"rt\r\n"
    L"\t{color:windowtext;\r\n"
    L"\tfont-size:9.0pt;\r\n"
    L"\tfont-weight:400;\r\n"
    L"\tfont-style:normal;\r\n"
    L"\ttext-decoration:none;\r\n"
    L"\tfont-family:\"Times New Roman\";\r\n"
    L"\tmso-font-charset:134;\r\n"
    L"\tmso-char-type:none;\r\n"
    L"\tdisplay:none;}\r\n"
    L"-->\r\n"
    L"</style>\r\n"
    L"<!--[if gte mso 9]><xml>\r\n"
    L" <x:ExcelWorkbook>\r\n"
    L"  <x:ExcelWorksheets>\r\n"
    L"   <x:ExcelWorksheet>\r\n"
    L"    <x:Name>EXPORTCONTENT</x:Name>\r\n"
    L"    <x:WorksheetOptions>\r\n"
    L"     <x:DefaultRowHeight>285</x:DefaultRowHeight>\r\n"
    L"     <x:CodeName>Sheet1</x:CodeName>\r\n"
    L"     <x:Selected/>\r\n"
    L"     <x:Panes>\r\n"
    L"      <x:Pane>\r\n"
    L"       <x:Number>3</x:Number>\r\n"
    L"       <x:ActiveRow>29</x:ActiveRow>\r\n"
    L"      </x:Pane>\r\n"
    L"     </x:Panes>\r\n"
    L"     <x:ProtectContents>False</x:ProtectContents>\r\n"
    L"     <x:ProtectObjects>False</x:ProtectObjects>\r\n"
    L"     <x:ProtectScenarios>False</x:ProtectScenarios>\r\n"
    L"    </x:WorksheetOptions>\r\n"
    L"   </x:ExcelWorksheet>\r\n"
    L"  </x:ExcelWorksheets>\r\n"
    L"  <x:WindowHeight>4530</x:WindowHeight>\r\n"
    L"  <x:WindowWidth>8505</x:WindowWidth>\r\n"
    L"  <x:WindowTopX>480</x:WindowTopX>\r\n"
    L"  <x:WindowTopY>120</x:WindowTopY>\r\n"
    L"  <x:AcceptLabelsInFormulas/>\r\n"
    L"  <x:ProtectStructure>False</x:ProtectStructure>\r\n"
    L"  <x:ProtectWindows>False</x:ProtectWindows>\r\n"
    L" </x:ExcelWorkbook>\r\n"
    L"</xml><![endif]-->\r\n";

int Pixels(int width) {
    return width < 101 ? 100 : width;
}

int Points(int pixels) {
    return static_cast<int>(pixels * 0.75);
}

// "&", then "<" and ">", as references; a line break ("\r\n", "\n" or "\r") as "<br>", which
// the table's style keeps in its cell; a blank or tab as a blank, "&nbsp;" where it would fold.
CString Escape(const CString& value) {
    if (value.FindOneOf(L"&<>\r\n\t") < 0 && value.Find(L"  ") < 0)
        return value;
    std::wstring out;
    out.reserve(value.view().size() + 16);
    std::wstring_view text = value.view();
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c == L'\r' || c == L'\n') {
            out += L"<br>";
            if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n')
                ++i;
        } else if (c == L' ' || c == L'\t') {
            const COXHtmlEntity::BlankRun run = COXHtmlEntity::FoldedBlanks(text, i);
            for (size_t k = i; k < run.end; ++k)
                out += (k == i ? run.firstFolds : run.restFold) ? L"&nbsp;" : L" ";
            i = run.end - 1;
        } else if (c == L'&')
            out += L"&amp;";
        else if (c == L'<')
            out += L"&lt;";
        else if (c == L'>')
            out += L"&gt;";
        else
            out += c;
    }
    return CString(std::move(out));
}

// True when c makes a spreadsheet read a cell as a formula.
bool StartsFormula(wchar_t c) {
    return c == L'=' || c == L'+' || c == L'-' || c == L'@';
}

// The value a spreadsheet opening the table reads as text, never as a formula: one that starts
// (blanks aside) with "=", "+", "-" or "@" and is no number, or that starts with "'" and one of
// those, gets a "'" before that character (the reader of these tables takes it away again).
CString AsText(const CString& value) {
    std::wstring_view text = value.view();
    const size_t first = text.find_first_not_of(L" \t\r\n");
    if (first == std::wstring_view::npos)
        return value;
    const wchar_t c = text[first];
    if (c == L'\''
            ? !(first + 1 < text.size() && (StartsFormula(text[first + 1]) || text[first + 1] == L'\''))
            : !StartsFormula(c))
        return value;
    if (c == L'-' || c == L'+') {
        const std::wstring trimmed(text.substr(first, text.find_last_not_of(L" \t\r\n") + 1 - first));
        const wchar_t* stop = nullptr;
        const double number = TextToDouble(trimmed.c_str(), &stop);
        if (stop && *stop == L'\0' && std::isfinite(number) &&
            trimmed.find_first_of(L"xX") == std::wstring::npos)
            return value;
    }
    return value.Left(static_cast<int>(first)) + L"'" + value.Mid(static_cast<int>(first));
}

}  // namespace

CString CAdoExcelFile::ExportHeader(const CString& title) const {
    int tableWidth = 0;
    for (const AdoExcel::_tagExcelColumn& column : m_columns)
        tableWidth += Pixels(column.nWidth);
    CString header =
        L"<html xmlns:o=\"urn:schemas-microsoft-com:office:office\"\r\n"
        L"xmlns:x=\"urn:schemas-microsoft-com:office:excel\"\r\n"
        L"xmlns=\"http://www.w3.org/TR/REC-html40\">\r\n"
        L"\r\n"
        L"<head>\r\n"
        L"<meta http-equiv=Content-Type content=\"text/html; charset=utf-8\">\r\n"
        L"<meta name=ProgId content=Excel.Sheet>\r\n"
        L"<meta name=Generator content=\"Microsoft Excel 11\">\r\n";
    header.AppendFormat(L"<link rel=File-List href=\"%s.files/filelist.xml\">", title.GetString());
    header.AppendFormat(L"<link rel=Edit-Time-Data href=\"%s.files/editdata.mso\">", title.GetString());
    header.AppendFormat(L"<link rel=OLE-Object-Data href=\"%s.files/oledata.mso\">\r\n", title.GetString());
    header += kHeadMiddle;
    header += L"</head>\r\n<body link=blue vlink=purple>\r\n\r\n";
    header.AppendFormat(
        L"<table x:str border=0 cellpadding=0 cellspacing=0 width=%d "
        L"style='border-collapse:collapse;table-layout:fixed;width:%dpt'>\r\n",
        tableWidth, Points(tableWidth));
    header += L"<tr height=19 style='height:14.25pt'>\r\n";
    for (const AdoExcel::_tagExcelColumn& column : m_columns) {
        const int pixels = Pixels(column.nWidth);
        header.AppendFormat(L"<col width=%d style='mso-width-source:userset;mso-width-alt:7008;width:%dpt'>",
                            pixels, Points(pixels));
    }
    for (const AdoExcel::_tagExcelColumn& column : m_columns) {
        const int pixels = Pixels(column.nWidth);
        header.AppendFormat(
            L"<td width=%d style='height:15.75pt;width:%dpt'><strong><font size='2'>%s</font>"
            L"</strong></td>",
            pixels, Points(pixels), column.strTitle.GetString());
    }
    header += L"</tr>\r\n";
    return header;
}

CString CAdoExcelFile::ExportClosing() const {
    CString closing = L"<![if supportMisalignedColumns]>\r\n\t<tr height=0 style='display:none'>\r\n";
    for (const AdoExcel::_tagExcelColumn& column : m_columns) {
        const int pixels = Pixels(column.nWidth);
        closing.AppendFormat(L"<td width=%d style='width:%dpt'></td>\r\n", pixels, Points(pixels));
    }
    closing += L"<col width=72 style='width:54pt'>\t</tr>\r\n\t<![endif]>\r\n</table>\r\n</body></html>\r\n";
    return closing;
}

int CAdoExcelFile::BeginHtmlExport(const wchar_t* path, const CArray<AdoExcel::_tagExcelColumn>& columns) {
    if (m_open)
        return 0;
    if (m_exportOpen)
        EndHtmlExport();
    const CString file(path ? path : L"");
    const CString title = COXAppUtility::GetFileTitleFromFilePath(file);
    m_columns.Copy(columns);
    m_closing = ExportClosing();
    const CString header = ExportHeader(title);
    const int fd =
        file.IsEmpty() ? -1 : ::open(ToFsPath(file).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        g_AppLogger.LogError(L"HTML export %s cannot be created: %s\n", file.GetString(),
                             CString::FromUtf8(std::strerror(errno)).GetString());
        return 0;
    }
    m_exportFd = fd;
    m_exportPath = file;
    m_exportFailed = false;
    m_exportBuffer.clear();
    m_exportOpen = 1;
    WriteText(header);
    return 1;
}

bool CAdoExcelFile::FlushExport() {
    if (!m_exportFailed && !m_exportBuffer.empty() &&
        !WriteAllToFd(m_exportFd, m_exportBuffer.data(), m_exportBuffer.size())) {
        m_exportFailed = true;
        g_AppLogger.LogError(L"HTML export %s cannot be written: %s\n", m_exportPath.GetString(),
                             CString::FromUtf8(std::strerror(errno)).GetString());
    }
    m_exportBuffer.clear();
    return !m_exportFailed;
}

int CAdoExcelFile::WriteText(const wchar_t* text) {
    if (!m_exportOpen || m_exportFailed)
        return 0;
    if (!text || !*text)
        return 1;
    AppendWideAsUtf8(m_exportBuffer, text);
    if (m_exportBuffer.size() >= kFlushBytes && !FlushExport())
        return 0;
    return 1;
}

CString CAdoExcelFile::ExportRow(COXObject* record, bool escape) const {
    CString row = L"<tr>\r\n";
    for (const AdoExcel::_tagExcelColumn& column : m_columns) {
        CString value;
        if (record)
            record->Lookup(column.strName, value);
        row += L"<td><font size='2'>";
        row += escape ? Escape(AsText(value)) : value;
        row += L"</font></td>";
    }
    row += L"</tr>\r\n";
    return row;
}

int CAdoExcelFile::WriteHtmlRecords(COXRecordSet* records) {
    if (!m_exportOpen)
        return 0;
    CString rows;
    for (int i = 0; records && i < records->GetCount(); ++i)
        rows += ExportRow(records->GetAt(i), false);
    return WriteText(rows);
}

int CAdoExcelFile::WriteHtmlRecord(COXObject* record) {
    if (!m_exportOpen)
        return 0;
    return WriteText(ExportRow(record, true));
}

int CAdoExcelFile::EndHtmlExport() {
    if (!m_exportOpen)
        return 0;
    WriteText(m_closing);
    bool ok = FlushExport();
    if (::close(m_exportFd) != 0 && ok) {
        ok = false;
        g_AppLogger.LogError(L"HTML export %s cannot be written: %s\n", m_exportPath.GetString(),
                             CString::FromUtf8(std::strerror(errno)).GetString());
    }
    m_exportFd = -1;
    m_exportOpen = 0;
    m_exportBuffer.clear();
    return ok ? 1 : 0;
}
