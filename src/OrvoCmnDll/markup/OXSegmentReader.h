// COXSegmentReader: the part of the character reader that COXStringSegment walks texts with. It
// reads a text it does not own character by character, CR and CR LF read as one LF, and answers
// U+0000 at the end. One thread at a time.
#pragma once

class COXSegmentReader {
public:
    COXSegmentReader() = default;
    COXSegmentReader(const COXSegmentReader&) = delete;
    COXSegmentReader& operator=(const COXSegmentReader&) = delete;
    virtual ~COXSegmentReader() = default;

    // No text, line 0, column 0.
    virtual void Clear() {
        m_pBuffer = nullptr;
        m_pPos = nullptr;
        m_nLine = 0;
        m_nColumn = 0;
    }
    // Clears, then reads text from its start; the caller keeps text alive while it is read.
    void SetReaderBuf(const wchar_t* text) {
        Clear();
        m_pBuffer = text;
        m_pPos = text;
    }
    // Reads count characters and answers the last one read; count 0 peeks. At the end (or without
    // a text) it answers U+0000 and stays put.
    wchar_t GetNextChar(int count) {
        if (!m_pPos)
            return m_chEnd;
        wchar_t c = *m_pPos;
        for (int i = 0; i < count && c != m_chEnd; ++i) {
            c = *m_pPos;
            if (c == m_chEnd)
                break;
            ++m_pPos;
            if (c == m_chLineBreak1) {
                c = m_chLineBreak2;
                if (*m_pPos == m_chLineBreak2)
                    ++m_pPos;
            }
            ++m_nColumn;
            if (c == m_chLineBreak2) {
                ++m_nLine;
                m_nColumn = 0;
            }
        }
        return c;
    }

protected:
    wchar_t m_chLineBreak1 = L'\r';
    wchar_t m_chLineBreak2 = L'\n';
    wchar_t m_chEnd = L'\0';
    const wchar_t* m_pBuffer = nullptr;
    const wchar_t* m_pPos = nullptr;
    int m_nLine = 0;
    int m_nColumn = 0;
};
