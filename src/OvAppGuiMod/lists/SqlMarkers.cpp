/*
 * Rewrites SQL text in one pass from left to right, asking the caller's lookup what to do with
 * each "@name@" marker it meets. Comments and quoted names are copied through untouched, a
 * single-quoted literal is expanded as a whole, and a marker outside quotes is bound, pasted,
 * removed or kept on its own. Output text and value array grow in the same step, so the order of
 * the values follows the order of the "?" marks written. The id list check at the end stands apart
 * and shares no state with the rewriting.
 */
#include "OvAppGuiMod/lists/SqlMarkers.h"

#include <string>

namespace GridListCtrl {

namespace {

bool IsNameChar(wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_' ||
           c == L'.';
}

// A marker name: at least one character, no blanks, quotes or "@".
bool IsMarkerName(const std::wstring& name) {
    for (wchar_t c : name) {
        if (c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\'' || c == L'"' || c == L'@')
            return false;
    }
    return true;
}

// Replaces the markers of a literal's text by their values (kept markers stay).
bool ExpandLiteral(std::wstring& text, const MarkerLookup& lookup) {
    // Tells the caller whether a marker was replaced; when false, text comes back equal to the
    // input and the literal can stay in the SQL.
    bool any = false;
    std::wstring out;
    size_t at = 0;
    while (at < text.size()) {
        size_t open = text.find(L'@', at);
        size_t close = open == std::wstring::npos ? open : text.find(L'@', open + 1);
        if (close == std::wstring::npos) {
            out += text.substr(at);
            break;
        }
        std::wstring name = text.substr(open + 1, close - open - 1);
        out += text.substr(at, open - at);
        MarkerValue value = IsMarkerName(name) ? lookup(CString(name.c_str())) : MarkerValue{};
        // Inside a literal Paste counts as Keep, since pasted SQL has no meaning within a string
        // value.
        if (value.kind == MarkerValue::Bind || value.kind == MarkerValue::Remove) {
            out += value.kind == MarkerValue::Bind ? std::wstring(value.text.GetString()) : std::wstring();
            // Remove counts as a change too: '@X@' with X removed is bound as an empty string
            // rather than left as a literal.
            any = true;
            at = close + 1;
        } else {
            // Only the opening "@" is copied, so the closing one can still open the next marker.
            // In a@b c@X@ the name "b c" holds a blank and is refused; the scan resumes at "b",
            // finds @X@ and, with X bound to 7, gives a@b c7.
            out += L'@';
            at = open + 1;
        }
    }
    text = out;
    return any;
}

}  // namespace

// New values go behind those already in the array, so a caller that has bound values for earlier
// SQL keeps their order. The result also counts removed markers, and a literal counts once however
// many markers it holds.
int BindSqlMarkers(CString& sql, CStringArray& values, const MarkerLookup& lookup) {
    std::wstring text(sql.GetString());
    std::wstring out;
    int count = 0;
    size_t at = 0;
    while (at < text.size()) {
        wchar_t c = text[at];
        wchar_t next = at + 1 < text.size() ? text[at + 1] : L'\0';
        // These parts must be skipped before the quote and marker tests, or an apostrophe in a
        // comment would open a literal and swallow the SQL after it.
        if ((c == L'-' && next == L'-') || (c == L'/' && next == L'*') || c == L'"' || c == L'`') {
            size_t end;
            if (c == L'-')
                end = text.find(L'\n', at + 2);
            else if (c == L'/')
                end = text.find(L"*/", at + 2), end = end == std::wstring::npos ? end : end + 1;
            else
                end = text.find(c, at + 1);
            // Here end is the index of the part's last character, or npos when it is not
            // terminated; then the rest of the text is copied and the loop ends.
            end = end == std::wstring::npos ? text.size() : end + 1;
            out += text.substr(at, end - at);
            at = end;
            continue;
        }
        if (c == L'\'') {
            // The literal up to its closing quote ('' stays inside it).
            size_t end = at + 1;
            // Collects the literal with '' reduced to one quote, because a bound value is taken as
            // it is and needs no SQL escaping.
            std::wstring literal;
            bool closed = false;
            while (end < text.size()) {
                if (text[end] == L'\'') {
                    if (end + 1 < text.size() && text[end + 1] == L'\'') {
                        literal += L'\'';
                        end += 2;
                        continue;
                    }
                    closed = true;
                    break;
                }
                literal += text[end++];
            }
            // Without a closing quote the rest is copied as written and no marker in it is looked
            // up.
            if (!closed) {
                out += text.substr(at);
                break;
            }
            std::wstring expanded = literal;
            // The whole literal is replaced, quotes included: '%@X@%' with X bound to it's becomes
            // ? with the value %it's%.
            if (literal.find(L'@') != std::wstring::npos && ExpandLiteral(expanded, lookup)) {
                out += L'?';
                values.Add(CString(expanded.c_str()));
                ++count;
            } else {
                // Copies from the source text and not from literal, so that doubled quotes stay
                // doubled.
                out += text.substr(at, end + 1 - at);
            }
            at = end + 1;
            continue;
        }
        if (c == L'@') {
            size_t close = text.find(L'@', at + 1);
            if (close != std::wstring::npos) {
                std::wstring name = text.substr(at + 1, close - at - 1);
                // A "?" cannot form part of a name, so this blocks Bind only. In T_@X@ a Bind
                // marker stays as written, while a Paste one puts its text right after T_.
                bool touches = (at > 0 && IsNameChar(text[at - 1])) ||
                               (close + 1 < text.size() && IsNameChar(text[close + 1]));
                if (IsMarkerName(name)) {
                    MarkerValue value = lookup(CString(name.c_str()));
                    if (value.kind == MarkerValue::Remove) {
                        at = close + 1;
                        ++count;
                        continue;
                    }
                    if (value.kind == MarkerValue::Paste) {
                        // The pasted text goes straight to the output and is not scanned again, so
                        // markers within it are not expanded. Its own values must be added here,
                        // before those of later markers.
                        out += value.text.GetString();
                        for (INT_PTR i = 0; i < value.values.GetSize(); ++i)
                            values.Add(value.values[i]);
                        at = close + 1;
                        ++count;
                        continue;
                    }
                    if (value.kind == MarkerValue::Bind && !touches) {
                        out += L'?';
                        values.Add(value.text);
                        at = close + 1;
                        ++count;
                        continue;
                    }
                }
            }
        }
        // A kept marker also ends up here: its "@" is copied as a plain character and the scan
        // goes on with its name.
        out += c;
        ++at;
    }
    sql = CString(out.c_str());
    return count;
}

bool IsUnsignedIdList(const CString& text) {
    std::wstring value(text.GetString());
    if (value.empty())
        return false;
    size_t at = 0;
    while (true) {
        while (at < value.size() && value[at] == L' ')
            ++at;
        size_t digits = at;
        while (at < value.size() && value[at] >= L'0' && value[at] <= L'9')
            ++at;
        // Each entry needs a digit, so an empty entry or a trailing comma as in "1,2," fails. Ten
        // digits is the length of 4294967295; the length is tested, not the value.
        if (at == digits || at - digits > 10)
            return false;
        while (at < value.size() && value[at] == L' ')
            ++at;
        if (at == value.size())
            return true;
        if (value[at] != L',')
            return false;
        ++at;
    }
}

}  // namespace GridListCtrl
