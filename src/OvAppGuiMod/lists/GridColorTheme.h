// GridColorTheme: the colour theme of a record grid, fields in the grid control's order, and the
// module's four presets. A colour is a COLORREF (red in the low byte); kThemeDefault (all bits
// set) means the control's own colour.
// Thread safety: the preset array is filled once by the module entry, then only read.
#pragma once

#include <vector>

#include "OrvoPlatform/core/WinTypes.h"

namespace GridListCtrl {

inline constexpr COLORREF kThemeDefault = static_cast<COLORREF>(-1);

struct GridColorGroup {
    COLORREF background = kThemeDefault;
    COLORREF text = kThemeDefault;
    COLORREF gradient = kThemeDefault;
    int gradientAngle = 0;
    COLORREF border = kThemeDefault;
};

struct GridColorTheme {
    COLORREF gridBackground = kThemeDefault;
    COLORREF gridText = kThemeDefault;
    COLORREF headerBackground = kThemeDefault;
    GridColorGroup evenRows;
    GridColorGroup oddRows;
    GridColorGroup groupRows;
    GridColorGroup selectedGroupRows;
    GridColorGroup selectedRows;
    GridColorGroup headerItems;
    GridColorGroup selectedHeaderItems;
    GridColorGroup leftOffset;
    COLORREF horizontalLines = kThemeDefault;
    COLORREF verticalLines = kThemeDefault;
    COLORREF previewText = kThemeDefault;
};

// The four presets as the module ships them.
const std::vector<GridColorTheme>& GridColorPresetTable();
// The module's preset array (empty until AddGridColorPresets).
const std::vector<GridColorTheme>& GridColorPresets();
// Adds the four presets once; 1 when they were added now, 0 when they were there.
int AddGridColorPresets();
// The preset a grid takes: index when it names one and useTheme is set, else the first; null
// without presets.
const GridColorTheme* PickGridColorTheme(int useTheme, int index);

}  // namespace GridListCtrl
