// ISiteSearchParam: one placeholder of a search-engine rule (class id 6013), owned by its rule.
#pragma once

#include "OrvoPlatform/core/String.h"
#include "OvComClient/metadata/IComObjBase.h"
#include "OvSpiderMod/siterule/SettingAccessors.h"

// The settings in interface order.
#define ORVO_SITE_SEARCH_PARAM_SETTINGS(INT, TEXT) \
    TEXT(ParamName)                                \
    INT(EncodeMethod)                              \
    TEXT(ParamValue)                               \
    TEXT(ParamOptions)                             \
    INT(SelectOption)

class ISiteSearchParam : public IComObjBase {
public:
    ~ISiteSearchParam() override;

    ORVO_SITE_SEARCH_PARAM_SETTINGS(ORVO_DECLARE_INT_SETTING, ORVO_DECLARE_TEXT_SETTING)
};

namespace SpiderObjects {
// Every setting, in interface order.
inline constexpr SpiderSettingKey kSiteSearchParamSettings[] = {
    ORVO_SITE_SEARCH_PARAM_SETTINGS(ORVO_SETTING_INT_KEY, ORVO_SETTING_TEXT_KEY)};
}  // namespace SpiderObjects
