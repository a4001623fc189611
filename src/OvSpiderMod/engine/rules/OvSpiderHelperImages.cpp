// COvSpiderHelper: the module's small pictures, embedded as PNG bytes drawn for this project
// (scripts/make-res-images.py) and decoded by the screen side.
#include "OrvoCmnDll/foundation/IAppUtilityUi.h"
#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"

namespace {

#include "OvSpiderMod/engine/rules/SmallImages.inc"

// Pairs PNG bytes with their length, so that one index can reach two kinds of picture: the cells
// of a shared strip first, then the single icons of kIcons.
struct Picture {
    const unsigned char* bytes;
    size_t size;
};

// Cells in the strip, and so the index at which kIcons begins.
constexpr int kCells = 35;

const Picture kIcons[] = {
    {kSmallIconPng0, sizeof kSmallIconPng0}, {kSmallIconPng1, sizeof kSmallIconPng1},
    {kSmallIconPng2, sizeof kSmallIconPng2}, {kSmallIconPng3, sizeof kSmallIconPng3},
    {kSmallIconPng4, sizeof kSmallIconPng4}, {kSmallIconPng5, sizeof kSmallIconPng5},
    {kSmallIconPng6, sizeof kSmallIconPng6}, {kSmallIconPng7, sizeof kSmallIconPng7},
    {kSmallIconPng8, sizeof kSmallIconPng8}, {kSmallIconPng9, sizeof kSmallIconPng9},
};

}  // namespace

HICON COvSpiderHelper::GetCommonSmallImage(int index) {
    IAppUtilityUi* ui = COXAppUtility::GetUi();
    constexpr int kIconCount = static_cast<int>(sizeof kIcons / sizeof kIcons[0]);
    // With ten icons the valid indexes are 0 to 44; any other gives nullptr.
    if (!ui || index < 0 || index >= kCells + kIconCount)
        return nullptr;
    if (index < kCells)
        return ui->IconFromImage(kSmallStripPng, sizeof kSmallStripPng, index, 16, 16);
    // Index 37 is kIcons[2]; -1 stands where the strip passes its cell.
    const Picture& icon = kIcons[index - kCells];
    return ui->IconFromImage(icon.bytes, icon.size, -1, 16, 16);
}
