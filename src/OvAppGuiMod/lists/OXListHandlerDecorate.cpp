// COXListHandler: row and cell colours, bold text and images, and the legend image caches.
#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXXMLParam.h"
#include "OvAppGuiMod/lists/OXBaseListCtrl.h"
#include "OvAppGuiMod/lists/OXListHandler.h"
#include "OvAppGuiMod/pages/AppGuiModHelpers.h"
#include "OvAppGuiMod/pages/ImageSink.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/ISysActInst.h"
#include "OvComClient/metadata/ISysDBGrid.h"
#include "OvComClient/metadata/ISysDBGridField.h"
#include "OvComClient/metadata/ISysStatusDict.h"

namespace GridListCtrl {

// Picks the colours, bold flags and images that a grid shows for its rows, cells and column
// headers. The row and cell getters first check that the grid or field has the decoration switched
// on, then pass its settings to this shared resolver, which turns a method number into one
// integer. Colour and bold getters return that integer directly, while image getters treat it as a
// legend ID and exchange it for an image list index. Those indexes are kept in member maps, with
// header images held apart from row and cell images.
int COXListHandler::DecorationValue(int method, int fixed, const CString& column, int groupId,
                                    const CString& statusColumn, const CString& sql, int position,
                                    const wchar_t* answerKey, COXObject* row, int defaultValue,
                                    bool rowLevel) {
    switch (method) {
        case 0:
            return fixed;
        case 1: {
            CString value;
            // An empty column means "no decoration" for row colours, which get their default of
            // -1. Cell-level callers get 0 instead, and as a COLORREF that is black, not -1.
            if (!row || !row->Lookup(column, value) || value.IsEmpty())
                return rowLevel ? defaultValue : 0;
            return COXStringHelper::ParseINT(value);
        }
        case 2: {
            IComClientObject* metadata = GetClientObject();
            // Group IDs start at 1, so 0 or a negative ID skips the dictionary lookup and ends in
            // the default.
            ISysStatusDict* dict = groupId >= 1 && metadata ? metadata->GetSysStatusDict(groupId) : nullptr;
            if (!dict)
                return defaultValue;
            CString text;
            // Without a row the status value is passed as an empty string, and the dictionary's
            // answer still decides between a parsed number and the default.
            dict->GetItemIntValue(text, row ? row->GetValue(statusColumn) : CString(), row);
            return text.IsEmpty() ? defaultValue : COXStringHelper::ParseINT(text);
        }
        case 3: {
            if (sql.IsEmpty())
                return defaultValue;
            // The parameter step gets a local copy because the configured SQL arrives as a const
            // reference.
            CString statement = sql;
            CStringArray values;
            BuildNodeSQLParam(row, statement, values, CString());
            COXObject first;
            CString answer;
            // The default covers both a failed read and a first row that lacks the answerKey
            // column, such as PAM_COLOR or PAM_BOLD.
            if (!ReadFirstRow(statement, values, position, first) || !first.Lookup(answerKey, answer))
                return defaultValue;
            return COXStringHelper::ParseINT(answer);
        }
        default:
            return defaultValue;
    }
}

COLORREF COXListHandler::GetGridRowTextColor(COXObject* row) {
    // Minus one becomes 0xFFFFFFFF, which no RGB colour can equal because a COLORREF keeps its top
    // byte zero. Black, which is 0, therefore stays usable as a real colour.
    if (!m_grid || !m_grid->GetRowHasTextColor())
        return static_cast<COLORREF>(-1);
    return static_cast<COLORREF>(DecorationValue(
        m_grid->GetRowTextColorMthd(), m_grid->GetRowTextColor(), m_grid->GetRowTextColorField(),
        m_grid->GetRowTextColorSGroupID(), m_grid->GetRowTextColorSGroupField(), m_grid->GetRowTextColorSQL(),
        m_grid->GetRowTextColorSQLExePos(), L"PAM_COLOR", row, -1, true));
}

COLORREF COXListHandler::GetGridRowBkgndColor(COXObject* row) {
    if (!m_grid || !m_grid->GetRowHasBkgndColor())
        return static_cast<COLORREF>(-1);
    return static_cast<COLORREF>(DecorationValue(
        m_grid->GetRowBkgndColorMthd(), m_grid->GetRowBkgndColor(), m_grid->GetRowBkgndColorField(),
        m_grid->GetRowBkgndColorSGroupID(), m_grid->GetRowBkgndColorSGroupField(),
        m_grid->GetRowBkgndColorSQL(), m_grid->GetRowBkgndColorSQLExePos(), L"PAM_COLOR", row, -1, true));
}

int COXListHandler::GetGridRowBold(COXObject* row) {
    if (!m_grid || !m_grid->GetRowHasBold())
        return 0;
    return DecorationValue(m_grid->GetRowBoldMthd(), m_grid->GetRowBold(), m_grid->GetRowBoldField(),
                           m_grid->GetRowBoldSGroupID(), m_grid->GetRowBoldSGroupField(),
                           m_grid->GetRowBoldSQL(), m_grid->GetRowBoldSQLExePos(), L"PAM_BOLD", row, 0, true);
}

COLORREF COXListHandler::GetGridRowColumnTextColor(ISysDBGridField* field, COXObject* row) {
    if (!field || !field->GetRowColHasTextColor())
        return static_cast<COLORREF>(-1);
    // For the status method a cell is looked up by its own field's value, whereas a row uses the
    // separately configured group field.
    return static_cast<COLORREF>(DecorationValue(
        field->GetRowColTextColorMthd(), field->GetRowColTextColor(), field->GetRowColTextColorField(),
        field->GetRowColTextColorSGroupID(), field->GetFieldName(), field->GetRowColTextColorSQL(),
        field->GetRowColTextColorSQLExePos(), L"PAM_COLOR", row, -1, false));
}

COLORREF COXListHandler::GetGridRowColumnBkgndColor(ISysDBGridField* field, COXObject* row) {
    if (!field || !field->GetRowColHasBkgndColor())
        return static_cast<COLORREF>(-1);
    return static_cast<COLORREF>(DecorationValue(
        field->GetRowColBkgndColorMthd(), field->GetRowColBkgndColor(), field->GetRowColBkgndColorField(),
        field->GetRowColBkgndColorSGroupID(), field->GetFieldName(), field->GetRowColBkgndColorSQL(),
        field->GetRowColBkgndColorSQLExePos(), L"PAM_COLOR", row, -1, false));
}

int COXListHandler::GetGridRowColumnBold(ISysDBGridField* field, COXObject* row) {
    if (!field || !field->GetRowColHasBold())
        return 0;
    return DecorationValue(field->GetRowColBoldMthd(), field->GetRowColBold(), field->GetRowColBoldField(),
                           field->GetRowColBoldSGroupID(), field->GetFieldName(), field->GetRowColBoldSQL(),
                           field->GetRowColBoldSQLExePos(), L"PAM_BOLD", row, 0, false);
}

int COXListHandler::LegendImage(int legendId, int refresh) {
    // Legend IDs start at 1, so the 0 that the image getters pass as their default comes out here
    // as -1, no image.
    if (legendId < 1 || !m_view)
        return -1;
    // Grid style 5 uses 32 by 32 images and every other style, or a missing grid, uses 16 by 16.
    int side = m_grid && m_grid->GetGridStyle() == 5 ? 32 : 16;
    return AddLegendImageToList(legendId, m_view->GetListItemImageList(), m_legendImageMap, side, side,
                                refresh);
}

int COXListHandler::GetGridRowImage(COXObject* row) {
    if (!m_grid || !m_grid->GetRowHasImage())
        return -1;
    // Method 4 has no special branch for rows, so it falls to the resolver's default of 0 and
    // gives no image.
    int legend = DecorationValue(m_grid->GetRowLegendMthd(), m_grid->GetRowLegendID(),
                                 m_grid->GetRowLegendField(), m_grid->GetRowLegendSGroupID(),
                                 m_grid->GetRowLegendSGroupField(), m_grid->GetRowLegendSQL(),
                                 m_grid->GetRowLegendSQLExePos(), L"PAM_LEGENDID", row, 0, false);
    return LegendImage(legend, 0);
}

int COXListHandler::GetGridRowColumnImage(ISysDBGridField* field, COXObject* row, int refresh) {
    if (!field || !field->GetRowColHasImage())
        return -1;
    // Method 4 must be handled before the resolver, which does not know it and would return 0.
    // Here an action supplies the icon itself, and it needs a real row for its context.
    if (field->GetRowColLegendMthd() == 4) {
        if (!row || !m_view)
            return -1;
        return GetLegendByActInst(field->GetRowColLegendActInsID(), *row, m_view->GetListItemImageList(),
                                  refresh);
    }
    int legend = DecorationValue(field->GetRowColLegendMthd(), field->GetRowColLegendID(),
                                 field->GetRowColLegendField(), field->GetRowColLegendSGroupID(),
                                 field->GetFieldName(), field->GetRowColLegendSQL(),
                                 field->GetRowColLegendSQLExePos(), L"PAM_LEGENDID", row, 0, false);
    return LegendImage(legend, refresh);
}

int COXListHandler::GetGridColumnImage(ISysDBGridField* field, IImageSink* headerImages) {
    if (!field || !field->GetHeaderHasImage() || field->GetHeaderLegendID() <= 0)
        return -1;
    // Header indexes have their own map because an index is only meaningful within the image list
    // it was added to.
    return AddLegendImageToList(field->GetHeaderLegendID(), headerImages, m_headerImageMap, 16, 16, 0);
}

int COXListHandler::GetLegendByActInst(int actInsId, COXObject& row, IImageSink* images, int refresh) {
    IComClientObject* metadata = GetClientObject();
    IOXWinApp* app = GetAppInterface();
    // Zero is accepted as an action instance ID, unlike legend and status group IDs, which start
    // at 1.
    ISysActInst* actInst = actInsId >= 0 && metadata ? metadata->GetSysActInst(actInsId) : nullptr;
    if (!actInst || !app || !images)
        return -1;
    // The action runs on every call, even for an icon already cached, because the legend ID that
    // completes the cache key is only known from its answer.
    CString answer = app->ActInvoke(actInsId, BuildCurrentContext(&row, actInst));
    if (answer.IsEmpty())
        return -1;
    COXXMLParam params;
    params.InitFromXML(answer);
    params.GetStringParam(L"PAM_LEGENDTYPE");
    int legendId = params.GetIntParam(L"PAM_LEGENDID");
    // The answer carries the icon handle as a number in text. It is widened to pointer size before
    // being turned back into a handle, and zero means no icon.
    auto icon = reinterpret_cast<HICON>(
        static_cast<intptr_t>(COXStringHelper::ParseINT(params.GetStringParam(L"PAM_LEGEND"))));
    if (!icon)
        return -1;
    // The action ID fills the high 32 bits and the legend ID the low 32, so action 2 with legend 5
    // gives 0x0000000200000005. Casting to uint32_t first keeps a negative legend ID from
    // sign-extending over the action half.
    uint64_t key =
        (static_cast<uint64_t>(static_cast<uint32_t>(actInsId)) << 32) | static_cast<uint32_t>(legendId);
    auto found = m_actInstLegendMap.find(key);
    // The key does not include the image list, so cached indexes hold only while callers keep
    // passing the same list.
    if (found != m_actInstLegendMap.end() && found->second >= 0) {
        // Replacing the icon in place keeps its index, so cells already using that index remain
        // valid. Without refresh, the newly returned icon is not used and the cached image stays.
        if (refresh)
            images->ReplaceIcon(found->second, icon);
        return found->second;
    }
    int index = images->AddIcon(icon);
    // Only successful adds are remembered, so a failed one is tried again on the next call.
    if (index >= 0)
        m_actInstLegendMap[key] = index;
    return index;
}

}  // namespace GridListCtrl
