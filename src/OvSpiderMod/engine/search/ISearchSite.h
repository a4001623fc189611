// ISearchSite: one search site of the search engine (class id 6102): the query models, the marks
// that cut a result page into blocks and a block into address and title, its extra fields, the
// encodings of the search parameters it uses and the models of its further result pages.
//
// The site owns its fields. A site is filled before it is handed to an engine; afterwards
// concurrent searches only read it.
#pragma once

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"
#include "OvComClient/metadata/IComObjBase.h"
#include "OvSpiderMod/siterule/SettingAccessors.h"

class ISearchField;

// The settings in interface order. Parameter places in the three models are names between two
// "@" signs.
#define ORVO_SEARCH_SITE_SETTINGS(INT, TEXT) \
    INT(SiteID)                              \
    TEXT(SiteName)                           \
    TEXT(SearchURL)                          \
    TEXT(SearchRequest)                      \
    TEXT(SearchPostData)                     \
    TEXT(BlockPreFix)                        \
    TEXT(BlockSubFix)                        \
    TEXT(BlockKeyword)                       \
    TEXT(HrefPreFix)                         \
    TEXT(HrefSubFix)                         \
    TEXT(TitlePreFix)                        \
    TEXT(TitleSubFix)                        \
    INT(TitleIncPreFix)                      \
    INT(TitleIncSubFix)

// A further result page: an address model (page ranges such as "{2,5}" allowed) and its post-data
// model.
struct SearchPageModel {
    CString address;
    CString postData;
};

class ISearchSite : public IComObjBase {
public:
    // Upper-cased parameter name -> encoding mode (COvSpiderHelper::EncodeString).
    using ParamEncodeMap = CMap<CString, const wchar_t*, int, int>;

    ~ISearchSite() override;

    ORVO_SEARCH_SITE_SETTINGS(ORVO_DECLARE_INT_SETTING, ORVO_DECLARE_TEXT_SETTING)

    // The fields in the order they were added; owned by the site.
    virtual CArray<ISearchField*>& GetSearchFields() = 0;
    // The field of that name without case; null when none or the name is empty.
    virtual ISearchField* FindSearchField(const wchar_t* name) = 0;
    // A field of the nine mark settings (no KeepHtml, so its values lose their tags), through the
    // bag form below.
    virtual ISearchField* AddSearchField(const wchar_t* name, const wchar_t* prefix, const wchar_t* suffix,
                                         int includePrefix, int includeSuffix, const wchar_t* backupPrefix,
                                         const wchar_t* backupSuffix, int includeBackupPrefix,
                                         int includeBackupSuffix) = 0;
    // A new field (class 6101 from the application's class registry) loaded from the bag and
    // appended; null when the bag's FieldName is empty, a field of that name exists or the class
    // cannot be made.
    virtual ISearchField* AddSearchField(COXObject* bag) = 0;
    virtual int HasSearchField(const wchar_t* name) = 0;
    // Removes and releases the field; 1 when it was found.
    virtual int RemoveSearchField(const wchar_t* name) = 0;
    // Releases every field, last first.
    virtual int RemoveAllSearchFields() = 0;
    // Sets the encoding mode of a search parameter; 0 for an empty name. Parameters without a
    // mode are not put into the site's models.
    virtual int SetParamEncode(const wchar_t* name, int mode) = 0;
    // Appends a further result page; 0 for an empty address model.
    virtual int AddPageModel(const wchar_t* address, const wchar_t* postData) = 0;
    virtual ParamEncodeMap& GetParamEncodes() = 0;
    virtual CArray<SearchPageModel>& GetPageModels() = 0;
};
