// IScriptEditSurface: what the script editor's handler asks of the edit control (text, selection,
// line markers, syntax settings). The defaults keep nothing, so a test implements only what it
// uses.
#pragma once

#include "OrvoPlatform/core/String.h"

namespace MacroEditCtrl {

class IScriptEditSurface {
public:
    virtual ~IScriptEditSurface() = default;
    virtual CString GetText() { return CString(); }
    virtual void SetText(const CString& text) { (void)text; }
    // Empty when nothing is selected.
    virtual CString GetSelectedText() { return CString(); }
    // Marker bits of a row (0x10000 breakpoint, 0x20000 line colour, ...).
    virtual void SetMarker(int row, unsigned int marker, bool on) { (void)row, (void)marker, (void)on; }
    virtual unsigned int GetMarkers(int row) {
        (void)row;
        return 0;
    }
    // Loads a syntax-settings text; 1 when it was read.
    virtual int LoadSettings(const CString& text) {
        (void)text;
        return 0;
    }
};

}  // namespace MacroEditCtrl
