// COXReader: walks a wide text character by character with line and column, reading CR LF and a
// lone CR as one LF; COXToken: the kind of the last markup token read. The reader does not own
// its text: the caller keeps it alive while the reader uses it. One reader is used by one thread
// at a time.
#pragma once

#include <array>
#include <cstdint>

#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

class COXReader {
public:
    struct _tagSavePos {
        const wchar_t* pPos = nullptr;
        int nLine = 0;
        int nColumn = 0;
    };

    COXReader() = default;
    virtual ~COXReader();

    // No buffer, no position, line 0, column 0.
    virtual void Clear();

    // Clears through the virtual Clear, then reads text from its start. Not owned.
    void SetReaderBuf(const wchar_t* text) {
        Clear();
        m_pBuffer = m_pPos = text;
    }

    // Reads up to n characters and returns the last one read; n = 0 peeks. At the end of the
    // text (or without a text) it returns U+0000 and the position stays.
    wchar_t GetNextChar(int n = 1) {
        if (!m_pPos)
            return m_chEnd;
        wchar_t c = *m_pPos;
        for (int i = 0; i < n; ++i) {
            c = *m_pPos;
            if (c == 0)
                break;
            ++m_pPos;
            if (c == m_chCR) {
                c = m_chLF;
                if (*m_pPos == m_chLF)
                    ++m_pPos;
            }
            ++m_nColumn;
            if (c == m_chLF) {
                ++m_nLine;
                m_nColumn = 0;
            }
        }
        return c;
    }

    // Steps back n characters, never before the start; a CR LF read as one LF takes two steps.
    void UngetChar(int n = 1);

    void SaveBufferPos(_tagSavePos& pos) const { pos = {m_pPos, m_nLine, m_nColumn}; }
    void RestoreBufferPos(const _tagSavePos& pos) {
        m_pPos = pos.pPos;
        m_nLine = pos.nLine;
        m_nColumn = pos.nColumn;
    }

    // Skips white space; 1 when another character follows (not consumed), 0 at the end.
    int RemoveWhiteSpace() {
        if (!m_pPos)
            return 0;
        for (;;) {
            // Looked at before it is read, so that a character that stays costs no step back.
            wchar_t c = *m_pPos;
            if (c == L' ' || c == L'\t') {
                // Passed as GetNextChar passes them, without its checks.
                ++m_pPos;
                ++m_nColumn;
                continue;
            }
            if (c == m_chLF) {
                ++m_pPos;
                ++m_nLine;
                m_nColumn = 0;
                continue;
            }
            if (c == m_chEnd)
                return 0;
            if (!IsWhiteSpace(c))
                return 1;
            GetNextChar(1);
        }
    }

    int GetLine() const { return m_nLine; }
    int GetColumn() const { return m_nColumn; }

    // Character classes of the markup readers (ICU; ASCII from a table): white space as
    // u_isspace (U+3000 included), letters as u_isalpha, letters and digits as u_isalnum.
    static bool IsWhiteSpace(wchar_t c) {
        return IsAscii(c) ? (kAsciiClass[c] & kSpace) != 0 : IsWideSpace(c);
    }
    static bool IsLetter(wchar_t c) { return IsAscii(c) ? (kAsciiClass[c] & kAlpha) != 0 : IsWideLetter(c); }
    static bool IsLetterOrDigit(wchar_t c) {
        return IsAscii(c) ? (kAsciiClass[c] & (kAlpha | kDigit)) != 0 : IsWideLetterOrDigit(c);
    }

protected:
    // The raw character offset places ahead of the position (no line-break folding); U+0000
    // at or past the end of the text. Only for looking for characters that are not CR or LF.
    wchar_t PeekRaw(int offset) const {
        if (!m_pPos)
            return 0;
        for (int i = 0; i < offset; ++i)
            if (m_pPos[i] == 0)
                return 0;
        return m_pPos[offset];
    }
    // Moves past n characters known to be present and to hold no CR or LF.
    void SkipRaw(int n) {
        m_pPos += n;
        m_nColumn += n;
    }

    // Moves to to (at or after the position, inside the text), line and column following.
    void SkipTo(const wchar_t* to);

    // Reads characters up to the first one for which stop(raw character) holds, or the end,
    // appending them to out with CR LF and CR folded to LF; line and column follow. The
    // stopping character is not consumed; it is returned (U+0000 at the end). stop is called
    // once per character, in order, and must answer alike for CR and LF.
    template <class Stop>
    wchar_t ReadUntil(CString& out, Stop&& stop) {
        if (!m_pPos)
            return m_chEnd;
        const wchar_t* start = m_pPos;
        const wchar_t* p = start;
        // The column is counted once at the end, from the last line start.
        const wchar_t* lineStart = nullptr;
        bool hasCR = false;
        int line = m_nLine;
        const wchar_t lf = m_chLF, cr = m_chCR;
        // Characters above both line breaks (nearly all) are passed with one comparison.
        const std::uint32_t above = static_cast<std::uint32_t>(lf > cr ? lf : cr);
        wchar_t c;
        for (; (c = *p) != 0 && !stop(c); ++p) {
            if (static_cast<std::uint32_t>(c) > above)
                continue;
            CountBreak(c, p, lf, cr, line, lineStart, hasCR);
        }
        AppendFolded(out, start, p, hasCR);
        EndRead(start, p, line, lineStart);
        return c;
    }
    // ReadUntil for a stop test that can change its answer or its state only at the characters
    // below 64 whose bit is set in marks: the other characters are passed without calling it.
    // CR and LF are marked here; when either is 64 or above, this is ReadUntil.
    template <class Stop>
    wchar_t ReadUntilMarked(CString& out, std::uint64_t marks, Stop&& stop) {
        return ReadMarked(&out, marks, stop);
    }
    // The same without keeping what it passes: the caller reads it in place, [start, position).
    template <class Stop>
    wchar_t SkipUntilMarked(std::uint64_t marks, Stop&& stop) {
        return ReadMarked(nullptr, marks, stop);
    }
    // ReadUntilMarked, keeping what it passes in out unless out is null.
    template <class Stop>
    wchar_t ReadMarked(CString* out, std::uint64_t marks, Stop&& stop) {
        const wchar_t lf = m_chLF, cr = m_chCR;
        if (!m_pPos || static_cast<std::uint32_t>(lf) >= 64 || static_cast<std::uint32_t>(cr) >= 64) {
            if (out)
                return ReadUntil(*out, stop);
            CString passed;
            return ReadUntil(passed, stop);
        }
        marks |= std::uint64_t{1} << lf | std::uint64_t{1} << cr;
        const wchar_t* start = m_pPos;
        const wchar_t* p = start;
        const wchar_t* lineStart = nullptr;
        bool hasCR = false;
        int line = m_nLine;
        wchar_t c;
        for (; (c = *p) != 0; ++p) {
            if (static_cast<std::uint32_t>(c) >= 64 || !((marks >> c) & 1))
                continue;
            if (stop(c))
                break;
            CountBreak(c, p, lf, cr, line, lineStart, hasCR);
        }
        if (out)
            AppendFolded(*out, start, p, hasCR);
        EndRead(start, p, line, lineStart);
        return c;
    }
    // Counts a line break at p; CR LF counts once, at the LF.
    static void CountBreak(wchar_t c, const wchar_t* p, wchar_t lf, wchar_t cr, int& line,
                           const wchar_t*& lineStart, bool& hasCR) {
        if (c == lf) {
            ++line;
            lineStart = p + 1;
        } else if (c == cr) {
            hasCR = true;
            if (p[1] != lf) {
                ++line;
                lineStart = p + 1;
            }
        }
    }
    // Moves the position, line and column to p at the end of a read from start.
    void EndRead(const wchar_t* start, const wchar_t* p, int line, const wchar_t* lineStart) {
        m_nColumn = lineStart ? static_cast<int>(p - lineStart) : m_nColumn + static_cast<int>(p - start);
        m_pPos = p;
        m_nLine = line;
    }
    // Appends [from, to) with CR LF and CR folded to LF.
    void AppendFolded(CString& out, const wchar_t* from, const wchar_t* to, bool hasCR) const;

    wchar_t m_chCR = L'\r';
    wchar_t m_chLF = L'\n';
    wchar_t m_chEnd = L'\0';
    const wchar_t* m_pBuffer = nullptr;
    const wchar_t* m_pPos = nullptr;
    int m_nLine = 0;
    int m_nColumn = 0;

private:
    static constexpr std::uint8_t kSpace = 1, kAlpha = 2, kDigit = 4;
    static bool IsAscii(wchar_t c) { return static_cast<std::uint32_t>(c) < 128; }
    // The ICU answers for characters above ASCII.
    static bool IsWideSpace(wchar_t c);
    static bool IsWideLetter(wchar_t c);
    static bool IsWideLetterOrDigit(wchar_t c);
    static constexpr std::array<std::uint8_t, 128> kAsciiClass = [] {
        std::array<std::uint8_t, 128> t{};
        for (int c : {9, 10, 11, 12, 13, 28, 29, 30, 31, 32})
            t[c] = kSpace;
        for (int c = 'a'; c <= 'z'; ++c)
            t[c] = t[c - 'a' + 'A'] = kAlpha;
        for (int c = '0'; c <= '9'; ++c)
            t[c] = kDigit;
        return t;
    }();
};

// Kind of the last token read by the markup tokenizer; -1 when none.
class COXToken {
public:
    int GetType() const { return m_nType; }
    void SetType(int type) { m_nType = type; }
    void Clear() { m_nType = -1; }

private:
    int m_nType = -1;
};
