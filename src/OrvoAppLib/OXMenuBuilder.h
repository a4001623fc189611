// COXMenuBuilder: turns menu nodes of the metadata (ISysMenuNode) into a plain tree of items that
// the window layer draws (COXMenuItem). It gives the command ids through a MENUCONTEXT, checks
// visibility and permissions, looks the captions up in the language package and records each
// command's legend. Headless: no window is touched.
//
// Modes: kPopupMenu, a popup menu of the application (macros of a visibility expression replaced
// from the evaluation bag and the run-time parameters, a missing name reading "0"); kMenuBar,
// the main frame's menu (expressions evaluated as they are, and the language menu).
// Thread safety: none of its own; a context belongs to one window's thread.
#pragma once

#include "OrvoAppLib/OXMenuContext.h"
#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

class ISysMenuNode;

// One menu item. A popup holds its items in children.
struct COXMenuItem {
    enum Kind { kCommand = 0, kSeparator = 1, kPopup = 2 };

    int nKind = kPopup;
    UINT nCmdID = 0;
    CString strText;
    // The node's tip in the language in use, shown in the status bar while the item is highlighted.
    CString strTip;
    // The legend of the command's image; 0 for none.
    int nLegendID = 0;
    int bBasicCommand = 0;
    // Set on the items of the language menu, which carry a radio mark.
    int bRadioGroup = 0;
    // Set on commands whose node has a check or radio expression: the item carries a mark.
    int bCheckable = 0;
    CArray<COXMenuItem> children;
    // The radio mark of the language in use.
    int bChecked = 0;

    // Items counted through every level, separators included.
    INT_PTR CountItems() const;
    // The item of the command id at any level; null when none.
    const COXMenuItem* FindCommand(UINT id) const;
};

class COXMenuBuilder {
public:
    enum Mode { kPopupMenu = 0, kMenuBar = 1 };

    // Appends the nodes (null entries skipped) to menu's children; the number of items appended
    // at the top level.
    static int CreatePopupMenuNode(COXMenuItem& menu, MENUCONTEXT& context,
                                   const CArray<ISysMenuNode*>& nodes, int mode);
    // Records the node's legend as the item's image when the legend exists and is an icon (type
    // 1) or a bitmap (type 2); 1 when recorded.
    static int SetMenuNodeImage(COXMenuItem& item, ISysMenuNode* node);
    // The language section and id of a node's caption: "%s_MENUBAR%03d" of the application name
    // (upper case), and NodeCode or "ID_MENUBAR%03d_MENUNODE%04d".
    static CString CaptionSection(int menuId);
    static CString CaptionId(int menuId, int nodeId, const CString& nodeCode);
};
