// The class ids of the card control kinds, in the order the module registers them.
#include "OvAppGuiMod/cards/OXWndKinds.h"

namespace CommonControl {

// Pairs the class ids with the runtime classes through which the kinds are made. The table is
// built on the first call and lives to the end of the program, so callers may keep the reference.
// The rows follow the order of registration, not of the ids, and 121 to 123 have no row; a new
// kind needs its row here to be found by id.
const std::vector<ControlKind>& ControlKinds() {
    static const std::vector<ControlKind> kinds = {
        {110, RUNTIME_CLASS(COXWndButton)},       {112, RUNTIME_CLASS(COXWndEditBox)},
        {117, RUNTIME_CLASS(COXWndStatic)},       {118, RUNTIME_CLASS(COXWndPicture)},
        {113, RUNTIME_CLASS(COXWndComboBox)},     {114, RUNTIME_CLASS(COXWndListBox)},
        {115, RUNTIME_CLASS(COXWndGroupBox)},     {116, RUNTIME_CLASS(COXWndRadioButton)},
        {111, RUNTIME_CLASS(COXWndCheckBox)},     {119, RUNTIME_CLASS(COXWndSliderCtrl)},
        {120, RUNTIME_CLASS(COXWndProgressCtrl)}, {125, RUNTIME_CLASS(COXWndDateTimeCtrl)},
        {124, RUNTIME_CLASS(COXWndAnimateCtrl)},  {126, RUNTIME_CLASS(COXWndCalendarCtrl)},
        {127, RUNTIME_CLASS(COXWndIPAddrCtrl)},   {128, RUNTIME_CLASS(COXWndFontPicker)},
        {129, RUNTIME_CLASS(COXWndColorPicker)},  {130, RUNTIME_CLASS(COXWndFolderPicker)},
        {131, RUNTIME_CLASS(COXWndFilePicker)},   {132, RUNTIME_CLASS(COXDynamicRefPicker)},
        {133, RUNTIME_CLASS(COXStaticRefPicker)}, {134, RUNTIME_CLASS(COXUserCustomWnd)},
    };
    return kinds;
}

}  // namespace CommonControl
