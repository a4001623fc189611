/*
 * Reads the version stamp of an ELF file into fixed numbers and texts. Both forms of Create lead
 * to CreateForLanguage, which resets the object, fetches the stamp's section with ReadElfSection
 * and has ParseRecord split it into views over those bytes. It then picks a translation and copies
 * the texts of the matching string table into the members, so the getters need neither the file
 * nor the section bytes. Sizes stated by the file are checked before buffers are made from them.
 */
#include "OrvoCmnDll/foundation/OXAppVersion.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "OrvoPlatform/core/AsciiCase.h"
#include "OrvoPlatform/core/Path.h"
#include "OrvoPlatform/core/VersionRecord.h"

// ELF headers are read straight into their structs and translation entries are copied as they lie,
// with no byte swapping.
static_assert(std::endian::native == std::endian::little, "the ELF and record readers read little-endian");
// ParseRecord copies the fixed block over the struct in one piece, so the struct must consist of
// exactly these 32-bit numbers without padding.
static_assert(sizeof(VS_FIXEDFILEINFO) == orvo_version::kFixedCount * 4);

namespace {

// Bounds for what is read from a file: section headers, section names, the record itself.
constexpr std::uint64_t kMaxSections = 1 << 16;
// The bounds are tested before the buffers are allocated, so a damaged size field cannot ask for a
// huge amount of memory.
constexpr std::uint64_t kMaxNamesBytes = 1 << 20;
constexpr std::uint64_t kMaxRecordBytes = 1 << 20;

// Positioned reads of one regular file, refused beyond its end.
class FileReader {
public:
    explicit FileReader(const std::string& path) {
        // O_NONBLOCK keeps the open from waiting when the path is a FIFO, and O_NOCTTY keeps a
        // terminal from becoming the controlling one.
        m_fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        struct stat info;
        // For a failed open or anything but a regular file the size stays 0, so Read refuses every
        // request for bytes and no separate error state is needed.
        if (m_fd >= 0 && fstat(m_fd, &info) == 0 && S_ISREG(info.st_mode))
            m_size = static_cast<std::uint64_t>(info.st_size);
    }
    ~FileReader() {
        if (m_fd >= 0)
            close(m_fd);
    }
    // A copy would close the same descriptor a second time.
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    bool Read(std::uint64_t offset, void* out, std::uint64_t count) const {
        // Testing offset first keeps the subtraction from wrapping. With a size of 100, offset 90
        // and count 20 are refused because only 10 bytes remain.
        if (offset > m_size || count > m_size - offset)
            return false;
        auto* bytes = static_cast<char*>(out);
        while (count > 0) {
            // pread may deliver less than asked, hence the loop. A result of 0 means the file has
            // become shorter since its size was taken.
            ssize_t got = pread(m_fd, bytes, count, static_cast<off_t>(offset));
            if (got <= 0)
                return false;
            bytes += got;
            offset += static_cast<std::uint64_t>(got);
            count -= static_cast<std::uint64_t>(got);
        }
        return true;
    }

private:
    int m_fd = -1;
    std::uint64_t m_size = 0;
};

// The contents of the section named name in an ELF file of one class; false when there is none
// or the headers do not hold together.
template <class Ehdr, class Shdr>
bool ReadSection(const FileReader& file, const Ehdr& header, std::string_view name, std::string& out) {
    // The table is read as an array of Shdr, so entries of another size cannot be used.
    if (header.e_shoff == 0 || header.e_shentsize != sizeof(Shdr))
        return false;
    // The first header is read alone because the real section count may be stored in it, and the
    // count is needed to size the table.
    Shdr first;
    if (!file.Read(header.e_shoff, &first, sizeof first))
        return false;
    // Extended numbering keeps the real counts in the first section header.
    std::uint64_t count = header.e_shnum ? header.e_shnum : first.sh_size;
    std::uint64_t namesIndex = header.e_shstrndx == SHN_XINDEX ? first.sh_link : header.e_shstrndx;
    if (count == 0 || count > kMaxSections || namesIndex >= count)
        return false;
    std::vector<Shdr> sections(count);
    if (!file.Read(header.e_shoff, sections.data(), count * sizeof(Shdr)))
        return false;

    const Shdr& namesSection = sections[namesIndex];
    // A NOBITS section occupies no bytes in the file, so its offset and size do not describe
    // readable contents.
    if (namesSection.sh_type == SHT_NOBITS || namesSection.sh_size > kMaxNamesBytes)
        return false;
    std::string names(namesSection.sh_size, '\0');
    if (!file.Read(namesSection.sh_offset, names.data(), names.size()))
        return false;

    for (const Shdr& section : sections) {
        // A name offset outside the name table rules out this section only, not the whole file.
        if (section.sh_name >= names.size())
            continue;
        // strnlen stops at the end of the table, should the last name lack its terminating zero.
        std::string_view sectionName(names.data() + section.sh_name,
                                     strnlen(names.data() + section.sh_name, names.size() - section.sh_name));
        if (sectionName != name)
            continue;
        if (section.sh_type == SHT_NOBITS || section.sh_size > kMaxRecordBytes)
            return false;
        out.assign(section.sh_size, '\0');
        // The first section with the name decides; later ones are not tried if this read fails.
        return file.Read(section.sh_offset, out.data(), out.size());
    }
    return false;
}

// The identification bytes come first because they tell whether the 32-bit or 64-bit header layout
// applies. Other classes and big-endian files give false.
bool ReadElfSection(const std::string& path, std::string_view name, std::string& out) {
    FileReader file(path);
    unsigned char ident[EI_NIDENT];
    if (!file.Read(0, ident, sizeof ident) || std::memcmp(ident, ELFMAG, SELFMAG) != 0 ||
        ident[EI_DATA] != ELFDATA2LSB || ident[EI_VERSION] != EV_CURRENT)
        return false;
    if (ident[EI_CLASS] == ELFCLASS64) {
        Elf64_Ehdr header;
        return file.Read(0, &header, sizeof header) &&
               ReadSection<Elf64_Ehdr, Elf64_Shdr>(file, header, name, out);
    }
    if (ident[EI_CLASS] == ELFCLASS32) {
        Elf32_Ehdr header;
        return file.Read(0, &header, sizeof header) &&
               ReadSection<Elf32_Ehdr, Elf32_Shdr>(file, header, name, out);
    }
    return false;
}

// Little-endian reads over the record; every read fails beyond its end.
class Cursor {
public:
    explicit Cursor(std::string_view bytes) : m_bytes(bytes) {}
    bool Take(std::size_t count, std::string_view& out) {
        // m_at never passes the end, so the subtraction cannot wrap. A failed Take leaves the
        // position unchanged.
        if (count > m_bytes.size() - m_at)
            return false;
        out = m_bytes.substr(m_at, count);
        m_at += count;
        return true;
    }
    bool U16(std::uint32_t& value) { return Number(2, value); }
    bool U32(std::uint32_t& value) { return Number(4, value); }
    // A text is a 16-bit byte length followed by that many bytes: 02 00 4F 4B gives "OK".
    bool Text(std::string_view& out) {
        std::uint32_t length = 0;
        return U16(length) && Take(length, out);
    }

private:
    bool Number(std::size_t size, std::uint32_t& value) {
        std::string_view bytes;
        if (!Take(size, bytes))
            return false;
        value = 0;
        // Goes from the last byte to the first, so the bytes 34 12 give 0x12 and then 0x1234.
        for (std::size_t i = size; i-- > 0;)
            value = value << 8 | static_cast<unsigned char>(bytes[i]);
        return true;
    }

    std::string_view m_bytes;
    std::size_t m_at = 0;
};

// Language and code page together identify the table that belongs to a translation entry. Texts
// stay in file order, with repeated keys kept.
struct StringTable {
    std::uint32_t language = 0;
    std::uint32_t codePage = 0;
    std::vector<std::pair<std::string_view, std::string_view>> texts;
};

// A version record read from the section's bytes (the views point into them).
struct Record {
    bool hasFixed = false;
    VS_FIXEDFILEINFO fixed{};
    std::string_view translations;
    std::vector<StringTable> tables;
};

// Reads, in order, the magic, the total size, the sized fixed block, the counted translations and
// the counted string tables. On false the record may be partly filled and must not be used.
bool ParseRecord(std::string_view bytes, Record& record) {
    std::string_view magic;
    std::uint32_t size = 0;
    Cursor header(bytes);
    if (!header.Take(orvo_version::kMagic.size(), magic) || magic != orvo_version::kMagic ||
        !header.U32(size) || size > bytes.size())
        return false;
    // Limited to the size the record states, so bytes after it in the section are ignored.
    Cursor in(bytes.substr(0, size));
    in.Take(orvo_version::kMagic.size() + 4, magic);

    std::uint32_t fixedSize = 0;
    std::string_view fixed;
    if (!in.U32(fixedSize) || !in.Take(fixedSize, fixed))
        return false;
    // A fixed block of another size is stepped over without failing; hasFixed stays false and the
    // texts are still read.
    if (fixed.size() == sizeof(VS_FIXEDFILEINFO)) {
        std::memcpy(&record.fixed, fixed.data(), sizeof(VS_FIXEDFILEINFO));
        record.hasFixed = true;
    }

    std::uint32_t translationCount = 0;
    // The count is compared by division before it is multiplied. For a record of 100 bytes, more
    // than 25 entries are refused.
    if (!in.U32(translationCount) || translationCount > size / 4 ||
        !in.Take(std::size_t{translationCount} * 4, record.translations))
        return false;

    std::uint32_t tableCount = 0;
    if (!in.U32(tableCount))
        return false;
    // The table count needs no bound of its own: each table takes at least 8 bytes, so a count
    // that is too high ends at a failed read.
    for (std::uint32_t t = 0; t < tableCount; ++t) {
        StringTable table;
        std::uint32_t textCount = 0;
        if (!in.U16(table.language) || !in.U16(table.codePage) || !in.U32(textCount))
            return false;
        for (std::uint32_t i = 0; i < textCount; ++i) {
            std::string_view key, value;
            if (!in.Text(key) || !in.Text(value))
                return false;
            table.texts.emplace_back(key, value);
        }
        record.tables.push_back(std::move(table));
    }
    return true;
}

bool SameKey(std::string_view a, std::string_view b) {
    return EqualsAsciiNoCase(a, b);
}

// The text under key (letter case ignored, as the platform's version lookup does); empty when
// the table has none.
CString FindText(const StringTable* table, std::string_view key) {
    // A null table gives an empty text, and the first of several equal keys wins.
    if (table)
        for (const auto& [name, value] : table->texts)
            if (SameKey(name, key))
                return CString::FromUtf8(value);
    return CString();
}

// The table lies at an arbitrary byte position in the record, so the entry is copied rather than
// read through a DWORD pointer. The index is not checked; callers keep it below the table's bytes
// / 4.
DWORD EntryAt(const void* table, UINT index) {
    DWORD entry;
    std::memcpy(&entry, static_cast<const unsigned char*>(table) + std::size_t{index} * 4, 4);
    return entry;
}

WORD LowWord(DWORD value) {
    return static_cast<WORD>(value & 0xFFFF);
}

WORD HighWord(DWORD value) {
    return static_cast<WORD>(value >> 16);
}

// With high 0x00010002 and low 0x00030004, parts 3, 2, 1 and 0 give 1, 2, 3 and 4.
WORD VersionPart(DWORD high, DWORD low, int part) {
    switch (part) {
        case 3:
            return HighWord(high);
        case 2:
            return LowWord(high);
        case 1:
            return HighWord(low);
        case 0:
            return LowWord(low);
        default:
            return 0;
    }
}

// The file of a dlopen handle; null names the main program.
std::string ModulePath(HMODULE module) {
    if (!module)
        return "/proc/self/exe";
    link_map* map = nullptr;
    if (dlinfo(static_cast<void*>(module), RTLD_DI_LINKMAP, &map) != 0 || !map)
        return std::string();
    // The main program's entry in the link map has an empty name, as with a handle from
    // dlopen(nullptr).
    if (!map->l_name || !*map->l_name)
        return "/proc/self/exe";
    return map->l_name;
}

}  // namespace

COXAppVersion::COXAppVersion() {
    // m_fixed has no initializer of its own, so this call gives it its zeros.
    COXAppVersion::Reset();
}

COXAppVersion::COXAppVersion(const COXAppVersion& other) = default;

COXAppVersion& COXAppVersion::operator=(const COXAppVersion& other) = default;

COXAppVersion::~COXAppVersion() = default;

void COXAppVersion::Reset() {
    m_fixed = VS_FIXEDFILEINFO{};
    for (CString* text :
         {&m_strCompanyName, &m_strFileDescription, &m_strFileVersion, &m_strInternalName,
          &m_strLegalCopyright, &m_strOriginalFileName, &m_strProductName, &m_strProductVersion,
          &m_strComments, &m_strLegalTrademarks, &m_strPrivateBuild, &m_strSpecialBuild})
        text->Empty();
}

int COXAppVersion::Create(LPCTSTR path) {
    return CreateForLanguage(path, GetUserDefaultLangID());
}

int COXAppVersion::Create(HMODULE module) {
    std::string path = ModulePath(module);
    // This path never reaches CreateForLanguage, so the reset is done here to keep old data from
    // surviving a failure.
    if (path.empty()) {
        Reset();
        return 0;
    }
    return Create(CString::FromUtf8(path));
}

int COXAppVersion::CreateForLanguage(LPCTSTR path, WORD userLangId) {
    Reset();
    // The views in record point into these bytes, so they must live until the last text has been
    // copied.
    std::string bytes;
    Record record;
    if (!path || !ReadElfSection(ToFsPath(path).string(), orvo_version::kSectionName, bytes) ||
        !ParseRecord(bytes, record))
        return 0;
    if (record.hasFixed)
        m_fixed = record.fixed;

    // The translation: the user's language, then its primary language, neutral, English, the first.
    const void* table = record.translations.data();
    const UINT tableBytes = static_cast<UINT>(record.translations.size());
    DWORD chosen = 0;
    // The first match ends the chain. For user language 0x0804, a table with only 0x0404 matches
    // in the second step through the low byte 0x04; one with only 0x0409 is reached in the last
    // step through 0x09.
    bool found = GetTranslationId(table, tableBytes, userLangId, chosen, FALSE) ||
                 GetTranslationId(table, tableBytes, userLangId, chosen, TRUE) ||
                 GetTranslationId(table, tableBytes, 0, chosen, TRUE) ||
                 GetTranslationId(table, tableBytes, 9, chosen, TRUE);
    if (!found && tableBytes >= 4) {
        chosen = EntryAt(table, 0);
        found = true;
    }
    // A record without translations still counts as read: the numbers are set and the texts stay
    // empty.
    if (!found)
        return 1;

    // Stays null when no table has both the language and the code page of the chosen entry.
    // FindText then gives empty texts, and the result is still 1.
    const StringTable* strings = nullptr;
    for (const StringTable& candidate : record.tables)
        if (candidate.language == LowWord(chosen) && candidate.codePage == HighWord(chosen)) {
            strings = &candidate;
            break;
        }
    m_strCompanyName = FindText(strings, "CompanyName");
    m_strFileDescription = FindText(strings, "FileDescription");
    m_strFileVersion = FindText(strings, "FileVersion");
    m_strInternalName = FindText(strings, "InternalName");
    m_strLegalCopyright = FindText(strings, "LegalCopyright");
    m_strOriginalFileName = FindText(strings, "OriginalFileName");
    m_strProductName = FindText(strings, "ProductName");
    m_strProductVersion = FindText(strings, "ProductVersion");
    m_strComments = FindText(strings, "Comments");
    m_strLegalTrademarks = FindText(strings, "LegalTrademarks");
    m_strPrivateBuild = FindText(strings, "PrivateBuild");
    m_strSpecialBuild = FindText(strings, "SpecialBuild");
    return 1;
}

int COXAppVersion::GetTranslationId(const void* table, UINT bytes, WORD langId, DWORD& found,
                                    BOOL primaryEnough) const {
    if (!table)
        return 0;
    const UINT count = bytes / 4;
    // Exact matches get a full pass before the low bytes are compared, so with entries 0x0404 and
    // 0x0804 a search for 0x0804 finds the second. When nothing matches, found is left unchanged,
    // which lets the caller chain its attempts.
    for (UINT i = 0; i < count; ++i)
        if (LowWord(EntryAt(table, i)) == langId) {
            found = EntryAt(table, i);
            return 1;
        }
    if (!primaryEnough)
        return 0;
    for (UINT i = 0; i < count; ++i)
        if ((LowWord(EntryAt(table, i)) & 0xFF) == (langId & 0xFF)) {
            found = EntryAt(table, i);
            return 1;
        }
    return 0;
}

WORD COXAppVersion::GetFileVersion(int part) const {
    return VersionPart(m_fixed.dwFileVersionMS, m_fixed.dwFileVersionLS, part);
}

WORD COXAppVersion::GetProductVersion(int part) const {
    return VersionPart(m_fixed.dwProductVersionMS, m_fixed.dwProductVersionLS, part);
}

COleDateTime COXAppVersion::GetFileDate() const {
    // 100-ns ticks since 1601-01-01 to seconds since 1970.
    constexpr ULONGLONG kTicksPerSecond = 10000000;
    // 134774 days of 86400 seconds.
    constexpr LONGLONG kSecondsFrom1601To1970 = 11644473600LL;
    const ULONGLONG ticks = static_cast<ULONGLONG>(m_fixed.dwFileDateMS) << 32 | m_fixed.dwFileDateLS;
    // Divided while unsigned, after which the value fits a signed number; the subtraction may then
    // go below zero for dates before 1970. Ticks of 0 give -11644473600, a date in 1601 that the
    // year test below turns into the zero date-time.
    const LONGLONG seconds = static_cast<LONGLONG>(ticks / kTicksPerSecond) - kSecondsFrom1601To1970;
    COleDateTime date(static_cast<std::time_t>(seconds));
    if (date.GetStatus() != COleDateTime::valid || date.GetYear() < 1900)
        return COleDateTime();
    return date;
}

WORD COXAppVersion::LanguageFromLocale(const char* locale) {
    if (!locale)
        return 0;
    std::string_view name(locale);
    // The language must be the whole name or be followed by "_", "." or "@", so "en" accepts
    // "en_US.UTF-8" but not "eng".
    auto is = [&name](std::string_view language) {
        return name.substr(0, language.size()) == language &&
               (name.size() == language.size() ||
                std::string_view("_.@").find(name[language.size()]) != std::string_view::npos);
    };
    if (is("zh_CN"))
        return 0x0804;
    if (is("zh_TW"))
        return 0x0404;
    if (is("en"))
        return 0x0409;
    return 0;
}

WORD COXAppVersion::GetUserDefaultLangID() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        // The first variable that is not empty decides, even if its locale is unknown here:
        // LC_ALL=C gives 0 although LANG may be en_US.
        if (value && *value)
            return LanguageFromLocale(value);
    }
    return 0;
}
