// ISysStatusBarPane: a pane of a status bar, a row of SysStatusPane merged with its IndicatorProp
// document. Column getters in the interface's fixed order; colours are the stored integers.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoPlatform/core/String.h"
#include "OvComClient/metadata/DescriptorProps.h"
#include "OvComClient/metadata/IComObjBase.h"

// clang-format off
#define ORVO_SYSSTATUSBARPANE_PROPS(X) \
    X(Int, IndicatorID) \
    X(Text, IndicatorCode) \
    X(Text, IndicatorName) \
    X(Text, IndicatorText) \
    X(Text, IndicatorProp) \
    X(Int, Stretch) \
    X(Int, Normal) \
    X(Int, Noborders) \
    X(Int, Width) \
    X(Int, UseTextColor) \
    X(Int, TextColor) \
    X(Int, UseBkgndColor) \
    X(Int, BkgndColor) \
    X(Int, UseLegend) \
    X(Int, LegendID) \
    X(Text, Tooltip) \
    X(Int, TextAlign) \
    X(Int, FontBold) \
    X(Int, PowerID) \
    X(Int, EnableProgressBar) \
    X(Int, RangeMin) \
    X(Int, RangeMax) \
    X(Int, DisplayText) \
    X(Int, ProgressBkgndColor) \
    X(Int, ProgressFillColor) \
    X(Int, ProgressTextColor) \
    X(Text, DBKActInsIDs) \
    X(Int, VisibleControl) \
    X(Text, VisibleExpress) \
    X(Int, EnableControl) \
    X(Text, EnableExpress)
// clang-format on

class ISysStatusBarPane : public IComObjBase {
public:
    ~ISysStatusBarPane() override;

    ORVO_SYSSTATUSBARPANE_PROPS(ORVO_DECLARE_GETTER)
};
