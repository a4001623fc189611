/*
 * Adds valid bitmaps to the wx list and answers -1 for invalid ones.
 */
#include "OrvoPlatform/gui/WxImageList.h"

CWxImageList::~CWxImageList() = default;

int CWxImageList::Add(const wxBitmap& bitmap) {
    if (!bitmap.IsOk())
        return -1;
    return m_list.Add(bitmap);
}
