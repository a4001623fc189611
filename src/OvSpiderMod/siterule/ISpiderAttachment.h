// ISpiderAttachment: one file linked from a gathered record. InitProps copies the row, then merges
// the property document of AttFileProp over it (an unreadable document is logged by the parser
// and adds nothing). One thread builds and uses an attachment.
#pragma once

#include "OrvoPlatform/core/String.h"
#include "OvComClient/metadata/IComObjBase.h"
#include "OvSpiderMod/siterule/SettingAccessors.h"

// The settings in interface order.
#define ORVO_SPIDER_ATTACHMENT_SETTINGS(INT, TEXT) \
    INT(AttID)                                     \
    INT(RecordID)                                  \
    INT(SheetID)                                   \
    INT(AttType)                                   \
    TEXT(AttName)                                  \
    TEXT(FileName)                                 \
    TEXT(SavePath)                                 \
    TEXT(FileURL)                                  \
    INT(CompactFlag)                               \
    INT(SaveMethod)                                \
    INT(DownloadStatus)                            \
    INT(DownloadIndex)                             \
    TEXT(RecordCode)                               \
    TEXT(SheetTitle)                               \
    INT(InnerField)                                \
    TEXT(RefererURL)                               \
    TEXT(ProxyServer)                              \
    INT(ProxyPort)                                 \
    TEXT(ProxyUserName)                            \
    TEXT(ProxyUserPswd)                            \
    TEXT(AttFileProp)

class ISpiderAttachment : public IComObjBase {
public:
    ~ISpiderAttachment() override;

    ORVO_SPIDER_ATTACHMENT_SETTINGS(ORVO_DECLARE_INT_SETTING, ORVO_DECLARE_TEXT_SETTING)
};

namespace SpiderObjects {
// Every setting, in interface order.
inline constexpr SpiderSettingKey kSpiderAttachmentSettings[] = {
    ORVO_SPIDER_ATTACHMENT_SETTINGS(ORVO_SETTING_INT_KEY, ORVO_SETTING_TEXT_KEY)};
}  // namespace SpiderObjects
