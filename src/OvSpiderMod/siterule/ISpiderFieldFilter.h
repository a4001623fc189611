// ISpiderFieldFilter: one record filter on a gathered record's field (class id 6007), owned by its
// rule. InitProps splits FilterKeywords as a URL filter does, keeping the case.
#pragma once

#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoPlatform/core/String.h"
#include "OvComClient/metadata/IComObjBase.h"
#include "OvSpiderMod/siterule/SettingAccessors.h"

// The settings in interface order.
#define ORVO_SPIDER_FIELD_FILTER_SETTINGS(INT, TEXT) \
    TEXT(FieldName)                                  \
    INT(FilterOperater)                              \
    TEXT(FilterKeywords)                             \
    INT(SaveAction)

class ISpiderFieldFilter : public IComObjBase {
public:
    ~ISpiderFieldFilter() override;

    ORVO_SPIDER_FIELD_FILTER_SETTINGS(ORVO_DECLARE_INT_SETTING, ORVO_DECLARE_TEXT_SETTING)

    // The single keywords and the keyword groups, in the order of the text; owned by the filter.
    virtual CStringArray& GetKeywordList() = 0;
    virtual CStringArrayArray& GetKeywordGroups() = 0;
};

namespace SpiderObjects {
// Every setting, in interface order.
inline constexpr SpiderSettingKey kSpiderFieldFilterSettings[] = {
    ORVO_SPIDER_FIELD_FILTER_SETTINGS(ORVO_SETTING_INT_KEY, ORVO_SETTING_TEXT_KEY)};
}  // namespace SpiderObjects
