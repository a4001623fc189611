// Glued and split words at tag boundaries, counted from the page source: where an inline tag
// stands between two words that the page parts with white space ("Europa</a> der"), a body
// holding the two as one word ("europader") has glued them; where an inline tag stands inside a
// word ("Wo<b>rd</b>"), a body holding the two pieces as two words has split it. Block tags part
// words as white space does. Words are the benchmark's tokens (lower-cased letters and digits).
#pragma once

#include <unicode/uchar.h>

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "OrvoCmnDll/markup/OXParser.h"
#include "OrvoCmnDll/markup/OXStringSegment.h"

namespace bench {

class TextJoins {
public:
    // Reads the page source once.
    explicit TextJoins(const CString& page) { Read(page.view()); }

    // The faults of a body given as its tokens: words glued or split where the source has a tag;
    // the first one described in *first when given ("glued a|b" or "split a|b").
    int Faults(const std::vector<std::wstring>& body, std::wstring* first = nullptr) const {
        std::set<std::wstring> words(body.begin(), body.end());
        std::set<std::pair<std::wstring, std::wstring>> pairs;
        for (size_t i = 0; i + 1 < body.size(); ++i)
            pairs.emplace(body[i], body[i + 1]);
        int faults = 0;
        auto note = [&](const wchar_t* kind, const std::pair<std::wstring, std::wstring>& pair) {
            if (first && faults == 0)
                *first = kind + pair.first + L'|' + pair.second;
            ++faults;
        };
        for (const auto& pair : m_parted) {
            const std::wstring glued = pair.first + pair.second;
            if (words.count(glued) && !m_words.count(glued))
                note(L"glued ", pair);
        }
        for (const auto& pair : m_joined)
            if (pairs.count(pair) && !m_pairs.count(pair))
                note(L"split ", pair);
        return faults;
    }

    // The words of the source as a browser shows them (inline tags part nothing).
    const std::vector<std::wstring>& SourceWords() const { return m_tokens; }

private:
    static bool IsWordChar(wchar_t c) {
        return !COXStringSegment::IsAsianChar(c) && u_isalnum(static_cast<UChar32>(c));
    }
    static bool IsBlank(wchar_t c) { return u_isspace(static_cast<UChar32>(c)) != 0; }

    // Tags that part the text around them as a line break does.
    static bool IsBlockTag(std::wstring_view name) {
        static const std::set<std::wstring, std::less<>> blocks = {
            L"address", L"article", L"aside", L"blockquote", L"br",     L"caption", L"dd",
            L"div",     L"dl",      L"dt",    L"figcaption", L"figure", L"footer",  L"form",
            L"h1",      L"h2",      L"h3",    L"h4",         L"h5",     L"h6",      L"header",
            L"hr",      L"iframe",  L"img",   L"input",      L"li",     L"main",    L"nav",
            L"ol",      L"option",  L"p",     L"picture",    L"pre",    L"section", L"select",
            L"table",   L"tbody",   L"td",    L"tfoot",      L"th",     L"thead",   L"title",
            L"tr",      L"ul",      L"video", L"audio",      L"svg",    L"button",  L"textarea",
            L"head",    L"body",    L"html",  L"meta",       L"link",   L"label",   L"noscript"};
        return blocks.count(name) != 0;
    }

    static std::wstring Lower(std::wstring_view word) {
        std::wstring out;
        for (wchar_t c : word)
            out.push_back(static_cast<wchar_t>(u_tolower(static_cast<UChar32>(c))));
        return out;
    }

    // The text runs between tags, decoded, each with whether a block tag or a raw-text element
    // (script, style, comment) stands before it.
    void Read(std::wstring_view page) {
        struct Run {
            std::wstring text;
            bool blockBefore;
        };
        std::vector<Run> runs;
        bool block = true;
        size_t i = 0;
        while (i < page.size()) {
            const size_t open = page.find(L'<', i);
            const std::wstring_view raw = page.substr(i, open == std::wstring_view::npos ? open : open - i);
            if (!raw.empty()) {
                runs.push_back({std::wstring(COXParser::DecodeText(CString(raw)).view()), block});
                block = false;
            }
            if (open == std::wstring_view::npos)
                break;
            if (page.compare(open, 4, L"<!--") == 0) {
                const size_t end = page.find(L"-->", open + 4);
                i = end == std::wstring_view::npos ? page.size() : end + 3;
                block = true;
                continue;
            }
            const size_t close = page.find(L'>', open + 1);
            if (close == std::wstring_view::npos)
                break;
            size_t nameStart = open + 1 + (open + 1 < page.size() && page[open + 1] == L'/');
            size_t nameEnd = nameStart;
            while (nameEnd < close &&
                   (u_isalnum(static_cast<UChar32>(page[nameEnd])) || page[nameEnd] == L'-'))
                ++nameEnd;
            const std::wstring name = Lower(page.substr(nameStart, nameEnd - nameStart));
            i = close + 1;
            if (page[open + 1] != L'/' && (name == L"script" || name == L"style" || name == L"template")) {
                const size_t end = FindEndTag(page, i, name);
                i = end == std::wstring_view::npos ? page.size() : end;
                block = true;
                continue;
            }
            if (name.empty() || IsBlockTag(name) || page[open + 1] == L'!' || page[open + 1] == L'?')
                block = true;
        }
        // The shown text, and the word pairs met across an inline tag.
        std::wstring shown;
        for (size_t r = 0; r < runs.size(); ++r) {
            const Run& run = runs[r];
            if (r > 0 && !run.blockBefore)
                NoteBoundary(shown, run.text);
            if (run.blockBefore)
                shown += L'\n';
            shown += run.text;
        }
        Tokenize(shown);
    }

    static size_t FindEndTag(std::wstring_view page, size_t from, const std::wstring& name) {
        for (size_t at = page.find(L"</", from); at != std::wstring_view::npos; at = page.find(L"</", at + 2))
            if (Lower(page.substr(at + 2, name.size())) == name)
                return at;
        return std::wstring_view::npos;
    }

    void NoteBoundary(const std::wstring& before, const std::wstring& after) {
        if (before.empty() || after.empty())
            return;
        const wchar_t last = before.back(), first = after.front();
        const bool parted = IsBlank(last) || IsBlank(first);
        size_t leftEnd = before.size();
        while (leftEnd > 0 && IsBlank(before[leftEnd - 1]))
            --leftEnd;
        size_t rightStart = 0;
        while (rightStart < after.size() && IsBlank(after[rightStart]))
            ++rightStart;
        size_t leftStart = leftEnd;
        while (leftStart > 0 && IsWordChar(before[leftStart - 1]))
            --leftStart;
        size_t rightEnd = rightStart;
        while (rightEnd < after.size() && IsWordChar(after[rightEnd]))
            ++rightEnd;
        if (leftStart == leftEnd || rightStart == rightEnd)
            return;
        auto pair = std::make_pair(Lower(std::wstring_view(before).substr(leftStart, leftEnd - leftStart)),
                                   Lower(std::wstring_view(after).substr(rightStart, rightEnd - rightStart)));
        if (parted)
            m_parted.insert(std::move(pair));
        else
            m_joined.insert(std::move(pair));
    }

    void Tokenize(const std::wstring& text) {
        std::wstring token;
        auto flush = [&] {
            if (!token.empty())
                m_tokens.push_back(token);
            token.clear();
        };
        for (wchar_t c : text) {
            if (COXStringSegment::IsAsianChar(c)) {
                flush();
                m_tokens.push_back(std::wstring(1, c));
            } else if (u_isalnum(static_cast<UChar32>(c))) {
                token.push_back(static_cast<wchar_t>(u_tolower(static_cast<UChar32>(c))));
            } else {
                flush();
            }
        }
        flush();
        m_words.insert(m_tokens.begin(), m_tokens.end());
        for (size_t i = 0; i + 1 < m_tokens.size(); ++i)
            m_pairs.emplace(m_tokens[i], m_tokens[i + 1]);
    }

    std::vector<std::wstring> m_tokens;
    std::set<std::wstring> m_words;
    std::set<std::pair<std::wstring, std::wstring>> m_pairs;
    std::set<std::pair<std::wstring, std::wstring>> m_parted;
    std::set<std::pair<std::wstring, std::wstring>> m_joined;
};

}  // namespace bench
