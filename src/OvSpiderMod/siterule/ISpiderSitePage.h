// ISpiderSitePage: one page model of a site's list pages (class id 6004), owned by its rule.
// Not thread-safe beyond CComObjBag's readings.
#pragma once

#include "OrvoPlatform/core/String.h"
#include "OvComClient/metadata/IComObjBase.h"
#include "OvSpiderMod/siterule/SettingAccessors.h"

// The settings in interface order.
#define ORVO_SPIDER_SITE_PAGE_SETTINGS(INT, TEXT) \
    TEXT(PageURL)                                 \
    INT(SpiderAction)                             \
    TEXT(RequestHeader)                           \
    TEXT(PostData)

class ISpiderSitePage : public IComObjBase {
public:
    ~ISpiderSitePage() override;

    ORVO_SPIDER_SITE_PAGE_SETTINGS(ORVO_DECLARE_INT_SETTING, ORVO_DECLARE_TEXT_SETTING)
};

namespace SpiderObjects {
// Every setting, in interface order.
inline constexpr SpiderSettingKey kSpiderSitePageSettings[] = {
    ORVO_SPIDER_SITE_PAGE_SETTINGS(ORVO_SETTING_INT_KEY, ORVO_SETTING_TEXT_KEY)};
}  // namespace SpiderObjects
