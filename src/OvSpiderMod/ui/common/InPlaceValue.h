// SpiderUi::IInPlaceValue: an in-place panel's value for its hosting card control. The panel's
// handle is its window target, so SendMessage from any thread runs on the GUI thread: 0x1419
// writes GetInPlaceValue into the CString that lParam points to (lParam 0 ignored; answers 0),
// 0x141A calls ResetInPlaceValue.
#pragma once

#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

namespace SpiderUi {

constexpr UINT kGetValueMessage = 0x1419;
constexpr UINT kSetValueMessage = 0x141A;

class IInPlaceValue {
public:
    virtual ~IInPlaceValue() = default;
    virtual CString GetInPlaceValue() = 0;
    virtual void ResetInPlaceValue() = 0;

    // Answers the two messages; true when the message was one of them.
    bool HandleValueMessage(UINT message, LPARAM lParam) {
        if (message == kGetValueMessage) {
            if (lParam)
                *reinterpret_cast<CString*>(lParam) = GetInPlaceValue();
            return true;
        }
        if (message == kSetValueMessage) {
            ResetInPlaceValue();
            return true;
        }
        return false;
    }
};

}  // namespace SpiderUi
