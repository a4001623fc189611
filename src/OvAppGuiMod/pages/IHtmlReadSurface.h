// IHtmlReadSurface: what the HTML read view's handler asks of its window (the browser page, the
// container's tool bar and caption). The defaults do nothing, so a test implements only what it
// uses.
#pragma once

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/core/String.h"

class ISysActInst;

namespace HtmlReadView {

class IHtmlReadSurface {
public:
    virtual ~IHtmlReadSurface() = default;
    // Shows a filled page; baseUrl is the template's folder as a "file://" address. The surface
    // reports the end of the load with the handler's OnDocumentLoaded.
    virtual void ShowPage(const CString& html, const CString& baseUrl) { (void)html, (void)baseUrl; }
    // Loads a web address the browser reads itself.
    virtual void LoadURL(const CString& url) { (void)url; }
    virtual void SelectAllText() {}
    virtual void CopySelectedText() {}
    virtual void FindContentText() {}
    // The container's tool bar: caption, context values and element acts.
    virtual void SetCaption(const CString& text) { (void)text; }
    virtual void UpdateToolContext(COXObject* values) { (void)values; }
    virtual bool InvokeToolElementAct(const CString& name, ISysActInst* actInst, const CString& contextXml) {
        (void)name, (void)actInst, (void)contextXml;
        return false;
    }
};

}  // namespace HtmlReadView
