// The version record that the build stamps into every program and shared library it makes, in
// the ELF section ".orvo_version" (cmake/OrvoVersion.cmake): the fixed numbers and the text tables
// that a Windows file keeps in its version resource. Numbers are little-endian, texts UTF-8:
//   "ORVOVER1"                                  8 bytes
//   u32 record size                             the whole record
//   u32 fixed size, fixed numbers               52 bytes: 13 x u32 in VS_FIXEDFILEINFO order
//   u32 translation count, translations         each u16 language, u16 code page
//   u32 table count, tables                     each u16 language, u16 code page, u32 text count,
//                                               texts: u16 key length, key, u16 value length, value
// WriteRecord is constexpr so that the stamp is built by the compiler; readers live elsewhere.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace orvo_version {

inline constexpr char kSectionName[] = ".orvo_version";
inline constexpr std::string_view kMagic = "ORVOVER1";
inline constexpr std::size_t kFixedCount = 13;
inline constexpr std::uint32_t kSignature = 0xFEEF04BD;
inline constexpr std::uint32_t kStructVersion = 0x00010000;
inline constexpr std::uint32_t kFileTypeApp = 1;
inline constexpr std::uint32_t kFileTypeDll = 2;

// Signature, structure version, file version high and low, product version high and low,
// flags mask, flags, operating system, type, subtype, date high and low.
using FixedInfo = std::array<std::uint32_t, kFixedCount>;

struct Translation {
    std::uint16_t language;
    std::uint16_t codePage;
};

struct Text {
    std::string_view key;
    std::string_view value;
};

struct Table {
    Translation translation;
    std::span<const Text> texts;
};

// Writes the record to out (nothing when out is null) and returns its size in bytes. Keys and
// values longer than 65535 bytes are cut.
constexpr std::size_t WriteRecord(unsigned char* out, const FixedInfo& fixed,
                                  std::span<const Translation> translations, std::span<const Table> tables) {
    std::size_t at = 0;
    auto put8 = [&](std::uint32_t value) {
        if (out)
            out[at] = static_cast<unsigned char>(value & 0xFF);
        ++at;
    };
    auto put16 = [&](std::uint32_t value) {
        put8(value);
        put8(value >> 8);
    };
    auto put32 = [&](std::uint32_t value) {
        put16(value & 0xFFFF);
        put16(value >> 16);
    };
    auto putText = [&](std::string_view text) {
        std::size_t length = text.size() < 0xFFFF ? text.size() : 0xFFFF;
        put16(static_cast<std::uint32_t>(length));
        for (std::size_t i = 0; i < length; ++i)
            put8(static_cast<unsigned char>(text[i]));
    };

    for (char c : kMagic)
        put8(static_cast<unsigned char>(c));
    put32(0);  // record size, filled in below
    put32(static_cast<std::uint32_t>(kFixedCount * 4));
    for (std::uint32_t value : fixed)
        put32(value);
    put32(static_cast<std::uint32_t>(translations.size()));
    for (const Translation& translation : translations) {
        put16(translation.language);
        put16(translation.codePage);
    }
    put32(static_cast<std::uint32_t>(tables.size()));
    for (const Table& table : tables) {
        put16(table.translation.language);
        put16(table.translation.codePage);
        put32(static_cast<std::uint32_t>(table.texts.size()));
        for (const Text& text : table.texts) {
            putText(text.key);
            putText(text.value);
        }
    }
    const std::size_t size = at;
    at = kMagic.size();
    put32(static_cast<std::uint32_t>(size));
    return size;
}

// The record as an array of its exact size (N = WriteRecord(nullptr, ...)).
template <std::size_t N>
constexpr std::array<unsigned char, N> MakeRecord(const FixedInfo& fixed,
                                                  std::span<const Translation> translations,
                                                  std::span<const Table> tables) {
    std::array<unsigned char, N> record{};
    WriteRecord(record.data(), fixed, translations, tables);
    return record;
}

}  // namespace orvo_version
