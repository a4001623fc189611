// COXClientObject: the metadata object (IComClientObject). The module keeps one instance,
// registered under "GUID_OVAPPCOMMODULE"; tests may make their own. It reads the system tables
// through the SQL client, builds descriptors from the rows and caches them for the life of the
// object: a descriptor is read once and then served from the cache, even when its rows change.
// Everything its get operations answer belongs to it; objects leave a cache only through
// ReleaseResObjects, RemoveResObject and ClearCache (the destructor runs ClearCache).
//
// Resource templates are asked for at a position: 0 reads the configuration database, any other
// the application database (SQL position 1). Position 1 may take the script route (system
// parameter "GetAppResMethod" 1: the script of "GetAppResScript" answers the template) and its
// templates form the release list.
//
// Text values in its statements are bound; integers are formatted into the text.
//
// Thread safety: any thread may call it. Each cache has its own re-entrant mutex, held for the
// whole operation, database reads and scripts included; the template lock is taken before the
// script lock, never the reverse. RunScript, the GUI configuration and CreateResObjectFromXML
// share no state and take no lock. The IComObjBase bag is not guarded (and not used).
#pragma once

#include <atomic>

#include <chrono>
#include <vector>

#include <exception>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/core/Object.h"
#include "OrvoPlatform/core/Sync.h"
#include "OvComClient/metadata/IComClientObject.h"

class COXRecordSet;

class COXClientObject : public IComClientObject, public CObject {
public:
    COXClientObject();
    // Runs ClearCache.
    ~COXClientObject() override;
    COXClientObject(const COXClientObject&) = delete;
    COXClientObject& operator=(const COXClientObject&) = delete;

    // The own bag, kept and not used. Release does nothing: the object lives with its module.
    int InitProps(COXObject* row) override;
    void Release() override;
    CString GetProp(const wchar_t* name) override;
    void SetProp(const wchar_t* name, const wchar_t* value) override;
    COXObject* GetProps() override;

    int ReleaseResObjects() override;
    int GetResObjectID(const wchar_t* code, int position) override;
    IResObject* GetResObjectByCode(const wchar_t* code, int position, CString* error) override;
    IResObject* GetResObject(int resId, int position, CString* error) override;
    int RemoveResObject(int resId) override;
    ISysStatusDict* GetSysStatusDict(int groupId) override;
    // The menu's top-level nodes (VISIBLE 1, NODEORDER), each with its sub-nodes; the list is
    // cached before it is read, so a failed read stays empty. Null only after an exception.
    CArray<ISysMenuNode*>* GetSysMenu(int menuId) override;
    // A tool bar with its visible buttons in DISPORDER; null when the row is missing.
    ISysToolBar* GetSysToolBar(int toolBarId) override;
    // A status bar with its visible panes in DispOrder; null when the row is missing.
    ISysStatusBar* GetSysStatusBar(int statusBarId) override;
    // The cells of LOADFLAG 1 in CELLORDER (made by class id 1022); read again while empty.
    CArray<ISysAppCell*>* GetSysAppCells() override;
    // The timer dealers in DEALORDER (made by class id 1035), read on the first call only.
    CArray<ISysTimerDealer*>* GetSysTimerDealers() override;
    // A multi-page with its tab pages (TABPAGEORDER), their cells (LOADFLAG 1; a cell of a missing
    // tab page is dropped) and splitters (the first of a PageSplitID stays; a parent below 1 makes
    // the tab page's root, a later root replacing it; a splitter of a missing tab page or parent is
    // linked nowhere). Null when the row is missing.
    ISysMPage* GetSysMPage(int mpageId) override;
    // A navigation tree with its nodes (NODEORDER, NODEID); null when the row is missing.
    ISysNavTree* GetSysNavTree(int treeId) override;
    // A grid with its columns of DispOrder above 0; null when the row is missing.
    ISysDBGrid* GetSysDBGrid(int gridId) override;
    // A card with its fields in DispOrder; null when the row is missing.
    ISysCard* GetSysCard(int cardId) override;
    // A report with its pages (FIELDTYPE 200) and each page's fields; null when the row is
    // missing, and for that call when the page read fails (the report stays cached).
    ISysReport* GetSysReport(int reportId) override;
    // An act with its messages; cached when found.
    ISysAct* GetSysAct(int actId) override;
    // An act instance with its dealers (in exeorder, made by class id 1018) and its act; the
    // combined dealer list appends the act's dealers. Cached when found; a missing row caches
    // nothing. Takes the act-instance lock, then the act lock.
    ISysActInst* GetSysActInst(int actInstId) override;
    // A legend of the id (0 and below: null without a query); null when the row is missing.
    ISysLegend* GetSysLegend(int legendId) override;
    // True for an empty expression; otherwise true exactly when COXStringHelper::CalcBOOLExpress
    // of it (no bag) answers 1: an expression that does not evaluate is false (its ERROR line
    // written). The flag is not used.
    BOOL CheckExpression(const wchar_t* expression, int flag) override;
    int ReservedEntry(int first, int second) override;
    BOOL GetUserGUIConfig(int configType, int instanceId, COXObject* bag) override;
    int SaveUserGUIConfig(int configType, int instanceId, COXObject* bag) override;
    // Deletes the stored window layouts; none is stored again before the next start (windows
    // store theirs when they close), so that start opens with the shipped layout.
    BOOL ClearUserGUIConfig(CString* error);
    // Stored scripts with ENCRYPTFLAG set are decrypted with the system parameter
    // "APPSCRIPTENCRYPTKEY" (the built-in key when it is not set). Found scripts are cached.
    CString GetAppScript(int scriptId) override;
    void ForgetAppScript(int scriptId) override;
    // A new script host for every call.
    CString RunScript(const wchar_t* script, const wchar_t* entry, const wchar_t* params) override;
    // Releases, in this order, the multi-pages, application cells, timer dealers, acts, act
    // instances, act messages and dealers, menus, navigation trees, cards, reports, grids, tool
    // bars, status bars, legend descriptors, templates and status dictionaries (a release that
    // throws is caught), and empties their caches; the template ids and scripts stay. The legend
    // images stay in their process-wide caches.
    int ClearCache() override;
    IResObject* CreateResObjectFromXML(const wchar_t* document) override;
    // Loads the sub-nodes of parent depth first (made by class id 1031). A node whose NodeID is
    // already on the path from the top (parent's ancestors included), or which would lie deeper
    // than kMaxMenuDepth, is not loaded and gets one WARN line. FALSE for a null parent or a
    // failed read of the parent's rows.
    BOOL LoadSubMenuNodes(int menuId, ISysMenuNode* parent) override;

    // The deepest level of a menu tree (top nodes are level 1).
    static constexpr int kMaxMenuDepth = 32;

private:
    struct KeyHash {
        size_t operator()(const std::pair<int, int>& key) const {
            return std::hash<long long>()((static_cast<long long>(key.first) << 32) ^
                                          static_cast<unsigned int>(key.second));
        }
        size_t operator()(const std::pair<CString, int>& key) const {
            return std::hash<CString>()(key.first) * 31 + std::hash<int>()(key.second);
        }
    };
    using IdKey = std::pair<int, int>;        // (template id, position)
    using CodeKey = std::pair<CString, int>;  // (upper-cased code, position)

    // Runs body; an exception is logged as "<operation> failed" and answers fallback, so that no
    // loader throws to its caller.
    template <class T, class Body>
    static T Guarded(const wchar_t* operation, T fallback, Body body) {
        try {
            return body();
        } catch (const std::exception& e) {
            g_AppLogger.LogError(L"%s failed: %s", operation, CString::FromUtf8(e.what()));
        } catch (...) {
            g_AppLogger.LogError(L"%s failed", operation);
        }
        return fallback;
    }
    // Steps of GetResObject under the template lock.
    IResObject* ReadResObject(int resId, int position, CString* error);
    IResObject* ResObjectFromScript(int resId, const CString& script, CString* error);
    // The dictionary, fields, links and function values of a template read from the tables.
    void LoadTemplateParts(IResObject* resObject, int resId, int sqlPosition);
    void CacheResObject(IResObject* resObject, int resId, int position);
    // The cached application-database template, read again when the table dictionary gained a
    // field it does not hold (another client added one); the replaced object stays alive for
    // callers still holding it.
    IResObject* FreshResObject(IResObject* cached, int resId, int position);
    // Releases the replaced templates (under the template lock).
    void ReleaseReplaced();
    // The template; when it is the sheet-field register's, the cached templates compare their
    // fields at their next use.
    IResObject* NoteFieldRegister(IResObject* resObject);
    // Takes the template out of both template caches and releases it.
    void DropResObject(IResObject* resObject, int resId, int position);
    // The script of "GetAppResScript" when position 1 takes the script route; route false else.
    bool ScriptRoute(int position, CString& script);
    // The language text of a missing template, formatted with the id.
    static CString MissingTemplateText(int resId);
    // The sub-nodes of parent, whose path from the top holds the NodeIDs of path.
    BOOL LoadMenuLevel(int menuId, ISysMenuNode* parent, std::vector<int>& path);
    // A new object of the class id as Interface; null (with an ERROR line naming the id and what
    // it was for) when the class is missing or of another interface.
    template <class Interface>
    static Interface* CreateById(int classId, const wchar_t* what);
    // Bound reads of records (the text values in order).
    static int ReadRecords(const wchar_t* sql, const CStringArray& values, COXRecordSet* rows,
                           int sqlPosition, CString* error);

    COXObject m_props;

    // The template lock guards the four template caches.
    CMutex m_templateLock;
    std::unordered_map<IdKey, IResObject*, KeyHash> m_resById;
    std::unordered_map<CodeKey, IResObject*, KeyHash> m_resByCode;
    std::unordered_map<CodeKey, int, KeyHash> m_resIdByCode;
    // Position-1 templates by object, with their id.
    std::unordered_map<IResObject*, int> m_releaseList;
    // Position-1 templates read from the tables, with the time their fields were last compared
    // with the table dictionary and the dictionary's names seen then; and the templates replaced
    // since, released with the caches.
    struct FieldsCheck {
        std::chrono::steady_clock::time_point at;
        CString names;
    };
    std::unordered_map<IResObject*, FieldsCheck> m_fieldsCheckedAt;
    std::vector<IResObject*> m_replaced;

    CMutex m_statusLock;
    std::unordered_map<int, ISysStatusDict*> m_statusDicts;

    // The act-instance lock is taken before the act lock, never the other way.
    CMutex m_actInstLock;
    std::unordered_map<int, ISysActInst*> m_actInsts;
    std::vector<IComObjBase*> m_ownedActInsts;  // instances and dealers
    CMutex m_actLock;
    std::unordered_map<int, ISysAct*> m_acts;
    std::vector<IComObjBase*> m_ownedActs;  // acts and act messages

    CMutex m_scriptLock;
    std::unordered_map<int, CString> m_scripts;

    CMutex m_menuLock;
    std::unordered_map<int, CArray<ISysMenuNode*>*> m_menus;  // top-level nodes of each menu
    CMutex m_toolBarLock;
    std::unordered_map<int, ISysToolBar*> m_toolBars;
    CMutex m_statusBarLock;
    std::unordered_map<int, ISysStatusBar*> m_statusBars;
    CMutex m_appCellLock;
    CArray<ISysAppCell*> m_appCells;
    CMutex m_mpageLock;
    std::unordered_map<int, ISysMPage*> m_mpages;
    CMutex m_navTreeLock;
    std::unordered_map<int, ISysNavTree*> m_navTrees;
    CMutex m_legendLock;
    std::unordered_map<int, ISysLegend*> m_legends;
    CMutex m_timerLock;
    CArray<ISysTimerDealer*> m_timerDealers;
    bool m_timersLoaded = false;
    CMutex m_gridLock;
    std::unordered_map<int, ISysDBGrid*> m_grids;
    CMutex m_cardLock;
    std::unordered_map<int, ISysCard*> m_cards;
    CMutex m_reportLock;
    std::unordered_map<int, ISysReport*> m_reports;
    std::atomic<bool> m_guiConfigCleared{false};
};
