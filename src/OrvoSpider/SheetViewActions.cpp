// The actions that hand out a sheet's generated views: its read-model page, its grid and its card,
// kept in the caches until marked outdated or cleared.
#include "OrvoAppLib/IActInvokeBase.h"
#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXXMLParam.h"
#include "OrvoCmnDll/markup/OXXMLResult.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OrvoSpider/SpiderClientExp.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysActInstContext.h"
#include "OvComClient/metadata/ISysCard.h"
#include "OvComClient/metadata/ISysCardField.h"
#include "OvComClient/metadata/ISysDBGrid.h"
#include "OvComClient/metadata/ISysDBGridField.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvComClient/metadata/ISysTableFields.h"
#include "OvComClient/services/ISQLClient.h"

namespace SpiderClient {

namespace {

// Read without adding the key, so that an unmarked object's document stays the same.
bool IsOutdated(IComObjBase* object) {
    // A null object or one without a property bag counts as current, so the callers test their
    // cached pointer for null before asking. The flag is parsed as a number: the "1" written by
    // the two Mark methods means outdated, and a value that parses to 0 means current.
    COXObject* props = object ? object->GetProps() : nullptr;
    return props && COXStringHelper::ParseINT(props->GetValue(L"MODIFYFLAG")) != 0;
}

// The ids and names of the sheet's fields as the metadata holds them now: a view built from other
// fields is outdated (another client added, removed or renamed one).
CString SheetFieldsKey(int sheetId) {
    // With a sheet id of 0 or less, no metadata client, an unknown sheet or no field list, the key
    // stays empty. Two empty keys compare equal, so in that case only the flag can outdate a
    // cached view.
    IComClientObject* metadata = GetClientObject();
    IResObject* sheet = sheetId > 0 && metadata ? metadata->GetResObject(sheetId, 1, nullptr) : nullptr;
    ISysTableFields* fields = sheet ? sheet->GetTableFields() : nullptr;
    CArray<ISysTableField*>* list = fields ? fields->GetFields() : nullptr;
    CString key;
    // Fields 3 "Title" and 5 "Price" give "3:Title,5:Price,". The list order is part of the key,
    // so reordering the fields also makes a cached view outdated. Null entries are skipped.
    for (INT_PTR i = 0; list && i < list->GetSize(); ++i)
        if (ISysTableField* field = list->GetAt(i))
            key += COXStringHelper::toString(field->GetFieldID()) + L":" + field->GetFieldName() + L",";
    return key;
}

// The document of a descriptor: its bag under propName and its fields' bags as the list listName.
template <class Field>
CString ViewDocument(IComObjBase* view, CArray<Field*>& fields, const wchar_t* propName,
                     const wchar_t* listName) {
    COXXMLResult result;
    result.AddRootParam(propName, COXStringHelper::toString(view->GetProps()));
    CArray<COXObject*, COXObject*> rows;
    // A null field still adds a null row, so row numbers stay in step with the positions in the
    // field list.
    for (INT_PTR i = 0; i < fields.GetSize(); ++i)
        rows.Add(fields.GetAt(i) ? fields.GetAt(i)->GetProps() : nullptr);
    result.FillWithProps(rows, listName, 1);
    return result.GetDoc();
}

// A stored read-model path as an absolute path; a path written with "\" reads with "/".
CString AbsoluteModelPath(CString path) {
    path.Replace(L"\\", L"/");
    return COXAppUtility::GetAbsoluteFilePath(path);
}

}  // namespace

CString CSpiderClientExp::CallCreateSheetReadModel(const wchar_t* paramsXml) {
    return RunActionFrame(paramsXml, [this](ISysActInstContext& context) -> CString {
        CString path, error;
        // The built path is not part of this reply: success is reported as PAM_RESULT 1, and
        // failure as an error document carrying the text the build supplied.
        if (!BuildSheetReadModel(context.GetIntParam(L"PAM_SPIDERSHEETID", 1), path, &error))
            return COXXMLReturnError(0, error).GetDoc();
        COXXMLResult result;
        result.AddRootParam(L"PAM_RESULT", L"1");
        return result.GetDoc();
    });
}

CString CSpiderClientExp::CallLoadSpiderSheetReadModel(const wchar_t* paramsXml) {
    return RunActionFrame(paramsXml, [this](ISysActInstContext& context) -> CString {
        int sheetId = context.GetIntParam(L"PAM_SPIDERSHEETID", 1);
        int itemId = context.GetIntParam(L"PAM_SPIDERITEMID", 1);
        CString path;
        // An item's own page comes before the sheet's. Without an item id, an SQL client or a
        // stored value, path stays empty and the sheet is consulted next.
        if (itemId > 0) {
            if (ISQLClient* sql = GetSQLClient())
                path = sql->ReadStringField(
                    FormatText(L"SELECT READMODEL FROM SYSITEMINFO WHERE ITEMID=%d", itemId).c_str(),
                    L"READMODEL", 1, nullptr);
            path.Trim();
        }
        if (path.IsEmpty() && sheetId > 0) {
            IComClientObject* metadata = GetClientObject();
            IResObject* sheet = metadata ? metadata->GetResObject(sheetId, 1, nullptr) : nullptr;
            // An unknown sheet gives an empty reply, with no PAM_READMODEL in it.
            if (!sheet)
                return CString();
            path = sheet->GetProp(L"READMODEL");
            path.Trim();
            if (path.IsEmpty()) {
                // The build receives path by reference, and whatever path holds afterwards goes
                // into the reply. No error text is requested here.
                BuildSheetReadModel(sheetId, path, nullptr);
            } else {
                path = AbsoluteModelPath(path);
                // A stored path alone is not enough: when its file is gone, the page is generated
                // again.
                if (!COXAppUtility::IsExistFile(path))
                    BuildSheetReadModel(sheetId, path, nullptr);
            }
        } else {
            path = AbsoluteModelPath(path);
            if (!COXAppUtility::IsExistFile(path))
                BuildSheetReadModel(sheetId, path, nullptr);
        }
        COXXMLResult result;
        result.AddRootParam(L"PAM_READMODEL", path);
        return result.GetDoc();
    });
}

CString CSpiderClientExp::CallLoadGridFromSpiderSheet(const wchar_t* paramsXml) {
    return RunActionFrame(paramsXml, [this](ISysActInstContext& context) -> CString {
        int sheetId = context.GetIntParam(L"PAM_SPIDERSHEETID", 1);
        int templateGridId = context.GetIntParam(L"PAM_REFDBGIRDID", 1);
        // The key is taken before the grid is built. If the fields change in between, the grid is
        // stored under the older key and the next call rebuilds it; a key taken afterwards could
        // make an old grid look current.
        const CString fieldsKey = SheetFieldsKey(sheetId);
        // Held through lookup, build and writing of the document, so that a parallel call can
        // neither build the same grid twice nor release this one while it is being read.
        ScopedLock<CMutex> lock(m_gridLock);
        ISysDBGrid* grid = nullptr;
        if (auto it = m_grids.find(sheetId); it != m_grids.end()) {
            grid = it->second;
            // The null test must come first, because IsOutdated reports a null grid as current.
            if (!grid || IsOutdated(grid) || m_gridFields[sheetId] != fieldsKey) {
                if (grid)
                    grid->Release();
                // The cache's reference is released before the entry goes, since the map holds a
                // plain pointer. The old key stays in m_gridFields, where it does no harm: it is
                // compared only when a grid is cached, and storing a new grid overwrites it.
                m_grids.erase(it);
                grid = nullptr;
            }
        }
        if (!grid) {
            grid = BuildSheetGrid(sheetId, templateGridId);
            // A failed build is not cached, so the next call tries again.
            if (!grid)
                return CString();
            m_grids[sheetId] = grid;
            m_gridFields[sheetId] = fieldsKey;
            grid->SetRowHasImage(0);
        }
        // Every caller gets the document: two lists may show the same sheet.
        return ViewDocument(grid, grid->GetFields(), L"DBGRIDPROP", L"DBGRIDFIELDCOL");
    });
}

CString CSpiderClientExp::CallLoadSpiderSheetEditList(const wchar_t* paramsXml) {
    return RunActionFrame(paramsXml, [this](ISysActInstContext& context) -> CString {
        int sheetId = context.GetIntParam(L"PAM_SPIDERSHEETID", 1);
        const CString fieldsKey = SheetFieldsKey(sheetId);
        // Cards have their own lock, so loading a card does not wait for a grid being built. The
        // rest follows the same steps as the grid: check, drop if outdated, build, store with its
        // key.
        ScopedLock<CMutex> lock(m_cardLock);
        ISysCard* card = nullptr;
        if (auto it = m_cards.find(sheetId); it != m_cards.end()) {
            card = it->second;
            if (!card || IsOutdated(card) || m_cardFields[sheetId] != fieldsKey) {
                if (card)
                    card->Release();
                m_cards.erase(it);
                card = nullptr;
            }
        }
        if (!card) {
            card = BuildSheetCard(sheetId);
            if (!card)
                return CString();
            m_cards[sheetId] = card;
            m_cardFields[sheetId] = fieldsKey;
        }
        // The returned string is complete before the lock is released at the end of the scope.
        return ViewDocument(card, card->GetFields(), L"CARDPROP", L"CARDFIELDCOL");
    });
}

CString CSpiderClientExp::CallClearSpiderSheetDBGrids(const wchar_t* paramsXml) {
    return RunActionFrame(paramsXml, [this](ISysActInstContext&) -> CString {
        ClearSheetGrids();
        return CString();
    });
}

int CSpiderClientExp::MarkSheetGridModified(int sheetId) {
    ScopedLock<CMutex> lock(m_gridLock);
    // Looked up with find, because indexing the map would add a null entry for a sheet that has no
    // grid.
    auto it = m_grids.find(sheetId);
    if (it == m_grids.end() || !it->second)
        return 0;
    // Marking only sets the flag; the grid is released and rebuilt at the next load. The result is
    // 1 if a cached grid was marked and 0 if there was none, in which case the next load builds
    // one anyway.
    it->second->SetProp(L"MODIFYFLAG", L"1");
    return 1;
}

void CSpiderClientExp::TellSheetFieldsChanged(int sheetId) {
    IOXWinApp* app = GetAppInterface();
    // The GUI module is optional: if it is absent or does not offer IActInvokeBase, the notice is
    // dropped. No cached view is marked here; the loads notice changed fields through their keys.
    auto* gui = app ? dynamic_cast<IActInvokeBase*>(app->QueryInterface(L"GUID_OVAPPGUIMODULE")) : nullptr;
    if (!gui)
        return;
    COXXMLParam params;
    params.SetIntParam(L"PAM_SPIDERSHEETID", sheetId);
    gui->ActInvoke(L"CallSheetFieldsChanged", params.GetXML());
}

int CSpiderClientExp::MarkSheetCardModified(int sheetId) {
    ScopedLock<CMutex> lock(m_cardLock);
    auto it = m_cards.find(sheetId);
    if (it == m_cards.end() || !it->second)
        return 0;
    // Set under the same lock as the load, so a card is not marked while its document is being
    // written.
    it->second->SetProp(L"MODIFYFLAG", L"1");
    return 1;
}

}  // namespace SpiderClient
