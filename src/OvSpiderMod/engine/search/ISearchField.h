// ISearchField: one extra field rule of a search site (class id 6101), owned by its site. The
// value is the text between PreFix and SubFix inside a result block, else between BackupPreFix and
// BackupSubFix; it is stored under FieldName, without tags and trimmed unless KeepHtml is 1.
#pragma once

#include "OrvoPlatform/core/String.h"
#include "OvComClient/metadata/IComObjBase.h"
#include "OvSpiderMod/siterule/SettingAccessors.h"

// The settings in interface order.
#define ORVO_SEARCH_FIELD_SETTINGS(INT, TEXT) \
    TEXT(FieldName)                           \
    INT(KeepHtml)                             \
    TEXT(PreFix)                              \
    TEXT(SubFix)                              \
    INT(IncPreFix)                            \
    INT(IncSubFix)                            \
    TEXT(BackupPreFix)                        \
    TEXT(BackupSubFix)                        \
    INT(IncBackupPreFix)                      \
    INT(IncBackupSubFix)

class ISearchField : public IComObjBase {
public:
    ~ISearchField() override;

    ORVO_SEARCH_FIELD_SETTINGS(ORVO_DECLARE_INT_SETTING, ORVO_DECLARE_TEXT_SETTING)
};
