// CSofficeConverter: the report converted by LibreOffice, run headless through posix_spawn with
// an argument vector (no shell) and a private profile in a fresh folder under "apptmp", so that a
// LibreOffice the user has open is not used. The program is the system parameter "SOFFICEPATH",
// else "soffice" on PATH. The format follows the output's extension (".docx", ".doc", ".odt",
// ".rtf", ".pdf"; any other gets .docx content). LibreOffice only links the pictures an HTML file
// names, so the pictures inside the report's folder are handed to it as data (a copy of the HTML
// beside it, removed after the run) and the document holds them. The run is bounded to 120
// seconds, then the child is killed. The result is written beside the output and renamed over it.
#pragma once

#include "OvDatXchMod/IDocConverter.h"

namespace MSWORDREPORT {

class CSofficeConverter : public IDocConverter {
public:
    static constexpr int kTimeoutSeconds = 120;

    // The program to run; empty when none is found.
    static CString FindProgram();
    // LibreOffice's "--convert-to" argument for the output's extension.
    static CString FormatFor(const CString& outputPath);

    int Convert(const CString& htmlPath, const CString& outputPath, CString& error) override;
};

}  // namespace MSWORDREPORT
