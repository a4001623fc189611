// CHtmlToDocx: the report written as a Word package (.docx) of our own, without LibreOffice. The
// finished HTML is read with the markup parser and becomes WordprocessingML on A4 pages:
// paragraphs, headings, line breaks, list items (bullet or number), tables with borders and
// column spans, character formatting (bold, italic, underline, strike, super- and subscript,
// colour and size from font tags and inline styles) and pictures. A picture is read only when
// its source names a PNG, JPEG or GIF file inside the HTML file's own folder; any other source is
// left out with a DEBUG line. Entities are decoded; white space collapses as in HTML but for
// no-break spaces, tab references and PRE, whose blanks and lines stay (its opening and last line
// ends dropped; pieces of one PRE the body writer parted make one paragraph). Comments and the text
// of script, style and title are left out. A quote inside a start tag that opens no value
// (<div "="">) is dropped, so the tag stays a tag.
// The package is written beside the output and renamed over it.
// Thread safety: no shared state; converters on different threads do not meet.
#pragma once

#include <string>
#include <vector>

#include "OvDatXchMod/IDocConverter.h"
#include "OvDatXchMod/ReportPictures.h"

namespace MSWORDREPORT {

class CHtmlToDocx : public IDocConverter {
public:
    // The most pictures, and the most bytes of one picture, taken into a package.
    static constexpr int kMaxPictures = 500;
    static constexpr long long kMaxPictureBytes = MSWORDREPORT::kMaxPictureBytes;

    // A picture of the package: its name under "word/media/" and its bytes.
    struct Media {
        std::string name;
        std::string bytes;
    };

    // 1 with the package at outputPath; 0 with the reason in error, the output path untouched.
    int Convert(const CString& htmlPath, const CString& outputPath, CString& error) override;

    // The text of "word/document.xml" for the HTML; pictures are looked for inside folder only
    // and the ones taken are appended to media (relationship "rIdImg<n>" for media[n - 1]).
    static CString BuildDocumentXml(const CString& html, const CString& folder, std::vector<Media>& media);
};

}  // namespace MSWORDREPORT
