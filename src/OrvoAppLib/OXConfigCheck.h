// COXConfigCheck: finds the dead entries of a configuration database, the rows a user meets as a
// click that does nothing. It reads the database (read only) and asks the started application:
// - every act instance names an act that exists, and its ParamStr parses as a parameter document;
// - every act's InterfaceName is registered and lists (IActNameList) its FunName, or, without an
//   InterfaceName, its DLLName loads and exports FunName; an act a window runs itself names its
//   window kind's registered name list (the GUI module's "GUID_...WND" names);
// - every id list names existing act instances: columns and property-document keys ending in
//   "ActInsID(s)", "ActInstID(s)" or "ActInsIDStr", control events of property documents
//   ("BN_", "CBN_", "EN_", "LBN_", "WM_"), the spider module's "PAM_ONSPIDER_*" events, and the
//   system parameters "InitActInstIDs", "LOGONDIALOG", "APPSPLASHWND", "ClickActInsIDs",
//   "ONCOPYDATAACTINSIDS"; and every act instance is named by one of them (none unreachable);
// - every menu node's parent is in its menu and no node is its own ancestor;
// - every legend, grid, card, multi-page and template id named by a row or a ParamStr exists, and
//   so do the popup menus ("RMENUID", "BUTTONMENUID", "PAM_POPUPMENUBARID"), mini tool bars
//   ("MINITOOLBARID"), navigation trees ("NAVTREEID", "NAVETREEID", "PAM_NAVTREEID") and the menus,
//   tool bar and status bar the system parameters name;
// - every menu node's NodeCode has a text in both language files ("<name>_chs.ini" and
//   "<name>_enu.ini", section "<NAME>_MENUBARnnn").
// A value holding a macro ("@...@") is a run-time value and is not checked; 0 means none.
// FindActionsWithoutActs lists the other way round: the actions no act runs.
// Headless. Not thread-safe: one check at a time on one object.
#pragma once

#include <vector>

#include "OrvoPlatform/core/String.h"

class COXAppBase;

// One dead entry: the table, the row's id ("menu/node" for menu nodes) and what is wrong.
struct COXConfigFault {
    CString table;
    CString id;
    CString fault;
    // "<table> <id>: <fault>".
    CString Line() const;
};

class COXConfigCheck {
public:
    // The application answers registered objects and loads modules; it must outlive the check.
    explicit COXConfigCheck(COXAppBase* app) : m_app(app) {}

    // Checks the database at dbPath with the language files of languageFolder; appends the faults
    // in table order. 1 when the checks ran; 0 with *error (may be null) when the database cannot
    // be opened. Tables a check needs and the database lacks give no fault of their own.
    int Run(const wchar_t* dbPath, const wchar_t* languageFolder, std::vector<COXConfigFault>& faults,
            CString* error);
    // The started application's configuration database and "<application folder>/applan".
    int Run(std::vector<COXConfigFault>& faults, CString* error);

    // The actions of the registered action objects (IActNameList and IActInvokeBase; a window
    // kind's name list is no action object) that no act of the database at dbPath runs, one fault
    // each ("SYSACT <object>/<action>: no act runs this action"), by object name and action order.
    // Left out: the services the remote transport calls by name (the database's system parameter
    // "RMTSERVICES") and the few actions that need no act (a test entry, the entries that do
    // nothing).
    // 1 when it ran; 0 with *error when the database cannot be opened.
    int FindActionsWithoutActs(const wchar_t* dbPath, std::vector<COXConfigFault>& faults, CString* error);

private:
    COXAppBase* m_app;
};
