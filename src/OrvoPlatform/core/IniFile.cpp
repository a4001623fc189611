/*
 * Reads and edits INI files by turning the whole file into an IniDocument, a list of lines that
 * carry both stored bytes and decoded text. Load fills the document, and FindSection and FindKey
 * search the decoded text. A read then copies out one value or a list of names. A write goes
 * through ValidNames, Load, Change and Save, in that order, and Save hands the joined bytes to
 * ReplaceFile. Each call loads the file afresh, so no content is cached between calls.
 */
#include "OrvoPlatform/core/IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "OrvoPlatform/core/CodePage.h"
#include "OrvoPlatform/core/Path.h"
#include "OrvoPlatform/core/String.h"

namespace {

constexpr size_t kMaxFileBytes = 32u << 20;
constexpr std::wstring_view kBlanks = L" \t";
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16Mark = "\xFF\xFE";

// One call at a time, so that two writers in the process do not lose each other's change.
std::mutex g_iniLock;

enum class Encoding { Ansi, Utf8, Utf16Le };

// One line of the file: its bytes as stored (without the line end) and its text.
struct Line {
    // Save writes these bytes and never re-encodes text, so a line that does not survive decoding
    // and encoding unchanged is still kept as it was.
    std::string raw;
    std::wstring text;
};

struct IniDocument {
    Encoding encoding = Encoding::Ansi;
    std::vector<Line> lines;
};

// Missing and Failed are kept apart for the writer: a missing file starts as an empty document,
// while a failed load must stop the write, or Save would replace the unread content.
enum class LoadResult { Loaded, Missing, Failed };

// The result is a view into the argument, so the text behind it must outlive the result.
std::wstring_view Trimmed(std::wstring_view text) {
    size_t first = text.find_first_not_of(kBlanks);
    if (first == std::wstring_view::npos)
        return {};
    size_t last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

bool SameName(std::wstring_view a, std::wstring_view b) {
    return CString(a).CompareNoCase(CString(b)) == 0;
}

std::wstring Decode(Encoding encoding, std::string_view raw) {
    switch (encoding) {
        case Encoding::Utf8:
            return Utf8ToWide(raw);
        case Encoding::Utf16Le: {
            std::u16string units(raw.size() / 2, u'\0');
            // The casts to unsigned char stop sign extension: the bytes E9 00 must give 0x00E9,
            // not 0xFFE9. The low byte comes first, so 41 04 gives 0x0441.
            for (size_t i = 0; i < units.size(); ++i)
                units[i] = static_cast<char16_t>(static_cast<unsigned char>(raw[2 * i]) |
                                                 static_cast<unsigned char>(raw[2 * i + 1]) << 8);
            return Utf16ToWide(units);
        }
        case Encoding::Ansi:
            break;
    }
    return AnsiToWide(raw);
}

std::string Encode(Encoding encoding, std::wstring_view text) {
    switch (encoding) {
        case Encoding::Utf8:
            return WideToUtf8(text);
        case Encoding::Utf16Le: {
            std::string raw;
            for (char16_t unit : WideToUtf16(text)) {
                raw.push_back(static_cast<char>(unit & 0xFF));
                raw.push_back(static_cast<char>(unit >> 8));
            }
            return raw;
        }
        case Encoding::Ansi:
            break;
    }
    return WideToAnsi(text);
}

Line MakeLine(Encoding encoding, std::wstring text) {
    // Braced initialisers are evaluated left to right, so Encode reads text before it is moved
    // from.
    return Line{Encode(encoding, text), std::move(text)};
}

// Splits the bytes after the mark into lines at LF, dropping a CR before it.
void SplitLines(IniDocument& doc, std::string_view bytes) {
    const size_t unit = doc.encoding == Encoding::Utf16Le ? 2 : 1;
    // In UTF-16LE a line feed is the pair 0A 00. Testing both bytes, at even offsets only, keeps a
    // character such as U+010A (0A 01) from being taken for a line end.
    auto isChar = [&](size_t at, char c) { return bytes[at] == c && (unit == 1 || bytes[at + 1] == '\0'); };
    // Leaves out an odd last byte of a UTF-16 file, so that bytes[at + 1] stays in range.
    size_t usable = bytes.size() - bytes.size() % unit;
    size_t start = 0;
    for (size_t at = 0; at < usable; at += unit) {
        if (!isChar(at, '\n'))
            continue;
        size_t end = at;
        // The length test keeps an empty line from looking back past its own start into the
        // previous line's end.
        if (end >= start + unit && isChar(end - unit, '\r'))
            end -= unit;
        std::string_view raw = bytes.substr(start, end - start);
        doc.lines.push_back(Line{std::string(raw), Decode(doc.encoding, raw)});
        start = at + unit;
    }
    // A last line without a line end still counts. A file that ends in LF has start == usable here
    // and gets no extra empty line.
    if (start < usable) {
        std::string_view raw = bytes.substr(start, usable - start);
        doc.lines.push_back(Line{std::string(raw), Decode(doc.encoding, raw)});
    }
}

bool ReadAll(int fd, std::string& bytes) {
    struct stat info {};
    // Only regular files are read, so a directory or a pipe is refused.
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || static_cast<size_t>(info.st_size) > kMaxFileBytes)
        return false;
    char chunk[65536];
    for (;;) {
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        bytes.append(chunk, static_cast<size_t>(n));
        // Checked again while reading, since the file can grow after fstat.
        if (bytes.size() > kMaxFileBytes)
            return false;
    }
}

LoadResult Load(const std::string& fsPath, IniDocument& doc) {
    int fd = open(fsPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? LoadResult::Missing : LoadResult::Failed;
    std::string bytes;
    bool ok = ReadAll(fd, bytes);
    close(fd);
    if (!ok)
        return LoadResult::Failed;
    std::string_view view(bytes);
    // The mark is taken off before splitting, so it does not become part of the first line and
    // hide a header there. Save puts it back according to encoding.
    if (view.starts_with(kUtf16Mark)) {
        doc.encoding = Encoding::Utf16Le;
        view.remove_prefix(kUtf16Mark.size());
    } else if (view.starts_with(kUtf8Mark)) {
        doc.encoding = Encoding::Utf8;
        view.remove_prefix(kUtf8Mark.size());
    }
    SplitLines(doc, view);
    return LoadResult::Loaded;
}

// The section name of a header line "[name]".
std::optional<std::wstring_view> SectionOf(const std::wstring& text) {
    std::wstring_view line = Trimmed(text);
    if (!line.starts_with(L'['))
        return std::nullopt;
    // The first "]" ends the name and what follows is ignored: "[ab] x" has close at 3, so
    // substr(1, 2) gives "ab". Without a "]" the line is no header and does not end the section
    // above it.
    size_t close = line.find(L']');
    if (close == std::wstring_view::npos)
        return std::nullopt;
    return Trimmed(line.substr(1, close - 1));
}

// Key and value of a "key=value" line; nothing for headers, comments and other lines.
bool KeyValueOf(const std::wstring& text, std::wstring_view& key, std::wstring_view& value) {
    std::wstring_view line = Trimmed(text);
    if (line.empty() || line.front() == L';' || line.front() == L'[')
        return false;
    // The first "=" separates, so "a=b=c" has the key "a" and the value "b=c".
    size_t equals = line.find(L'=');
    if (equals == std::wstring_view::npos)
        return false;
    key = Trimmed(line.substr(0, equals));
    value = Trimmed(line.substr(equals + 1));
    return true;
}

// The lines of the first section named section: [header, end).
struct SectionRange {
    size_t header;
    size_t end;
};

// The section runs up to the next header of any name, or to the end of the document. A later
// section of the same name is not searched.
std::optional<SectionRange> FindSection(const IniDocument& doc, std::wstring_view section) {
    for (size_t i = 0; i < doc.lines.size(); ++i) {
        std::optional<std::wstring_view> name = SectionOf(doc.lines[i].text);
        if (!name || !SameName(*name, section))
            continue;
        size_t end = i + 1;
        while (end < doc.lines.size() && !SectionOf(doc.lines[end].text))
            ++end;
        return SectionRange{i, end};
    }
    return std::nullopt;
}

std::optional<size_t> FindKey(const IniDocument& doc, const SectionRange& range, std::wstring_view key) {
    for (size_t i = range.header + 1; i < range.end; ++i) {
        std::wstring_view name, value;
        if (KeyValueOf(doc.lines[i].text, name, value) && SameName(name, key))
            return i;
    }
    return std::nullopt;
}

// A lone quote character has size 1 and stays as it is; the two quotes must be of the same kind.
std::wstring_view Unquoted(std::wstring_view value) {
    if (value.size() >= 2 && (value.front() == L'"' || value.front() == L'\'') &&
        value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// Needs size of at least 1, since size - 1 would wrap round at 0. With "hello" and size 4 it
// stores "hel" and a NUL and returns 3.
DWORD CopyText(std::wstring_view text, LPWSTR buffer, DWORD size) {
    size_t n = std::min<size_t>(text.size(), size - 1);
    text.copy(buffer, n);
    buffer[n] = L'\0';
    return static_cast<DWORD>(n);
}

// Copies names as a list of NUL-terminated texts ending in a second NUL.
DWORD CopyList(const std::vector<std::wstring>& names, LPWSTR buffer, DWORD size) {
    std::wstring list;
    for (const std::wstring& name : names) {
        list += name;
        list += L'\0';
    }
    // For the names "ab" and "c" the list is 5 characters long, NULs included. Size 6 takes it
    // whole and returns 5; size 5 copies "ab" and its NUL, sets the last two characters to NUL and
    // returns 3.
    if (list.size() + 1 <= size) {
        list.copy(buffer, list.size());
        buffer[list.size()] = L'\0';
        return static_cast<DWORD>(list.size());
    }
    // A cut list needs room for two NULs, and size - 2 would wrap round here.
    if (size < 2) {
        buffer[0] = L'\0';
        return 0;
    }
    list.copy(buffer, size - 2);
    buffer[size - 2] = L'\0';
    buffer[size - 1] = L'\0';
    return size - 2;
}

// Keeps the first spelling met. Repeats differing only in case are left out, as a lookup by name
// would find just the first one.
bool AddUnique(std::vector<std::wstring>& names, std::wstring_view name) {
    for (const std::wstring& known : names)
        if (SameName(known, name))
            return false;
    names.emplace_back(name);
    return true;
}

std::string ToFsName(LPCWSTR fileName) {
    return ToFsPath(CString(fileName)).native();
}

// Writes bytes to a new file beside target and renames it over target.
bool ReplaceFile(std::string target, std::string_view bytes) {
    struct stat info {};
    bool exists = lstat(target.c_str(), &info) == 0;
    if (exists && S_ISLNK(info.st_mode)) {
        // Replace the file the link names, not the link.
        char* real = realpath(target.c_str(), nullptr);
        if (!real)
            return false;
        target = real;
        std::free(real);
        // Reads the status again, because lstat described the link and the mode copied below must
        // be that of the real file.
        exists = stat(target.c_str(), &info) == 0;
    }
    static std::atomic<unsigned> counter{0};
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        // The process id and the counter keep names apart between processes and threads. O_EXCL
        // refuses a name that is already there, for instance one left by an earlier process with
        // the same id, and the loop then tries the next number. Being in the target's directory
        // keeps the rename within one file system.
        temp = target + ".~" + std::to_string(getpid()) + "." + std::to_string(counter++);
        fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    // An existing file's permission bits are carried over, as the rename puts a new file in its
    // place; a new file keeps 0666 less the umask. fsync comes before the rename so that the
    // target's name is not given to data that has yet to reach the disk.
    bool ok = (!exists || fchmod(fd, info.st_mode & 07777) == 0) &&
              WriteAllToFd(fd, bytes.data(), bytes.size()) && fsync(fd) == 0;
    // close stands first so that it runs even after a failure; its own error also counts as a
    // failed write.
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temp.c_str(), target.c_str()) == 0;
    if (!ok)
        unlink(temp.c_str());
    return ok;
}

bool Save(const IniDocument& doc, LPCWSTR fileName) {
    std::string bytes;
    if (doc.encoding == Encoding::Utf16Le)
        bytes = kUtf16Mark;
    else if (doc.encoding == Encoding::Utf8)
        bytes = kUtf8Mark;
    // Line ends are not stored in Line, so each one is written as CR LF, also where the file had a
    // bare LF or its last line had none.
    const std::string lineEnd = Encode(doc.encoding, L"\r\n");
    for (const Line& line : doc.lines) {
        bytes += line.raw;
        bytes += lineEnd;
    }
    return ReplaceFile(ToFsName(fileName), bytes);
}

bool HasLineBreak(std::wstring_view text) {
    return text.find_first_of(L"\r\n") != std::wstring_view::npos;
}

// Refuses what would read back as something else: a "]" would end the header early, a "=" would
// move the start of the value, a leading ";" would make the line a comment, and a line break would
// add lines. The key is tested trimmed because Change writes it trimmed. An empty section name is
// allowed.
bool ValidNames(std::wstring_view section, LPCWSTR key, LPCWSTR value) {
    if (HasLineBreak(section) || section.find(L']') != std::wstring_view::npos)
        return false;
    if (key) {
        std::wstring_view name = Trimmed(key);
        if (name.empty() || HasLineBreak(name) || name.find(L'=') != std::wstring_view::npos ||
            name.front() == L'[' || name.front() == L';')
            return false;
    }
    return !value || !HasLineBreak(value);
}

// Applies one change to doc; false when nothing changed.
bool Change(IniDocument& doc, std::wstring_view section, LPCWSTR key, LPCWSTR value) {
    std::optional<SectionRange> range = FindSection(doc, section);
    if (!key) {
        if (!range)
            return false;
        // Comments and blank lines up to the next header go with the section.
        doc.lines.erase(doc.lines.begin() + range->header, doc.lines.begin() + range->end);
        return true;
    }
    std::wstring_view name = Trimmed(key);
    // Without the section there is no key either, so removing a key from a missing section ends as
    // "nothing changed".
    std::optional<size_t> at = range ? FindKey(doc, *range, name) : std::nullopt;
    if (!value) {
        if (!at)
            return false;
        doc.lines.erase(doc.lines.begin() + *at);
        return true;
    }
    if (at) {
        // Keep the key as the file spells it.
        std::wstring_view fileKey, oldValue;
        // fileKey is a view into the line about to be replaced; the std::wstring built from it
        // below copies it first. Spacing around "=" is not kept: writing 7 over "Key = 5" gives
        // "Key=7".
        KeyValueOf(doc.lines[*at].text, fileKey, oldValue);
        doc.lines[*at] = MakeLine(doc.encoding, std::wstring(fileKey) + L"=" + value);
        return true;
    }
    Line line = MakeLine(doc.encoding, std::wstring(name) + L"=" + value);
    if (!range) {
        doc.lines.push_back(MakeLine(doc.encoding, L"[" + std::wstring(section) + L"]"));
        doc.lines.push_back(std::move(line));
        return true;
    }
    // After the last non-blank line of the section.
    size_t insertAt = range->end;
    // Keeps the blank lines before the next header below the new key. With the header at 2, a key
    // at 3, a blank at 4 and the next header at 5, insertAt goes from 5 to 4. It stops right after
    // the header when the section holds only blanks.
    while (insertAt > range->header + 1 && Trimmed(doc.lines[insertAt - 1].text).empty())
        --insertAt;
    doc.lines.insert(doc.lines.begin() + insertAt, std::move(line));
    return true;
}

}  // namespace

DWORD GetPrivateProfileString(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer, DWORD size,
                              LPCWSTR fileName) {
    if (!buffer || size == 0)
        return 0;
    IniDocument doc;
    {
        std::lock_guard<std::mutex> lock(g_iniLock);
        // The result is not needed: lines are added only after a complete read, so a missing or
        // unreadable file leaves doc empty and the call goes on to the default text or an empty
        // list.
        if (fileName && *fileName)
            Load(ToFsName(fileName), doc);
    }
    if (!section) {
        std::vector<std::wstring> names;
        for (const Line& line : doc.lines)
            if (std::optional<std::wstring_view> name = SectionOf(line.text))
                AddUnique(names, *name);
        return CopyList(names, buffer, size);
    }
    std::optional<SectionRange> range = FindSection(doc, Trimmed(section));
    if (!key) {
        std::vector<std::wstring> names;
        // Without the section the loop does not run, and CopyList returns an empty list.
        for (size_t i = range ? range->header + 1 : 0; range && i < range->end; ++i) {
            std::wstring_view name, value;
            if (KeyValueOf(doc.lines[i].text, name, value))
                AddUnique(names, name);
        }
        return CopyList(names, buffer, size);
    }
    if (range) {
        if (std::optional<size_t> at = FindKey(doc, *range, Trimmed(key))) {
            std::wstring_view name, value;
            KeyValueOf(doc.lines[*at].text, name, value);
            // A key that is present with an empty value gives empty text, not the default. Quotes
            // are dropped from file values only, not from defaultValue.
            return CopyText(Unquoted(value), buffer, size);
        }
    }
    std::wstring_view fallback = defaultValue ? std::wstring_view(defaultValue) : std::wstring_view();
    // Only the end is trimmed: "  x  " gives "  x". Text made of blanks alone finds no last
    // character and gives an empty result.
    size_t last = fallback.find_last_not_of(kBlanks);
    return CopyText(fallback.substr(0, last == std::wstring_view::npos ? 0 : last + 1), buffer, size);
}

BOOL WritePrivateProfileString(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR fileName) {
    if (!section || !fileName || !*fileName)
        return FALSE;
    std::wstring_view name = Trimmed(section);
    if (!ValidNames(name, key, value))
        return FALSE;
    // Held until Save has finished, so that loading, changing and replacing the file form one step
    // for other callers in the process.
    std::lock_guard<std::mutex> lock(g_iniLock);
    IniDocument doc;
    if (Load(ToFsName(fileName), doc) == LoadResult::Failed)
        return FALSE;
    // Nothing to remove counts as success, and the file is neither rewritten nor created.
    if (!Change(doc, name, key, value))
        return TRUE;
    return Save(doc, fileName) ? TRUE : FALSE;
}
