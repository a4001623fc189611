// CImageList: the image list of a drag or a control. The headless core only passes it around and
// deletes it; the GUI layer derives the list it draws from this class.
#pragma once

class CImageList {
public:
    CImageList() = default;
    virtual ~CImageList();
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;
};
