// _tagOBJDRAGGINGCONTEXT: the drag record of the list and tree controls. The application keeps
// its own copy of the drag in progress (COXAppBase::StartObjectDragging); the image list belongs
// to the drag and is deleted when the drag ends.
#pragma once

class CWnd;
class CImageList;

struct _tagOBJDRAGGINGCONTEXT {
    // The kind of drag.
    int nContextID = 0;
    CWnd* pSourceWnd = nullptr;
    CImageList* pDragImages = nullptr;
    int nHotSpotX = 0;
    int nHotSpotY = 0;
    // Set by the application while the drag is in progress.
    int bDragging = 0;
};
