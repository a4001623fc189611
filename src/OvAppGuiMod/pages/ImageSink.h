// IImageSink: the image list a view shows row, cell and header images from. The headless core
// adds legend pictures and takes indexes back; the windows hold a wxImageList behind it, tests a
// recording sink.
#pragma once

#include "OrvoPlatform/core/WinTypes.h"

class COXLegendImage;

class IImageSink {
public:
    virtual ~IImageSink() = default;
    // The new image's index, -1 when it cannot be added. The image stays the caller's.
    virtual int Add(const COXLegendImage* image) = 0;
    // Puts the image at index; false for an index the list lacks.
    virtual bool Replace(int index, const COXLegendImage* image) = 0;
    // An icon handle an act answered (the handle stays the act's); its index or -1.
    virtual int AddIcon(HICON icon) = 0;
    virtual bool ReplaceIcon(int index, HICON icon) = 0;
    // The module's own icon of a resource id (8000, 8001) appended; its index or -1.
    virtual int AddResourceIcon(int resourceId) = 0;
    virtual void RemoveAll() = 0;
    virtual int GetCount() const = 0;
};
