/*
 * Turns list files into lines of UTF-8 text and back. ReadListFile loads all bytes, lets
 * DecodeListText settle the encoding, then cuts the text into trimmed lines; SplitListLine cuts
 * one such line into fields. WriteListFile goes the other way through a temporary file and a
 * rename, so a reader meets either the old list or the new one. The functions share no state.
 */
#include "OrvoUpdater/UpdaterListFile.h"

#include <fcntl.h>
#include <iconv.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <iterator>

namespace {

bool IsBlank(char c) {
    // The set is fixed, so the locale has no say, and bytes from 0x80 up are not blanks, which
    // keeps multi-byte UTF-8 characters whole when trimming.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Converts the bytes from the named encoding to UTF-8; false on an invalid or cut sequence.
bool ConvertToUtf8(const char* from, const char* bytes, size_t size, std::string& text) {
    iconv_t converter = iconv_open("UTF-8", from);
    if (converter == reinterpret_cast<iconv_t>(-1))
        return false;
    text.clear();
    char* in = const_cast<char*>(bytes);
    size_t left = size;
    char buffer[4096];
    bool ok = true;
    while (left > 0) {
        char* out = buffer;
        size_t room = sizeof(buffer);
        size_t done = iconv(converter, &in, &left, &out, &room);
        text.append(buffer, out - buffer);
        // E2BIG only means that the buffer is full: its content is already appended and the loop
        // converts the rest. Other errors are an invalid or a cut sequence.
        if (done == static_cast<size_t>(-1) && errno != E2BIG) {
            ok = false;
            break;
        }
    }
    iconv_close(converter);
    return ok;
}

// Decodes each sequence to its code point, because the bit patterns alone would let through
// overlong forms, surrogates and values past 0x10FFFF.
bool IsValidUtf8(const std::string& text) {
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t extra;
        unsigned min;
        unsigned code;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1, min = 0x80, code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2, min = 0x800, code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3, min = 0x10000, code = c & 0x07;
        } else {
            return false;
        }
        // The last continuation byte sits at i + extra. For a text of just E4 B8, extra is 2 and
        // the size is 2, so the cut sequence is refused before reading past the end.
        if (i + extra >= text.size())
            return false;
        for (size_t k = 1; k <= extra; ++k) {
            unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // C1 81 gives (1 << 6) | 1 = 0x41, which is below the two-byte minimum 0x80 and so refused
        // as overlong.
        if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

}  // namespace

std::string TrimText(const std::string& text) {
    size_t begin = 0, end = text.size();
    while (begin < end && IsBlank(text[begin]))
        ++begin;
    while (end > begin && IsBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

bool DecodeListText(const std::string& bytes, std::string& text) {
    // compare shortens the range to the bytes there are, so a file shorter than the mark simply
    // does not match.
    auto starts = [&](const char* mark, size_t size) { return bytes.compare(0, size, mark, size) == 0; };
    if (starts("\xFF\xFE", 2))
        return ConvertToUtf8("UTF-16LE", bytes.data() + 2, bytes.size() - 2, text);
    if (starts("\xFE\xFF", 2))
        return ConvertToUtf8("UTF-16BE", bytes.data() + 2, bytes.size() - 2, text);
    if (starts("\xEF\xBB\xBF", 3)) {
        text = bytes.substr(3);
        return IsValidUtf8(text);
    }
    // UTF-8 is tried first because its check is strict, while many UTF-8 texts would also pass as
    // GB18030 and come out as wrong characters. An empty file ends here with an empty text.
    if (IsValidUtf8(bytes)) {
        text = bytes;
        return true;
    }
    return ConvertToUtf8("GB18030", bytes.data(), bytes.size(), text);
}

std::vector<std::string> ReadListFile(const std::filesystem::path& path, std::string* error) {
    std::vector<std::string> lines;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return lines;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        if (error)
            *error = "cannot read " + path.string();
        return lines;
    }
    std::string text;
    if (!DecodeListText(bytes, text)) {
        if (error)
            *error = "unknown encoding of " + path.string();
        return lines;
    }
    // Lines end at CR LF; a lone CR or LF (a list edited by hand) ends one too.
    size_t start = 0;
    // CR LF yields an empty piece between its two characters, which is dropped like a blank line.
    // At start == size the last piece is empty and end + 1 then ends the loop.
    while (start <= text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = TrimText(text.substr(start, end - start));
        if (!line.empty())
            lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

bool WriteListFile(const std::filesystem::path& path, const std::vector<std::string>& lines) {
    std::string bytes;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i)
            bytes += "\r\n";
        bytes += lines[i];
    }
    // The temporary file lies in the same folder because rename can replace a file in one step
    // only within one file system.
    std::filesystem::path beside = path;
    beside += ".tmp";
    int fd = open(beside.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        written += static_cast<size_t>(n);
    }
    // The data is flushed before the rename; otherwise a crash could leave the final name on a
    // file whose content never reached the disk.
    bool ok = written == bytes.size() && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (ok)
        ok = rename(beside.c_str(), path.c_str()) == 0;
    if (!ok) {
        unlink(beside.c_str());
        return false;
    }
    int folder = open(path.parent_path().empty() ? "." : path.parent_path().c_str(),
                      O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // This makes the rename itself durable. Its result does not change the answer, as the new list
    // is already in place.
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    return true;
}

std::vector<std::string> SplitListLine(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        size_t semicolon = line.find(';', start);
        if (semicolon == std::string::npos) {
            // "a;;b;" gives "a", "" and "b"; ";" alone gives one empty field, and an empty line
            // gives none.
            if (start < line.size())
                fields.push_back(line.substr(start));
            break;
        }
        fields.push_back(line.substr(start, semicolon - start));
        start = semicolon + 1;
    }
    return fields;
}
