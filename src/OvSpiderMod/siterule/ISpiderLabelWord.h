// ISpiderLabelWord: one keyword mark of a field (class id 6008), owned by its field. Colours are
// Windows colour values (red in the low byte). InitProps computes the colour texts and splits
// Keywords as a record filter does, keeping the case.
#pragma once

#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OrvoPlatform/core/String.h"
#include "OvComClient/metadata/IComObjBase.h"
#include "OvSpiderMod/siterule/SettingAccessors.h"

// The settings in interface order.
#define ORVO_SPIDER_LABEL_WORD_SETTINGS(INT, TEXT) \
    TEXT(Keywords)                                 \
    INT(TextColor)                                 \
    INT(BackColor)

class ISpiderLabelWord : public IComObjBase {
public:
    ~ISpiderLabelWord() override;

    ORVO_SPIDER_LABEL_WORD_SETTINGS(ORVO_DECLARE_INT_SETTING, ORVO_DECLARE_TEXT_SETTING)

    // "RRGGBB" of TextColor and BackColor as InitProps found them.
    virtual CString GetTextColorHex() = 0;
    virtual CString GetBackColorHex() = 0;
    // The single keywords and the keyword groups, in the order of the text; owned by the word.
    virtual CStringArray& GetKeywordList() = 0;
    virtual CStringArrayArray& GetKeywordGroups() = 0;
};

namespace SpiderObjects {
// Every setting, in interface order.
inline constexpr SpiderSettingKey kSpiderLabelWordSettings[] = {
    ORVO_SPIDER_LABEL_WORD_SETTINGS(ORVO_SETTING_INT_KEY, ORVO_SETTING_TEXT_KEY)};
}  // namespace SpiderObjects
