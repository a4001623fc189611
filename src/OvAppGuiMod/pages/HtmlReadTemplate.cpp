/*
 * Fills an HTML page, held as one text, with a record's values and builds a caption from its title
 * fields. Loading a template resets page, formats and caption; DisplayReadRecord then writes the
 * record's own entries, adds the reference texts and joins the caption. Each write searches the
 * current page again and splices the new content in, so content positions are not kept from one
 * write to the next. Markup passes CHtmlSanitizer and then the image map, so the map must be
 * loaded before the record is displayed. Metadata, queries and stored files are reached through
 * m_lookup, which a caller can replace.
 */
#include "OvAppGuiMod/pages/HtmlReadTemplate.h"

#include <cwctype>
#include <filesystem>
#include <regex>
#include <string>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoCmnDll/foundation/OXRecordMarkup.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXRegExpression.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OrvoPlatform/core/OleDateTime.h"
#include "OrvoPlatform/core/Path.h"
#include "OvAppGuiMod/lists/SqlMarkers.h"
#include "OvAppGuiMod/pages/HtmlObjectURLs.h"
#include "OvAppGuiMod/pages/HtmlSanitizer.h"
#include "OvAppGuiMod/pages/OXHandlerBase.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysStatusDict.h"
#include "OvComClient/metadata/ISysTableDict.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvComClient/metadata/ISysTableFields.h"
#include "OvComClient/services/IFileTransClient.h"
#include "OvComClient/services/ISQLClient.h"
#include "OvComClient/services/StoredAttachment.h"

namespace HtmlReadView {

namespace {

// The position after the ">" that ends the tag starting at lt, quotes skipped; npos when open.
size_t TagEnd(const std::wstring& text, size_t lt) {
    // Holds the quote character that is open, or 0 outside quotes. In <a title="x>y"> the first
    // ">" is passed over and the second one ends the tag.
    wchar_t quote = 0;
    for (size_t i = lt + 1; i < text.size(); ++i) {
        wchar_t c = text[i];
        if (quote) {
            if (c == quote)
                quote = 0;
        } else if (c == L'"' || c == L'\'') {
            quote = c;
        } else if (c == L'>') {
            return i + 1;
        }
    }
    return std::wstring::npos;
}

// Gives the name in lower case, so callers can compare it exactly: "</TD>" gives "td" with endTag
// set. For "<!--" or a lone "<" followed by a blank the name is empty, which FindElement uses to
// pass over them.
std::wstring TagName(const std::wstring& text, size_t lt, bool& endTag) {
    size_t i = lt + 1;
    endTag = i < text.size() && text[i] == L'/';
    if (endTag)
        ++i;
    size_t start = i;
    while (i < text.size() &&
           (std::iswalnum(static_cast<wint_t>(text[i])) || text[i] == L'-' || text[i] == L':'))
        ++i;
    std::wstring name = text.substr(start, i - start);
    for (wchar_t& c : name)
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return name;
}

// Takes the text of one tag and is true when its name or its id equals the field name, case
// ignored. Both attributes are tried, so a tag with another name but a matching id still counts.
bool NamesElement(const std::wstring& tag, const CString& name) {
    // The character before "name" or "id" must be a blank or a quote, which keeps "data-id" from
    // matching. One of the three groups holds the value: double-quoted, single-quoted or bare.
    static const std::wregex attribute(
        LR"re((?:^|[\s"'])(?:name|id)\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>"']+)))re", std::regex::icase);
    for (auto it = std::wsregex_iterator(tag.begin(), tag.end(), attribute); it != std::wsregex_iterator();
         ++it) {
        const std::wsmatch& m = *it;
        std::wstring value = m[1].matched ? m[1].str() : m[2].matched ? m[2].str() : m[3].str();
        if (CString(value).CompareNoCase(name) == 0)
            return true;
    }
    return false;
}

// These tags have no end tag and so no content range to write into. FindElement passes over them,
// so an input named like a field does not hide a later element of that name.
bool IsVoidTag(const std::wstring& name) {
    static const wchar_t* const kVoid[] = {L"area",  L"base", L"br",   L"col",   L"embed",  L"hr",    L"img",
                                           L"input", L"link", L"meta", L"param", L"source", L"track", L"wbr"};
    for (const wchar_t* tag : kVoid)
        if (name == tag)
            return true;
    return false;
}

// Empty text and addresses with a scheme come back only trimmed; the rest is taken for a file
// path, gets forward slashes and is made absolute.
CString MakeAbsolute(CString path) {
    path.Trim();
    if (path.IsEmpty() || HasAddressScheme(path))
        return path;
    path.Replace(L"\\", L"/");
    return COXAppUtility::GetAbsoluteFilePath(path);
}

}  // namespace

// True says only that the dictionary exists. The text can still be empty, and the caller then
// shows it in place of the raw value.
bool CHtmlReadTemplate::Lookup::StatusText(int dictId, const CString& value, COXObject* record,
                                           CString& text) {
    IComClientObject* metadata = GetClientObject();
    ISysStatusDict* dict = metadata && dictId > 0 ? metadata->GetSysStatusDict(dictId) : nullptr;
    if (!dict)
        return false;
    CString shown;
    text = dict->GetItemIntValue(shown, value, record);
    // The returned text comes first; the one handed back through the first argument is the
    // fallback.
    if (text.IsEmpty())
        text = shown;
    return true;
}

bool CHtmlReadTemplate::Lookup::ReadRows(const CString& sql, int position, COXRecordSet& rows,
                                         CString& error) {
    ISQLClient* client = GetSQLClient();
    if (!client) {
        error = L"No SQL client";
        return false;
    }
    // Only a positive result counts as success, so false can come with an empty error text.
    // CallLoadHtmlImageURLMap has its own message for that case.
    return client->ReadQueryRecords(sql, &rows, position, &error) > 0;
}

// The three names are set only on success. ReferenceText puts them into its statement as they are,
// so they must come from the metadata and not from record values.
bool CHtmlReadTemplate::Lookup::RefTable(int resId, int position, CString& table, CString& keyField,
                                         CString& nameField) {
    IComClientObject* metadata = GetClientObject();
    IResObject* res = metadata ? metadata->GetResObject(resId, position, nullptr) : nullptr;
    ISysTableDict* dict = res ? res->GetTableDict() : nullptr;
    if (!dict)
        return false;
    table = res->GetTableName();
    keyField = dict->GetKeyFieldName();
    nameField = dict->GetNameFieldName();
    return true;
}

// Looks into the attachment's own folder before fetching, so a file is fetched again only when
// that folder holds no file with content.
bool CHtmlReadTemplate::Lookup::StoredFile(int attId, CString& path) {
    const std::filesystem::path folder =
        ToFsPath(COXAppUtility::GetAbsoluteFilePath(FormatText(L"apptmp/readview/%d", attId)));
    // With an error code the iterator of a missing folder is simply at its end, so a first request
    // falls through to the fetch instead of throwing.
    std::error_code code;
    // Fetched before: the one file of its folder.
    for (const auto& entry : std::filesystem::directory_iterator(folder, code)) {
        // On failure file_size gives the largest number, which passes the test for more than 0;
        // code is therefore looked at after it. An empty file does not count as fetched.
        if (entry.is_regular_file(code) && entry.file_size(code) > 0 && !code) {
            path = FromFsPath(entry.path());
            return true;
        }
    }
    CString error;
    if (FetchStoredAttachment(attId, folder, path, error))
        return true;
    // Without a file-transfer client no warning is written, as each stored picture on a page would
    // otherwise add one to the log.
    if (GetFileTransClient())
        g_AppLogger.LogWarn(L"Html read view: the stored file of attachment %d cannot be fetched:%s", attId,
                            error.GetString());
    return false;
}

int CHtmlReadTemplate::Lookup::FieldMarkup(COXRecordMarkup& rules, const COXObject& record,
                                           const CString& field) {
    return rules.FieldMarkup(record, field);
}

// The pointer starts at the object's own default lookup and SetLookup(nullptr) returns to it, so
// the other methods use it without a null test.
CHtmlReadTemplate::CHtmlReadTemplate() : m_lookup(&m_defaultLookup) {}

// The formats belong to the old page, and PutHtmlDocumentField collects new ones only while
// m_firstFill is set, so both must be reset together. The image map and the site rules stay as
// they are.
void CHtmlReadTemplate::LoadTemplate(const CString& templateHtml) {
    ClearAllFieldFormat();
    m_page = templateHtml;
    m_firstFill = true;
    m_caption.Empty();
}

// A null template counts as an empty page. The result of the display is not looked at: for a null
// or empty record the template comes back unfilled.
CString CHtmlReadTemplate::Fill(const wchar_t* templateHtml, COXObject* record, IResObject* res) {
    LoadTemplate(CString(templateHtml ? templateHtml : L""));
    DisplayReadRecord(record, res);
    return m_page;
}

// Gives the offsets in m_page just after the start tag and at the "<" of its matching end tag.
// They hold only until m_page changes, so they must be used before the next write.
bool CHtmlReadTemplate::FindElement(const CString& name, int& contentStart, int& contentEnd) const {
    if (name.IsEmpty())
        return false;
    const std::wstring& text = m_page.str();
    size_t at = 0;
    while ((at = text.find(L'<', at)) != std::wstring::npos) {
        size_t end = TagEnd(text, at);
        if (end == std::wstring::npos)
            return false;
        bool endTag = false;
        std::wstring tagName = TagName(text, at, endTag);
        if (endTag || tagName.empty() || IsVoidTag(tagName) ||
            !NamesElement(text.substr(at, end - at), name)) {
            // Goes on after the tag, not after its element, so elements nested inside one that
            // does not match are tried too.
            at = end;
            continue;
        }
        // The matching end tag, elements of the same name nested inside counted.
        int depth = 1;
        // For <div id="A"><div>x</div></div> depth goes 1, 2, 1, 0, and the content ends at the
        // second end tag. Stopping at the first would cut the inner element in half.
        size_t scan = end;
        while ((scan = text.find(L'<', scan)) != std::wstring::npos) {
            size_t close = TagEnd(text, scan);
            if (close == std::wstring::npos)
                return false;
            bool isEnd = false;
            std::wstring inner = TagName(text, scan, isEnd);
            // close is the position after ">", so close - 2 is the character before it. A tag
            // written as <div/> opens nothing and must not raise depth.
            bool selfClosed = close >= 2 && text[close - 2] == L'/';
            if (inner == tagName && !selfClosed) {
                depth += isEnd ? -1 : 1;
                if (depth == 0) {
                    contentStart = static_cast<int>(end);
                    contentEnd = static_cast<int>(scan);
                    return true;
                }
            }
            scan = close;
        }
        // The first element of the name decides: when its end tag is missing, a later element of
        // the same name is not tried.
        return false;
    }
    return false;
}

BOOL CHtmlReadTemplate::IsHtmlDocumentHasField(const CString& name) const {
    int start = 0, end = 0;
    return FindElement(name, start, end) ? TRUE : FALSE;
}

// The page is changed in place. Text is wrapped in the field's saved format, while raw content is
// written as given, so its callers must clean or escape it first.
BOOL CHtmlReadTemplate::PutHtmlDocumentField(const CString& name, const CString& value, BOOL raw) {
    int start = 0, end = 0;
    if (!FindElement(name, start, end))
        return FALSE;
    CString content;
    BOOL result = TRUE;
    if (raw) {
        content = value;
        result = FALSE;
    } else {
        CString key = name;
        key.MakeUpper();
        // The format is taken from the template's own content, once per field. On a later fill, or
        // at a second write of the same field, the element already holds a value, whose tags must
        // not be mistaken for the template's.
        if (m_firstFill && m_formats.find(key) == m_formats.end())
            SaveFieldReadFormat(name, m_page.Mid(start, end - start));
        CString opening, closing;
        // With <td id="A"><b>x</b></td> in the template, the value 5 is written as <b>5</b> and an
        // empty value as <b>&nbsp;</b>. A field without a saved format gets the escaped text
        // alone, and nothing at all when it is empty.
        if (LoadFieldReadFormat(name, opening, closing))
            content = opening + (value.IsEmpty() ? CString(L"&nbsp;") : CHtmlSanitizer::EscapeText(value)) +
                      closing;
        else
            content = CHtmlSanitizer::EscapeText(value);
    }
    // start and end still fit, as m_page has not changed since FindElement.
    m_page = m_page.Left(start) + content + m_page.Mid(end);
    return result;
}

// Line breaks become paragraphs before cleaning: "a<br>b" goes to the cleaner as "a<p>b".
// Addresses are mapped last, on the markup that the cleaner let through.
void CHtmlReadTemplate::PutMarkupField(const CString& name, const CString& value) {
    CString text = value;
    text.Replace(L"<BR", L"<P");
    text.Replace(L"<br", L"<p");
    PutHtmlDocumentField(name, RestoreObjectURLs(CHtmlSanitizer::Clean(text)), TRUE);
}

void CHtmlReadTemplate::PutPlainTextField(const CString& name, const CString& value) {
    // HTML shows single blanks as they are, so such text, like an empty value, can use the field's
    // saved format. Only line breaks, tabs or two blanks in a row need the pre-wrap span, which
    // replaces the element's content and with it the format.
    if (value.IsEmpty() || (value.FindOneOf(L"\r\n\t") < 0 && value.Find(L"  ") < 0)) {
        PutHtmlDocumentField(name, value, FALSE);
        return;
    }
    PutHtmlDocumentField(
        name, L"<span style=\"white-space:pre-wrap\">" + CHtmlSanitizer::EscapeText(value) + L"</span>",
        TRUE);
}

// With html set, the value decides by its content: markup when a tag survives cleaning, paragraphs
// when it has only line breaks, otherwise text in the saved format.
BOOL CHtmlReadTemplate::PutHtmlReadField(const CString& name, const CString& value, BOOL html) {
    if (!html) {
        PutHtmlDocumentField(name, value, FALSE);
        return TRUE;
    }
    CString text = value;
    text.Replace(L"<BR", L"<P");
    text.Replace(L"<br", L"<p");
    CString cleaned = CHtmlSanitizer::Clean(text);
    // Clean writes a loose "<" as "&lt;", so a "<" still found here belongs to a tag it kept. "a <
    // b" therefore goes on as text.
    if (cleaned.Find(L'<') >= 0) {
        PutHtmlDocumentField(name, RestoreObjectURLs(cleaned), TRUE);
        return TRUE;
    }
    // From here on the uncleaned text is used, but escaped: a value whose tags were all dropped
    // shows them as readable characters.
    if (text.Find(L'\r') >= 0 || text.Find(L'\n') >= 0) {
        CString paragraphs = CHtmlSanitizer::EscapeText(text);
        // The pair goes first, so that "a\r\nb" gives one paragraph break and not two.
        paragraphs.Replace(L"\r\n", L"<p>");
        paragraphs.Replace(L"\n", L"<p>");
        paragraphs.Replace(L"\r", L"<p>");
        PutHtmlDocumentField(name, paragraphs, TRUE);
        return TRUE;
    }
    PutHtmlDocumentField(name, text, FALSE);
    return TRUE;
}

// Turns a list of ids such as "3,7" into the names they refer to, in the order of the list and not
// of the rows. Empty text means that the value is no id list, the reference is not fully
// described, or no rows were read; the caller then leaves the field out of the caption.
CString CHtmlReadTemplate::ReferenceText(const CString& value, int resId, int resPos, int sqlPos) {
    CString table, keyField, nameField;
    // Only a list of ids may enter the statement.
    if (!GridListCtrl::IsUnsignedIdList(value) ||
        !m_lookup->RefTable(resId, resPos, table, keyField, nameField) || keyField.IsEmpty() ||
        nameField.IsEmpty())
        return CString();
    CString sql, error;
    sql.Format(L"SELECT %s,%s FROM %s WHERE %s IN(%s)", keyField.GetString(), nameField.GetString(),
               table.GetString(), keyField.GetString(), value.GetString());
    COXRecordSet rows;
    if (!m_lookup->ReadRows(sql, sqlPos, rows, error) || rows.GetCount() == 0)
        return CString();
    CStringArray ids, names;
    COXStringHelper::Split(value, L",", ids);
    for (INT_PTR i = 0; i < ids.GetSize(); ++i) {
        CString id = ids[i];
        id.Trim();
        CString found;
        for (int r = 0; r < rows.GetCount(); ++r) {
            COXObject* row = rows.GetAt(r);
            // Compared as numbers, so blanks or leading zeros do not matter. Without a match found
            // stays empty and is still added, which keeps the names in step with the ids.
            if (row && COXStringHelper::ParseINT(row->GetValue(keyField)) == COXStringHelper::ParseINT(id))
                found = row->GetValue(nameField);
        }
        names.Add(found);
    }
    return COXStringHelper::Union(L",", names);
}

// Works in two passes: first the record's entries by name, then the resource's fields for
// references and caption. The second pass comes later, so a text found for "%s_T" replaces what
// the record itself holds under that name.
BOOL CHtmlReadTemplate::DisplayReadRecord(COXObject* record, IResObject* res) {
    if (!record || record->GetCount() == 0)
        return FALSE;
    ISysTableFields* fields = res ? res->GetTableFields() : nullptr;
    if (!m_markup)
        m_markup.emplace();
    POSITION pos = record->GetStartPosition();
    while (pos) {
        CString name, value;
        record->GetNextAssoc(pos, name, value);
        ISysTableField* field = fields ? fields->GetFieldByName(name) : nullptr;
        // A field unknown to the resource gets -1 and is treated like a text field that may hold
        // HTML.
        int type = field ? field->GetFieldType() : -1;
        BOOL html = TRUE;
        // A value that does not parse as a date is shown unchanged, but still as text.
        if (type == 1) {
            html = FALSE;
            COleDateTime time;
            if (time.ParseDateTime(value) && time.GetStatus() == COleDateTime::valid)
                value = time.Format(L"%Y-%m-%d %H:%M");
        } else if (type == 2 || type == 3 || type == 5) {
            html = FALSE;
        }
        // Site rules are asked only for fields that may hold HTML. The others keep kUnknown and
        // reach PutHtmlReadField with html off.
        const int markup = html ? m_lookup->FieldMarkup(*m_markup, *record, name) : COXRecordMarkup::kUnknown;
        if (markup == COXRecordMarkup::kPlain)
            PutPlainTextField(name, value);
        else if (markup == COXRecordMarkup::kMarkup)
            PutMarkupField(name, value);
        else
            PutHtmlReadField(name, value, html);
    }
    CStringArray captions;
    // The caption follows the order of this list. Without a resource there are no fields, so no
    // reference texts are written and the caption is empty.
    CArray<ISysTableField*>* list = fields ? fields->GetFields() : nullptr;
    for (INT_PTR i = 0; list && i < list->GetSize(); ++i) {
        ISysTableField* field = list->GetAt(i);
        // A null field gives an empty value, so the test below also keeps it from being used
        // further down.
        CString value = field ? record->GetValue(field->GetFieldName()) : CString();
        if (value.IsEmpty())
            continue;
        CString shown = value, refName;
        refName.Format(L"%s_T", field->GetFieldName().GetString());
        // Cleared when a reference gives no text, so bare ids do not get into the caption. A
        // missing status dictionary leaves it set, and the raw value is shown there.
        bool captionPart = true;
        if (field->GetRefType() == 1) {
            CString text;
            if (m_lookup->StatusText(field->GetRefID(), value, record, text)) {
                PutHtmlReadField(refName, text, FALSE);
                shown = text;
            }
        } else if (field->GetRefType() == 4) {
            CString text =
                ReferenceText(value, field->GetRefID(), field->GetRefResAtPos(), field->GetRefSQLExePos());
            if (text.IsEmpty()) {
                captionPart = false;
            } else {
                PutHtmlReadField(refName, text, FALSE);
                shown = text;
            }
        }
        if (field->GetTitleFlag() && captionPart) {
            CString part;
            part.Format(L"%s:%s", field->GetFieldChnName().GetString(), shown.GetString());
            captions.Add(part);
        }
    }
    // Title fields "Name" and "State" with the values Plan and Open give "Name:Plan;State:Open".
    // An empty caption replaces the old one too, but the sink is not called for it.
    m_caption = COXStringHelper::Union(L";", captions);
    if (!m_caption.IsEmpty() && m_captionSink)
        m_captionSink(m_caption);
    // Cleared only after both passes, so the formats of the "%s_T" elements are collected in the
    // first fill as well.
    m_firstFill = false;
    return TRUE;
}

// Keeps the tags and drops the text between them: <b><i>x</i></b> is stored as "<b><i>" and
// "</i></b>". A tag without an end tag, such as <br>, goes to the opening part.
BOOL CHtmlReadTemplate::SaveFieldReadFormat(const CString& name, const CString& html) {
    CString key = name;
    key.MakeUpper();
    CStringArray opening, closing;
    COXRegExpression::ExtractMatchExpress(html, L"<[^/].*?>", opening);
    COXRegExpression::ExtractMatchExpress(html, L"</.*?>", closing);
    CString open, close;
    for (INT_PTR i = 0; i < opening.GetSize(); ++i)
        open += opening[i];
    for (INT_PTR i = 0; i < closing.GetSize(); ++i)
        close += closing[i];
    // Stored even when no tag was found. The field then counts as having a format, so an empty
    // value still shows as "&nbsp;".
    m_formats[key] = {open, close};
    return TRUE;
}

BOOL CHtmlReadTemplate::LoadFieldReadFormat(const CString& name, CString& opening, CString& closing) const {
    CString key = name;
    key.MakeUpper();
    auto found = m_formats.find(key);
    if (found == m_formats.end())
        return FALSE;
    opening = found->second.first;
    closing = found->second.second;
    return TRUE;
}

BOOL CHtmlReadTemplate::ClearAllFieldFormat() {
    m_formats.clear();
    return TRUE;
}

// Maps each row's page address to what is shown for it: the local file when it was downloaded and
// exists, else the stored copy, else the address itself. Null rows leave an empty map that counts
// as loaded.
void CHtmlReadTemplate::LoadImageURLMap(COXRecordSet* rows) {
    m_imageMapLoaded = true;
    m_imageMap.RemoveAll();
    for (int r = 0; rows && r < rows->GetCount(); ++r) {
        COXObject* row = rows->GetAt(r);
        if (!row)
            continue;
        CString local = row->GetValue(L"SAVEPATH");
        // Rows stored by older versions hold the address as the page wrote it ("&amp;").
        CString remote = DecodeAttributeReferences(row->GetValue(L"FILEURL"));
        // The key is decoded and trimmed just as GetHtmlImageRealURL does with the address it
        // looks up; a change to one needs the same change in the other.
        remote.Trim();
        int mode = COXStringHelper::ParseINT(row->GetValue(L"SAVEMODE"));
        int downloaded = COXStringHelper::ParseINT(row->GetValue(L"DOWNLOADFLAG"));
        CString shown = remote;
        if (mode == 0 || mode == 1) {
            if (mode == 1)
                local = MakeAbsolute(local);
            if (downloaded != 0) {
                CString file = local;
                file.Replace(L"\\", L"/");
                shown = COXAppUtility::IsExistFile(MakeAbsolute(file)) ? local : remote;
                // Kept in the database: its fetched copy was removed once stored.
                CString stored;
                int attId = COXStringHelper::ParseINT(row->GetValue(L"ATTID"));
                // shown still equals remote when the local file was not found, so a copy is asked
                // for only then.
                if (mode == 1 && shown == remote && attId > 0 && m_lookup->StoredFile(attId, stored))
                    shown = stored;
            }
        }
        // Addresses with a scheme pass unchanged, while local paths become absolute here,
        // including those of save mode 0, which were left as read.
        m_imageMap.SetAt(remote, MakeAbsolute(shown));
    }
}

CString CHtmlReadTemplate::CallLoadHtmlImageURLMap(const wchar_t* paramsXml) {
    ReleaseObjectPtr<ISysActInstContext> context(CreateActInstContext());
    CString sql;
    int position = 0;
    if (context && context->InitFromXML(paramsXml ? paramsXml : L"")) {
        sql = context->GetParam(L"PAM_FIXHTMLIMAGESQL", 1);
        // The record's ids may still be named (@PAM_RESINSTID@) when the caller did not give them.
        context->ExpandMacros(L"PAM_FIXHTMLIMAGESQL", sql);
        position = context->GetIntParam(L"PAM_FIXIMAGESQLEXEPOS", 1);
    }
    // Emptied before the query runs, so after a failure the addresses of an earlier page are not
    // used.
    m_imageMapLoaded = true;
    m_imageMap.RemoveAll();
    COXRecordSet rows;
    CString error;
    if (sql.IsEmpty() || !m_lookup->ReadRows(sql, position, rows, error))
        return COXXMLReturnError(0, error.IsEmpty() ? CString(L"No image query") : error).GetDoc();
    LoadImageURLMap(&rows);
    return CString();
}

// An address missing from the map is not an error: with a scheme it stays as it is, without one it
// is resolved as a local path.
CString CHtmlReadTemplate::GetHtmlImageRealURL(const CString& url) const {
    CString key = DecodeAttributeReferences(url);
    key.Trim();
    CString shown;
    if (m_imageMapLoaded && m_imageMap.Lookup(key, shown))
        return shown;
    return MakeAbsolute(key);
}

CString CHtmlReadTemplate::RestoreObjectURLs(const CString& html) const {
    return RewriteObjectURLs(html, [this](const CString& url) { return GetHtmlImageRealURL(url); });
}

}  // namespace HtmlReadView
