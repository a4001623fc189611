// COXMiniToolModel: the logic of the mini tool bar, without a window: the bar loaded from tool-bar
// metadata (its code, language section, caption settings), one card control per button made by class
// id, the elements' values, the status pass over their check, enable and visible expressions, the
// routing of element events with act lists to the owner's handler, and the context documents of the
// bar's acts. The bar's panel (COXBCGPMiniTool) draws what the model holds through IMiniToolView.
//
// Elements are owned (released in reverse order, an exception from one does not stop the others);
// metadata objects belong to the metadata object. The context builder handed to the elements finds
// the model by the bar window's handle (the builder's cookie), never by an address.
//
// Thread safety: GUI thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/core/Rect.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"
#include "OvAppGuiMod/cards/IOXWndControl.h"

class CWnd;
class ISysActInst;
class ISysActInstContext;
class ISysToolBar;

namespace AutoCardDialog {

// The look of the loaded bar.
struct COXMiniToolLook {
    CString caption;
    int captionAlign = 0;
    int useCaptionColor = 0;
    COLORREF captionColor = 0;
    int captionBold = 0;
    int useBkgndColor = 0;
    COLORREF bkgndColor = 0;
    int buttonAlign = 0;
    int visualStyle = 1;
};

// What the model asks of the window that shows the bar; every call may be skipped headless.
class IMiniToolView {
public:
    virtual ~IMiniToolView() = default;
    // The parent of the elements' windows; null without a window.
    virtual CWnd* GetBarWnd() = 0;
    // Removes everything the bar shows.
    virtual void ClearBar() = 0;
    virtual void AddSeparator() = 0;
    virtual void AddElement(IOXWndControl* element) = 0;
    virtual void ApplyLook(const COXMiniToolLook& look) = 0;
    virtual void Relayout() = 0;
};

class COXMiniToolModel : public IOXEventHandler {
public:
    static constexpr unsigned kFirstResourceId = 8192;

    explicit COXMiniToolModel(IMiniToolView* view = nullptr);
    ~COXMiniToolModel() override;
    COXMiniToolModel(const COXMiniToolModel&) = delete;
    COXMiniToolModel& operator=(const COXMiniToolModel&) = delete;

    // The owner's handler of element events that carry act lists; not owned.
    void SetOXEventHandler(IOXEventHandler* handler) { m_eventHandler = handler; }
    IOXEventHandler* GetOXEventHandler() const { return m_eventHandler; }
    // The bar window's handle: the owner the elements' context builder names.
    void SetOwnerHandle(HWND handle);

    // Makes the bar's context from the text and loads "PAM_MINITOOLBARID" when above 0; FALSE when
    // the context or its act instance cannot be had.
    BOOL CreateMiniToolBar(const wchar_t* contextText);
    // Loads the tool bar; the id loaded already changes nothing (TRUE). FALSE without such a bar.
    BOOL LoadMiniToolBar(int toolBarId);
    // Runs the function of the act instance's act on the named element; FALSE (and an ERROR line for
    // an unknown name) when it cannot.
    BOOL InvokeMiniToolElementAct(const wchar_t* elementName, ISysActInst* actInst, const wchar_t* params);
    // The owner's values become the context data; then the status pass.
    void UpdateContextData(CMapStringToString* values);
    // The status pass: check, enable and visible states by the elements' expressions.
    BOOL UpdateMiniToolElementsStatus();
    BOOL UpdateMiniToolElementsValue() { return TRUE; }

    // The context document of the act instance for the bar, with the parameters.
    CString BuildCurrentContext(COXObject* params, ISysActInst* actInst);
    // The builder the bar hands its elements; the cookie is the bar window's handle.
    static CString BuildCurrentContextCallBack(COXObject* params, int actInsId, uintptr_t owner);
    // "CTX_MiniTool_<Instname>", or "CTX_MiniTool" without an act instance.
    CString GetContextName();
    // The context's top window when hosted in place (bit 0x40), else the bar's own; null without
    // a context.
    HWND GetTopWnd();

    void HandleWndEvent(IOXWndEvent* event, COXObject* params) override;

    unsigned GetNextResourceId() const { return m_nextResourceId; }
    int GetToolBarID() const { return m_toolBarId; }
    const CString& GetBarCode() const { return m_barCode; }
    const CString& GetLanguageSection() const { return m_languageSection; }
    const COXMiniToolLook& GetLook() const { return m_look; }
    const std::vector<IOXWndControl*>& GetElements() const { return m_elements; }
    // The element of the field name (any case); null when none.
    IOXWndControl* FindElement(const wchar_t* name);
    COXObject& GetElementValues() { return m_elementValues; }
    COXObject& GetContextData() { return m_contextData; }
    // The bar's font, given to every element.
    const LOGFONT& GetBarFont() const { return m_font; }

protected:
    void BuildMiniToolBarControl();
    BOOL CreateMiniToolControl(COXObject& bag);
    void RemoveMiniToolAllButtons();

private:
    IMiniToolView* m_view;
    unsigned m_nextResourceId = kFirstResourceId;
    LOGFONT m_font{};
    std::vector<IOXWndControl*> m_elements;
    std::map<std::wstring, IOXWndControl*> m_elementOfName;
    COXObject m_elementValues;
    COXObject m_contextData;
    int m_toolBarId = 0;
    ISysToolBar* m_toolBar = nullptr;
    ISysActInst* m_actInst = nullptr;
    ISysActInstContext* m_context = nullptr;
    IOXEventHandler* m_eventHandler = nullptr;
    int m_elementsReady = 1;
    CString m_languageSection;
    CString m_barCode;
    COXMiniToolLook m_look;
    HWND m_ownerHandle = nullptr;
};

}  // namespace AutoCardDialog
