// ISysToolBarBtn: a button of a tool bar, a row of SYSTOOLBARBTN merged with its ButtonProp
// document. Column getters in the interface's fixed order.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoPlatform/core/String.h"
#include "OvComClient/metadata/DescriptorProps.h"
#include "OvComClient/metadata/IComObjBase.h"

// clang-format off
#define ORVO_SYSTOOLBARBTN_PROPS(X) \
    X(Int, ButtonID) \
    X(Int, ParentID) \
    X(Int, ToolBarID) \
    X(Int, LegendID) \
    X(Int, PowerID) \
    X(Int, ButtonType) \
    X(Text, ButtonCode) \
    X(Text, ButtonName) \
    X(Text, ButtonProp) \
    X(Int, ButtonWidth) \
    X(Int, Visible) \
    X(Text, BtnActInsIDs) \
    X(Text, BtnToolTip) \
    X(Int, BtnShowText) \
    X(Text, ButtonText) \
    X(Int, ButtonMenuID) \
    X(Int, VisibleControl) \
    X(Text, VisibleExpress) \
    X(Int, EnableControl) \
    X(Text, EnableExpress) \
    X(Int, CheckControl) \
    X(Text, CheckExpress) \
    X(Int, RadioControl) \
    X(Text, RadioExpress)
// clang-format on

class ISysToolBarBtn : public IComObjBase {
public:
    ~ISysToolBarBtn() override;

    ORVO_SYSTOOLBARBTN_PROPS(ORVO_DECLARE_GETTER)
};
