// IComClientObject: the metadata object, registered under "GUID_OVAPPCOMMODULE" and found by
// GetClientObject. It reads the configuration tables into descriptors, caches them and owns every
// descriptor it answers: callers never release them. Operations in the interface's fixed order,
// which callers in other modules rely on.
//
// Every operation has a neutral body here (null, 0, FALSE, empty text, nothing), so that a test
// double overrides only what it needs; COXClientObject implements them all.
// The providing class derives from CObject and this interface, and registers its CObject face.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"
#include "OvComClient/metadata/IComObjBase.h"

class COXObject;
class IResObject;
class ISysAct;
class ISysActInst;
class ISysAppCell;
class ISysCard;
class ISysDBGrid;
class ISysLegend;
class ISysMenuNode;
class ISysMPage;
class ISysNavTree;
class ISysReport;
class ISysStatusBar;
class ISysStatusDict;
class ISysTimerDealer;
class ISysToolBar;

class IComClientObject : public IComObjBase {
public:
    ~IComClientObject() override;

    // The object's own bag (unused by the metadata). Neutral: no bag, nothing stored.
    int InitProps(COXObject* row) override {
        (void)row;
        return 1;
    }
    // The metadata object lives as long as its module: nothing.
    void Release() override {}
    CString GetProp(const wchar_t* name) override {
        (void)name;
        return CString();
    }
    void SetProp(const wchar_t* name, const wchar_t* value) override { (void)name, (void)value; }
    COXObject* GetProps() override { return nullptr; }

    // Releases every cached template of position 1, so that the next lookup reads it again; 1.
    // Neutral: 1.
    virtual int ReleaseResObjects() { return 1; }
    // The id of the template with the code (without regard to case) at the position; -1 when the
    // table has no such code, 0 when the template script finds none. Neutral: -1.
    virtual int GetResObjectID(const wchar_t* code, int position) {
        (void)code, (void)position;
        return -1;
    }
    // The template by its code, as GetResObject. Neutral: null.
    virtual IResObject* GetResObjectByCode(const wchar_t* code, int position, CString* error) {
        (void)code, (void)position, (void)error;
        return nullptr;
    }
    // The resource template of the id at the position (0 the configuration database, any other
    // the application database), cached per id and position; null when there is none, with the
    // reason in *error when error is not null. Neutral: null.
    virtual IResObject* GetResObject(int resId, int position, CString* error) {
        (void)resId, (void)position, (void)error;
        return nullptr;
    }
    // Drops and releases the position-1 template of the id; 1. Neutral: 1.
    virtual int RemoveResObject(int resId) {
        (void)resId;
        return 1;
    }
    // The status dictionary of the group; null when there is none. Neutral: null.
    virtual ISysStatusDict* GetSysStatusDict(int groupId) {
        (void)groupId;
        return nullptr;
    }
    // The menu's top-level nodes, each with its sub-nodes. Neutral: null.
    virtual CArray<ISysMenuNode*>* GetSysMenu(int menuId) {
        (void)menuId;
        return nullptr;
    }
    virtual ISysToolBar* GetSysToolBar(int toolBarId) {
        (void)toolBarId;
        return nullptr;
    }
    virtual ISysStatusBar* GetSysStatusBar(int statusBarId) {
        (void)statusBarId;
        return nullptr;
    }
    // The application cells (never null from the metadata object). Neutral: null.
    virtual CArray<ISysAppCell*>* GetSysAppCells() { return nullptr; }
    // The timer dealers in dealer order, owned by the metadata (never null from the metadata
    // object). Neutral: null (none).
    virtual CArray<ISysTimerDealer*>* GetSysTimerDealers() { return nullptr; }
    virtual ISysMPage* GetSysMPage(int mpageId) {
        (void)mpageId;
        return nullptr;
    }
    virtual ISysNavTree* GetSysNavTree(int treeId) {
        (void)treeId;
        return nullptr;
    }
    virtual ISysDBGrid* GetSysDBGrid(int gridId) {
        (void)gridId;
        return nullptr;
    }
    virtual ISysCard* GetSysCard(int cardId) {
        (void)cardId;
        return nullptr;
    }
    virtual ISysReport* GetSysReport(int reportId) {
        (void)reportId;
        return nullptr;
    }
    virtual ISysAct* GetSysAct(int actId) {
        (void)actId;
        return nullptr;
    }
    // The act instance of the id; null when there is none. Neutral: null.
    virtual ISysActInst* GetSysActInst(int actInstId) {
        (void)actInstId;
        return nullptr;
    }
    virtual ISysLegend* GetSysLegend(int legendId) {
        (void)legendId;
        return nullptr;
    }
    // Whether a dealer's or trigger's condition holds; TRUE for an empty expression. Neutral:
    // TRUE for an empty expression, else FALSE.
    virtual BOOL CheckExpression(const wchar_t* expression, int flag) {
        (void)flag;
        return !expression || !*expression;
    }
    // Not used: 0.
    virtual int ReservedEntry(int first, int second) {
        (void)first, (void)second;
        return 0;
    }
    // Merges the stored GUI configuration of the type and instance into bag: TRUE; FALSE with the
    // bag untouched when none is stored. Neutral: FALSE.
    virtual BOOL GetUserGUIConfig(int configType, int instanceId, COXObject* bag) {
        (void)configType, (void)instanceId, (void)bag;
        return FALSE;
    }
    // Stores the bag's document as the GUI configuration of the type and instance; the SQL
    // client's result. Neutral: 0.
    virtual int SaveUserGUIConfig(int configType, int instanceId, COXObject* bag) {
        (void)configType, (void)instanceId, (void)bag;
        return 0;
    }
    // The text of the application script with the id, decrypted; empty when none. Neutral: empty.
    virtual CString GetAppScript(int scriptId) {
        (void)scriptId;
        return CString();
    }
    // Drops the cached text of the stored script, so that the next GetAppScript reads the row
    // again (after the row was saved). Neutral: nothing.
    virtual void ForgetAppScript(int scriptId) { (void)scriptId; }
    // Runs the entry function of the script with the parameter text; the function's answer, or
    // the error document of a failed script. Neutral: empty text.
    virtual CString RunScript(const wchar_t* script, const wchar_t* entry, const wchar_t* params) {
        (void)script, (void)entry, (void)params;
        return CString();
    }
    // Releases everything cached; 1. Neutral: 1.
    virtual int ClearCache() { return 1; }
    // A new template (owned by the caller) from a template document; null when it holds none.
    // Neutral: null.
    virtual IResObject* CreateResObjectFromXML(const wchar_t* document) {
        (void)document;
        return nullptr;
    }
    // Loads the sub-nodes of the node from the menu's rows. Neutral: FALSE.
    virtual BOOL LoadSubMenuNodes(int menuId, ISysMenuNode* parent) {
        (void)menuId, (void)parent;
        return FALSE;
    }
};
