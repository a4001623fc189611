// IExtractURLParam: one named value taken from a page for a URL, a post or a log-on form (class
// id 6005), owned by its rule. ValueSource codes depend on the list that holds it.
#pragma once

#include "OrvoPlatform/core/String.h"
#include "OvComClient/metadata/IComObjBase.h"
#include "OvSpiderMod/siterule/SettingAccessors.h"

// The settings in interface order.
#define ORVO_EXTRACT_URL_PARAM_SETTINGS(INT, TEXT) \
    TEXT(ParamName)                                \
    INT(ValueSource)                               \
    TEXT(ExtractPreFix)                            \
    INT(IncludePreFix)                             \
    TEXT(ExtractSubFix)                            \
    INT(IncludeSubFix)

class IExtractURLParam : public IComObjBase {
public:
    ~IExtractURLParam() override;

    ORVO_EXTRACT_URL_PARAM_SETTINGS(ORVO_DECLARE_INT_SETTING, ORVO_DECLARE_TEXT_SETTING)
};

namespace SpiderObjects {
// Every setting, in interface order.
inline constexpr SpiderSettingKey kExtractURLParamSettings[] = {
    ORVO_EXTRACT_URL_PARAM_SETTINGS(ORVO_SETTING_INT_KEY, ORVO_SETTING_TEXT_KEY)};
}  // namespace SpiderObjects
