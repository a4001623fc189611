// IDocConverter: turns the finished HTML report into the output document. The choice by the
// output's extension (ChooseDocConverter) takes LibreOffice when its program is found, else the
// own .docx writer (CHtmlToDocx); ".odt", ".rtf" and ".pdf" need LibreOffice, and ".doc" gets the
// .docx package under its name with a WARN line.
#pragma once

#include <memory>

#include "OrvoPlatform/core/String.h"

namespace MSWORDREPORT {

class IDocConverter {
public:
    virtual ~IDocConverter() = default;
    // Writes the document at outputPath from the HTML file; 1, or 0 with the reason in error
    // (the output path untouched).
    virtual int Convert(const CString& htmlPath, const CString& outputPath, CString& error) = 0;
};

// LibreOffice when installed, else the own writer; null with the reason in error for a format
// only LibreOffice writes.
std::unique_ptr<IDocConverter> ChooseDocConverter(const CString& outputPath, CString& error);

}  // namespace MSWORDREPORT
