// COXXlsxStream's cell hand-over, inline where the sheet's cells are set (one call a cell from the
// sheet to the library) and in the writer itself.
#pragma once

#include <xlsxwriter.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "OrvoCmnDll/foundation/OXSheetText.h"
#include "OrvoPlatform/core/CodePage.h"
#include "OvAppDBAMod/OXXlsxWriter.h"

namespace xlsx_cells {

// SixteenDigits by the number's shortest form.
[[gnu::noinline]] bool SixteenDigitsWritten(double value);

// Whether the library's "%.16G" gives the number back: its shortest form has 16 digits at most.
inline bool SixteenDigits(double value) {
    // n / 4 has the digits of n * 25: quarters (whole numbers among them) below 10^16 / 25.
    const double quarters = value * 4;
    if (std::fabs(quarters) < 4e14 && static_cast<double>(static_cast<std::int64_t>(quarters)) == quarters)
        return true;
    if (std::fabs(value) < 1e16 && static_cast<double>(static_cast<std::int64_t>(value)) == value)
        return true;
    return SixteenDigitsWritten(value);
}

// Whether ToCell leaves a text alone by a look at its UTF-8 (bytes, readable 15 past them): no
// underscore, no character from U+F000 up (a lead byte 0xEF or more) and no more bytes than the
// limit's units. false says nothing: the text is then asked of ToCell itself.
inline bool PlainUtf8(const char* text, size_t bytes) {
    if (bytes > static_cast<size_t>(COXSheetText::kMaxCellText))
        return false;
#if defined(__SSE2__)
    const __m128i underscore = _mm_set1_epi8('_'), high = _mm_set1_epi8(static_cast<char>(0xEF));
    for (size_t i = 0; i < bytes; i += 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        unsigned odd = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(b, underscore), _mm_cmpeq_epi8(_mm_max_epu8(b, high), b))));
        if (bytes - i < 16)
            odd &= (1u << (bytes - i)) - 1;
        if (odd)
            return false;
    }
    return true;
#else
    for (size_t i = 0; i < bytes; ++i)
        if (text[i] == '_' || static_cast<unsigned char>(text[i]) >= 0xEF)
            return false;
    return true;
#endif
}

}  // namespace xlsx_cells

[[gnu::always_inline]] inline bool COXXlsxStream::SetText(int row, int column, std::wstring_view text) {
    if (!m_sheet || !After(row, column))
        return false;
    if (m_text.size() < text.size() * 4 + 16) [[unlikely]]
        m_text.resize(text.size() * 4 + 16);
    char* const end = WriteWideAsUtf8(m_text.data(), text);
    *end = '\0';
    // ToCell changes few texts; one it would change waits in memory, where it reads as set.
    const std::string_view utf8(m_text.data(), static_cast<size_t>(end - m_text.data()));
    if (!xlsx_cells::PlainUtf8(utf8.data(), utf8.size()) &&
        (COXSheetText::ToCell(text, m_cell) || m_cell != utf8))
        return false;
    if (row != m_row) [[unlikely]]
        return InNewRow(row, column, m_text.data(), 0);
    m_column = column;
    Handed(worksheet_write_string(m_sheet, static_cast<lxw_row_t>(row - 1),
                                  static_cast<lxw_col_t>(column - 1), m_text.data(), nullptr));
    return true;
}

[[gnu::always_inline]] inline bool COXXlsxStream::SetNumber(int row, int column, double value) {
    if (!m_sheet || !After(row, column) || !std::isfinite(value) || !xlsx_cells::SixteenDigits(value))
        return false;
    if (row != m_row) [[unlikely]]
        return InNewRow(row, column, nullptr, value);
    m_column = column;
    Handed(worksheet_write_number(m_sheet, static_cast<lxw_row_t>(row - 1),
                                  static_cast<lxw_col_t>(column - 1), value, nullptr));
    return true;
}
