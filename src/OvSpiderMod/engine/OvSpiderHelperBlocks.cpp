// Block helpers: both work in one pass over an ASCII-lower-cased copy for searching and copy the
// kept pieces, so the cost stays linear in the text however many blocks it holds.
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvSpiderMod/engine/OvSpiderHelper.h"

namespace {

// Calls onBlock(begin, end) for each block from start to the end of the next end mark, searched
// in lower; returns the position after the last block (0 when there was none).
template <class OnBlock>
void ForEachBlock(const CString& lower, const CString& start, const CString& end, OnBlock onBlock) {
    if (start.IsEmpty() || end.IsEmpty())
        return;
    int position = 0;
    while (true) {
        const int first = lower.Find(start, position);
        if (first < 0)
            break;
        const int last = lower.Find(end, first + start.GetLength());
        if (last <= 0)
            break;
        position = last + end.GetLength();
        onBlock(first, position);
    }
}

}  // namespace

void COvSpiderHelper::ReplaceStringBlock(CString& text, CString start, CString end, CString) {
    const CString lower = COXStringHelper::MakeLower(text);
    CString out;
    int copied = 0;
    ForEachBlock(lower, COXStringHelper::MakeLower(start), COXStringHelper::MakeLower(end),
                 [&](int first, int after) {
                     out.Append(text.GetString() + copied, first - copied);
                     copied = after;
                 });
    if (copied == 0)
        return;
    out.Append(text.GetString() + copied, text.GetLength() - copied);
    text = out;
}

void COvSpiderHelper::FindReplaceString(CString& text, CString start, CString end, CString find,
                                        CString replacement) {
    const CString lower = COXStringHelper::MakeLower(text);
    CString out;
    int copied = 0;
    bool changed = false;
    ForEachBlock(lower, COXStringHelper::MakeLower(start), COXStringHelper::MakeLower(end),
                 [&](int first, int after) {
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
