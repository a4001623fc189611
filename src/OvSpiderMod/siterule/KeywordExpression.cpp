/*
 * Cuts the text at blanks first and each piece at commas second, so "red blue,green" gives the
 * keyword red and the group {blue, green}.
 */
#include "OvSpiderMod/siterule/KeywordExpression.h"

#include <memory>

#include "OrvoCmnDll/foundation/OXStringHelper.h"

namespace SpiderObjects {

void SplitKeywordExpression(const CString& text, CStringArray& keywords, CStringArrayArray& groups) {
    keywords.RemoveAll();
    groups.RemoveAll();
    CStringArray pieces;
    COXStringHelper::Split(text, L" ", pieces);
    for (const CString& piece : pieces) {
        if (piece.Find(L',') < 0) {
            keywords.Add(piece);
            continue;
        }
        auto group = std::make_unique<CStringArray>();
        COXStringHelper::Split(piece, L",", *group);
        // The guard holds the group until Add has returned, so it is freed if Add throws.
        groups.Add(group.get());
        group.release();
    }
}

}  // namespace SpiderObjects
