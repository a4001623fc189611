// ISpiderSiteField: one field rule (class id 6002): how one column of the target sheet is filled.
// Owned by its rule; the field owns its label words and releases them with itself.
#pragma once

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"
#include "OvComClient/metadata/IComObjBase.h"
#include "OvSpiderMod/siterule/SettingAccessors.h"

class ISpiderLabelWord;

namespace SpiderObjects {
// One find/replace step of a field value; a non-zero mode makes the find text a pattern.
struct _tagFindReplaceItem {
    CString m_strFindStr;
    CString m_strReplaceStr;
    int m_nRegExprMode = 0;
};
}  // namespace SpiderObjects

// The settings in interface order.
#define ORVO_SPIDER_SITE_FIELD_SETTINGS(INT, TEXT) \
    INT(SheetID)                                   \
    TEXT(FieldName)                                \
    INT(FieldType)                                 \
    INT(ExtractFieldMethod)                        \
    TEXT(ExtractParam1)                            \
    TEXT(ExtractParam2)                            \
    INT(IncludePreFix)                             \
    INT(IncludeSubFix)                             \
    INT(ExtractFieldAtt)                           \
    INT(CombinNextPage)                            \
    INT(FieldValueIsAtt)                           \
    INT(TrimFieldValue)                            \
    TEXT(DefaultValue)                             \
    TEXT(ExtractScript)                            \
    TEXT(BackupExtractParam1)                      \
    TEXT(BackupExtractParam2)                      \
    INT(BackupIncludePreFix)                       \
    INT(BackupIncludeSubFix)                       \
    INT(KeepHtmlTag)                               \
    TEXT(HtmlTagKeep)                              \
    TEXT(HtmlAttrKeep)                             \
    INT(SpecialTrim)                               \
    INT(SpecialType)                               \
    INT(InterceptParam1)                           \
    INT(InterceptParam2)                           \
    INT(PreFixFieldVal)                            \
    TEXT(FieldValPreFix)                           \
    INT(SubFixFieldVal)                            \
    TEXT(FieldValSubFix)                           \
    INT(SeprateField)                              \
    INT(ExtractOneOnly)                            \
    TEXT(TrimLeftStr)                              \
    TEXT(TrimRightStr)                             \
    INT(FieldEncode)                               \
    INT(EncodeMethod)                              \
    INT(RequeryValue)                              \
    TEXT(RequeryURL)                               \
    TEXT(RequeryRequest)                           \
    TEXT(RequeryPostData)                          \
    INT(RequeryExtrMthd)                           \
    TEXT(RequeryExtrParam1)                        \
    TEXT(RequeryExtrParam2)                        \
    INT(RequeryExtrIncPreFix)                      \
    INT(RequeryExtrIncSubFix)                      \
    TEXT(RequeryBackupExtrParam1)                  \
    TEXT(RequeryBackupExtrParam2)                  \
    INT(RequeryBackupExtrIncPreFix)                \
    INT(RequeryBackupExtrIncSubFix)

class ISpiderSiteField : public IComObjBase {
public:
    ~ISpiderSiteField() override;

    ORVO_SPIDER_SITE_FIELD_SETTINGS(ORVO_DECLARE_INT_SETTING, ORVO_DECLARE_TEXT_SETTING)

    // The find/replace steps, which callers fill directly.
    virtual CArray<SpiderObjects::_tagFindReplaceItem>& GetFindReplaceItems() = 0;
    // The label words; a word appended here is owned by the field.
    virtual CArray<ISpiderLabelWord*>& GetLabelWords() = 0;
    // Releases every label word and empties the list; 1.
    virtual int RemoveAllLabelWords() = 0;
};

namespace SpiderObjects {
// Every setting, in interface order.
inline constexpr SpiderSettingKey kSpiderSiteFieldSettings[] = {
    ORVO_SPIDER_SITE_FIELD_SETTINGS(ORVO_SETTING_INT_KEY, ORVO_SETTING_TEXT_KEY)};
}  // namespace SpiderObjects
