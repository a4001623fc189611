// The pictures of a finished report.
#include "OvDatXchMod/ReportPictures.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <system_error>

#include "OrvoCmnDll/foundation/OXDataEncrypt.h"
#include "OrvoPlatform/core/String.h"

namespace MSWORDREPORT {

namespace fs = std::filesystem;

namespace {

// Turns the local pictures that an HTML report names into "data:" addresses inside the HTML text.
// InlineReportPictures walks the tags with plain string searches and hands an img source to
// ReportPictureFile, which resolves it to an existing file within the report's folder or to an
// empty path. DataAddress then reads that file, has PictureKind judge its leading bytes and
// encodes it as Base64. An empty result from one of these steps leaves the attribute as it was
// written, and the scan goes on.
bool StartsNoCase(const std::string& text, size_t at, const char* prefix) {
    for (size_t k = 0; prefix[k]; ++k)
        if (at + k >= text.size() ||
            std::tolower(static_cast<unsigned char>(text[at + k])) != static_cast<unsigned char>(prefix[k]))
            return false;
    return true;
}

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

// The picture as a "data:" address; empty when the file is no picture or too big.
std::string DataAddress(const fs::path& file) {
    std::error_code error;
    // On failure file_size returns the largest uintmax_t, so an unreadable file already fails the
    // size test. The limit also keeps the int lengths below in range: 32 MiB encodes to 44,739,244
    // characters.
    if (fs::file_size(file, error) > static_cast<uintmax_t>(kMaxPictureBytes) || error)
        return std::string();
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string kind = PictureKind(bytes);
    if (kind.empty())
        return std::string();
    // Base64 gives four characters for every started group of three bytes: 5 bytes need 4 * ((5 +
    // 2) / 3) = 8, and one byte is added as spare. The resize below cuts the string to the length
    // the encoder reports.
    std::string encoded(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length = DataEncrypt::COXDataEncrypt::EncryptDataByBase64(
        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()), encoded.data());
    encoded.resize(static_cast<size_t>(std::max(length, 0)));
    return "data:image/" + kind + ";base64," + encoded;
}

}  // namespace

fs::path ReportPictureFile(const fs::path& folder, const std::wstring& rawSource) {
    std::wstring source = rawSource;
    source.erase(0, source.find_first_not_of(L" \t\r\n"));
    source.erase(source.find_last_not_of(L" \t\r\n") + 1);
    std::wstring head = source.substr(0, 7);
    std::transform(head.begin(), head.end(), head.begin(),
                   [](wchar_t c) { return c < 0x80 ? static_cast<wchar_t>(std::tolower(c)) : c; });
    if (head == L"file://")
        source = source.substr(7);
    if (source.empty() || source.find(L"://") != std::wstring::npos || head.substr(0, 5) == L"data:")
        return fs::path();
    // Percent escapes as a browser reads them in a relative reference.
    std::string bytes = CString(source.c_str()).ToUtf8().GetString();
    std::string decoded;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // "%20" becomes a space, while a '%' without two hex digits after it stays literal, as in
        // "50%.png".
        if (bytes[i] == '%' && i + 2 < bytes.size() &&
            std::isxdigit(static_cast<unsigned char>(bytes[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(bytes[i + 2]))) {
            decoded += static_cast<char>(std::stoi(bytes.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            decoded += bytes[i] == '\\' ? '/' : bytes[i];
        }
    }
    // "%00" decodes to a NUL, which system file calls take as the end of the name, so the file
    // opened could differ from the path checked.
    if (decoded.find('\0') != std::string::npos)
        return fs::path();
    std::error_code error;
    fs::path base = fs::weakly_canonical(folder, error);
    if (error)
        return fs::path();
    // An absolute source replaces base in this join, so the folder test below holds for it too.
    fs::path file = fs::weakly_canonical(base / fs::path(decoded), error);
    if (error)
        return fs::path();
    // Inside the folder once links and ".." are resolved.
    auto [folderEnd, fileAt] = std::mismatch(base.begin(), base.end(), file.begin(), file.end());
    // Whole path components are compared, so "/r/rep2/a.png" is not inside "/r/rep", which a plain
    // string prefix test would accept.
    if (folderEnd != base.end() || !fs::is_regular_file(file, error))
        return fs::path();
    return file;
}

std::string PictureKind(const std::string& bytes) {
    if (bytes.size() > 24 && bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0)
        return "png";
    if (bytes.size() > 4 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xD8)
        return "jpeg";
    if (bytes.size() > 10 && (bytes.compare(0, 6, "GIF87a") == 0 || bytes.compare(0, 6, "GIF89a") == 0))
        return "gif";
    return std::string();
}

std::string InlineReportPictures(const std::string& html, const fs::path& folder, int maxPictures) {
    std::string out;
    out.reserve(html.size());
    int taken = 0;
    // The first byte of html not yet copied to out; text is copied only when a source is replaced,
    // and the rest at the end.
    size_t from = 0;
    for (size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1)) {
        if (!StartsNoCase(html, at + 1, "img") || at + 4 >= html.size() ||
            !(IsSpace(html[at + 4]) || html[at + 4] == '/'))
            continue;
        // The attributes up to the tag's end, quoted values read whole.
        size_t i = at + 4;
        while (i < html.size() && html[i] != '>') {
            while (i < html.size() && (IsSpace(html[i]) || html[i] == '/'))
                ++i;
            const size_t nameAt = i;
            while (i < html.size() && !IsSpace(html[i]) && html[i] != '=' && html[i] != '>' && html[i] != '/')
                ++i;
            // The length test keeps out "srcset", and matching from the start of the name keeps
            // out "data-src".
            const bool isSource = i - nameAt == 3 && StartsNoCase(html, nameAt, "src");
            while (i < html.size() && IsSpace(html[i]))
                ++i;
            // An attribute without a value; i already stands at the next name, so the loop goes on
            // from there.
            if (i >= html.size() || html[i] != '=')
                continue;
            ++i;
            while (i < html.size() && IsSpace(html[i]))
                ++i;
            size_t valueAt = i, valueEnd = i, attributeEnd = i;
            if (i < html.size() && (html[i] == '"' || html[i] == '\'')) {
                const size_t close = html.find(html[i], i + 1);
                if (close == std::string::npos)
                    break;
                valueAt = i + 1;
                valueEnd = close;
                attributeEnd = close + 1;
            } else {
                while (i < html.size() && !IsSpace(html[i]) && html[i] != '>')
                    ++i;
                valueEnd = attributeEnd = i;
            }
            // Moving past the whole value first means that a '>' inside quotes does not end the
            // tag.
            i = attributeEnd;
            if (!isSource || taken >= maxPictures)
                continue;
            std::string value = html.substr(valueAt, valueEnd - valueAt);
            // The search resumes after the kept '&', so each reference is decoded once:
            // "&amp;amp;" becomes "&amp;".
            for (size_t amp = value.find("&amp;"); amp != std::string::npos;
                 amp = value.find("&amp;", amp + 1))
                value.erase(amp + 1, 4);
            const fs::path file = ReportPictureFile(folder, CString::FromUtf8(value).GetString());
            const std::string address = file.empty() ? std::string() : DataAddress(file);
            if (address.empty())
                continue;
            ++taken;
            out.append(html, from, nameAt - from);
            out += "src=\"" + address + "\"";
            from = attributeEnd;
        }
        // The search for '<' resumes after the tag's end; the limit matters when the text ended
        // inside the tag.
        at = std::min(i, html.size() - 1);
    }
    out.append(html, from, std::string::npos);
    return out;
}

}  // namespace MSWORDREPORT
