// The Word report builder.
#include "OvDatXchMod/WordReportBuilder.h"

#include <stdlib.h>

#include <cwctype>
#include <string_view>
#include <system_error>
#include <vector>

#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/foundation/OXXmlName.h"
#include "OrvoCmnDll/markup/OXHtmlEntity.h"
#include "OrvoCmnDll/markup/OXHtmlParser.h"
#include "OrvoPlatform/core/OleDateTime.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysStatusDict.h"
#include "OvComClient/metadata/ISysTableDict.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvComClient/metadata/ISysTableFields.h"
#include "OvComClient/services/ILanguagePackage.h"
#include "OvComClient/services/ISQLClient.h"
#include "OvDatXchMod/ExchangeSupport.h"
#include "OvDatXchMod/IDocConverter.h"

namespace MSWORDREPORT {

namespace {

namespace fs = std::filesystem;

// Both marks are looked up with a plain Find and cut out by their own length, so neither reaches
// the report.
const wchar_t kOpenMark[] = L"<REPORTDETAIL>";
const wchar_t kCloseMark[] = L"</REPORTDETAIL>";

// Paths cross between CString and the file system as UTF-8 bytes; FromPath is the reverse and
// expects the same encoding.
fs::path ToPath(const CString& text) {
    return fs::path(std::string(text.ToUtf8().GetString()));
}
CString FromPath(const fs::path& path) {
    return CString::FromUtf8(path.string());
}

// The format must hold exactly one %s, since one string pointer is all that is passed for it.
CString Formatted(const wchar_t* format, const CString& value) {
    CString text;
    text.Format(format, value.GetString());
    return text;
}

// The template's fault of id, in the language the program runs in, naming the file.
CString FaultText(const wchar_t* id, const wchar_t* format, const CString& file) {
    // The text from the language package serves as the format itself, so a translation has to keep
    // the single %s of the default.
    return Formatted(GetLanguageText(id, format, L"DATXCHMODULE").GetString(), file);
}

// Entities for "&", "<", ">", "'", the double quote and the tab, in this order.
CString EscapePlain(CString text) {
    // The ampersand goes first: replaced later, it would also hit the entities written here,
    // turning "&lt;" into "&amp;lt;".
    text.Replace(L"&", L"&amp;");
    text.Replace(L"<", L"&lt;");
    text.Replace(L">", L"&gt;");
    // &#39;, not &apos;: the HTML 4 reader of the document converter leaves &apos; as it stands.
    text.Replace(L"'", L"&#39;");
    text.Replace(L"\"", L"&quot;");
    // The converter reads a tab written out as white space, a blank; as a reference it stays a tab.
    // A blank it would fold into the one before it, or that indents a line, is written "&nbsp;".
    std::wstring out;
    // The view points into text's own buffer, so text must not change while the loop runs; the
    // result grows in out instead.
    const std::wstring_view view = text.view();
    out.reserve(view.size());
    for (size_t i = 0; i < view.size(); ++i) {
        if (view[i] != L' ' && view[i] != L'\t') {
            out += view[i];
            continue;
        }
        // One call settles a whole run of blanks: firstFolds decides for the blank at i, restFold
        // for those after it, while a tab becomes its reference either way.
        const COXHtmlEntity::BlankRun run = COXHtmlEntity::FoldedBlanks(view, i);
        for (size_t k = i; k < run.end; ++k) {
            if (view[k] == L'\t')
                out += L"&#9;";
            else
                out += (k == i ? run.firstFolds : run.restFold) ? L"&nbsp;" : L" ";
        }
        // The loop's own ++i then lands on run.end, the first character after the run.
        i = run.end - 1;
    }
    return CString(std::move(out));
}

// True when the text holds a tag: "<" followed by a letter, "/" or "!".
bool HoldsMarkup(const CString& text) {
    // The bound i + 1 keeps the look at the next character inside the text, so a final "<" counts
    // as text. "a < b" holds no tag by this test but "a<b" does, which is why Escape asks the
    // parser as well.
    for (int i = 0; i + 1 < text.GetLength(); ++i)
        if (text[i] == L'<' && (std::iswalpha(text[i + 1]) || text[i + 1] == L'/' || text[i + 1] == L'!'))
            return true;
    return false;
}

// The end of the break at p as the report reads one, "<br" or "<BR" ending its name, up to its
// ">"; npos when none starts there.
size_t BreakEnd(std::wstring_view s, size_t p) {
    // Only these two spellings count, the same two that Escape turns into paragraphs. Near the end
    // of the text compare works on what is left, so a cut-off "<b" is simply unequal.
    if (s.compare(p, 3, L"<br") != 0 && s.compare(p, 3, L"<BR") != 0)
        return std::wstring_view::npos;
    // The character after the name must end it, so a longer name such as "<brx>" is not taken for
    // a break.
    if (p + 3 >= s.size() || (s[p + 3] != L'>' && s[p + 3] != L'/' && !std::iswspace(s[p + 3])))
        return std::wstring_view::npos;
    const size_t close = s.find(L'>', p + 3);
    return close == std::wstring_view::npos ? close : close + 1;
}

// The markup with a no-break space after each break that another break follows (white space
// between): the report makes breaks paragraphs, and the converters leave out a paragraph that
// holds nothing, so "<br><br>" showed no empty line. Breaks that end the value show nothing.
CString EmptyLinesKept(const CString& markup) {
    // Input before copied is already in out; the rest is appended when the next gap is filled or
    // at the end.
    const std::wstring_view s = markup.view();
    std::wstring out;
    size_t copied = 0;
    for (size_t p = s.find(L'<'); p != std::wstring_view::npos; p = s.find(L'<', p)) {
        size_t end = BreakEnd(s, p);
        if (end == std::wstring_view::npos) {
            ++p;
            continue;
        }
        // The run of breaks starting at p, as the positions just after each one. For "a<br><br>b"
        // ends is {5, 9} and q stops at 9, on the "b"; the loop below then copies "a<br>", adds
        // "&nbsp;" and sets copied to 5, and the tail gives "a<br>&nbsp;<br>b".
        std::vector<size_t> ends{end};
        size_t q = end;
        for (;;) {
            while (q < s.size() && std::iswspace(s[q]))
                ++q;
            const size_t next = q < s.size() ? BreakEnd(s, q) : std::wstring_view::npos;
            if (next == std::wstring_view::npos)
                break;
            ends.push_back(next);
            q = next;
        }
        // When q has reached the end of the text, the run closes the value and gets no filler.
        // Otherwise each break but the last gets one, so a single break stays as it is.
        if (q < s.size()) {
            for (size_t i = 0; i + 1 < ends.size(); ++i) {
                out.append(s.substr(copied, ends[i] - copied));
                out += L"&nbsp;";
                copied = ends[i];
            }
        }
        p = q;
    }
    // An insertion sets copied to the end of a break, which is above 0, so 0 means nothing was
    // added and the markup goes back unchanged.
    if (copied == 0)
        return markup;
    out.append(s.substr(copied));
    return CString(std::move(out));
}

// The integer pieces of a comma list, joined again; empty when no piece reads wholly as one.
CString IntegerList(const CString& value, std::vector<int>& ids) {
    CStringArray pieces;
    COXStringHelper::Split(value, L",", pieces);
    CString list;
    for (int i = 0; i < pieces.GetCount(); ++i) {
        CString piece = pieces[i];
        piece.Trim();
        if (piece.IsEmpty())
            continue;
        // The number must reach the terminating null: "12a" is skipped. Blank pieces were dropped
        // above because wcstol would read them as 0.
        wchar_t* end = nullptr;
        long number = std::wcstol(piece.GetString(), &end, 10);
        if (!end || *end != L'\0')
            continue;
        // ids keeps the order and the repeats of the value, which ReferenceNames needs to list the
        // names in that order. The list is rebuilt from the parsed numbers, so " 3,x,+7" gives
        // "3,7" and nothing but integers and commas gets into the SQL text.
        ids.push_back(static_cast<int>(number));
        if (!list.IsEmpty())
            list += L",";
        list += COXStringHelper::toString(static_cast<int>(number));
    }
    return list;
}

}  // namespace

// Searches run on a lower-case copy and edits on the original, so the header keeps its own case.
// Both must have the same length at the start, because positions found in one are used in the
// other.
CString RewriteMetaCharset(const CString& header) {
    CString lower = header;
    lower.MakeLower();
    CString result = header;
    bool found = false;
    int offset = 0;  // result and lower differ in length after each rewrite
    int meta = lower.Find(L"<meta");
    while (meta >= 0) {
        // A meta tag without ">" is taken to run to the end of the header and is the last one
        // looked at.
        int close = lower.Find(L'>', meta);
        int end = close < 0 ? lower.GetLength() : close;
        int charset = lower.Find(L"charset=", meta);
        // A "charset=" beyond this tag's ">" belongs to something else and must not be rewritten
        // as part of it.
        if (charset >= 0 && charset < end) {
            int valueStart = charset + 8;
            int valueEnd = valueStart;
            while (valueEnd < end &&
                   (std::iswalnum(lower[valueEnd]) || lower[valueEnd] == L'-' || lower[valueEnd] == L'_'))
                ++valueEnd;
            result = result.Left(valueStart + offset) + L"utf-8" + result.Mid(valueEnd + offset);
            // For "charset=gb2312" the old value has 6 characters and the new one 5, so offset
            // drops by 1 and later positions in lower are moved one to the left in result.
            offset += 5 - (valueEnd - valueStart);
            found = true;
        }
        meta = close < 0 ? -1 : lower.Find(L"<meta", close);
    }
    if (found)
        return result;
    const CString tag = L"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">";
    int head = lower.Find(L"<head");
    // The character after the name is checked so that "<header>" is not taken for the head tag.
    // Nothing was rewritten on this path, so positions in lower fit result without an offset.
    if (head >= 0 && head + 5 < lower.GetLength() &&
        (lower[head + 5] == L'>' || std::iswspace(lower[head + 5]))) {
        int close = lower.Find(L'>', head);
        if (close >= 0)
            return result.Left(close + 1) + tag + result.Mid(close + 1);
    }
    return tag + result;
}

// An open report is converted here, which can take as long as the converter does; call Abandon
// first when no document is wanted. A virtual call in a destructor does not reach a derived class,
// so an override of Finish is not run from here.
CWordReportBuilder::~CWordReportBuilder() {
    Finish();
}

// Earlier values are dropped before the new ones are appended, so a second Init does not mix two
// contexts. The resource pointer is only kept; this class does not release it.
void CWordReportBuilder::Init(int resId, int resPosition, COXObject* context) {
    IComClientObject* client = GetClientObject();
    m_res = client ? client->GetResObject(resId, resPosition, nullptr) : nullptr;
    m_context.RemoveAll();
    if (context)
        m_context.Append(*context);
}

// Replaces the whole table, including the kinds OpenDefaultTemplate adds for long texts, so it has
// to be called before that method. A null list counts as an empty one.
void CWordReportBuilder::SetFieldKinds(const wchar_t* htmlFields, const wchar_t* fileFields) {
    m_kinds.RemoveAll();
    for (auto [list, kind] : {std::pair{htmlFields, L"1"}, {fileFields, L"2"}}) {
        CStringArray names;
        COXStringHelper::Split(list ? list : L"", L",", names);
        for (int i = 0; i < names.GetCount(); ++i)
            if (!names[i].IsEmpty())
                m_kinds.SetAt(names[i], kind);
    }
}

int CWordReportBuilder::OpenTemplate(const wchar_t* templatePath, const wchar_t* outputPath, CString* error) {
    if (m_open)
        return 0;
    CString given = templatePath ? templatePath : L"";
    CString absolute = COXAppUtility::GetAbsoluteFilePath(given);
    CString text;
    if (!COXAppUtility::ReadFromFile(absolute, text)) {
        if (error)
            *error = FaultText(L"ID_WORDREPORT_OPENFAILED", L"打开报表模板文件:%s失败", given);
        return 0;
    }
    // Reset here because the same builder may have made a default-template report before, which
    // sets it.
    m_breakLines = false;
    return OpenTemplateText(text, given, absolute, outputPath, error);
}

int CWordReportBuilder::OpenDefaultTemplate(const wchar_t* outputPath, CString* error) {
    if (m_open)
        return 0;
    ISysTableFields* fields = m_res ? m_res->GetTableFields() : nullptr;
    CArray<ISysTableField*>* list = fields ? fields->GetFields() : nullptr;
    CString rows;
    // A missing resource, field set or list skips the loop and ends in the same failure as a
    // template without usable fields.
    for (INT_PTR i = 0; list && i < list->GetSize(); ++i) {
        ISysTableField* field = list->GetAt(i);
        // System fields (record id, hashes, owner) stay out, as in the sheet's read view.
        if (!field || COXStringHelper::ParseINT(field->GetProp(L"SYSFIELDFLAG")) == 1)
            continue;
        CString caption = field->GetFieldChnName();
        if (caption.IsEmpty())
            caption = field->GetFieldName();
        // The caption is escaped as text, but the field name stays raw: it becomes the placeholder
        // that ReplacePlaceholders later looks up in the record.
        rows += L"<tr><td class=\"c\">" + EscapePlain(caption) + L"</td><td class=\"v\">@@" +
                field->GetFieldName() + L"@@</td></tr>\r\n";
        // A long text is shown as the read view shows it: a gathered body's markup as paragraphs.
        CString kind;
        // A kind set by the caller wins. An added kind stays in the table for later reports until
        // SetFieldKinds clears it.
        if (field->GetFieldType() == 4 && !m_kinds.Lookup(field->GetFieldName(), kind))
            m_kinds.SetAt(field->GetFieldName(), L"1");
    }
    if (rows.IsEmpty()) {
        if (error)
            *error = FaultText(L"ID_WORDREPORT_OPENFAILED", L"打开报表模板文件:%s失败", CString());
        return 0;
    }
    // m_res cannot be null here, since rows are only built from its fields.
    const CString title = EscapePlain(m_res->GetSysResName());
    // LibreOffice reads no white-space style: a line a record's text ends with LF alone would run
    // into the next.
    m_breakLines = true;
    // The table stands inside the detail marks, so each record gets a table of its own, with the
    // blank paragraph between it and the next.
    const CString text =
        L"<html>\r\n<head>\r\n<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\r\n"
        L"<title>" +
        title +
        L"</title>\r\n<style type=\"text/css\">\r\ntable {border-collapse: collapse; width: 100%;}\r\n"
        L"td {border: 1px solid #999999; padding: 3px; vertical-align: top; font-size: 10pt;}\r\n"
        L"td.c {width: 20%; font-weight: bold;}\r\ntd.v {white-space: pre-wrap;}\r\n</style>\r\n"
        L"</head>\r\n<body>\r\n<h2>" +
        title + L"</h2>\r\n<REPORTDETAIL>\r\n<table>\r\n" + rows + L"</table>\r\n<p>&nbsp;</p>\r\n" +
        L"</REPORTDETAIL>\r\n</body>\r\n</html>\r\n";
    return OpenTemplateText(text, CString(), CString(), outputPath, error);
}

// Splits the text, makes the folder and the HTML file, copies the companion pictures and writes
// the header. m_open is set last, so a failure on the way leaves no open report. If the folder or
// the file cannot be made, it returns 0 and leaves error as it was.
int CWordReportBuilder::OpenTemplateText(const CString& text, const CString& given,
                                         const CString& templateFile, const wchar_t* outputPath,
                                         CString* error) {
    int open = text.Find(kOpenMark);
    if (open < 0) {
        if (error)
            *error = FaultText(L"ID_WORDREPORT_NOHEADER", L"报表模板文件:%s格式不正确,未定义报表页头", given);
        return 0;
    }
    // The search starts at the open mark, so a closing mark before it is ignored. In
    // "H<REPORTDETAIL>D</REPORTDETAIL>F" open is 1, the detail starts at 1 + 14 = 15, close is 16
    // and the footer starts at 16 + 15 = 31.
    int close = text.Find(kCloseMark, open);
    if (close < 0) {
        if (error)
            *error = FaultText(L"ID_WORDREPORT_NOFOOTER", L"报表模板文件:%s格式不正确,未定义报表页脚", given);
        return 0;
    }
    int detailStart = open + static_cast<int>(wcslen(kOpenMark));
    CString detail = text.Mid(detailStart, close - detailStart);
    if (detail.IsEmpty()) {
        if (error)
            *error = FaultText(L"ID_WORDREPORT_NODETAIL", L"报表模板文件:%s格式不正确:未定义明细模板", given);
        return 0;
    }
    m_header = text.Left(open);
    m_detail = detail;
    m_footer = text.Mid(close + static_cast<int>(wcslen(kCloseMark)));

    fs::path output = ToPath(outputPath ? outputPath : L"");
    std::string outTitle = output.stem().string();
    fs::path apptmp = ToPath(COXAppUtility::GetAppFilePath()) / "apptmp";
    std::error_code ignored;
    fs::create_directories(apptmp, ignored);
    std::string pattern = (apptmp / "reportXXXXXX").string();
    // mkdtemp creates the folder and writes its unique name over the six X characters in place, so
    // pattern holds the real path afterwards. Reports running side by side therefore do not share
    // files.
    if (!mkdtemp(pattern.data()))
        return 0;
    m_folder = pattern;
    m_htmlPath = m_folder / (outTitle + ".htm");
    // A successful open also clears the stream's error state, so the check in Finish speaks of
    // this report only.
    m_out.open(m_htmlPath, std::ios::binary | std::ios::trunc);
    if (!m_out) {
        // Finish and the destructor do nothing while m_open is false, so the folder has to be
        // removed here.
        RemoveFolder();
        return 0;
    }
    m_outputPath = outputPath ? outputPath : L"";
    m_error.Empty();
    // The folder name of an earlier template must not be replaced in this one.
    m_replacements.clear();

    fs::path templatePath = ToPath(templateFile);
    std::string templateTitle = templatePath.stem().string();
    fs::path companion = templatePath.parent_path() / (templateTitle + ".files");
    if (!templateFile.IsEmpty() && fs::is_directory(companion, ignored)) {
        fs::path copy = m_folder / (outTitle + ".files");
        fs::create_directories(copy, ignored);
        // References in the template then follow the copy: with output "a.docx", "tpl.files/x.png"
        // becomes "a.files/x.png".
        m_replacements[CString::FromUtf8(templateTitle + ".files")] = CString::FromUtf8(outTitle + ".files");
        // Only regular files directly in the folder are copied, not links or subfolders. A file
        // that fails to copy is passed over and the report goes on without it.
        for (const auto& entry : fs::directory_iterator(companion, ignored))
            if (entry.is_regular_file(ignored) && !entry.is_symlink(ignored))
                fs::copy_file(entry.path(), copy / entry.path().filename(), fs::copy_options::skip_existing,
                              ignored);
    }
    // Needs m_replacements filled first. Header and footer are filled once and without a record,
    // so their placeholders take report-wide values only; the detail keeps its placeholders for
    // AddRecord.
    m_header = ReplacePlaceholders(m_header, nullptr);
    m_footer = ReplacePlaceholders(m_footer, nullptr);
    // Write puts out UTF-8 whatever charset the template declared, so the declaration has to be
    // changed to match.
    Write(RewriteMetaCharset(m_header));
    m_open = true;
    return 1;
}

int CWordReportBuilder::AddRecords(COXRecordSet* records) {
    if (!records)
        return 0;
    // Stops at the first failure; the rows before it are already in the report and stay there.
    for (int i = 0; i < records->GetCount(); ++i)
        if (!AddRecord(records->GetAt(i)))
            return 0;
    return 1;
}

int CWordReportBuilder::AddRecord(COXObject* record) {
    if (!m_open || m_detail.IsEmpty() || !record)
        return 0;
    // The detail is passed by value, so the template stays unfilled for the next record. A failed
    // write is not reported here; it stays in the stream's state until Finish looks at it.
    Write(ReplacePlaceholders(m_detail, record));
    return 1;
}

int CWordReportBuilder::Finish() {
    if (!m_open)
        return 0;
    Write(m_footer);
    m_out.close();
    m_open = false;
    // Asked only after close, because closing flushes the buffer and may be what fails, for
    // instance on a full disk.
    bool written = !m_out.fail();
    std::unique_ptr<IDocConverter> chosen;
    // A converter given by SetConverter goes first; one chosen by the output path is owned by
    // chosen and lives only for this call.
    IDocConverter* converter = m_converter;
    CString reason;
    if (!converter) {
        chosen = ChooseDocConverter(m_outputPath, reason);
        converter = chosen.get();
    }
    int result = 0;
    if (!written) {
        m_error = L"the report file could not be written";
    } else if (!converter) {
        m_error = reason;
    } else {
        int converted = 0;
        // Finish also runs from the destructor, where an exception getting out would end the
        // program, so whatever the converter throws becomes an error text.
        try {
            converted = converter->Convert(FromPath(m_htmlPath), m_outputPath, reason);
        } catch (...) {
            reason = L"the converter failed";
        }
        std::error_code ignored;
        if (!converted)
            m_error = reason.IsEmpty() ? CString(L"the conversion failed") : reason;
        else if (!fs::is_regular_file(ToPath(m_outputPath), ignored))
            m_error = L"the conversion left no document";
        else
            result = 1;
    }
    // Comes after the conversion, which reads the HTML and its pictures from this folder, and is
    // reached on failure as well as success.
    RemoveFolder();
    return result;
}

// Can be called with no report open. The stream is closed before its file is deleted, and neither
// the footer nor the converter is run.
void CWordReportBuilder::Abandon() {
    if (m_out.is_open())
        m_out.close();
    m_open = false;
    RemoveFolder();
}

void CWordReportBuilder::RemoveFolder() {
    if (m_folder.empty())
        return;
    std::error_code ignored;
    fs::remove_all(m_folder, ignored);
    // An empty path marks the folder as gone, which makes a second call do nothing and
    // GetReportFolder return empty.
    m_folder.clear();
}

void CWordReportBuilder::Write(const CString& text) {
    CStringA bytes = text.ToUtf8();
    // The length is that of the UTF-8 bytes, not of the wide text, which is shorter once a
    // character takes more than one byte.
    m_out.write(bytes.GetString(), static_cast<std::streamsize>(bytes.GetLength()));
}

CString CWordReportBuilder::ReplacePlaceholders(CString text, COXObject* record) {
    // Folder names are replaced before the values go in, so a record text that happens to mention
    // the folder's name is not altered by this step.
    for (const auto& [from, to] : m_replacements)
        text.Replace(from, to);
    CStringArray names;
    COXStringHelper::ExtractStringBlock(text, L"@@", L"@@", names, L"");
    for (int i = 0; i < names.GetCount(); ++i) {
        CString placeholder = Formatted(L"@@%s@@", names[i]);
        // One Replace fills each place where the name stands. Without a record there is no note of
        // how the value was gathered, so the markup is given as unknown.
        text.Replace(placeholder,
                     Escape(names[i], ValueOf(names[i], record),
                            record ? m_markup.FieldMarkup(*record, names[i]) : COXRecordMarkup::kUnknown));
    }
    return text;
}

// A key present in the record wins even when its value is empty; the report-wide value serves only
// for a missing key and is not run through FormatValue.
CString CWordReportBuilder::ValueOf(const CString& name, COXObject* record) {
    CString value;
    if (record && record->Lookup(name, value))
        return FormatValue(name, value, *record);
    return m_context.GetValue(name);
}

// Turns a stored value into the text a reader expects, by field type and then by kind of
// reference. Where the dictionary, a service or the target is missing, the stored value is
// returned, so the report shows the raw code instead of failing.
CString CWordReportBuilder::FormatValue(const CString& name, const CString& value, COXObject& record) {
    if (value.IsEmpty() || !m_res || !m_res->GetTableDict() || !m_res->GetTableFields())
        return value;
    ISysTableField* field = m_res->GetTableFields()->GetFieldByName(name);
    if (!field)
        return value;
    if (field->GetFieldType() == 1) {
        COleDateTime date;
        // Seconds are dropped from the output; a text that does not parse as a date is shown as
        // stored.
        if (date.ParseDateTime(value))
            return date.Format(L"%Y-%m-%d %H:%M");
        return value;
    }
    int refType = field->GetRefType();
    if (refType == 0)
        return value;
    CString text;
    // A record may bring the display text along, for a field "dept" under the key "dept_T". It is
    // used before any look-up, which saves a query per record.
    if (record.Lookup(Formatted(L"%s_T", name), text))
        return text;
    IComClientObject* client = GetClientObject();
    if (!client)
        return value;
    if (refType == 1) {
        ISysStatusDict* dict = client->GetSysStatusDict(field->GetRefID());
        if (!dict)
            return value;
        // The code comes from an expression over the whole record when the dictionary asks for
        // one, and the field's own value is then not used.
        int code = dict->GetCalcByExpr() ? COXStringHelper::CalcExpressValue(dict->GetCalcExpress(), &record)
                                         : COXStringHelper::ParseINT(value);
        CString itemText;
        dict->GetItemExprValue(itemText, code);
        if (dict->GetReturnField() == 1)
            COXStringHelper::ReplaceParam(itemText, &record, L"");
        return itemText;
    }
    if (refType == 2) {
        IResObject* target = field->GetRefResObject();
        ISysTableDict* dict = target ? target->GetTableDict() : nullptr;
        ISQLClient* sql = GetSQLClient();
        if (!dict || !sql)
            return value;
        CString key = dict->GetKeyFieldName(), table = target->GetTableName(),
                nameField = dict->GetNameFieldName();
        // Table and column names cannot be bound as parameters, so they are checked before they go
        // into the statement; the value itself is bound to the "?".
        if (key.IsEmpty() || table.IsEmpty() || !COXStringHelper::IsSQLName(key) ||
            !COXStringHelper::IsSQLName(table) || !COXStringHelper::IsSQLName(nameField))
            return value;
        CString statement;
        statement.Format(L"SELECT r.%s FROM %s r WHERE r.%s=?", nameField.GetString(), table.GetString(),
                         key.GetString());
        CStringArray values;
        values.Add(value);
        return sql->ReadStringField(statement, values, nameField, 1, nullptr);
    }
    if (refType == 3) {
        ISysTableField* refField = field->GetRefField();
        if (!refField)
            return value;
        // Here the target is not fixed: another field of the same record holds the resource id,
        // and 0 means that none was chosen.
        int resId = COXStringHelper::ParseINT(record.GetValue(refField->GetFieldName()));
        if (resId == 0)
            return value;
        IResObject* target = client->GetResObject(resId, field->GetRefResAtPos(), nullptr);
        return target ? ReferenceNames(field, value, target, 1) : value;
    }
    if (refType == 4) {
        IResObject* target = client->GetResObject(field->GetRefID(), field->GetRefResAtPos(), nullptr);
        return target ? ReferenceNames(field, value, target, field->GetRefSQLExePos()) : value;
    }
    return value;
}

// Reads the names for a comma list of ids in one query, then puts them in the order of the list. A
// value without integers, or a query without rows, gives the value back as it was.
CString CWordReportBuilder::ReferenceNames(ISysTableField*, const CString& value, IResObject* target,
                                           int position) {
    ISysTableDict* dict = target->GetTableDict();
    ISQLClient* sql = GetSQLClient();
    if (!dict || !sql)
        return value;
    CString key = dict->GetKeyFieldName(), nameField = dict->GetNameFieldName(),
            table = target->GetTableName();
    if (key.IsEmpty() || nameField.IsEmpty() || !COXStringHelper::IsSQLName(key) ||
        !COXStringHelper::IsSQLName(nameField) || !COXStringHelper::IsSQLName(table))
        return value;
    std::vector<int> ids;
    CString list = IntegerList(value, ids);
    if (list.IsEmpty())
        return value;
    CString statement;
    statement.Format(L"SELECT %s,%s FROM %s WHERE %s IN(%s)", key.GetString(), nameField.GetString(),
                     table.GetString(), key.GetString(), list.GetString());
    COXRecordSet rows;
    if (!sql->ReadQueryRecords(statement, &rows, position, nullptr) || rows.GetCount() == 0)
        return value;
    CString names;
    // The database may return rows in any order, so each id is looked up among them. With "3,1,3"
    // and the rows 1 = A and 3 = C the result is "C,A,C". An id without a row or with an empty
    // name is left out.
    for (int id : ids) {
        CString name;
        for (int i = 0; i < rows.GetCount(); ++i)
            if (COXStringHelper::ParseINT(rows.GetAt(i)->GetValue(key)) == id) {
                name = rows.GetAt(i)->GetValue(nameField);
                break;
            }
        if (name.IsEmpty())
            continue;
        if (!names.IsEmpty())
            names += L",";
        names += name;
    }
    return names;
}

CString CWordReportBuilder::Escape(const CString& name, const CString& rawValue, int markup) {
    // The converters read the report as XML does: a character it cannot hold is left out here.
    const CString value = XmlCharsOnly(rawValue);
    int kind = COXStringHelper::ParseINT(m_kinds.GetValue(name));
    // Kind 2 goes into the HTML without escaping, so such a value must already be fit to stand in
    // the page.
    if (kind == 2)
        return value;
    const bool keptMarkup = markup == COXRecordMarkup::kMarkup;
    // A value gathered as plain text is not treated as HTML here even if it looks like it. One of
    // unknown origin must look like markup here and then also pass the parser's test below.
    if (kind == 1 && markup != COXRecordMarkup::kPlain && (keptMarkup || HoldsMarkup(value))) {
        // Must run before the two replacements, since it searches for "<br": "a<br><br>b" becomes
        // "a<br>&nbsp;<br>b" and then "a<p>&nbsp;<p>b". Working on a copy leaves value untouched
        // for the plain path when the parser finds no markup.
        CString copy = EmptyLinesKept(value);
        copy.Replace(L"<BR", L"<P");
        copy.Replace(L"<br", L"<p");
        COXHtmlParser parser;
        parser.Parse(copy, L"", L"");
        // Words in angle brackets alone ("vector<int>") are text, not tags to drop.
        if (keptMarkup || DATAEXCHANGE::HoldsHtmlMarkup(parser.Root()))
            return parser.GetHtmlBody(L"", 0, L"");
    }
    CString text = EscapePlain(value);
    // Line breaks that end the value show nothing (no empty line, no empty paragraph).
    text.TrimRight(L"\r\n");
    if (text.IsEmpty())
        return text;
    // The pair goes first, or the single replacements below would count it as two breaks. Tags are
    // added only after EscapePlain, which would otherwise escape them too. "a\r\n\r\nb" gives
    // "a<p><p>b" and in the end "a<p>&nbsp;<p>b"; three breaks in a row need a second pass of the
    // closing loop, because one pass does not see overlapping pairs.
    text.Replace(L"\r\n", L"<p>");
    if (kind == 1) {
        text.Replace(L"\n", L"<p>");
        text.Replace(L"\r", L"<p>");
    } else if (m_breakLines) {
        text.Replace(L"\n", L"<br>");
        text.Replace(L"\r", L"<br>");
    }
    // An empty line shows as one: the converters leave out a paragraph that holds nothing.
    while (text.Replace(L"<p><p>", L"<p>&nbsp;<p>") > 0) {
    }
    return text;
}

}  // namespace MSWORDREPORT
