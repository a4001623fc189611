/*
 * Defines the built-in colour themes and picks the one a grid uses. The constant table is built on
 * first use, and AddGridColorPresets copies it once into the module's preset array, from which
 * PickGridColorTheme returns pointers. The adding has to come first, since until then there is
 * nothing to pick. Only the adding takes the lock; readers do not, so the array must be filled
 * before other threads read it.
 */
#include "OvAppGuiMod/lists/GridColorTheme.h"

#include <mutex>

namespace GridListCtrl {

namespace {

// Short form for the tables below: a colour left at this value is not set by the theme.
constexpr COLORREF D = kThemeDefault;

// Packs red into the low byte: Rgb(16, 37, 127) is 0x7F2510. Parts must be 0 to 255, as a larger
// one would spill into the next byte.
constexpr COLORREF Rgb(int r, int g, int b) {
    return static_cast<COLORREF>(r | (g << 8) | (b << 16));
}

// The argument order must match the member order of GridColorGroup; two swapped colours would
// still compile.
GridColorGroup Group(COLORREF background, COLORREF text, COLORREF gradient, int angle, COLORREF border) {
    return GridColorGroup{background, text, gradient, angle, border};
}

std::vector<GridColorTheme> MakePresets() {
    // Every colour starts as kThemeDefault and every angle as 0, so the lines below name only what
    // a preset changes. The vector is not resized afterwards, which keeps the references into it
    // valid.
    std::vector<GridColorTheme> presets(4);
    GridColorTheme& p0 = presets[0];
    // The first preset sets nothing else, so a grid that falls back to it keeps its own colours.
    p0.previewText = Rgb(0, 0, 0);

    GridColorTheme& p1 = presets[1];
    // Only even rows are tinted; odd rows keep the control's colour, which gives the banding.
    p1.evenRows = Group(Rgb(246, 250, 253), D, D, 0, D);
    p1.groupRows = Group(Rgb(210, 230, 249), Rgb(16, 37, 127), Rgb(228, 241, 251), 90, D);
    p1.selectedGroupRows = Group(Rgb(250, 199, 97), Rgb(0, 0, 0), D, 0, Rgb(192, 192, 192));
    p1.selectedRows = Group(Rgb(255, 229, 153), D, D, 0, Rgb(192, 192, 192));
    p1.headerItems = Group(Rgb(154, 194, 237), Rgb(16, 37, 127), Rgb(189, 214, 242), 90, Rgb(136, 176, 228));
    p1.leftOffset = Group(Rgb(207, 221, 240), D, Rgb(227, 234, 244), 90, Rgb(136, 176, 228));
    p1.previewText = Rgb(0, 0, 0);

    GridColorTheme& p2 = presets[2];
    p2.gridText = Rgb(50, 50, 50);
    p2.evenRows = Group(Rgb(238, 238, 238), D, D, 0, D);
    p2.groupRows = Group(Rgb(222, 230, 240), Rgb(72, 105, 148), Rgb(255, 255, 255), 90, D);
    p2.selectedGroupRows = Group(Rgb(117, 150, 188), Rgb(249, 250, 252), Rgb(183, 200, 220), 90, D);
    p2.selectedRows = Group(Rgb(175, 194, 217), Rgb(52, 77, 108), Rgb(222, 230, 240), 90, Rgb(175, 194, 217));
    p2.headerItems = Group(Rgb(215, 218, 227), D, Rgb(244, 245, 248), 90, Rgb(173, 183, 205));
    p2.selectedHeaderItems = Group(Rgb(251, 157, 105), D, Rgb(254, 204, 153), 90, Rgb(173, 183, 205));
    p2.leftOffset = Group(Rgb(215, 218, 227), D, Rgb(244, 245, 248), 0, Rgb(173, 183, 205));
    p2.previewText = Rgb(0, 0, 0);

    GridColorTheme& p3 = presets[3];
    p3.gridBackground = Rgb(241, 242, 229);
    p3.gridText = Rgb(10, 72, 0);
    p3.evenRows = Group(Rgb(218, 222, 185), D, D, 0, D);
    p3.oddRows = Group(Rgb(241, 242, 229), D, D, 0, D);
    p3.groupRows = Group(Rgb(163, 173, 81), Rgb(76, 80, 38), Rgb(218, 222, 185), 90, Rgb(163, 173, 81));
    p3.selectedGroupRows =
        Group(Rgb(112, 163, 106), Rgb(0, 0, 0), Rgb(154, 190, 149), 90, Rgb(112, 163, 106));
    p3.selectedRows = Group(Rgb(233, 207, 181), Rgb(76, 9, 0), D, 0, Rgb(214, 141, 32));
    p3.headerItems = Group(Rgb(205, 180, 163), Rgb(128, 37, 0), Rgb(217, 198, 186), 90, Rgb(199, 171, 153));
    p3.selectedHeaderItems =
        Group(Rgb(233, 207, 181), Rgb(128, 37, 0), Rgb(234, 223, 216), 90, Rgb(150, 155, 102));
    p3.leftOffset = Group(Rgb(196, 165, 145), D, Rgb(220, 202, 191), 45, Rgb(150, 155, 102));
    p3.previewText = Rgb(0, 0, 0);
    return presets;
}

std::mutex g_presetLock;
std::vector<GridColorTheme> g_presets;
bool g_presetsAdded = false;

}  // namespace

const std::vector<GridColorTheme>& GridColorPresetTable() {
    // Built once, on the first call, and kept until the program ends, so the reference stays
    // valid.
    static const std::vector<GridColorTheme> table = MakePresets();
    return table;
}

const std::vector<GridColorTheme>& GridColorPresets() {
    return g_presets;
}

int AddGridColorPresets() {
    std::lock_guard<std::mutex> guard(g_presetLock);
    // The flag is tested under the lock, so two callers cannot both append and double the presets.
    if (g_presetsAdded)
        return 0;
    const auto& table = GridColorPresetTable();
    g_presets.insert(g_presets.end(), table.begin(), table.end());
    g_presetsAdded = true;
    return 1;
}

// With useTheme 1, index 2 gives the third preset and index 7 the first; with useTheme 0 the index
// is ignored. The pointers stay valid because the array is filled only once.
const GridColorTheme* PickGridColorTheme(int useTheme, int index) {
    if (g_presets.empty())
        return nullptr;
    if (useTheme && index >= 0 && index < static_cast<int>(g_presets.size()))
        return &g_presets[index];
    return &g_presets[0];
}

}  // namespace GridListCtrl
