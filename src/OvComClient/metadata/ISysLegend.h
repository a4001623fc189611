// ISysLegend: a legend, one row of SysLegend (class id 1002; the metadata object reads LegendType,
// LegendShape, LegendName, LegendID and LegendPos) merged with its LegendShape document. It turns
// its id into images kept in two process-wide caches (bitmaps and icons) that are never emptied:
// the images answered are never freed, and a failed load is cached as null. Operations in the
// interface's fixed order: IsLegendValid, GetLegendBitmap, GetLegendIcon, then the properties.
//
// LegendPos 1: the image is stored in the database (column Legend); otherwise it is the file
// FileName of the application folder. LegendType 2: icons are made from the bitmap; 6: the
// stored image is PNG and icons are made from the bitmap.
// The destructor is defined in the common library, so the type has one identity in the process.
#pragma once

#include "OrvoPlatform/core/String.h"
#include "OvComClient/metadata/DescriptorProps.h"
#include "OvComClient/metadata/IComObjBase.h"

class COXLegendImage;

// clang-format off
#define ORVO_SYSLEGEND_PROPS(X) \
    X(Int, LegendID) \
    X(Text, LegendName) \
    X(Text, LegendShape) \
    X(Int, LegendType) \
    X(Int, LegendPos) \
    X(Text, FileName) \
    X(Text, FontFile) \
    X(Text, FontName) \
    X(Text, CharName) \
    X(Int, FontIndex)
// clang-format on

class ISysLegend : public IComObjBase {
public:
    ~ISysLegend() override;

    // 0 whatever it is given.
    virtual int IsLegendValid(int value) {
        (void)value;
        return 0;
    }
    // The legend's bitmap; null when there is none. Owned by the process-wide cache.
    virtual const COXLegendImage* GetLegendBitmap() { return nullptr; }
    // The legend's icon at the size; null when there is none. Owned by the process-wide cache.
    virtual const COXLegendImage* GetLegendIcon(int width, int height) {
        (void)width, (void)height;
        return nullptr;
    }
    ORVO_SYSLEGEND_PROPS(ORVO_DECLARE_GETTER)
};
