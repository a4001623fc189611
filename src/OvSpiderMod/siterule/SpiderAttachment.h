// CSpiderAttachment: a file linked from a gathered record, made directly (by the attachment array
// among others) or by class. One thread builds and uses an attachment.
#pragma once

#include "OrvoPlatform/core/RuntimeClass.h"
#include "OvComClient/metadata/ComObjBag.h"
#include "OvSpiderMod/siterule/ISpiderAttachment.h"

namespace SpiderObjects {

class CSpiderAttachment : public CComObjBag<ISpiderAttachment> {
    DECLARE_DYNCREATE(CSpiderAttachment)

public:
    // Empties the bag, copies the row, then merges the AttFileProp document over it; 1.
    int InitProps(COXObject* row) override {
        LoadRowAndDocument(row, L"AttFileProp");
        return 1;
    }

    ORVO_SPIDER_ATTACHMENT_SETTINGS(ORVO_DEFINE_INT_SETTING, ORVO_DEFINE_TEXT_SETTING)
};

}  // namespace SpiderObjects
