// The action object: the name map, dispatch, the action frame and the shared lookups.
#include "OrvoSpider/SpiderClientExp.h"

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvComClient/metadata/ISysActInstContext.h"
#include "OvComClient/services/ILanguagePackage.h"
#include "OvSpiderMod/engine/crawl/ISpiderClient.h"
#include "OvSpiderMod/siterule/ISpiderObject.h"

namespace SpiderClient {

// Turns action names into handler calls and finds the interfaces that handlers share. The
// constructor copies one constant table into a name-to-slot map and a handler array, and ActInvoke
// goes through both in that order. The two interface lookups work alike: return the cached
// pointer, else ask the application and publish what was found with a compare-exchange, so that
// racing threads agree on one pointer. The facade is cached here for the whole process, the
// crawler in each action object.
std::atomic<ISpiderObject*> gSpiderObject{nullptr};

namespace {

struct ActionEntry {
    const wchar_t* name;
    // Calling through this pointer still dispatches virtually, so an override in a derived class
    // is the one that runs.
    CString (CSpiderClientExp::*handler)(const wchar_t*);
};

// The actions in slot order.
constexpr ActionEntry kActions[] = {
    {L"CallSpiderBySearchEngine", &CSpiderClientExp::CallSpiderBySearchEngine},
    {L"CallAddNewSpiderSheet", &CSpiderClientExp::CallAddNewSpiderSheet},
    {L"CallDeleteSpiderSheet", &CSpiderClientExp::CallDeleteSpiderSheet},
    {L"CallAddNewSheetField", &CSpiderClientExp::CallAddNewSheetField},
    {L"CallDeleteSheetField", &CSpiderClientExp::CallDeleteSheetField},
    {L"CallCreateSheetReadModel", &CSpiderClientExp::CallCreateSheetReadModel},
    {L"CallLoadGridFromSpiderSheet", &CSpiderClientExp::CallLoadGridFromSpiderSheet},
    {L"CallClearSpiderSheetDBGrids", &CSpiderClientExp::CallClearSpiderSheetDBGrids},
    {L"CallLoadSpiderSheetReadModel", &CSpiderClientExp::CallLoadSpiderSheetReadModel},
    {L"CallSaveSpiderSheetProps", &CSpiderClientExp::CallSaveSpiderSheetProps},
    {L"CallMoveSpiderSheetFieldOrder", &CSpiderClientExp::CallMoveSpiderSheetFieldOrder},
    {L"CallLoadSpiderSheetEditList", &CSpiderClientExp::CallLoadSpiderSheetEditList},
    {L"CallBackupSpiderConfigToXML", &CSpiderClientExp::CallBackupSpiderConfigToXML},
    {L"CallRestoreSpiderConfigFromXML", &CSpiderClientExp::CallRestoreSpiderConfigFromXML},
    {L"CallSubscribeNewsSiteWizSheet", &CSpiderClientExp::CallSubscribeNewsSiteWizSheet},
    {L"CallBatchAddSiteURLs", &CSpiderClientExp::CallBatchAddSiteURLs},
    {L"CallZipNewsRecordToFile", &CSpiderClientExp::CallZipNewsRecordToFile},
    {L"CallAddWebNewsSpiderSite", &CSpiderClientExp::CallAddWebNewsSpiderSite},
    {L"CallAddSpiderSiteByExcel", &CSpiderClientExp::CallAddSpiderSiteByExcel},
    {L"CallInstallSpiderURLAPI", &CSpiderClientExp::CallInstallSpiderURLAPI},
    {L"CallSpiderURLRecordByAPI", &CSpiderClientExp::CallSpiderURLRecordByAPI},
    {L"CallLogonSpiderSystem", &CSpiderClientExp::CallLogonSpiderSystem},
    {L"CallCheckNeedSpiderSites", &CSpiderClientExp::CallCheckNeedSpiderSites},
    {L"CallSpiderSelectedSites", &CSpiderClientExp::CallSpiderSelectedSites},
    {L"CallReadSpiderRecord", &CSpiderClientExp::CallReadSpiderRecord},
    {L"CallPostPublishRecord", &CSpiderClientExp::CallPostPublishRecord},
    {L"CallRestoreSpiderConfigFromDat", &CSpiderClientExp::CallRestoreSpiderConfigFromDat},
    {L"CallAddSpiderQQBlogSite", &CSpiderClientExp::CallAddSpiderQQBlogSite},
};
// A new action must change this number too. The table must also stay within kHandlerSlots (30),
// because the constructor writes each handler by index without a bounds check.
static_assert(std::size(kActions) == 28);

// The registered object of the name as T, or null.
template <class T>
T* QueryRegistered(const wchar_t* name) {
    // Null stands for three cases: no application, nothing registered under the name, or an object
    // that is not a T.
    IOXWinApp* app = GetAppInterface();
    return app ? dynamic_cast<T*>(app->QueryInterface(name)) : nullptr;
}

}  // namespace

CSpiderClientExp::CSpiderClientExp() {
    SetRunTimeParam(L"PAM_SPIDER_HASSEARCHDATA", L"1");
    for (int index = 0; index < static_cast<int>(std::size(kActions)); ++index) {
        // The slot is stored as text, so the thirteenth entry, CallBackupSpiderConfigToXML, is
        // kept as "12" and parsed back in ActInvoke.
        m_names.SetAt(kActions[index].name, COXStringHelper::toString(index));
        m_handlers[index] = kActions[index].handler;
    }
}

CSpiderClientExp::~CSpiderClientExp() {
    // Tasks must end first: they work on this object, and the grids and cards released next belong
    // to it.
    StopClientTasks();
    ClearSheetGrids();
    ClearSheetCards();
}

void CSpiderClientExp::GetActionNames(CStringArray& names) {
    for (const auto& entry : kActions)
        names.Add(entry.name);
}

CString CSpiderClientExp::ActInvoke(const wchar_t* function, const wchar_t* paramsXml) {
    CString index;
    // The null test comes first, so Lookup is not given a null name.
    if (!function || !m_names.Lookup(function, index) || index.IsEmpty()) {
        g_AppLogger.LogError(L"COvPubClientExp::ActInvoke Not Found Function, FunName is:%s",
                             function ? function : L"");
        return CString();
    }
    int slot = COXStringHelper::ParseINT(index);
    // With 28 actions in 30 slots, the last two handlers stay null, so being in range is not
    // enough to make the call.
    if (slot < 0 || slot >= kHandlerSlots || !m_handlers[slot])
        return CString();
    return (this->*m_handlers[slot])(paramsXml);
}

CString CSpiderClientExp::RunActionFrame(const wchar_t* paramsXml, const ActionBody& body) {
    return RunActContextFrame(paramsXml, body);
}

ISpiderObject* CSpiderClientExp::GetSpiderObject() {
    if (ISpiderObject* cached = gSpiderObject.load())
        return cached;
    ISpiderObject* found = QueryRegistered<ISpiderObject>(L"GUID_OVSPIDEROBJECT");
    ISpiderObject* expected = nullptr;
    // When another thread stored its pointer first, the exchange fails and writes that pointer
    // into expected, which is returned in place of found. A null result is not stored, so the next
    // call asks again.
    if (found && !gSpiderObject.compare_exchange_strong(expected, found))
        return expected;
    return found;
}

ISpiderClient* CSpiderClientExp::QuerySpiderClient() {
    if (ISpiderClient* cached = m_spiderClient.load())
        return cached;
    ISpiderClient* found = QueryRegistered<ISpiderClient>(L"GUID_OVSPIDERCLIENT");
    ISpiderClient* expected = nullptr;
    // Follows the same pattern as GetSpiderObject, but on a member, so each action object does its
    // own lookup.
    if (found && !m_spiderClient.compare_exchange_strong(expected, found))
        return expected;
    return found;
}

CString CSpiderClientExp::GetSpiderLangText(const wchar_t* id, const wchar_t* defaultText) {
    return GetLanguageText(id, defaultText, L"ORVOSPIDER");
}

int CSpiderClientExp::RunActInstIDs(const wchar_t* actInstIds, COXObject* args, ISysActInstContext* caller) {
    IOXWinApp* app = GetAppInterface();
    // Without an application nothing is run and the answer is 0.
    return app ? app->HandleActInstIDs(actInstIds, args, caller, L"CTX_SPIDERCLIENT") : 0;
}

}  // namespace SpiderClient
