// MENUCONTEXT: the command ids of a menu built from metadata. A window that shows a metadata menu
// owns one context per menu (the main menu, the tray menu, a view's popup menu): the ids given to
// its nodes stay theirs for the life of the context, so showing the menu again reuses them.
// The evaluation bag (not owned) is the one visibility and permission checks read while the menu
// is built. The language fields belong to the main menu's context: its language menu is built at
// most once, and its items map to the language names.
#pragma once

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

class COXObject;
class ISysMenuNode;

struct MENUCONTEXT {
    CMap<UINT, UINT, ISysMenuNode*, ISysMenuNode*> mapCmdToNode;
    CMap<ISysMenuNode*, ISysMenuNode*, UINT, UINT> mapNodeToCmd;
    COXObject* pEvalValues = nullptr;

    // Command id -> language name of the language menu's items.
    CMap<UINT, UINT, CString, const CString&> mapCmdToLanguage;
    // The command id of the language in use; 0 when none.
    UINT nCurLanguageCmd = 0;
    // Set once the language menu exists.
    int bLanguageMenuBuilt = 0;
};
