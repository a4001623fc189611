// CSplitLayout: pane sizes, saved ratios.
#include "OvAppGuiMod/pages/SplitLayout.h"

#include <charconv>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/OXSysTabSpliter.h"

namespace MultTabPage {

namespace {
// Bounds the recursion of LayoutChildren: children are laid out for records at depths 0 to 31, the
// root being 0.
constexpr int kMaxSplitDepth = 32;
}

// Fractions are cut, so an extent of 250 at 33.3 percent gives 83, and a ratio of 0 gives 1. The
// sizes are not adjusted to add up to the extent.
std::vector<int> CSplitLayout::Apply(int extent, const std::vector<double>& ratios) {
    std::vector<int> sizes;
    sizes.reserve(ratios.size());
    for (double ratio : ratios) {
        int size = static_cast<int>(extent * ratio * 0.01);
        sizes.push_back(size < 1 ? 1 : size);
    }
    return sizes;
}

CString CSplitLayout::FormatRatio(int pane, int splitter) {
    if (splitter <= 0)
        return CString();
    double ratio = static_cast<double>(pane) / splitter * 100;
    // Large enough for any pair of ints: the longest result has 20 characters, sign and six
    // decimals included.
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, ratio, std::chars_format::fixed, 6);
    return CString::FromUtf8(std::string(buffer, result.ptr).c_str());
}

bool CSplitLayout::IsRows(const COXSysTabSpliter& record) {
    return record.m_nSplitType == 1;
}

// The metadata pointer is stored as it is and must stay valid while this object is used. With null
// the type stays 0, and the ratio methods test the pointer before using it.
CSplitLayout::CSplitLayout(IComClientObject* metadata) : m_metadata(metadata) {
    if (m_metadata)
        m_configType = m_metadata->GetResObjectID(L"RES_SYSMPAGETABSPLIT", 0);
}

std::map<int, SplitRect> CSplitLayout::Layout(COXSysTabSpliter* root, int width, int height) {
    std::map<int, SplitRect> rects;
    if (!root || !ShouldResize(width, height))
        return rects;
    SplitRect area{0, 0, width, height};
    rects[root->m_nPageSplitID] = area;
    LayoutChildren(root, area, rects, 0);
    return rects;
}

// Recurses from record to record, handing each child its own rectangle as the area to divide. A
// record with fewer than two children is treated as not split and adds nothing.
void CSplitLayout::LayoutChildren(COXSysTabSpliter* record, const SplitRect& area,
                                  std::map<int, SplitRect>& out, int depth) {
    if (record->m_arrChildren.GetSize() < 2)
        return;
    if (depth >= kMaxSplitDepth) {
        g_AppLogger.LogWarn(L"Split layout deeper than %d levels is not laid out", kMaxSplitDepth);
        return;
    }
    bool rows = IsRows(*record);
    std::vector<double> ratios;
    for (INT_PTR i = 0; i < record->m_arrChildren.GetSize(); ++i) {
        COXSysTabSpliter* child = record->m_arrChildren[i];
        // The ratio is written back into the record, so it also serves as the fallback at the next
        // layout.
        if (child)
            child->m_fInitDispRatio =
                static_cast<float>(SavedRatio(child->m_nPageSplitID, child->m_fInitDispRatio));
        // A null child still gets a ratio of 0, which keeps the sizes in step with the child
        // indexes; it takes up one pixel but gets no rectangle.
        ratios.push_back(child ? child->m_fInitDispRatio : 0.0);
    }
    std::vector<int> sizes = Apply(rows ? area.Height() : area.Width(), ratios);
    int running = rows ? area.top : area.left;
    for (INT_PTR i = 0; i < record->m_arrChildren.GetSize(); ++i) {
        COXSysTabSpliter* child = record->m_arrChildren[i];
        int size = sizes[static_cast<size_t>(i)];
        // Each pane starts where the previous one ended. With columns in a width of 200 and ratios
        // 25 and 75, the panes run from 0 to 50 and from 50 to 200.
        SplitRect rect = rows ? SplitRect{area.left, running, area.right, running + size}
                              : SplitRect{running, area.top, running + size, area.bottom};
        running += size;
        if (!child)
            continue;
        out[child->m_nPageSplitID] = rect;
        LayoutChildren(child, rect, out, depth + 1);
    }
}

// The fallback is returned when there is no metadata, no stored entry, an empty text or one that
// does not start with a number.
double CSplitLayout::SavedRatio(int pageSplitId, double fallback) {
    COXObject saved;
    if (!m_metadata || !m_metadata->GetUserGUIConfig(m_configType, pageSplitId, &saved))
        return fallback;
    CString ratio = saved.GetValue(L"RATIO");
    ratio.Trim();
    if (ratio.IsEmpty())
        return fallback;
    std::string text = ratio.ToUtf8().GetString();
    double value = fallback;
    // Reads the decimal point the same way in every locale, matching what FormatRatio writes.
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() ? value : fallback;
}

// An empty text from FormatRatio means the splitter has no extent; nothing is stored then, and an
// earlier saved ratio stays in place.
int CSplitLayout::SaveRatio(int pageSplitId, int pane, int splitter) {
    CString text = FormatRatio(pane, splitter);
    if (text.IsEmpty() || !m_metadata)
        return 0;
    COXObject bag;
    bag.SetAt(L"RATIO", text);
    m_metadata->SaveUserGUIConfig(m_configType, pageSplitId, &bag);
    return 1;
}

}  // namespace MultTabPage
