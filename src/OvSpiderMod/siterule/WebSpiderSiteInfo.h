// CWebSpiderSiteInfo: a gathering site rule (class id 6001). It owns its item lists, its proxy
// pool and its preset values; releasing it releases them. Thread safety: see IOXSpiderSite; the
// bag is CComObjBag's, the rule has no lock of its own.
#pragma once

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/RuntimeClass.h"
#include "OvComClient/metadata/ComObjBag.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"

class COXMarkup;

namespace SpiderObjects {

class CWebSpiderProxies;

class CWebSpiderSiteInfo : public CComObjBag<IOXSpiderSite> {
    DECLARE_DYNCREATE(CWebSpiderSiteInfo)

public:
    CWebSpiderSiteInfo();
    ~CWebSpiderSiteInfo() override;

    // Empties the bag, sets the initial values (the three label-word lists and ScanSitePageOnce
    // 1), copies the row over them and rebuilds the attachment extension list; the item lists,
    // the script text and the run-time members stay. 1.
    int InitProps(COXObject* row) override;

    ORVO_SPIDER_SITE_SETTINGS(ORVO_DEFINE_INT_SETTING, ORVO_DEFINE_TEXT_SETTING)

    CString GetSiteScriptText() override { return m_scriptText; }
    void SetSiteScriptText(const wchar_t* text) override { m_scriptText = text ? text : L""; }
    int GetSitePageGenerated() override { return m_sitePageGenerated; }
    void SetSitePageGenerated(int value) override { m_sitePageGenerated = value; }
    int GetHasAutoRegField() override { return m_hasAutoRegField; }
    void SetHasAutoRegField(int value) override { m_hasAutoRegField = value; }

    int RemoveAllSiteFields() override;
    CArray<ISpiderSiteField*>& GetSiteFields() override { return m_fields; }
    int SetFieldsSheetID(int sheetId) override;
    ISpiderSiteField* FindSiteField(const wchar_t* name, int sheetId) override;
    ISpiderSiteField* AddSiteField(const wchar_t* name, int fieldType, int sheetId) override;
    int RemoveSiteField(const wchar_t* name, int sheetId) override;
    ISiteSearchParam* FindSearchParam(const wchar_t* name) override;

    // The XML form (SiteRuleXml.cpp): "ROOT" with the rule's bag and eleven sections, each
    // item's bag stored as escaped element text. LoadFromXML adds to the lists a rule has: 1, or
    // 0 for empty or malformed text (logged; settings and items unchanged). It converts the
    // record-set keys PAM_SPIDERURLPAGES, PAM_FIELDSEXTRACT and PAM_SITEURLFILTERS into items and
    // removes them from the bag; PAM_SEARCHPARAMS and PAM_PRESETVALUES stay.
    int LoadFromXML(const wchar_t* xml) override;
    CString SaveToXML() override;

    int LoadPresetValues(const wchar_t* xml) override;
    COXObject* GetPresetValues() override { return &m_presetValues; }
    void SetLogonGatherCount(int count) override { m_logonGatherCount = count; }
    int GetLogonGatherCount() override { return m_logonGatherCount; }

    ISpiderProxies* GetSiteProxies() override;
    CArray<ISpiderSitePage*>& GetSitePages() override { return m_sitePages; }
    CArray<IExtractURLParam*>& GetExtrURLParams() override { return m_extrURLParams; }
    CArray<IExtractURLParam*>& GetExtrPageParams() override { return m_extrPageParams; }
    CArray<IExtractURLParam*>& GetExtrLogonParams() override { return m_extrLogonParams; }
    CArray<IExtractURLParam*>& GetExtrListParams() override { return m_extrListParams; }
    CArray<ISpiderURLFilter*>& GetURLFilters() override { return m_urlFilters; }
    CArray<ISpiderFieldFilter*>& GetRecdFieldFilters() override { return m_recdFieldFilters; }
    CArray<ISiteSearchParam*>& GetSiteSearchParams() override { return m_searchParams; }
    CStringArray& GetAttFileExtList() override { return m_attFileExtList; }

    int RemoveAllSitePages() override;
    int RemoveAllSearchParams() override;
    int RemoveAllURLFilters() override;
    int RemoveAllRecdFieldFilters() override;
    int RemoveAllExtrURLParams() override;
    int RemoveAllExtrPageParams() override;
    int RemoveAllExtrListParams() override;
    int RemoveAllExtrLogonParams() override;

    // The field index key: "%s_%d" of name and sheet, upper-cased.
    static CString MakeFieldKey(const wchar_t* name, int sheetId);

private:
    // Reading the XML form, section by section.
    void LoadFieldsSection(COXMarkup& doc);
    void LoadRecordSetKeys();

    using FieldMap = CMap<CString, const CString&, ISpiderSiteField*, ISpiderSiteField*>;
    using SearchParamMap = CMap<CString, const CString&, ISiteSearchParam*, ISiteSearchParam*>;

    CString m_scriptText;
    int m_sitePageGenerated = 0;
    int m_hasAutoRegField = 0;
    COXObject m_presetValues;
    int m_logonGatherCount = 0;
    CArray<ISpiderSiteField*> m_fields;
    FieldMap m_fieldIndex;
    CWebSpiderProxies* m_proxies = nullptr;
    CArray<ISpiderSitePage*> m_sitePages;
    CStringArray m_attFileExtList;
    CArray<IExtractURLParam*> m_extrURLParams;
    CArray<IExtractURLParam*> m_extrPageParams;
    CArray<IExtractURLParam*> m_extrListParams;
    CArray<IExtractURLParam*> m_extrLogonParams;
    CArray<ISpiderURLFilter*> m_urlFilters;
    CArray<ISpiderFieldFilter*> m_recdFieldFilters;
    CArray<ISiteSearchParam*> m_searchParams;
    SearchParamMap m_searchParamIndex;
};

}  // namespace SpiderObjects
