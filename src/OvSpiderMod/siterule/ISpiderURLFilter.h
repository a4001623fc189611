// ISpiderURLFilter: one link filter (class id 6006), owned by its rule. InitProps splits
// FilterKeywords, lower-cased by ASCII, into single keywords and keyword groups (blanks part the
// pieces, a piece with commas is a group); the setting itself keeps its text.
#pragma once

#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoPlatform/core/String.h"
#include "OvComClient/metadata/IComObjBase.h"
#include "OvSpiderMod/siterule/SettingAccessors.h"

// The settings in interface order.
#define ORVO_SPIDER_URL_FILTER_SETTINGS(INT, TEXT) \
    INT(FilterPosition)                            \
    INT(FilterOperater)                            \
    TEXT(FilterKeywords)                           \
    INT(FilterAction)

class ISpiderURLFilter : public IComObjBase {
public:
    ~ISpiderURLFilter() override;

    ORVO_SPIDER_URL_FILTER_SETTINGS(ORVO_DECLARE_INT_SETTING, ORVO_DECLARE_TEXT_SETTING)

    // The single keywords (any one matches) and the groups (all words of one match), in the
    // order of the text; owned by the filter.
    virtual CStringArray& GetKeywordList() = 0;
    virtual CStringArrayArray& GetKeywordGroups() = 0;
};

namespace SpiderObjects {
// Every setting, in interface order.
inline constexpr SpiderSettingKey kSpiderURLFilterSettings[] = {
    ORVO_SPIDER_URL_FILTER_SETTINGS(ORVO_SETTING_INT_KEY, ORVO_SETTING_TEXT_KEY)};
}  // namespace SpiderObjects
