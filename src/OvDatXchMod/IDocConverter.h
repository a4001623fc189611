// IDocConverter: turns the finished HTML report into the output document. The choice by the
// output's extension (ChooseDocConverter) takes LibreOffice when its program is found.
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

// LibreOffice when installed; otherwise null with the reason in error.
std::unique_ptr<IDocConverter> ChooseDocConverter(const CString& outputPath, CString& error);

}  // namespace MSWORDREPORT
