// IOXSpiderSite: one gathering site rule (class id 6001): 138 settings in a property bag, the
// site's item lists, its proxy pool, its preset record values and a few run-time members that
// never reach the bag or the XML form.
//
// Ownership: the rule owns every item in its lists and its proxy pool; a caller that appends an
// item it made hands it over. Release and the RemoveAll... operations release items. References
// to lists and pointers to owned objects stay valid until the rule is released.
//
// Thread safety: the crawler's threads share one rule per site and read its settings at once
// (a reading that inserts a missing key is safe); everything else (loading, setters, the lists,
// the preset values) is changed by one thread while no other uses the rule.
#pragma once

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"
#include "OvComClient/metadata/IComObjBase.h"
#include "OvSpiderMod/siterule/SettingAccessors.h"

class COXObject;
class IExtractURLParam;
class ISiteSearchParam;
class ISpiderFieldFilter;
class ISpiderProxies;
class ISpiderSiteField;
class ISpiderSitePage;
class ISpiderURLFilter;

// The settings in interface order; the keys keep their stored spelling.
#define ORVO_SPIDER_SITE_SETTINGS(INT, TEXT) \
    /* identity and bookkeeping */           \
    INT(SiteID)                              \
    INT(ResAtPos)                            \
    INT(RefSiteID)                           \
    INT(RefSiteAtPos)                        \
    TEXT(HashCode)                           \
    TEXT(SiteCode)                           \
    TEXT(SiteName)                           \
    TEXT(SiteURL)                            \
    INT(SiteType)                            \
    INT(SYSRESID)                            \
    INT(USERITEMID)                          \
    INT(UserID)                              \
    INT(SiteOrder)                           \
    INT(EnableFlag)                          \
    INT(SpiderFlag)                          \
    INT(EngineFlag)                          \
    TEXT(LastSpiderTime)                     \
    INT(SpiderStatus)                        \
    INT(DisableURLLog)                       \
    INT(SubSheetID)                          \
    INT(ExtractSiteURL)                      \
    INT(PageScaned)                          \
    INT(DoneDelete)                          \
    INT(SpiderCount)                         \
    INT(MaxSpiderCount)                      \
    /* requests and schedule */              \
    INT(UseReqHeader)                        \
    TEXT(RequestHeader)                      \
    INT(SiteEncode)                          \
    TEXT(SiteParam)                          \
    INT(SpiderMethod)                        \
    INT(SpiderPeriod)                        \
    INT(SpiderCycVal)                        \
    INT(SpiderCycUnit)                       \
    INT(DelayGather)                         \
    INT(DelaySeconds)                        \
    INT(NeedPostData)                        \
    TEXT(PostData)                           \
    INT(UseProxy)                            \
    /* log-on and check codes */             \
    INT(NeedLogin)                           \
    INT(ManualLogon)                         \
    TEXT(LogonUser)                          \
    TEXT(LogonPswd)                          \
    TEXT(SiteLoginURL)                       \
    TEXT(SiteLoginRequest)                   \
    TEXT(SiteLoginData)                      \
    TEXT(LogonOKFlag)                        \
    INT(NeedMultiLogon)                      \
    INT(OnceLogonMaxGatherRecd)              \
    INT(NeedCheckCode)                       \
    INT(CheckCodeType)                       \
    TEXT(CheckCodeParamName)                 \
    TEXT(CheckCodeAtURL)                     \
    INT(ExtractCheckCodeMthd)                \
    TEXT(ExtractCheckCodeParam1)             \
    TEXT(ExtractCheckCodeParam2)             \
    /* link scope and URL filters */         \
    INT(ExtractURLByRange)                   \
    TEXT(ExtractURLRangePreFix)              \
    TEXT(ExtractURLRangeSubFix)              \
    INT(SpiderOtherSite)                     \
    INT(SpiderOnlyExtrURL)                   \
    INT(SpiderOnlyFileExt)                   \
    TEXT(SpiderFileExt)                      \
    INT(NeedCheckHtmlPage)                   \
    INT(UnmatchURLFilterAction)              \
    INT(MaxSpiderDepth)                      \
    INT(AutoClassifyURL)                     \
    /* automatic recognition and scripts */  \
    TEXT(TextAuthorTag)                      \
    TEXT(TextSourceTag)                      \
    TEXT(TextPubDateTag)                     \
    INT(NeedScript)                          \
    TEXT(StartSiteSpiderScript)              \
    TEXT(ParseWebSiteHtmlScript)             \
    TEXT(ParseWebPageHtmlScript)             \
    TEXT(EndSiteSpiderScript)                \
    TEXT(ReadSitePagesScript)                \
    TEXT(ParseHtmlRecordScript)              \
    /* special links */                      \
    INT(ExtractSpecialURL)                   \
    TEXT(ExtractHrefBlockPreFix)             \
    TEXT(ExtractHrefBlockSubFix)             \
    TEXT(ExtractHrefBlockKeyword)            \
    TEXT(ExtractURLParamList)                \
    TEXT(ExtractHrefURLPreFix)               \
    TEXT(ExtractHrefURLSubFix)               \
    INT(IncludeHrefURLPreFix)                \
    INT(IncludeHrefURLSubFix)                \
    TEXT(ExtractHrefTitlePreFix)             \
    TEXT(ExtractHrefTitleSubFix)             \
    INT(IncludeHrefTitlePreFix)              \
    INT(IncludeHrefTitleSubFix)              \
    INT(URLToAbsoluteMethod)                 \
    TEXT(URLToAbsoluteModle)                 \
    TEXT(URLPostDataModel)                   \
    TEXT(URLReqestHeaderModel)               \
    INT(KeepHrefBlockToExtract)              \
    /* site pages and record range */        \
    INT(EnableSitePage)                      \
    INT(ScanSitePageOnce)                    \
    INT(ExtractPageCount)                    \
    TEXT(PageCountPreFix)                    \
    TEXT(PageCountSubFix)                    \
    INT(IncPageCountPreFix)                  \
    INT(IncPageCountSubFix)                  \
    TEXT(ExtractInfoPreFix)                  \
    TEXT(ExtractInfoSubFix)                  \
    TEXT(RecordSeprater)                     \
    /* next pages */                         \
    INT(SpiderHtmlNextPage)                  \
    INT(CustomNextPageRule)                  \
    INT(ExtractPageURLMethod)                \
    INT(ExtractPageURLByRange)               \
    TEXT(PageURLRangePreFix)                 \
    TEXT(PageURLRangeSubFix)                 \
    INT(CheckPageURLPosition)                \
    INT(CheckPageURLMethod)                  \
    TEXT(CheckPageURLRule)                   \
    INT(CheckPageURLContinue)                \
    INT(AddPageSeprater)                     \
    TEXT(NextPageCharacter)                  \
    INT(MaxURLNextPageCount)                 \
    /* record filter and gathering scope */  \
    INT(UseRecordFieldFilter)                \
    INT(UnmatchRecdFilterAction)             \
    INT(GatherURLOnly)                       \
    /* attachments and saved pages */        \
    INT(AttCountLimit)                       \
    INT(LimitAttCount)                       \
    INT(SaveAsHtmlPage)                      \
    INT(HtmlSaveMethod)                      \
    INT(LabelKeyWords)                       \
    INT(SaveSnashHtml)                       \
    TEXT(SaveSnashHtmlFolder)                \
    INT(ExtractAttFileMethod)                \
    TEXT(ExtractAttFileParam)                \
    INT(AttFileSaveMode)                     \
    INT(CompactAttFile)                      \
    TEXT(AttFileSaveFolder)                  \
    INT(CreateSubFolder)                     \
    INT(ExtractRecdAttFile)                  \
    INT(RenameAttFile)                       \
    TEXT(RenameAttFileRule)                  \
    /* script file and search engine */      \
    TEXT(ScriptFilePath)                     \
    TEXT(EngineURL)

class IOXSpiderSite : public IComObjBase {
public:
    ~IOXSpiderSite() override;

    ORVO_SPIDER_SITE_SETTINGS(ORVO_DECLARE_INT_SETTING, ORVO_DECLARE_TEXT_SETTING)

    // The text of the site's script file, set by the crawler; not part of the bag.
    virtual CString GetSiteScriptText() = 0;
    virtual void SetSiteScriptText(const wchar_t* text) = 0;
    // Run-time flag: 1 once the page-list URLs were generated in the current run.
    virtual int GetSitePageGenerated() = 0;
    virtual void SetSitePageGenerated(int value) = 0;
    // Run-time flag: 1 when a field uses automatic recognition.
    virtual int GetHasAutoRegField() = 0;
    virtual void SetHasAutoRegField(int value) = 0;

    // Releases every field and empties the list and the field index; 1.
    virtual int RemoveAllSiteFields() = 0;
    // The field rules in insertion order (fields appended here are not indexed).
    virtual CArray<ISpiderSiteField*>& GetSiteFields() = 0;
    // Moves every field to the sheet and re-indexes it; the number of fields.
    virtual int SetFieldsSheetID(int sheetId) = 0;
    // The field indexed under name and sheet (without case), or null.
    virtual ISpiderSiteField* FindSiteField(const wchar_t* name, int sheetId) = 0;
    // The field of that name and sheet, made (class 6002) and indexed when missing; null for an
    // empty name or when no field can be made (nothing changed then).
    virtual ISpiderSiteField* AddSiteField(const wchar_t* name, int fieldType, int sheetId) = 0;
    // 0 when no such field is indexed; else releases it and answers 1.
    virtual int RemoveSiteField(const wchar_t* name, int sheetId) = 0;
    // The search parameter of that name (without case) that LoadFromXML indexed, or null.
    virtual ISiteSearchParam* FindSearchParam(const wchar_t* name) = 0;

    // The site-rule XML form: 1 or 0; the XML text.
    virtual int LoadFromXML(const wchar_t* xml) = 0;
    virtual CString SaveToXML() = 0;

    // Empties the preset values, then stores each child of the document's root under its tag
    // name; 1, or 0 for empty or malformed text (the preset values then stay empty).
    virtual int LoadPresetValues(const wchar_t* xml) = 0;
    // The preset values, owned by the rule.
    virtual COXObject* GetPresetValues() = 0;
    // Records gathered since the last log-on; the crawler guards it with its own lock.
    virtual void SetLogonGatherCount(int count) = 0;
    virtual int GetLogonGatherCount() = 0;

    // The proxy pool, owned by the rule.
    virtual ISpiderProxies* GetSiteProxies() = 0;
    virtual CArray<ISpiderSitePage*>& GetSitePages() = 0;
    // Special-link parameters.
    virtual CArray<IExtractURLParam*>& GetExtrURLParams() = 0;
    // Site-page parameters.
    virtual CArray<IExtractURLParam*>& GetExtrPageParams() = 0;
    // Log-on parameters.
    virtual CArray<IExtractURLParam*>& GetExtrLogonParams() = 0;
    // Next-page parameters.
    virtual CArray<IExtractURLParam*>& GetExtrListParams() = 0;
    virtual CArray<ISpiderURLFilter*>& GetURLFilters() = 0;
    virtual CArray<ISpiderFieldFilter*>& GetRecdFieldFilters() = 0;
    virtual CArray<ISiteSearchParam*>& GetSiteSearchParams() = 0;
    // The non-empty pieces of ExtractAttFileParam between commas or semicolons, rebuilt by
    // InitProps.
    virtual CStringArray& GetAttFileExtList() = 0;

    // Each releases every item of its list and empties it (the search parameters also their
    // index); 1.
    virtual int RemoveAllSitePages() = 0;
    virtual int RemoveAllSearchParams() = 0;
    virtual int RemoveAllURLFilters() = 0;
    virtual int RemoveAllRecdFieldFilters() = 0;
    virtual int RemoveAllExtrURLParams() = 0;
    virtual int RemoveAllExtrPageParams() = 0;
    virtual int RemoveAllExtrListParams() = 0;
    virtual int RemoveAllExtrLogonParams() = 0;
};

namespace SpiderObjects {
// Every setting of the rule, in interface order.
inline constexpr SpiderSettingKey kSpiderSiteSettings[] = {
    ORVO_SPIDER_SITE_SETTINGS(ORVO_SETTING_INT_KEY, ORVO_SETTING_TEXT_KEY)};
}  // namespace SpiderObjects
