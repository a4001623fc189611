// The search fields and search sites (class ids 6101 and 6102).
#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OvSpiderMod/engine/search/SearchEngine.h"

namespace SearchEngine {

// Keeps a search site's fields, parameter encodings and page models in memory. Fields sit in two
// containers at once: m_fields, the list through which they are released, and m_fieldNames, an
// index over the same pointers. Adding and removing must change both together, or a lookup could
// return a released field. The long AddSearchField only packs its arguments into a bag for the
// other overload, which does the checks and the creation.
IMPLEMENT_DYNCREATE(CSearchField, CObject)
IMPLEMENT_DYNCREATE(CSearchSite, CObject)

CSearchSite::~CSearchSite() {
    RemoveAllSearchFields();
    m_paramEncodes.RemoveAll();
    m_pageModels.RemoveAll();
}

ISearchField* CSearchSite::FindSearchField(const wchar_t* name) {
    if (!name || !*name)
        return nullptr;
    ISearchField* field = nullptr;
    // The index is keyed by MakeKey's result, so storing, lookup and removal must all go through
    // it.
    return m_fieldNames.Lookup(COXObject::MakeKey(name), field) ? field : nullptr;
}

ISearchField* CSearchSite::AddSearchField(const wchar_t* name, const wchar_t* prefix, const wchar_t* suffix,
                                          int includePrefix, int includeSuffix, const wchar_t* backupPrefix,
                                          const wchar_t* backupSuffix, int includeBackupPrefix,
                                          int includeBackupSuffix) {
    // The bag ends with this call, so InitProps must not keep the pointer.
    COXObject bag;
    bag.SetAt(L"FieldName", name ? name : L"");
    bag.SetAt(L"PreFix", prefix ? prefix : L"");
    bag.SetAt(L"SubFix", suffix ? suffix : L"");
    bag.SetParamValue(L"IncPreFix", includePrefix);
    bag.SetParamValue(L"IncSubFix", includeSuffix);
    bag.SetAt(L"BackupPreFix", backupPrefix ? backupPrefix : L"");
    bag.SetAt(L"BackupSubFix", backupSuffix ? backupSuffix : L"");
    bag.SetParamValue(L"IncBackupPreFix", includeBackupPrefix);
    bag.SetParamValue(L"IncBackupSubFix", includeBackupSuffix);
    return AddSearchField(&bag);
}

ISearchField* CSearchSite::AddSearchField(COXObject* bag) {
    if (!bag)
        return nullptr;
    const CString name = bag->GetValue(L"FieldName");
    // A duplicate yields null, not the existing field: adding "q" twice returns a field, then
    // null, and the list grows by one.
    if (name.IsEmpty() || FindSearchField(name))
        return nullptr;
    IOXWinApp* app = GetAppInterface();
    CObject* object = app ? app->CreateRuntimeObj(6101) : nullptr;
    auto* field = dynamic_cast<ISearchField*>(object);
    if (!field) {
        // Covers both a failed creation (deleting null does nothing) and an object of another
        // type; neither container has been touched yet.
        delete object;
        return nullptr;
    }
    field->InitProps(bag);
    m_fields.Add(field);
    m_fieldNames.SetAt(COXObject::MakeKey(name), field);
    return field;
}

int CSearchSite::RemoveSearchField(const wchar_t* name) {
    ISearchField* field = FindSearchField(name);
    if (!field)
        return 0;
    m_fieldNames.RemoveKey(COXObject::MakeKey(name));
    for (INT_PTR i = m_fields.GetSize() - 1; i >= 0; --i) {
        if (m_fields[i] == field) {
            m_fields.RemoveAt(i);
            break;
        }
    }
    // Released last, once neither container refers to it; pointers handed out earlier must not be
    // used afterwards.
    field->Release();
    return 1;
}

int CSearchSite::RemoveAllSearchFields() {
    for (INT_PTR i = m_fields.GetSize() - 1; i >= 0; --i)
        if (m_fields[i])
            m_fields[i]->Release();
    m_fields.RemoveAll();
    m_fieldNames.RemoveAll();
    return 1;
}

int CSearchSite::SetParamEncode(const wchar_t* name, int mode) {
    if (!name || !*name)
        return 0;
    // A repeated name replaces the earlier mode.
    m_paramEncodes.SetAt(COXObject::MakeKey(name), mode);
    return 1;
}

int CSearchSite::AddPageModel(const wchar_t* address, const wchar_t* postData) {
    if (!address || !*address)
        return 0;
    // Appends without a duplicate check, so a repeated address gives a second entry.
    m_pageModels.Add(SearchPageModel{address, postData ? postData : L""});
    return 1;
}

}  // namespace SearchEngine
