// CSysLegend: a legend (ISysLegend, class id 1002). Loading copies the row over the bag and merges
// LegendShape. Images come from the process-wide caches of SysLegend.cpp: each cache has one lock
// over its lookup, load and insert, so a key is made once; the icon cache does not hold its lock
// while the bitmap cache reads. Stored bytes and files are decoded in memory; nothing is written.
// A FileName is relative to the application folder ("\" reads as "/"); one that leaves the
// folder once ".." is resolved loads nothing.
#pragma once

#include "OrvoPlatform/core/RuntimeClass.h"
#include "OvComClient/metadata/ComObjBag.h"
#include "OvComClient/metadata/ISysLegend.h"

class CSysLegend : public CComObjBag<ISysLegend> {
    DECLARE_DYNCREATE(CSysLegend)

public:
    int InitProps(COXObject* row) override {
        LoadRowAndDocument(row, L"LegendShape", false);
        return 1;
    }
    int IsLegendValid(int value) override {
        (void)value;
        return 0;
    }
    const COXLegendImage* GetLegendBitmap() override;
    const COXLegendImage* GetLegendIcon(int width, int height) override;
    ORVO_SYSLEGEND_PROPS(ORVO_DEFINE_GETTER)
};
