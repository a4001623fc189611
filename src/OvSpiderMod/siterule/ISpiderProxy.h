// ISpiderProxy: one proxy server of a site's pool (class id 6003), owned by the pool. InitProps
// computes ProxyHash, the proxy's identity: "%s:%d%s:%s" of server, port, user name and the
// SHA-1 hash of the password (COXDataEncrypt::MakeStringHash, empty for an empty password), so
// the password itself is stored only under ProxyUserPswd.
#pragma once

#include "OrvoPlatform/core/String.h"
#include "OvComClient/metadata/IComObjBase.h"
#include "OvSpiderMod/siterule/SettingAccessors.h"

// The settings in interface order.
#define ORVO_SPIDER_PROXY_SETTINGS(INT, TEXT) \
    TEXT(ProxyHash)                           \
    TEXT(ProxyServer)                         \
    INT(ProxyPort)                            \
    TEXT(ProxyUserName)                       \
    TEXT(ProxyUserPswd)                       \
    INT(ProxyNeedAuth)

class ISpiderProxy : public IComObjBase {
public:
    ~ISpiderProxy() override;

    ORVO_SPIDER_PROXY_SETTINGS(ORVO_DECLARE_INT_SETTING, ORVO_DECLARE_TEXT_SETTING)
};

namespace SpiderObjects {
// Every setting, in interface order.
inline constexpr SpiderSettingKey kSpiderProxySettings[] = {
    ORVO_SPIDER_PROXY_SETTINGS(ORVO_SETTING_INT_KEY, ORVO_SETTING_TEXT_KEY)};
}  // namespace SpiderObjects
