// CHtmlReadTemplate: fills a read model (an HTML page whose elements carry field names in name or
// id) with a record, as text. Each field's value goes into the first element of its name, inside
// the formatting the template gives the field (the opening and closing tags found there the
// first time the template is filled); reference fields show their display text under "%s_T";
// dates read "%Y-%m-%d %H:%M"; plain line breaks become paragraphs; image and link addresses
// point at the downloaded copies of the image map; the caption is made of the title fields.
// Values written as HTML pass CHtmlSanitizer first; the template itself is the author's and
// stays as it is. A field without an element leaves the page unchanged.
// A text field of a gathered record is read as its site's field rule stored it
// (COXRecordMarkup): a rule that kept page markup gives HTML, any other rule plain text, shown as
// stored (its tag-like text, references, blanks and line breaks); a value no rule speaks for is
// taken for HTML when it holds markup, as ever.
//
// Thread safety: one thread at a time.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <utility>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXRecordMarkup.h"
#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"

class IResObject;
class COXRecordSet;

namespace HtmlReadView {

class CHtmlReadTemplate {
public:
    // Reads the texts of references; the default reads the metadata and the SQL client.
    struct Lookup {
        virtual ~Lookup() = default;
        // The status dictionary's text of the value; false without that dictionary.
        virtual bool StatusText(int dictId, const CString& value, COXObject* record, CString& text);
        // The rows of a bound query at a position; false when it fails.
        virtual bool ReadRows(const CString& sql, int position, COXRecordSet& rows, CString& error);
        // The resource's table, key and name fields; false without that resource.
        virtual bool RefTable(int resId, int position, CString& table, CString& keyField, CString& nameField);
        // The file of the attachment row kept in the database, fetched once into
        // "apptmp/readview/<id>/"; false when it cannot be had (no content, no file-transfer client).
        virtual bool StoredFile(int attId, CString& path);
        // How the record's field was gathered (COXRecordMarkup's kinds); the default asks rules.
        virtual int FieldMarkup(COXRecordMarkup& rules, const COXObject& record, const CString& field);
    };

    CHtmlReadTemplate();

    // Loads the template and fills it with the record; answers the page.
    CString Fill(const wchar_t* templateHtml, COXObject* record, IResObject* res = nullptr);

    // A new template: the field formats are forgotten and collected again at the next fill.
    void LoadTemplate(const CString& templateHtml);
    const CString& GetPage() const { return m_page; }

    // Writes the record's fields (their resource decides how); FALSE for an empty record.
    BOOL DisplayReadRecord(COXObject* record, IResObject* res);
    // Writes one value, as HTML or as text; TRUE.
    BOOL PutHtmlReadField(const CString& name, const CString& value, BOOL html);
    // Writes a value its rule kept as page markup: always HTML, cleaned.
    void PutMarkupField(const CString& name, const CString& value);
    // Writes a plain text as stored: escaped, its blanks and line breaks kept.
    void PutPlainTextField(const CString& name, const CString& value);
    // Writes into the element of the name: raw markup replaces its content, text goes inside
    // the saved format ("&nbsp;" for empty). FALSE without the element, and for raw markup.
    BOOL PutHtmlDocumentField(const CString& name, const CString& value, BOOL raw);
    BOOL IsHtmlDocumentHasField(const CString& name) const;

    BOOL SaveFieldReadFormat(const CString& name, const CString& html);
    BOOL LoadFieldReadFormat(const CString& name, CString& opening, CString& closing) const;
    BOOL ClearAllFieldFormat();

    // The image map from the query of "PAM_FIXHTMLIMAGESQL" at "PAM_FIXIMAGESQLEXEPOS"; empty
    // text, or an error document (code 0) when the query fails.
    CString CallLoadHtmlImageURLMap(const wchar_t* paramsXml);
    // Fills the image map from rows with "SAVEPATH", "FILEURL", "SAVEMODE" and "DOWNLOADFLAG"; a
    // downloaded file kept in the database (save mode 1, its fetched copy gone) shows the copy
    // fetched by its "ATTID" when the row names one.
    void LoadImageURLMap(COXRecordSet* rows);
    CString GetHtmlImageRealURL(const CString& url) const;
    // "img" "src" and "a" "href" of an HTML fragment through GetHtmlImageRealURL.
    CString RestoreObjectURLs(const CString& html) const;

    const CString& GetCaption() const { return m_caption; }
    // Called with the caption when a record with title fields is shown.
    void SetCaptionSink(std::function<void(const CString&)> sink) { m_captionSink = std::move(sink); }
    void SetLookup(Lookup* lookup) { m_lookup = lookup ? lookup : &m_defaultLookup; }
    // The site rules read for the records shown are read again at the next display.
    void ForgetFieldMarkup() { m_markup.reset(); }

private:
    // The content range of the first element named name; false without one.
    bool FindElement(const CString& name, int& contentStart, int& contentEnd) const;
    CString ReferenceText(const CString& value, int resId, int resPos, int sqlPos);

    CString m_page;
    bool m_firstFill = true;
    std::map<CString, std::pair<CString, CString>> m_formats;
    COXObject m_imageMap;
    bool m_imageMapLoaded = false;
    CString m_caption;
    std::function<void(const CString&)> m_captionSink;
    Lookup m_defaultLookup;
    Lookup* m_lookup;
    // The site rules of the records shown, read once per site and sheet until forgotten.
    std::optional<COXRecordMarkup> m_markup;
};

}  // namespace HtmlReadView
