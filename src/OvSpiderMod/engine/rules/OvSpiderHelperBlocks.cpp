// Block helpers: both search the marks without ASCII case in one pass; the deleting one moves the
// kept pieces down in place, the replacing one copies them, so the cost stays linear in the text
// however many blocks it holds.
#include <cwchar>

#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"

namespace {

wchar_t LowerAscii(wchar_t c) {
    return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + 32) : c;
}

// The first position at or after from where text holds needle (ASCII-lower-cased) without ASCII
// case; -1 when none. A first character without case (such as '<') is sought with wmemchr.
int FindNoCase(const CString& text, const CString& needle, int from) {
    const wchar_t* chars = text.GetString();
    const int length = text.GetLength();
    const int size = needle.GetLength();
    const wchar_t first = needle[0];
    const wchar_t firstUpper = first >= L'a' && first <= L'z' ? static_cast<wchar_t>(first - 32) : first;
    for (int i = from; i <= length - size; ++i) {
        if (first == firstUpper) {
            const wchar_t* at = wmemchr(chars + i, first, static_cast<size_t>(length - size - i + 1));
            if (!at)
                return -1;
            i = static_cast<int>(at - chars);
        } else if (chars[i] != first && chars[i] != firstUpper) {
            continue;
        }
        int k = 1;
        while (k < size && LowerAscii(chars[i + k]) == needle[k])
            ++k;
        if (k == size)
            return i;
    }
    return -1;
}

// Calls onBlock(begin, end) for each block from start to the end of the next end mark, both
// found without ASCII case.
template <class OnBlock>
void ForEachBlock(const CString& text, const CString& start, const CString& end, OnBlock onBlock) {
    if (start.IsEmpty() || end.IsEmpty())
        return;
    const CString startMark = COXStringHelper::MakeLower(start);
    const CString endMark = COXStringHelper::MakeLower(end);
    int position = 0;
    while (true) {
        const int first = FindNoCase(text, startMark, position);
        if (first < 0)
            break;
        const int last = FindNoCase(text, endMark, first + startMark.GetLength());
        if (last <= 0)
            break;
        position = last + endMark.GetLength();
        onBlock(first, position);
    }
}

}  // namespace

void COvSpiderHelper::ReplaceStringBlock(CString& text, CString start, CString end, CString) {
    // The kept pieces move down in place: a block is found ahead of what has been written.
    wchar_t* chars = text.GetBuffer();
    int written = 0;
    int copied = 0;
    ForEachBlock(text, start, end, [&](int first, int after) {
        if (copied > written)
            wmemmove(chars + written, chars + copied, static_cast<size_t>(first - copied));
        written += first - copied;
        copied = after;
    });
    if (copied == 0)
        return;
    wmemmove(chars + written, chars + copied, static_cast<size_t>(text.GetLength() - copied));
    text.Truncate(written + text.GetLength() - copied);
}

void COvSpiderHelper::FindReplaceString(CString& text, CString start, CString end, CString find,
                                        CString replacement) {
    CString out;
    int copied = 0;
    bool changed = false;
    ForEachBlock(text, start, end, [&](int first, int after) {
        const CString block = text.Mid(first, after - first);
        if (block.Find(find) < 0)
            return;
        out.Append(text.GetString() + copied, first - copied);
        out += replacement;
        copied = after;
        changed = true;
    });
    if (!changed)
        return;
    out.Append(text.GetString() + copied, text.GetLength() - copied);
    text = out;
}
