/*
 * Holds a site rule in memory: its settings, its owned item lists, its proxy pool and its preset
 * values. Fields are kept twice, in a list that owns them and in an index keyed by name and sheet
 * number that only borrows them, so adding, moving and removing fields must update both. InitProps
 * prepares the settings and the attachment markers, while the destructor releases the lists first
 * and the pool last.
 */
#include "OvSpiderMod/siterule/WebSpiderSiteInfo.h"

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/markup/OXMarkup.h"
#include "OvSpiderMod/siterule/IExtractURLParam.h"
#include "OvSpiderMod/siterule/ISiteSearchParam.h"
#include "OvSpiderMod/siterule/ISpiderFieldFilter.h"
#include "OvSpiderMod/siterule/ISpiderProxies.h"
#include "OvSpiderMod/siterule/ISpiderSiteField.h"
#include "OvSpiderMod/siterule/ISpiderSitePage.h"
#include "OvSpiderMod/siterule/ISpiderURLFilter.h"
#include "OvSpiderMod/siterule/WebSpiderProxies.h"

namespace SpiderObjects {

IMPLEMENT_DYNCREATE(CWebSpiderSiteInfo, CObject)

namespace {

// Releases every item of an owned list and empties it; 1.
template <class Item>
int ReleaseAll(CArray<Item*>& items) {
    for (Item* item : items)
        if (item)
            item->Release();
    // Emptying the list drops the released pointers, so a second call, such as the destructor's
    // after an explicit removal, finds nothing to release.
    items.RemoveAll();
    return 1;
}

}  // namespace

// The pool exists from construction on, so the destructor can release it without a null test.
CWebSpiderSiteInfo::CWebSpiderSiteInfo() : m_proxies(new CWebSpiderProxies) {}

ISpiderProxies* CWebSpiderSiteInfo::GetSiteProxies() {
    return m_proxies;
}

CWebSpiderSiteInfo::~CWebSpiderSiteInfo() {
    RemoveAllSitePages();
    RemoveAllSiteFields();
    RemoveAllSearchParams();
    RemoveAllURLFilters();
    RemoveAllRecdFieldFilters();
    RemoveAllExtrURLParams();
    RemoveAllExtrPageParams();
    RemoveAllExtrListParams();
    RemoveAllExtrLogonParams();
    // An exception leaving a destructor would end the program, so one from the pool's release
    // stops here.
    try {
        m_proxies->Release();
    } catch (...) {
    }
}

int CWebSpiderSiteInfo::InitProps(COXObject* row) {
    // Defaults and row are merged in a temporary object because LoadRow empties the bag: defaults
    // set there beforehand would be lost.
    COXObject initial;
    initial.SetAt(L"TextAuthorTag", L"作者;记者;编辑;录入;通讯员;");
    initial.SetAt(L"TextSourceTag", L"来源;摘自;源于;出处;");
    initial.SetAt(L"TextPubDateTag", L"发布日期;发布时间;");
    initial.SetAt(L"ScanSitePageOnce", L"1");
    initial.Append(row);
    LoadRow(&initial);

    m_attFileExtList.RemoveAll();
    // Markers typed as the extension box shows its list, with ";", are pieces too.
    CString markers = m_props.GetValue(L"ExtractAttFileParam");
    // Both separators become one before the split: "a;b,c" turns into "a,b,c" and gives three
    // pieces.
    markers.Replace(L';', L',');
    COXStringHelper::Split(markers, L",", m_attFileExtList);
    return 1;
}

CString CWebSpiderSiteInfo::MakeFieldKey(const wchar_t* name, int sheetId) {
    // A null name counts as empty. Name "title" with sheet 5 gives "TITLE_5", so lookups ignore
    // case.
    return COXObject::MakeKey(CString(FormatText(L"%s_%d", name ? name : L"", sheetId)));
}

int CWebSpiderSiteInfo::RemoveAllSiteFields() {
    ReleaseAll(m_fields);
    // The index still points at the released fields and must be emptied together with the list.
    m_fieldIndex.RemoveAll();
    return 1;
}

int CWebSpiderSiteInfo::SetFieldsSheetID(int sheetId) {
    for (ISpiderSiteField* field : m_fields) {
        if (!field)
            continue;
        // The old key is built from the field's current sheet number, so it has to be removed
        // before SetSheetID changes that number. Moving "title" from sheet 0 to 7 replaces
        // "TITLE_0" with "TITLE_7".
        m_fieldIndex.RemoveKey(MakeFieldKey(field->GetFieldName(), field->GetSheetID()));
        field->SetSheetID(sheetId);
        m_fieldIndex[MakeFieldKey(field->GetFieldName(), sheetId)] = field;
    }
    return static_cast<int>(m_fields.GetSize());
}

ISpiderSiteField* CWebSpiderSiteInfo::FindSiteField(const wchar_t* name, int sheetId) {
    ISpiderSiteField* const* field = m_fieldIndex.PLookup(MakeFieldKey(name, sheetId));
    return field ? *field : nullptr;
}

ISpiderSiteField* CWebSpiderSiteInfo::AddSiteField(const wchar_t* name, int fieldType, int sheetId) {
    if (!name || !*name)
        return nullptr;
    // An existing field comes back as it is; the requested fieldType is not applied to it.
    if (ISpiderSiteField* existing = FindSiteField(name, sheetId))
        return existing;
    IOXWinApp* app = GetAppInterface();
    CObject* object = app ? app->CreateRuntimeObj(6002) : nullptr;
    auto* field = dynamic_cast<ISpiderSiteField*>(object);
    if (!field) {
        delete object;
        return nullptr;
    }
    // From here the list owns the field, and the caller gets a borrowed pointer.
    m_fields.Add(field);
    field->SetFieldName(name);
    field->SetFieldType(fieldType);
    field->SetSheetID(sheetId);
    m_fieldIndex[MakeFieldKey(name, sheetId)] = field;
    return field;
}

int CWebSpiderSiteInfo::RemoveSiteField(const wchar_t* name, int sheetId) {
    ISpiderSiteField* field = FindSiteField(name, sheetId);
    if (!field)
        return 0;
    // The index gives the pointer but not its position, so the list is searched for it. The loop
    // ends at the first removal, as the field is released by then.
    for (INT_PTR i = m_fields.GetSize() - 1; i >= 0; --i) {
        if (m_fields[i] != field || (sheetId > 0 && field->GetSheetID() != sheetId))
            continue;
        field->Release();
        m_fieldIndex.RemoveKey(MakeFieldKey(name, sheetId));
        m_fields.RemoveAt(i);
        break;
    }
    return 1;
}

ISiteSearchParam* CWebSpiderSiteInfo::FindSearchParam(const wchar_t* name) {
    ISiteSearchParam* const* param = m_searchParamIndex.PLookup(COXObject::MakeKey(name));
    return param ? *param : nullptr;
}

int CWebSpiderSiteInfo::LoadPresetValues(const wchar_t* xml) {
    // Earlier values go first, so empty or malformed text returns 0 and leaves no presets behind.
    m_presetValues.ClearAll();
    if (!xml || !*xml)
        return 0;
    COXMarkup document;
    if (!document.SetDoc(xml) || !document.FindElem())
        return 0;
    // The first FindElem stopped at the root; stepping inside makes the loop visit its children,
    // each giving one value under its tag name. A root with children a = 1 and b = 2 yields two
    // presets.
    document.IntoElem();
    while (document.FindElem())
        m_presetValues.SetAt(document.GetTagName(), document.GetData());
    return 1;
}

int CWebSpiderSiteInfo::RemoveAllSitePages() {
    return ReleaseAll(m_sitePages);
}

int CWebSpiderSiteInfo::RemoveAllSearchParams() {
    ReleaseAll(m_searchParams);
    // FindSearchParam reads this index, which would otherwise return released parameters.
    m_searchParamIndex.RemoveAll();
    return 1;
}

int CWebSpiderSiteInfo::RemoveAllURLFilters() {
    return ReleaseAll(m_urlFilters);
}

int CWebSpiderSiteInfo::RemoveAllRecdFieldFilters() {
    return ReleaseAll(m_recdFieldFilters);
}

int CWebSpiderSiteInfo::RemoveAllExtrURLParams() {
    return ReleaseAll(m_extrURLParams);
}

int CWebSpiderSiteInfo::RemoveAllExtrPageParams() {
    return ReleaseAll(m_extrPageParams);
}

int CWebSpiderSiteInfo::RemoveAllExtrListParams() {
    return ReleaseAll(m_extrListParams);
}

int CWebSpiderSiteInfo::RemoveAllExtrLogonParams() {
    return ReleaseAll(m_extrLogonParams);
}

}  // namespace SpiderObjects
