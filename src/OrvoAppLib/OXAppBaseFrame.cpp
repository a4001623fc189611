// COXAppBase: the link to the main frame and the object drag.
#include "OrvoAppLib/IGuiHost.h"
#include "OrvoAppLib/OXAppBase.h"
#include "OrvoAppLib/OXMainFrameHandler.h"

// Links the application object to its main frame and holds the state of one object drag. The host
// is asked for a frame first; a negative answer makes this code build, attach and own a handler,
// while 0 is passed on as failure and a positive value becomes 1. The functions here read and set
// m_pFrame under m_frameLock, and the posting ones keep the lock until the message is posted. The
// drag functions share m_dragContext without a lock, and its bDragging flag decides what the
// queries answer.
int COXAppBase::CreateMDIMainFrame(UINT resourceId) {
    int created = GetGuiHost()->CreateMainFrame(this, resourceId);
    if (created >= 0)
        return created ? 1 : 0;
    auto frame = std::make_unique<COXMainFrameHandler>(this);
    // Attaching first moves an earlier owned handler out and destroys it inside this call, so
    // m_ownedFrame is empty when the new one is stored.
    AttachMainFrame(frame.get());
    m_ownedFrame = std::move(frame);
    return 1;
}

void COXAppBase::AttachMainFrame(COXMainFrameHandler* frame) {
    std::unique_ptr<COXMainFrameHandler> replaced;
    {
        ScopedLock<CMutex> lock(m_frameLock);
        m_pFrame = frame;
        // Attaching another frame, or null, ends the ownership; attaching the owned frame again
        // keeps it.
        if (m_ownedFrame && m_ownedFrame.get() != frame)
            replaced = std::move(m_ownedFrame);
    }
    // Destroyed outside the lock: its destructor detaches through this function.
}

COXMainFrameHandler* COXAppBase::GetMainFrame() {
    ScopedLock<CMutex> lock(m_frameLock);
    return m_pFrame;
}

void COXAppBase::BeforeQuitAppalition() {}

CString COXAppBase::GetExitWorkNote() {
    return CString();
}

HWND COXAppBase::GetMainWindow() {
    {
        ScopedLock<CMutex> lock(m_frameLock);
        // An attached frame without a view gives null; the host is asked only when no frame is
        // attached.
        if (m_pFrame)
            return m_pFrame->GetView() ? m_pFrame->GetView()->GetWindowHandle() : nullptr;
    }
    return GetGuiHost()->GetMainWindow();
}

void COXAppBase::ShowPopupMesage(const wchar_t* text) {
    ScopedLock<CMutex> lock(m_frameLock);
    // The message may be handled after the caller's text is gone, so it carries a heap copy whose
    // ownership leaves with it.
    if (m_pFrame)
        m_pFrame->PostFrameMessage(COXMainFrameHandler::kPopupMessage, 0,
                                   reinterpret_cast<LPARAM>(new CString(text ? text : L"")));
}

void COXAppBase::PostMDIMainFrameHandle(const wchar_t* actInstIds, COXObject* args) {
    if (!actInstIds || !*actInstIds)
        return;
    ScopedLock<CMutex> lock(m_frameLock);
    if (!m_pFrame)
        return;
    // Null args still post a bag, an empty one.
    auto* bag = new COXObject;
    if (args)
        bag->Append(*args);
    m_pFrame->PostFrameMessage(COXMainFrameHandler::kActInstMessage,
                               reinterpret_cast<WPARAM>(new CString(actInstIds)),
                               reinterpret_cast<LPARAM>(bag));
}

CFrameWnd* COXAppBase::CreateFrameDirect(HINSTANCE module, UINT resourceId, CRuntimeClass* frameClass,
                                         const wchar_t* contextXml) {
    COXMainFrameHandler* frame = GetMainFrame();
    IOXFrameView* view = frame ? frame->GetView() : nullptr;
    return view ? view->CreateFrameDirect(module, resourceId, frameClass, contextXml) : nullptr;
}

CWnd* COXAppBase::CreateFrameDockBar(HINSTANCE module, CRuntimeClass* barClass, const wchar_t* caption,
                                     DWORD dockStyle, CRect* rect, const wchar_t* text) {
    COXMainFrameHandler* frame = GetMainFrame();
    IOXFrameView* view = frame ? frame->GetView() : nullptr;
    return view ? view->CreateFrameDockBar(module, barClass, caption, dockStyle, rect, text) : nullptr;
}

// ---- Dragging ----

int COXAppBase::StartObjectDragging(_tagOBJDRAGGINGCONTEXT& context) {
    // A running drag must end before its context is overwritten, or its image list would be lost
    // without EndObjectDrag.
    EndObjectDragging();
    m_dragContext = context;
    // The caller's copy may carry a set flag; it counts only once the host has begun the drag.
    m_dragContext.bDragging = 0;
    if (!m_dragContext.pDragImages || !m_dragContext.pSourceWnd)
        return 0;
    GetGuiHost()->BeginObjectDrag(m_dragContext.pDragImages, m_dragContext.nHotSpotX,
                                  m_dragContext.nHotSpotY);
    m_dragContext.bDragging = 1;
    return 1;
}

int COXAppBase::EndObjectDragging() {
    if (!m_dragContext.bDragging || !m_dragContext.pDragImages)
        return 0;
    // The context is cleared before the host is called, so a nested call finds no drag and returns
    // 0.
    CImageList* images = m_dragContext.pDragImages;
    m_dragContext.pDragImages = nullptr;
    m_dragContext.bDragging = 0;
    GetGuiHost()->EndObjectDrag(images);
    return 1;
}

int COXAppBase::IsDraggingTarget(int contextId) {
    return m_dragContext.bDragging && m_dragContext.nContextID == contextId ? 1 : 0;
}

// Either match is enough: for a drag of context 7 from window A, (7, B) and (9, A) give 1 and (9,
// B) gives 0.
int COXAppBase::IsDraggingObject(int contextId, CWnd* window) {
    return m_dragContext.bDragging &&
                   (m_dragContext.nContextID == contextId || m_dragContext.pSourceWnd == window)
               ? 1
               : 0;
}

CImageList* COXAppBase::GetDraggingImages() {
    return m_dragContext.bDragging ? m_dragContext.pDragImages : nullptr;
}

_tagOBJDRAGGINGCONTEXT* COXAppBase::GetDraggingContext() {
    return &m_dragContext;
}
