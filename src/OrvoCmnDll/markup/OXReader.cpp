/*
 * Classifies characters through ICU and makes the reader's longer moves: back, ahead to a given
 * place, and copying a passed stretch with its line breaks folded to LF. The inline reads of the
 * header scan ahead themselves, hand the stretch to AppendFolded, and ask ICU only about
 * characters above ASCII. When moving ahead, a CR counts as a line break only if no LF follows it,
 * so that a CR LF counts once.
 */
#include "OrvoCmnDll/markup/OXReader.h"

#include <unicode/uchar.h>

#include <cwchar>
#include <string_view>

COXReader::~COXReader() = default;

bool COXReader::IsWideSpace(wchar_t c) {
    return u_isspace(static_cast<UChar32>(c));
}

bool COXReader::IsWideLetter(wchar_t c) {
    return u_isalpha(static_cast<UChar32>(c));
}

bool COXReader::IsWideLetterOrDigit(wchar_t c) {
    return u_isalnum(static_cast<UChar32>(c));
}

void COXReader::Clear() {
    m_pBuffer = m_pPos = nullptr;
    m_nLine = 0;
    m_nColumn = 0;
}

void COXReader::UngetChar(int n) {
    for (int i = 0; i < n; ++i) {
        if (!m_pPos || m_pPos == m_pBuffer)
            return;
        --m_pPos;
        wchar_t c = *m_pPos;
        if (c == m_chLF || (c == m_chCR && m_pPos[1] != m_chLF)) {
            --m_nLine;
            // The length of the line stepped back into is not stored, so its start is searched
            // for: in "ab\ncd", stepping back from c gives column 2.
            const wchar_t* lineStart = m_pPos;
            while (lineStart > m_pBuffer && lineStart[-1] != m_chCR && lineStart[-1] != m_chLF)
                --lineStart;
            m_nColumn = static_cast<int>(m_pPos - lineStart);
        } else {
            --m_nColumn;
        }
    }
}

void COXReader::SkipTo(const wchar_t* to) {
    if (!m_pPos || to <= m_pPos)
        return;
    const std::wstring_view skipped(m_pPos, static_cast<size_t>(to - m_pPos));
    if (skipped.find(m_chCR) == std::wstring_view::npos) {
        // Only LF ends lines here; the skipped text (a script, a style) is hopped from one LF
        // to the next.
        const wchar_t* lineStart = nullptr;
        // The length shrinks with p and is 0 once p reaches to, which ends the search.
        for (const wchar_t* p = m_pPos;
             (p = std::wmemchr(p, m_chLF, static_cast<size_t>(to - p))) != nullptr;) {
            ++m_nLine;
            lineStart = ++p;
        }
        // From column 4, skipping "abcd" gives 8, while skipping "ab\ncd" gives 2, counted from
        // the last line start.
        m_nColumn =
            lineStart ? static_cast<int>(to - lineStart) : m_nColumn + static_cast<int>(skipped.size());
    } else {
        for (size_t i = 0; i < skipped.size(); ++i) {
            wchar_t c = skipped[i];
            // For the last skipped character this looks at the one at to, outside the view but
            // inside the text. If that is an LF, the break is counted when the LF itself is
            // passed.
            if (c == m_chLF || (c == m_chCR && m_pPos[i + 1] != m_chLF)) {
                ++m_nLine;
                m_nColumn = 0;
            } else if (c != m_chCR) {
                ++m_nColumn;
            }
        }
    }
    m_pPos = to;
}

void COXReader::AppendFolded(CString& out, const wchar_t* from, const wchar_t* to, bool hasCR) const {
    if (!hasCR) {
        out.Append(from, static_cast<int>(to - from));
        return;
    }
    std::wstring& s = out.str();
    // Folding does not lengthen the text, so this room is enough.
    s.reserve(s.size() + (to - from));
    for (const wchar_t* p = from; p < to; ++p) {
        if (*p != m_chCR) {
            s.push_back(*p);
        } else {
            s.push_back(m_chLF);
            // The bound keeps the look ahead inside the range: a CR that ends it becomes an LF by
            // itself.
            if (p + 1 < to && p[1] == m_chLF)
                ++p;
        }
    }
}
