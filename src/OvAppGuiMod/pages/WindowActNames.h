// The action names of the module's window kinds, registered by the module's entry so that an act
// whose function a window runs itself names a registered object that lists it. Such an act is
// reached as a card's, list's or view's own act list, or as a dealer's target delivered to the
// window (message 5132); the window looks the act's FunName up in its handler's name map. The act's
// InterfaceName names the window kind:
//   "GUID_CARDDIALOGWND"       card dialogs, in-place cards and tasks panes (COXCardModel)
//   "GUID_DBGRIDLISTWND"       record grids and lists (COXListHandler)
//   "GUID_HTMLREADVIEWWND"     the HTML read view (COXHtmlReadViewHandler)
//   "GUID_HTMLEDITVIEWWND"     the HTML editor (COXHtmlEditViewHandler)
//   "GUID_RECORDEDITLISTWND"   the record edit list (COXRecordEditHandler)
//   "GUID_NAVETREEWND"         the navigation tree (COXNaveTreeHandler)
//   "GUID_MACROEDITVIEWWND"    the script editor (COXMacrosEditHandler)
//   "GUID_LOGLISTWND"          the log list (COXLogListHandler)
//   "GUID_CARDCOMBOBOXWND"     a card's drop-down list, run by the card's "CallInvokeCardElementAct"
//                              (COXWndComboBox)
// The objects list names only (IActNameList): the application's ActInvoke finds no IActInvokeBase
// under these names, so an act of a window kind run through the application does nothing. The
// names come from a handler made for the question, so they are the table the window dispatches
// with. Objects live as long as the module; GUI thread.
#pragma once

class IOXWinApp;

namespace WindowActNames {

// Registers every window kind's name list; 1, or 0 when a registration throws.
int RegisterWindowActNames(IOXWinApp* app);

}  // namespace WindowActNames
