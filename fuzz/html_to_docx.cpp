// The Word report's own .docx writer on any HTML, and on any bytes as a picture of the report's
// folder: an input starting with "P" is the picture (named in a fixed img tag), any other is HTML.
// The document always closes, and no picture beyond the cap is taken.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "OrvoCmnDll/foundation/OXStringEncoder.h"
#include "OvDatXchMod/HtmlToDocx.h"

#include "FuzzSupport.h"

namespace {

// A folder of this run for the picture, under the system's temporary folder.
const std::filesystem::path& Folder() {
    static std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "fuzz-docx-XXXXXX").string();
        return std::filesystem::path(mkdtemp(pattern.data()) ? pattern : std::string("."));
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    CString html;
    if (!bytes.empty() && bytes[0] == 'P') {
        std::ofstream(Folder() / "p.png", std::ios::binary) << bytes.substr(1);
        html = L"<html><body><p>a<img src=\"p.png\" width=\"3\">b</p></body></html>";
    } else {
        html = COXStringEncoder::UTF8ToCString(CStringA(std::move(bytes)), 1);
    }
    std::vector<MSWORDREPORT::CHtmlToDocx::Media> media;
    CString xml =
        MSWORDREPORT::CHtmlToDocx::BuildDocumentXml(html, CString::FromUtf8(Folder().string()), media);
    Check(xml.Find(L"</w:body></w:document>") >= 0);
    Check(media.size() <= static_cast<size_t>(MSWORDREPORT::CHtmlToDocx::kMaxPictures));
    return 0;
}
