/*
 * Checks how COXAppVersion finds the version record in a section of an ELF file and turns it into
 * numbers, a date and texts. One group of tests reads the stamp of the running test program and of
 * its library. The other builds little files: Fixed fills the numbers, Record serialises them with
 * the texts, MakeElf wraps the result, PutBytes stores it and Create reads it back. Bad input is
 * made by spoiling the record or the headers on the way. StampKeys parses the stamp by itself, so
 * the layout is also checked without the class under test.
 */
#include "OrvoCmnDll/foundation/OXAppVersion.h"

#include <dlfcn.h>
#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "OrvoPlatform/core/CodePage.h"
#include "OrvoPlatform/core/Format.h"
#include "OrvoPlatform/core/Path.h"
#include "OrvoPlatform/core/VersionRecord.h"
#include "common/ScopedTimeZone.h"
#include "common/ScratchFolder.h"

namespace {

using orvo_version::FixedInfo;
using orvo_version::Table;
using orvo_version::Text;
using orvo_version::Translation;

// A translation pairs a language id with a code page; 0x04B0 is 1200, the number of UTF-16. Both
// halves must agree with a table's own pair for its texts to be found.
constexpr Translation kChinese = {0x0804, 0x04B0};
constexpr Translation kEnglish = {0x0409, 0x04B0};

// Exposes the language-explicit Create.
class TestVersion : public COXAppVersion {
public:
    using COXAppVersion::CreateForLanguage;
};

// The same two numbers serve as file and product version, so a test can hold both getters to one
// expectation. Each DWORD packs two parts: 0x00080000 and 0x00010001 stand for version 8.0.1.1.
FixedInfo Fixed(DWORD high, DWORD low, DWORD type = 1, DWORD dateHigh = 0, DWORD dateLow = 0) {
    return {orvo_version::kSignature,
            orvo_version::kStructVersion,
            high,
            low,
            high,
            low,
            0,
            0,
            0,
            type,
            0,
            dateHigh,
            dateLow};
}

std::string Record(const FixedInfo& fixed, std::vector<Translation> translations, std::vector<Table> tables) {
    // The first call has no buffer and only yields the size; the second fills the string. Both
    // need the same arguments, or the size would not fit what is written.
    std::string bytes(orvo_version::WriteRecord(nullptr, fixed, translations, tables), '\0');
    orvo_version::WriteRecord(reinterpret_cast<unsigned char*>(bytes.data()), fixed, translations, tables);
    return bytes;
}

template <class T>
void Put(std::string& bytes, size_t at, const T& value) {
    // Growing the string first keeps the copy inside it; bytes that lie within it are overwritten,
    // which is how tests spoil single fields.
    if (bytes.size() < at + sizeof value)
        bytes.resize(at + sizeof value);
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

// A little ELF file of one class: header, section names, a section holding contents, then the
// section headers [null, names, contents]. edit may spoil the headers first.
template <class Ehdr, class Shdr>
std::string MakeElf(const std::string& contents, const std::string& name = ".orvo_version",
                    const std::function<void(Ehdr&, Shdr*)>& edit = nullptr) {
    // The explicit length 11 keeps the leading zero, which is the empty name at offset 0.
    // ".shstrtab" then starts at 1 and the given name at 11, the two offsets stored in sh_name
    // below.
    const std::string names = std::string("\0.shstrtab\0", 11) + name + '\0';
    Ehdr header{};
    std::memcpy(header.e_ident, ELFMAG, SELFMAG);
    // The header's size tells the two ELF classes apart, so the template needs no further
    // parameter for the class.
    header.e_ident[EI_CLASS] = sizeof(Ehdr) == sizeof(Elf64_Ehdr) ? ELFCLASS64 : ELFCLASS32;
    header.e_ident[EI_DATA] = ELFDATA2LSB;
    header.e_ident[EI_VERSION] = EV_CURRENT;
    header.e_type = ET_DYN;
    header.e_version = EV_CURRENT;
    header.e_ehsize = sizeof(Ehdr);
    header.e_shentsize = sizeof(Shdr);
    // The count includes the null section at index 0, which stays all zeros as ELF demands. Index
    // 1 holds the names, and e_shstrndx must point there.
    header.e_shnum = 3;
    header.e_shstrndx = 1;
    Shdr sections[3] = {};
    sections[1].sh_name = 1;
    sections[1].sh_type = SHT_STRTAB;
    sections[1].sh_offset = sizeof(Ehdr);
    sections[1].sh_size = names.size();
    sections[2].sh_name = 11;
    sections[2].sh_type = SHT_PROGBITS;
    sections[2].sh_offset = sizeof(Ehdr) + names.size();
    sections[2].sh_size = contents.size();
    // The parts follow each other without padding. In a 64-bit file the names start at 64 and take
    // 11 + 13 + 1 = 25 bytes for ".orvo_version", so the contents start at 89 and the section
    // headers right after them.
    header.e_shoff = sizeof(Ehdr) + names.size() + contents.size();
    // The edit runs when every field is already consistent and before anything is written, so a
    // test can falsify one header field while the layout of the bytes stays the same.
    if (edit)
        edit(header, sections);

    std::string bytes;
    Put(bytes, 0, header);
    // The order of these appends must match the offsets computed above.
    bytes += names + contents;
    for (const Shdr& section : sections)
        bytes.append(reinterpret_cast<const char*>(&section), sizeof section);
    return bytes;
}

std::string MakeElf64(const std::string& contents, const std::string& name = ".orvo_version",
                      const std::function<void(Elf64_Ehdr&, Elf64_Shdr*)>& edit = nullptr) {
    return MakeElf<Elf64_Ehdr, Elf64_Shdr>(contents, name, edit);
}

// Only a few keys are filled, so the getters for the others must give empty text. The company name
// differs from table to table and tells which translation was chosen.
const Text kChineseTexts[] = {
    {"CompanyName", "公司"}, {"OriginalFilename", "zh.so"}, {"LegalCopyright", "(c)"}};
const Text kEnglishTexts[] = {{"CompanyName", "Company"}, {"OriginalFileName", "en.so"}};

void ExpectCleared(const COXAppVersion& version) {
    for (int part = 0; part < 4; ++part) {
        EXPECT_EQ(version.GetFileVersion(part), 0);
        EXPECT_EQ(version.GetProductVersion(part), 0);
    }
    // The numbers are joined with OR, so the result is 0 only if every one of them is 0.
    EXPECT_EQ(version.GetFileFlagsMask() | version.GetFileFlags() | version.GetFileOs() |
                  version.GetFileType() | version.GetFileSubtype(),
              0u);
    for (const CString& text :
         {version.GetCompanyName(), version.GetFileDescription(), version.GetFileVersion(),
          version.GetInternalName(), version.GetLegalCopyright(), version.GetOriginalFileName(),
          version.GetProductName(), version.GetProductVersion(), version.GetComments(),
          version.GetLegalTrademarks(), version.GetPrivateBuild(), version.GetSpecialBuild()})
        EXPECT_TRUE(text.IsEmpty()) << WideToUtf8(text.view());
}

// The dotted text of the four parts of a version.
CString Dotted(const COXAppVersion& version, bool product) {
    auto part = [&](int n) { return product ? version.GetProductVersion(n) : version.GetFileVersion(n); };
    // Part 3 is the most significant, so the parts are printed from 3 down to 0.
    return CString(FormatText(L"%u.%u.%u.%u", part(3), part(2), part(1), part(0)));
}

TEST(OXAppVersionTest, RunningProgramCarriesItsStamp) {
    const CString program = GetProgramPath();
    COXAppVersion version;
    ASSERT_EQ(version.Create(program), 1);
    EXPECT_FALSE(version.GetFileVersion().IsEmpty());
    // The stamp holds each version twice, as numbers and as text; this ties the two together
    // without naming a version that would change with a release.
    EXPECT_EQ(Dotted(version, false), version.GetFileVersion());
    EXPECT_EQ(Dotted(version, true), version.GetProductVersion());
    EXPECT_EQ(version.GetOriginalFileName(), PathFileName(program));
    EXPECT_EQ(version.GetInternalName(), PathFileName(program));
    EXPECT_FALSE(version.GetProductName().IsEmpty());
    EXPECT_FALSE(version.GetCompanyName().IsEmpty());
    // Type 1 is an application and type 2, expected for the library further down, is a shared
    // library, as in a Windows version block.
    EXPECT_EQ(version.GetFileType(), 1u);
    EXPECT_EQ(version.GetFileVersion(7), 0);
    EXPECT_EQ(version.GetFileVersion(-1), 0);
    // The stamp carries no date, which shows as a default COleDateTime.
    EXPECT_EQ(version.GetFileDate(), COleDateTime());

    // The main program's handle, null or from dlopen, reads the same file.
    COXAppVersion byHandle;
    EXPECT_EQ(byHandle.Create(static_cast<HMODULE>(nullptr)), 1);
    EXPECT_EQ(byHandle.GetOriginalFileName(), PathFileName(program));
    void* self = dlopen(nullptr, RTLD_NOW);
    ASSERT_NE(self, nullptr);
    // A fresh object is assigned so that the name read through the null handle cannot satisfy the
    // next check.
    byHandle = COXAppVersion();
    EXPECT_EQ(byHandle.Create(static_cast<HMODULE>(self)), 1);
    EXPECT_EQ(byHandle.GetOriginalFileName(), PathFileName(program));
    dlclose(self);
}

// A little-endian number of the given size at at in bytes (the test's own reader of the record).
std::uint32_t Number(const std::string& bytes, size_t at, size_t size) {
    std::uint32_t value = 0;
    // The loop goes from the last byte to the first, so the highest byte is shifted furthest:
    // bytes 34 12 give 0x12, then 0x1234. Reading past the end throws from at() and fails the
    // test.
    for (size_t i = size; i-- > 0;)
        value = value << 8 | static_cast<unsigned char>(bytes.at(at + i));
    return value;
}

// count bytes of the file at path from offset (fewer at its end).
std::string ReadAt(const CString& path, std::uint64_t offset, std::uint64_t count) {
    std::ifstream in(WideToUtf8(path.view()), std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    std::string bytes(count, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(count));
    // The string is cut to what was really read, so a file that cannot be opened gives an empty
    // string.
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

// The text keys of every table of the stamp in a 64-bit ELF file, as the record lays them out.
std::vector<std::string> StampKeys(const CString& path) {
    Elf64_Ehdr header{};
    std::string bytes = ReadAt(path, 0, sizeof header);
    // A short read copies only the bytes there are and leaves the rest of the header zero. With no
    // section count the at() call below then throws, and nothing is read out of bounds.
    std::memcpy(&header, bytes.data(), std::min(bytes.size(), sizeof header));
    std::vector<Elf64_Shdr> sections(header.e_shnum);
    bytes = ReadAt(path, header.e_shoff, sections.size() * sizeof(Elf64_Shdr));
    std::memcpy(sections.data(), bytes.data(), std::min(bytes.size(), sections.size() * sizeof(Elf64_Shdr)));
    const Elf64_Shdr& names = sections.at(header.e_shstrndx);
    const std::string nameTable = ReadAt(path, names.sh_offset, names.sh_size);
    std::string record;
    for (const Elf64_Shdr& section : sections) {
        // The offset is checked against the name table before it is used as a pointer into it.
        if (section.sh_name < nameTable.size() &&
            std::strcmp(nameTable.c_str() + section.sh_name, ".orvo_version") == 0)
            record = ReadAt(path, section.sh_offset, section.sh_size);
    }
    std::vector<std::string> keys;
    if (record.empty())
        return keys;
    // With a fixed block of 52 bytes the walk goes from 12 to 12 + 4 + 52 = 68, where the
    // translation count stands. One translation of 4 bytes leads to 76 for the table count, and
    // the first table begins at 80.
    size_t at = 12;                               // magic, record size
    at += 4 + Number(record, at, 4);              // fixed numbers
    at += 4 + 4 * size_t{Number(record, at, 4)};  // translations
    const std::uint32_t tables = Number(record, at, 4);
    at += 4;
    for (std::uint32_t t = 0; t < tables; ++t) {
        std::uint32_t count = Number(record, at + 4, 4);  // after language and code page
        at += 8;
        for (std::uint32_t i = 0; i < count; ++i) {
            // Each text is a 2-byte key length, the key, a 2-byte value length and the value. The
            // value is only stepped over, but its length is needed to reach the next key.
            size_t keyLength = Number(record, at, 2);
            keys.push_back(record.substr(at + 2, keyLength));
            at += 2 + keyLength;
            at += 2 + Number(record, at, 2);
        }
    }
    return keys;
}

// The stamp carried seven texts; a version block has twelve keys, each present even when empty.
TEST(OXAppVersionTest, StampHoldsAllTwelveKeys) {
    const std::vector<std::string> expected = {"CompanyName",     "FileDescription", "FileVersion",
                                               "InternalName",    "LegalCopyright",  "OriginalFileName",
                                               "ProductName",     "ProductVersion",  "Comments",
                                               "LegalTrademarks", "PrivateBuild",    "SpecialBuild"};
    // Keys of all tables land in one list, so this equality also means that the stamp has exactly
    // one table, with its keys in this order.
    EXPECT_EQ(StampKeys(GetProgramPath()), expected);
    COXAppVersion version;
    ASSERT_EQ(version.Create(GetProgramPath()), 1);
    EXPECT_FALSE(version.GetLegalCopyright().IsEmpty());
}

TEST(OXAppVersionTest, LibraryHandleReadsTheLibrary) {
    // RTLD_NOLOAD returns a handle only if the library is already in the process, so the test
    // reads the copy it is linked with and never loads another. The handle still counts as a
    // reference, hence the dlclose.
    void* library = dlopen("libOrvoCmnLib.so", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    COXAppVersion version;
    EXPECT_EQ(version.Create(static_cast<HMODULE>(library)), 1);
    EXPECT_EQ(version.GetOriginalFileName(), L"libOrvoCmnLib.so");
    EXPECT_EQ(version.GetFileType(), 2u);
    EXPECT_EQ(Dotted(version, false), version.GetFileVersion());
    dlclose(library);
}

TEST(OXAppVersionTest, FilesWithoutAGoodStampGiveZero) {
    ScratchFolder folder;
    const std::string good = Record(Fixed(0x00080000, 0x00010001), {kChinese}, {{kChinese, kChineseTexts}});
    const std::string program = TakeBytes(GetProgramPath());
    ASSERT_FALSE(program.empty());
    // The record's total size is the 4-byte field at offset 8, behind the magic. One more than the
    // true length makes the record claim a byte that its section does not have.
    std::string badSize = good;
    Put(badSize, 8, static_cast<std::uint32_t>(good.size() + 1));
    // The size field made to fit, so the fault lies further in.
    auto sized = [](std::string record) {
        Put(record, 8, static_cast<std::uint32_t>(record.size()));
        return record;
    };

    // Each row breaks one thing. Cutting 2 bytes leaves the last text, "(c)", shorter than its
    // stated length. The first 68 bytes end just before the translation count, which is then set
    // to 0x0FFFFFFF, far more entries than the record can hold. In "section offset wraps", offset
    // plus size overflows 64 bits and comes out small, so a check on the plain sum would accept
    // it.
    struct Row {
        const char* name;
        std::string bytes;
    } rows[] = {
        {"empty file", ""},
        {"text file", "just some text\n"},
        {"ELF magic only",
         "\x7f"
         "ELF"},
        {"program cut after its header", program.substr(0, 64)},
        {"program cut in half", program.substr(0, program.size() / 2)},
        {"program without its last byte", program.substr(0, program.size() - 1)},
        {"no such section", MakeElf64(good, ".other")},
        {"record with a bad magic", MakeElf64("ORVOVER2" + good.substr(8))},
        {"record longer than its section", MakeElf64(badSize)},
        {"text past the end", MakeElf64(sized(good.substr(0, good.size() - 2)))},
        {"huge translation count", MakeElf64(sized(good.substr(0, 68) + std::string("\xff\xff\xff\x0f", 4)))},
        {"section beyond the end",
         MakeElf64(good, ".orvo_version", [](Elf64_Ehdr&, Elf64_Shdr* s) { s[2].sh_offset = 1ULL << 40; })},
        {"section offset wraps",
         MakeElf64(good, ".orvo_version", [](Elf64_Ehdr&, Elf64_Shdr* s) { s[2].sh_offset = ~0ULL - 4; })},
        {"section without bits",
         MakeElf64(good, ".orvo_version", [](Elf64_Ehdr&, Elf64_Shdr* s) { s[2].sh_type = SHT_NOBITS; })},
        {"name outside the names",
         MakeElf64(good, ".orvo_version", [](Elf64_Ehdr&, Elf64_Shdr* s) { s[2].sh_name = 1000; })},
        {"names index out of range",
         MakeElf64(good, ".orvo_version", [](Elf64_Ehdr& h, Elf64_Shdr*) { h.e_shstrndx = 7; })},
        {"section headers beyond the end",
         MakeElf64(good, ".orvo_version", [](Elf64_Ehdr& h, Elf64_Shdr*) { h.e_shoff += 8; })},
        {"odd header size",
         MakeElf64(good, ".orvo_version", [](Elf64_Ehdr& h, Elf64_Shdr*) { h.e_shentsize = 40; })},
        {"extended count of zero",
         MakeElf64(good, ".orvo_version", [](Elf64_Ehdr& h, Elf64_Shdr*) { h.e_shnum = 0; })},
    };
    COXAppVersion version;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PutBytes(folder / L"file", row.bytes);
        // The good file is read first each time, so the object is full of values when the bad one
        // comes. ExpectCleared thus proves that a failed Create wipes the earlier contents instead
        // of keeping them.
        ASSERT_EQ(version.Create(GetProgramPath()), 1);
        EXPECT_EQ(version.Create(folder / L"file"), 0);
        ExpectCleared(version);
    }
    SCOPED_TRACE("missing file, a folder, no path");
    EXPECT_EQ(version.Create(folder / L"missing"), 0);
    EXPECT_EQ(version.Create(folder.Folder()), 0);
    // The cast chooses the overload for a path; the one for a module handle would take null as the
    // main program and succeed.
    EXPECT_EQ(version.Create(static_cast<LPCTSTR>(nullptr)), 0);
    ExpectCleared(version);

    // The same record in a well-formed file is read, in both ELF classes.
    PutBytes(folder / L"file", MakeElf64(good));
    EXPECT_EQ(version.Create(folder / L"file"), 1);
    PutBytes(folder / L"file", MakeElf<Elf32_Ehdr, Elf32_Shdr>(good));
    EXPECT_EQ(version.Create(folder / L"file"), 1);
    EXPECT_EQ(version.GetLegalCopyright(), L"(c)");
}

TEST(OXAppVersionTest, FixedNumbers) {
    ScratchFolder folder;
    TestVersion version;
    // 2020-01-01 00:00:00 UTC as a Windows file time.
    const ULONGLONG newYear = (1577836800ULL + 11644473600ULL) * 10000000ULL;
    PutBytes(folder / L"file",
             MakeElf64(Record(Fixed(0x00080000, 0x00010001, 2, static_cast<DWORD>(newYear >> 32),
                                    static_cast<DWORD>(newYear)),
                              {}, {})));
    ASSERT_EQ(version.CreateForLanguage(folder / L"file", 0x0804), 1);
    struct Row {
        int part;
        WORD expected;
    } rows[] = {{3, 8}, {2, 0}, {1, 1}, {0, 1}, {7, 0}, {4, 0}, {-1, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.part);
        EXPECT_EQ(version.GetFileVersion(row.part), row.expected);
        EXPECT_EQ(version.GetProductVersion(row.part), row.expected);
    }
    EXPECT_EQ(version.GetFileType(), 2u);
    EXPECT_TRUE(version.GetCompanyName().IsEmpty());  // no translation table: no texts
    {
        // The expected value is midnight in UTC, so the zone is pinned; the result must not depend
        // on the machine's own zone.
        ScopedTimeZone utc("UTC");
        EXPECT_EQ(version.GetFileDate(), COleDateTime(2020, 1, 1, 0, 0, 0));
    }

    // A date before 1900 gives the zero date-time.
    PutBytes(folder / L"file", MakeElf64(Record(Fixed(0, 0, 1, 0, 1), {}, {})));
    ASSERT_EQ(version.CreateForLanguage(folder / L"file", 0x0804), 1);
    EXPECT_EQ(version.GetFileDate(), COleDateTime());

    // A fixed block of another size is not taken; the texts still are.
    std::string odd = Record(Fixed(0x00080000, 0), {kChinese}, {{kChinese, kChineseTexts}});
    // The length field of the fixed block at 12 goes from 52 to 48, and the last 4 of its bytes,
    // at 16 + 48 = 64, are removed to match. The total size is written last because it depends on
    // the shortened string. The record stays well formed, so only the block's unusual size can be
    // the reason for version 0.
    Put(odd, 12, static_cast<std::uint32_t>(48));
    odd.erase(16 + 48, 4);
    Put(odd, 8, static_cast<std::uint32_t>(odd.size()));
    PutBytes(folder / L"file", MakeElf64(odd));
    ASSERT_EQ(version.CreateForLanguage(folder / L"file", 0x0804), 1);
    EXPECT_EQ(version.GetFileVersion(3), 0);
    EXPECT_EQ(version.GetCompanyName(), L"公司");
}

TEST(OXAppVersionTest, TranslationChoice) {
    ScratchFolder folder;
    const Translation japanese = {0x0411, 0x04B0};
    const Translation neutral = {0x0000, 0x04B0};
    const Text japaneseTexts[] = {{"CompanyName", "会社"}};
    const Text neutralTexts[] = {{"CompanyName", "neutral"}};
    // The rows fix the order of choice: the user's exact language, one with the same low 8 bits,
    // the neutral one, English, then the first entry. For user 0x0404 the low byte 04 matches
    // 0x0804, which wins over English although English stands first.
    struct Row {
        const char* name;
        std::vector<Translation> translations;
        WORD user;
        CString company;
    } rows[] = {
        {"only Chinese, English user", {kChinese}, 0x0409, L"公司"},
        {"only Chinese, neutral user", {kChinese}, 0x0000, L"公司"},
        {"the user's language", {kEnglish, kChinese}, 0x0804, L"公司"},
        {"the user's language first in the table", {kEnglish, kChinese}, 0x0409, L"Company"},
        {"same low 8 bits: zh_TW takes zh_CN", {kEnglish, kChinese}, 0x0404, L"公司"},
        {"neutral before English", {kEnglish, neutral, kChinese}, 0x0411, L"neutral"},
        {"English when nothing fits", {japanese, kEnglish}, 0x0804, L"Company"},
        {"the first entry at last", {japanese, kChinese}, 0x0000, L"会社"},
        {"a translation without its table", {{0x0409, 0x0000}}, 0x0409, L""},
        {"no translations", {}, 0x0804, L""},
    };
    // Every row gets the same tables, so the translation list alone decides. English comes first
    // here, which would expose a reader that simply took the first table. The entry 0x0409 with
    // code page 0 has no table of the same pair, so Create succeeds and the texts stay empty.
    const std::vector<Table> tables = {{kEnglish, kEnglishTexts},
                                       {kChinese, kChineseTexts},
                                       {japanese, japaneseTexts},
                                       {neutral, neutralTexts}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        PutBytes(folder / L"file", MakeElf64(Record(Fixed(0x00010000, 0), row.translations, tables)));
        // A new object per row keeps the company name of one row from passing for the answer of
        // the next.
        TestVersion version;
        ASSERT_EQ(version.CreateForLanguage(folder / L"file", row.user), 1);
        EXPECT_EQ(version.GetCompanyName(), row.company);
    }

    // Text keys are matched without case: "OriginalFilename" is the original file name.
    PutBytes(folder / L"file", MakeElf64(Record(Fixed(0, 0), {kChinese}, tables)));
    TestVersion version;
    ASSERT_EQ(version.CreateForLanguage(folder / L"file", 0x0804), 1);
    EXPECT_EQ(version.GetOriginalFileName(), L"zh.so");
    EXPECT_TRUE(version.GetComments().IsEmpty());

    // A copy must carry the texts itself, without another Create.
    COXAppVersion copy(version);
    EXPECT_EQ(copy.GetOriginalFileName(), L"zh.so");
}

TEST(OXAppVersionTest, LanguageFromLocale) {
    // The name must end where the language ends: "en" counts at the end of the text, before "_"
    // and before "@", while "eno" merely begins with it and gives 0. That 0 is the neutral
    // language in the choice tested above.
    struct Row {
        const char* locale;
        WORD language;
    } rows[] = {
        {"zh_CN.UTF-8", 0x0804},
        {"zh_CN", 0x0804},
        {"zh_TW.Big5", 0x0404},
        {"en_US.UTF-8", 0x0409},
        {"en", 0x0409},
        {"en@euro", 0x0409},
        {"eno", 0},
        {"de_DE.UTF-8", 0},
        {"C", 0},
        {"", 0},
        {nullptr, 0},
    };
    for (const Row& row : rows) {
        // A null pointer cannot be streamed as text, so the trace puts a word in its place, while
        // the function itself still receives the null.
        SCOPED_TRACE(row.locale ? row.locale : "null");
        EXPECT_EQ(COXAppVersion::LanguageFromLocale(row.locale), row.language);
    }
}

}  // namespace
