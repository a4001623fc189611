// CWxImageList: the image list the core passes around and deletes (CImageList), over a
// wxImageList that windows draw from.
//
// Thread safety: GUI thread only.
#pragma once

#include <wx/imaglist.h>

#include "OrvoPlatform/core/ImageList.h"

class CWxImageList : public CImageList {
public:
    CWxImageList(int width, int height) : m_list(width, height, true) {}
    ~CWxImageList() override;

    wxImageList& GetWxList() { return m_list; }
    // The index of the added image, -1 when it cannot be added.
    int Add(const wxBitmap& bitmap);
    int GetImageCount() const { return m_list.GetImageCount(); }

private:
    wxImageList m_list;
};
