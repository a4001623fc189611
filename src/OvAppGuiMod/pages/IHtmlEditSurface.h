// IHtmlEditSurface: what the HTML content editor's handler asks of the editing component (a
// browser page whose body is editable). The defaults do nothing and answer empty, so a test
// implements only what it uses.
#pragma once

#include "OrvoPlatform/core/String.h"

namespace HtmlEditView {

class IHtmlEditSurface {
public:
    virtual ~IHtmlEditSurface() = default;
    // Starts loading a whole document; the surface reports the end with the handler's
    // OnDocumentLoaded.
    virtual void LoadDocument(const CString& html) { (void)html; }
    virtual CString GetBodyHtml() { return CString(); }
    virtual CString GetBodyText() { return CString(); }
    // An editing command by its browser name ("bold", "fontName" ...) with its value.
    virtual bool Exec(const CString& command, const CString& value) {
        (void)command, (void)value;
        return false;
    }
    virtual bool QueryState(const CString& command) {
        (void)command;
        return false;
    }
    virtual CString QueryValue(const CString& command) {
        (void)command;
        return CString();
    }
    virtual bool IsEnabled(const CString& command) {
        (void)command;
        return false;
    }
};

}  // namespace HtmlEditView
