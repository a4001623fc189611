// The out-of-line destructors of the application and service interfaces. Defining them here puts
// each interface's type information in this library, which every module links, so dynamic_cast
// to an interface works whichever module made the object.
#include "OrvoAppLib/IActInvokeBase.h"
#include "OrvoAppLib/IActNameList.h"
#include "OrvoAppLib/IGuiHost.h"
#include "OrvoAppLib/IOXFrameView.h"
#include "OrvoAppLib/IOXSpiderWindows.h"
#include "OrvoAppLib/IOXWebDialogs.h"
#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/IAppUtilityUi.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/core/ImageList.h"
#include "OvAppDBAMod/IAccessJetEngine.h"
#include "OvAppDBAMod/IAdoCvsFile.h"
#include "OvAppDBAMod/IAdoExcelFile.h"
#include "OvAppDBAMod/IAdoExcelSheet.h"
#include "OvAppDBAMod/IDataAccessor.h"
#include "OvAppDBAMod/IDataReader.h"
#include "OvAppDBAMod/IDbConnection.h"
#include "OvAppGuiMod/cards/IOXEventHandler.h"
#include "OvAppGuiMod/cards/IOXWndControl.h"
#include "OvAppGuiMod/cards/IOXWndEvent.h"
#include "OvAppGuiMod/pages/IGuiClientObject.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IComObjBase.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysAct.h"
#include "OvComClient/metadata/ISysActDealer.h"
#include "OvComClient/metadata/ISysActInst.h"
#include "OvComClient/metadata/ISysActInstContext.h"
#include "OvComClient/metadata/ISysActMsg.h"
#include "OvComClient/metadata/ISysAppCell.h"
#include "OvComClient/metadata/ISysCard.h"
#include "OvComClient/metadata/ISysCardField.h"
#include "OvComClient/metadata/ISysDBGrid.h"
#include "OvComClient/metadata/ISysDBGridField.h"
#include "OvComClient/metadata/ISysLegend.h"
#include "OvComClient/metadata/ISysMPage.h"
#include "OvComClient/metadata/ISysMPageCell.h"
#include "OvComClient/metadata/ISysMenuNode.h"
#include "OvComClient/metadata/ISysNavTree.h"
#include "OvComClient/metadata/ISysNavTreeNode.h"
#include "OvComClient/metadata/ISysReport.h"
#include "OvComClient/metadata/ISysReportField.h"
#include "OvComClient/metadata/ISysReportPage.h"
#include "OvComClient/metadata/ISysResLink.h"
#include "OvComClient/metadata/ISysStatusBar.h"
#include "OvComClient/metadata/ISysStatusBarPane.h"
#include "OvComClient/metadata/ISysStatusDict.h"
#include "OvComClient/metadata/ISysTabPage.h"
#include "OvComClient/metadata/ISysTableDict.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvComClient/metadata/ISysTableFields.h"
#include "OvComClient/metadata/ISysTimerDealer.h"
#include "OvComClient/metadata/ISysToolBar.h"
#include "OvComClient/metadata/ISysToolBarBtn.h"
#include "OvComClient/services/IFileTransClient.h"
#include "OvComClient/services/IIceComClient.h"
#include "OvComClient/services/IIceComServer.h"
#include "OvComClient/services/ILanguagePackage.h"
#include "OvComClient/services/IPowerClient.h"
#include "OvComClient/services/ISQLBuilder.h"
#include "OvComClient/services/ISQLClient.h"
#include "OvComClient/services/ISysPower.h"
#include "OvComClient/services/ISysUser.h"
#include "OvComServer/IFileTransServer.h"
#include "OvComServer/IPowerServer.h"
#include "OvComServer/IRemoteSessionTable.h"
#include "OvComServer/ISQLServer.h"
#include "OvDatXchMod/IDataExchange.h"
#include "OvSpiderMod/engine/crawl/ISpiderClient.h"
#include "OvSpiderMod/engine/search/ISearchEngine.h"
#include "OvSpiderMod/engine/search/ISearchField.h"
#include "OvSpiderMod/engine/search/ISearchSite.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISpiderAttachmentArray.h"
#include "OvSpiderMod/siterule/ISpiderObject.h"
#include "OvSpiderMod/siterule/ISpiderSiteField.h"
#include "OvSpiderMod/siterule/ISpiderSitePage.h"
#include "OvSpiderMod/siterule/ISpiderURLFilter.h"
#include "OvSpiderSvr/ISpiderServer.h"

// A destructor that a header only declares needs exactly one definition in the program. Dropping
// one of these lines leaves the linker without it, and repeating one elsewhere breaks the
// one-definition rule. The destructor of every derived class calls its interface's destructor, so
// the definition is needed even where the interface holds no data.
IOXWinApp::~IOXWinApp() = default;
IActInvokeBase::~IActInvokeBase() = default;
IActNameList::~IActNameList() = default;
IRemoteSessionTable::~IRemoteSessionTable() = default;
ISpiderServer::~ISpiderServer() = default;
ISpiderSiteField::~ISpiderSiteField() = default;
ISpiderURLFilter::~ISpiderURLFilter() = default;
ISpiderSitePage::~ISpiderSitePage() = default;
IGuiHost::~IGuiHost() = default;
IOXFrameView::~IOXFrameView() = default;
IOXWebDialogs::~IOXWebDialogs() = default;
IOXSpiderWindows::~IOXSpiderWindows() = default;
IAppUtilityUi::~IAppUtilityUi() = default;
IComObjBase::~IComObjBase() = default;
ISysAct::~ISysAct() = default;
ISysActInst::~ISysActInst() = default;

// Gets the display name of an instance from the language texts, with the instance's own name
// passed along to GetLanguageText. The text id is built from the instance number: number 42 named
// "Orders" asks for ID_ACTINST_42 with "Orders" and ACTINSTCAPTION. A null instance gives an empty
// caption, so callers need not check first.
CString ActInstCaption(ISysActInst* actInst) {
    if (!actInst)
        return CString();
    CString name = actInst->GetInstname();
    // An instance without a name returns here, before an id is built, so a language text stored
    // under its number is not looked up.
    if (name.IsEmpty())
        return name;
    CString id;
    // The id depends on the number alone, so renaming an instance still leads to the same language
    // text. Changing this format would cut the link to texts already stored under the old ids.
    id.Format(L"ID_ACTINST_%d", actInst->GetActInsID());
    return GetLanguageText(id.GetString(), name.GetString(), L"ACTINSTCAPTION");
}
ISysActMsg::~ISysActMsg() = default;
ISysActDealer::~ISysActDealer() = default;
ISysActInstContext::~ISysActInstContext() = default;
IResObject::~IResObject() = default;
ISysTableDict::~ISysTableDict() = default;
ISysTableFields::~ISysTableFields() = default;
ISysTableField::~ISysTableField() = default;
ISysResLink::~ISysResLink() = default;
ISysStatusDict::~ISysStatusDict() = default;
ISysTimerDealer::~ISysTimerDealer() = default;
IAccessJetEngine::~IAccessJetEngine() = default;
ISysMenuNode::~ISysMenuNode() = default;
ISysToolBar::~ISysToolBar() = default;
ISysToolBarBtn::~ISysToolBarBtn() = default;
ISysStatusBar::~ISysStatusBar() = default;
ISysStatusBarPane::~ISysStatusBarPane() = default;
ISysAppCell::~ISysAppCell() = default;
ISysLegend::~ISysLegend() = default;
ISysMPage::~ISysMPage() = default;
ISysTabPage::~ISysTabPage() = default;
ISysMPageCell::~ISysMPageCell() = default;
ISysNavTree::~ISysNavTree() = default;
ISysNavTreeNode::~ISysNavTreeNode() = default;
ISysDBGrid::~ISysDBGrid() = default;
ISysDBGridField::~ISysDBGridField() = default;
ISysCard::~ISysCard() = default;
ISysCardField::~ISysCardField() = default;
ISysReport::~ISysReport() = default;
ISysReportPage::~ISysReportPage() = default;
ISysReportField::~ISysReportField() = default;
IDataAccessor::~IDataAccessor() = default;
IAdoExcelFile::~IAdoExcelFile() = default;
IAdoExcelSheet::~IAdoExcelSheet() = default;
IAdoCvsFile::~IAdoCvsFile() = default;
IDataReader::~IDataReader() = default;
IDbConnection::~IDbConnection() = default;
// No include above is named after this interface or the two that follow it; their declarations
// arrive through another of the headers. Check for such types before removing an include that
// seems to have no destructor here.
IDbStatement::~IDbStatement() = default;
IDbTransaction::~IDbTransaction() = default;
IDbConsumer::~IDbConsumer() = default;
IGuiClientObject::~IGuiClientObject() = default;
IOXEventHandler::~IOXEventHandler() = default;
IOXWndEvent::~IOXWndEvent() = default;
IOXWndControl::~IOXWndControl() = default;
IComClientObject::~IComClientObject() = default;
IFileTransClient::~IFileTransClient() = default;
IIceComClient::~IIceComClient() = default;
IIceComServer::~IIceComServer() = default;
ILanguagePackage::~ILanguagePackage() = default;
IPowerClient::~IPowerClient() = default;
ISysUser::~ISysUser() = default;
ISysPower::~ISysPower() = default;
ISQLBuilder::~ISQLBuilder() = default;
ISQLClient::~ISQLClient() = default;
IFileTransServer::~IFileTransServer() = default;
IPowerServer::~IPowerServer() = default;
ISQLServer::~ISQLServer() = default;
IDataExchange::~IDataExchange() = default;
ISpiderObject::~ISpiderObject() = default;

// Repacks the outcome structure as a row of five named values and passes it to
// SaveSpiderSiteURLLog, whose result and error text reach the caller unchanged. The key names are
// the contract between the two methods, so a name changed here has to change wherever the row is
// read.
int ISpiderObject::SaveSpiderSiteURLOutcome(const wchar_t* siteCode, const SPIDERURLOUTCOME& outcome,
                                            CString* err) {
    COXObject row;
    // SetAt copies the text into the row, so the row keeps no pointer into outcome or into the
    // temporary string made here.
    row.SetAt(L"URLHASH", CString(outcome.hash));
    row.SetAt(L"URLADDR", CString(outcome.url));
    row.SetAt(L"URLTITLE", CString(outcome.title));
    // The row holds only text, so numbers are stored as decimal digits: a level of 2 becomes "2",
    // and the reader has to convert it back.
    row.SetParamValue(L"URLLEVEL", outcome.level);
    row.SetParamValue(L"SPIDERFLAG", outcome.flag);
    // The row is a local object and is gone once this call returns, so the callee may use the
    // pointer during the call but has to copy whatever it wants to keep.
    return SaveSpiderSiteURLLog(siteCode, &row, err);
}
// The program hands attachment lists to record-check scripts and makes site rules by class id.
ISpiderAttachmentArray::~ISpiderAttachmentArray() = default;
IOXSpiderSite::~IOXSpiderSite() = default;
ISpiderClient::~ISpiderClient() = default;  // "GUID_OVSPIDERCLIENT"
ISearchEngine::~ISearchEngine() = default;  // "GUID_OVSEARCHENGINE"
ISearchField::~ISearchField() = default;
ISearchSite::~ISearchSite() = default;

// Takes over the image list and destroys it, so the caller must not use or delete it afterwards.
// The list has to come from new; null is allowed, since deleting null does nothing. ImageList.h is
// included above because delete needs the complete class to run its destructor.
void IGuiHost::EndObjectDrag(CImageList* images) {
    delete images;
}

// Shows the text in one of four kinds of message box and reduces the answer to 1 for Yes or OK and
// 0 for anything else. The result is also 0 when no box is shown, either because there is no
// application interface or because kind is outside 0 to 3, so 0 alone does not prove that the user
// chose No.
int IOXFrameView::MessageBox(int kind, const wchar_t* text) {
    IOXWinApp* app = GetAppInterface();
    if (!app)
        return 0;
    // Indexed by kind: 0 asks a Yes/No question, 1 reports an error, 2 informs and 3 warns, the
    // last three with an OK button only. Callers pass these positions as plain numbers, so the
    // order must stay, and a kind added at the end needs the range check below widened too.
    static const unsigned int styles[] = {MB_YESNO | MB_ICONQUESTION, MB_OK | MB_ICONERROR,
                                          MB_OK | MB_ICONINFORMATION, MB_OK | MB_ICONWARNING};
    // Has to come before styles[kind], since an index outside the array would read foreign memory.
    // A kind of 4 or -1 therefore shows nothing.
    if (kind < 0 || kind > 3)
        return 0;
    CString caption = app->GetAppFileName();
    int answer = app->GetGuiHost()->MessageBox(GetWindowHandle(), text, caption.GetString(), styles[kind]);
    // The comparison pair is evaluated before the conditional operator, so either answer gives 1.
    // One test serves all four kinds because a box offers either Yes and No or just OK.
    return answer == IDYES || answer == IDOK ? 1 : 0;
}
