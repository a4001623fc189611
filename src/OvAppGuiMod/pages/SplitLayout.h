// CSplitLayout: the pane sizes of a split tab page. A split record with children divides its area
// into rows (SplitType 1) or columns (any other value); each child takes extent x ratio x 0.01 of
// it, cut to an integer and at least 1. A saved "RATIO" (per user, instance PageSplitID) replaces
// INITDISPRATIO in the record from the first resize on.
//
// Thread safety: none; GUI thread.
#pragma once

#include <map>
#include <vector>

#include "OrvoPlatform/core/String.h"

class COXSysTabSpliter;
class IComClientObject;

namespace MultTabPage {

struct SplitRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
};

class CSplitLayout {
public:
    // Sizes of panes with the ratios (percent) along extent; each at least 1.
    static std::vector<int> Apply(int extent, const std::vector<double>& ratios);
    // The "%f" text of pane / splitter x 100 in the C locale, whatever the process locale; empty
    // when the splitter's extent is 0 or less.
    static CString FormatRatio(int pane, int splitter);
    // Whether an area of that size is laid out: both sides above 4 pixels.
    static bool ShouldResize(int width, int height) { return width > 4 && height > 4; }
    static bool IsRows(const COXSysTabSpliter& record);

    // The configuration type of saved ratios: resource "RES_SYSMPAGETABSPLIT" at position 0.
    explicit CSplitLayout(IComClientObject* metadata);
    // Rectangles of every record under root in (0, 0, width, height), by PageSplitID; the saved
    // ratios read on the way replace the records' INITDISPRATIO. Empty when ShouldResize is false.
    std::map<int, SplitRect> Layout(COXSysTabSpliter* root, int width, int height);
    // Stores "RATIO" of each child of record (and below): paneExtent(child) over
    // splitterExtent(record) x 100; nothing under a splitter of extent 0. The number stored.
    template <class SplitterExtent, class PaneExtent>
    int SaveRatios(COXSysTabSpliter* record, SplitterExtent splitterExtent, PaneExtent paneExtent);

private:
    void LayoutChildren(COXSysTabSpliter* record, const SplitRect& area, std::map<int, SplitRect>& out,
                        int depth);
    int SaveRatio(int pageSplitId, int pane, int splitter);
    double SavedRatio(int pageSplitId, double fallback);

    IComClientObject* m_metadata;
    int m_configType = 0;
};

}  // namespace MultTabPage

#include "OvAppGuiMod/pages/SplitLayout.inl"
