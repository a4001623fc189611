// The pictures of a finished report: the PNG, JPEG and GIF files inside the report's own folder,
// the only files a report document takes in. Both document converters use these. Stateless.
#pragma once

#include <filesystem>
#include <string>

namespace MSWORDREPORT {

// The most bytes of one picture taken into a document.
constexpr long long kMaxPictureBytes = 32ll << 20;

// The file a picture source (relative, absolute or "file://", percent escapes read) names inside
// folder once links and ".." are resolved; empty for any other source or a missing file.
std::filesystem::path ReportPictureFile(const std::filesystem::path& folder, const std::wstring& source);

// "png", "jpeg" or "gif" by the picture's first bytes; empty for any other.
std::string PictureKind(const std::string& bytes);

// The UTF-8 HTML with the source of every img element that names a picture inside folder (at
// most maxPictures of them) given as a "data:" address, so that a converter that would only link
// the file takes the picture itself into the document. Other sources stay as they are.
std::string InlineReportPictures(const std::string& html, const std::filesystem::path& folder,
                                 int maxPictures);

}  // namespace MSWORDREPORT
