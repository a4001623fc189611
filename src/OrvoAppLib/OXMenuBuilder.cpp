// COXMenuBuilder: menu items from menu nodes.
#include "OrvoAppLib/OXMenuBuilder.h"

#include "OrvoAppLib/OXAppBase.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/ISysLegend.h"
#include "OvComClient/metadata/ISysMenuNode.h"
#include "OvComClient/services/ILanguagePackage.h"
#include "OvComClient/services/IPowerClient.h"

namespace {

// The number is padded to at least three digits, so menu 7 gives MENUBAR007 and menu 1234 gives
// MENUBAR1234. Both the language section and the generated caption ids contain this name, so
// another format here would no longer find texts stored under the old keys.
CString MenuBarName(int menuId) {
    return CString(FormatText(L"MENUBAR%03d", menuId));
}

// A copy of the application's run-time parameters; empty without an application object.
COXObject RunTimeParams() {
    // The cast also gives null for an application object of another class, which then counts as no
    // application at all.
    auto* app = dynamic_cast<COXAppBase*>(GetAppInterface());
    return app ? app->CopyRunTimeParams() : COXObject();
}

// Whether the node is shown: its visibility expression (an expression that cannot be evaluated
// counts as true), then its permission (a check that cannot run refuses).
bool IsShown(ISysMenuNode& node, MENUCONTEXT& context, int mode) {
    if (node.GetVisibleControl()) {
        CString expression = node.GetVisibleExpress();
        // Only popup menus have their macros replaced first. The replacement works on the local
        // copy, so the node keeps its macros for the next time the menu is built.
        if (mode == COXMenuBuilder::kPopupMenu) {
            COXObject runTime = RunTimeParams();
            COXStringHelper::ReplaceParam(expression, context.pEvalValues, L"0", &runTime);
        }
        long error = 0;
        // Only a result of exactly 0 hides the node; any other result goes on to the permission
        // check.
        if (COXStringHelper::CalcBOOLExpress(expression, context.pEvalValues, &error) == 0)
            return false;
    }
    int power = node.GetPowerID();
    // A power id of 0 or below asks for no permission. Above that, only an answer of 1 shows the
    // node, and the check reads the same evaluation bag as the expression.
    if (power > 0) {
        IPowerClient* client = GetPowerClient();
        if (!client || client->CheckPower(power, context.pEvalValues) != 1)
            return false;
    }
    return true;
}

CString Caption(ISysMenuNode& node) {
    CString id = COXMenuBuilder::CaptionId(node.GetMenuID(), node.GetNodeID(), node.GetNodeCode());
    CString section = COXMenuBuilder::CaptionSection(node.GetMenuID());
    // The node's stored name goes along as the default text.
    return GetLanguageText(id.GetString(), node.GetNodeName().GetString(), section.GetString());
}

// The node's tip: the language file's "<caption id>_T", else the stored tip.
CString Tip(ISysMenuNode& node) {
    CString id = COXMenuBuilder::CaptionId(node.GetMenuID(), node.GetNodeID(), node.GetNodeCode()) + L"_T";
    CString section = COXMenuBuilder::CaptionSection(node.GetMenuID());
    return GetLanguageText(id.GetString(), node.GetNodeTip().GetString(), section.GetString());
}

// The items of the language menu; 1 when any was added.
int CreateLanguageMenu(COXMenuItem& menu, MENUCONTEXT& context) {
    ILanguagePackage* language = GetLanguagePackage();
    if (!language || !language->IsLanguageEnabled())
        return 0;
    CStringArray names;
    language->GetLanguageList(names);
    CString current = language->GetCurLanguage();
    int added = 0;
    for (INT_PTR i = 0; i < names.GetSize(); ++i) {
        // A nameless entry takes no command id and does not count as added.
        if (names[i].IsEmpty())
            continue;
        COXMenuItem item;
        item.nKind = COXMenuItem::kCommand;
        // These ids are new on every call, unlike those of node commands, which mapNodeToCmd
        // remembers. The caller's bLanguageMenuBuilt check keeps one set per context.
        item.nCmdID = static_cast<UINT>(GetGlobalResourceID());
        item.strText = names[i];
        item.bRadioGroup = 1;
        // Case is ignored here. When no name matches, nCurLanguageCmd keeps its earlier value,
        // which is 0 in a new context.
        if (names[i].CompareNoCase(current) == 0) {
            context.nCurLanguageCmd = item.nCmdID;
            item.bChecked = 1;
        }
        context.mapCmdToLanguage.SetAt(item.nCmdID, names[i]);
        menu.children.Add(item);
        ++added;
    }
    return added ? 1 : 0;
}

}  // namespace

// The item itself is not counted. A menu with two commands and a popup of one command gives 4: its
// three children plus the one inside the popup.
INT_PTR COXMenuItem::CountItems() const {
    INT_PTR count = children.GetSize();
    for (INT_PTR i = 0; i < children.GetSize(); ++i)
        count += children[i].CountItems();
    return count;
}

// The search goes depth first, each child before its own children. The result points into the
// children arrays, so it holds only as long as the tree is not changed.
const COXMenuItem* COXMenuItem::FindCommand(UINT id) const {
    for (INT_PTR i = 0; i < children.GetSize(); ++i) {
        const COXMenuItem& child = children[i];
        // The kind is tested as well because separators and popups keep the command id 0, which
        // must not match a search for 0.
        if (child.nKind == kCommand && child.nCmdID == id)
            return &child;
        if (const COXMenuItem* found = child.FindCommand(id))
            return found;
    }
    return nullptr;
}

CString COXMenuBuilder::CaptionSection(int menuId) {
    IOXWinApp* app = GetAppInterface();
    // For an application file name "demo" and menu 7 the section is DEMO_MENUBAR007. Without an
    // application the name part is empty and the section starts with the underscore.
    CString section(FormatText(L"%s_%s", app ? app->GetAppFileName() : CString(), MenuBarName(menuId)));
    section.MakeUpper();
    return section;
}

// A node code is used unchanged and wins over the numbers. Without one, node 12 of menu 3 gets
// ID_MENUBAR003_MENUNODE0012.
CString COXMenuBuilder::CaptionId(int menuId, int nodeId, const CString& nodeCode) {
    if (!nodeCode.IsEmpty())
        return nodeCode;
    return CString(FormatText(L"ID_%s_MENUNODE%04d", MenuBarName(menuId), nodeId));
}

// Every return of 0 leaves the item untouched, so a fresh item keeps legend 0.
int COXMenuBuilder::SetMenuNodeImage(COXMenuItem& item, ISysMenuNode* node) {
    if (!node || node->GetLegendID() <= 0)
        return 0;
    IComClientObject* metadata = GetClientObject();
    ISysLegend* legend = metadata ? metadata->GetSysLegend(node->GetLegendID()) : nullptr;
    if (!legend || (legend->GetLegendType() != 1 && legend->GetLegendType() != 2))
        return 0;
    item.nLegendID = node->GetLegendID();
    return 1;
}

// Works down the node tree by calling itself for each popup. The kinds are tested in a fixed
// order: separator, language menu, popup, command; the first that fits decides the item.
int COXMenuBuilder::CreatePopupMenuNode(COXMenuItem& menu, MENUCONTEXT& context,
                                        const CArray<ISysMenuNode*>& nodes, int mode) {
    int appended = 0;
    for (INT_PTR i = 0; i < nodes.GetSize(); ++i) {
        ISysMenuNode* node = nodes[i];
        // A hidden node is dropped before its sub nodes are read, so its whole branch disappears
        // and the commands in it get no ids.
        if (!node || !IsShown(*node, context, mode))
            continue;
        int type = node->GetNodeType();
        COXMenuItem item;
        if (type == COXMenuItem::kSeparator) {
            item.nKind = COXMenuItem::kSeparator;
        } else if (mode == kMenuBar && node->GetLanguageMenu()) {
            // The flag is set only after items were added, so a language package without names
            // leaves the way open for a later language node. Once it is set, further language
            // nodes of the same context add nothing.
            if (context.bLanguageMenuBuilt || !CreateLanguageMenu(item, context))
                continue;
            context.bLanguageMenuBuilt = 1;
            item.nKind = COXMenuItem::kPopup;
            item.strText = Caption(*node);
        } else if (!node->GetSubNodes().IsEmpty() || type == COXMenuItem::kPopup) {
            // A node with sub nodes becomes a popup even when its type says command; one of popup
            // type without sub nodes gives an empty popup.
            item.nKind = COXMenuItem::kPopup;
            item.strText = Caption(*node);
            item.strTip = Tip(*node);
            // The number returned is not used: a popup whose sub nodes are all hidden is still
            // appended, with no children.
            CreatePopupMenuNode(item, context, node->GetSubNodes(), mode);
        } else if (type == COXMenuItem::kCommand) {
            UINT id = 0;
            // A node seen before in this context gets its old id back, so handlers that know the
            // id still fit after the menu is rebuilt. A stored id below 1 counts as none and is
            // replaced.
            if (!context.mapNodeToCmd.Lookup(node, id) || static_cast<int>(id) < 1) {
                id = static_cast<UINT>(GetGlobalResourceID());
                context.mapNodeToCmd.SetAt(node, id);
            }
            item.nKind = COXMenuItem::kCommand;
            item.nCmdID = id;
            item.strText = Caption(*node);
            item.strTip = Tip(*node);
            item.bBasicCommand = node->GetBasicCommand() ? 1 : 0;
            // A control flag alone is not enough: it needs its own expression, and either the
            // check pair or the radio pair will do.
            item.bCheckable = (node->GetCheckControl() && !node->GetCheckExpress().IsEmpty()) ||
                                      (node->GetRadioControl() && !node->GetRadioExpress().IsEmpty())
                                  ? 1
                                  : 0;
            SetMenuNodeImage(item, node);
            // The context holds plain pointers to the nodes in both maps, so the nodes must stay
            // alive as long as commands are looked up through it.
            context.mapCmdToNode.SetAt(id, node);
        } else {
            continue;
        }
        // The item is stored by value, so its children and fields must be complete before this
        // point.
        menu.children.Add(item);
        ++appended;
    }
    return appended;
}
