// ISysStatusDict: a status dictionary, the closed list of values of one status group; its entries
// are bags with "STATUSNAME" (the display text) and "SYSRESID" (the value). Its subsystem comes
// later: the operation has a neutral body, so a test double overrides what it needs.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoPlatform/core/String.h"
#include "OvComClient/metadata/IComObjBase.h"

class ISysStatusDict : public IComObjBase {
public:
    ~ISysStatusDict() override;

    // text = the display text of the entry whose value is value: 1; empty text and 0 when no
    // entry has it. Neutral: empty text, 0.
    virtual int GetItemExprValue(CString& text, int value) {
        (void)value;
        text.Empty();
        return 0;
    }
};
