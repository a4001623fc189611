// The window arithmetic of a card dialog, without a window: the frame that the card's properties
// ask for, the stored position ("DIALOGPOSITON") and the anchor points of elements.
// Thread safety: pure functions.
#pragma once

#include "OrvoPlatform/core/String.h"

class COXObject;

namespace AutoCardDialog {

// What the card's properties make of the window. Sizes are of the whole window in pixels.
struct CardFrame {
    int borderKind = 0;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool center = false;
    bool caption = false;    // a caption bar (border kinds other than 0)
    bool resizable = false;  // border kind 2
    bool sizeGrip = false;
    bool systemMenu = false;
    bool maximizeBox = false;
    bool minimizeBox = false;
    bool topMost = false;
    bool toolWindow = false;
    bool transparent = false;
};

// The frame from "Width", "Height", "Border", "Xpos", "Ypos", "Center" and the style flags; the
// window starts at (startX, startY). An embedded dialog takes only the size (border kind 0). A
// background image's size, when known (above 0), replaces "Width" and "Height".
CardFrame ComputeCardFrame(COXObject& properties, bool embedded, bool testMode, int startX, int startY,
                           int imageWidth = 0, int imageHeight = 0);

// The normal rectangle, show command and flags of a stored window position.
struct CardPlacement {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int showCmd = 0;
    int flags = 0;
};

// "%d,%d,%d,%d,%d,%d"; false (placement untouched) unless all six numbers read.
bool ParseDialogPosition(const CString& text, CardPlacement& placement);
CString FormatDialogPosition(const CardPlacement& placement);

// The anchor point of a code 1-9 in percent of the dialog's size; -1, -1 for other codes.
void GetAnchorPoint(int code, int& xPercent, int& yPercent);

}  // namespace AutoCardDialog
