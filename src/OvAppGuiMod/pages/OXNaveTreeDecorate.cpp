// COXNaveTreeHandler: the decorations of an item (count, text, bold, image, colour).
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OvAppGuiMod/pages/OXNaveTreeHandler.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/ISysNavTreeNode.h"
#include "OvComClient/services/ILanguagePackage.h"

namespace NaveTreeCtrl {

namespace {

// The node's text in the user's language, by its NodeCode; a text that is one "@name@" macro shows
// a record's value and is taken as it is.
CString NodeText(ISysNavTreeNode* node) {
    // A text counts as a lone macro when its next "@" after the first character is also its last
    // character. "@NAME@" has length 6 and finds that "@" at 5, so it is returned untranslated.
    // "@A@ (@B@)" finds it at 2 and goes through the language lookup with its macros still in
    // place.
    CString text = node->GetNodeText();
    const CString code = node->GetNodeCode();
    const bool loneMacro =
        text.GetLength() > 1 && text[0] == L'@' && text.Find(L'@', 1) == text.GetLength() - 1;
    if (code.IsEmpty() || loneMacro)
        return text;
    return GetLanguageText(code.GetString(), text.GetString(), L"APPGUIDBTREE");
}

}  // namespace

// The steps build on each other: the count query adds its columns to the record first, so the
// text, the bold field, the legend field and the colour field can all refer to them. The text part
// depends on a non-empty node text, the others on their own enable flag. Callers change the record
// first and then call this to bring the item in line.
BOOL COXNaveTreeHandler::DecorateTreeItem(int item, ISysNavTreeNode* node) {
    COXObject* record = GetItemRecord(item);
    if (!record || !node || !m_tree)
        return FALSE;
    // Count: the row's values join the record before the text is built.
    if (node->GetEnableNodeCount() && node->GetSetCountMethod() == 0 && !node->GetNodeCountSQL().IsEmpty()) {
        // The statement is copied because the macro expansion rewrites it in place and collects
        // the values to bind. If no row is read, the record stays as it was.
        CString sql = node->GetNodeCountSQL();
        CStringArray values;
        ExpandNodeMacros(item, sql, CString(), &values);
        COXObject first;
        if (ReadFirst(sql, values, node->GetNodeCountSQLExePos(), first))
            record->Append(first);
    }
    if (!node->GetNodeText().IsEmpty()) {
        // Without a value list the macros are replaced inside the text itself, since a label has
        // nothing to bind to.
        CString text = NodeText(node);
        ExpandNodeMacros(item, text, CString(), nullptr);
        m_tree->SetItemText(item, text);
    }
    if (node->GetEnableNodeBold()) {
        bool bold = false;
        switch (node->GetSetBoldMethod()) {
            case 0:
                bold = node->GetNodeBoldFlag() != 0;
                break;
            case 1:
                // The field is looked up in the record, so a column that the count query has just
                // added can decide the weight.
                bold = COXStringHelper::ParseBOOL(record->GetValue(node->GetNodeBoldField())) != 0;
                break;
            case 2: {
                CString sql = node->GetNodeBoldSQL();
                CStringArray values;
                ExpandNodeMacros(item, sql, CString(), &values);
                COXObject first;
                bold = ReadFirst(sql, values, node->GetNodeBoldSQLExePos(), first) &&
                       COXStringHelper::ParseBOOL(first.GetValue(L"PAM_NODEBOLD")) != 0;
                break;
            }
            default:
                break;
        }
        if (bold)
            m_tree->SetItemBold(item, true);
    }
    if (node->GetEnableNodeImage()) {
        // Both ids start at 0, and a case that finds no image simply breaks out. The test after
        // the switch then fails and the legends stored earlier for this item stay.
        int normal = 0, selected = 0;
        switch (node->GetSetImageMethod()) {
            case 0:
                normal = node->GetImageLegendID();
                // A missing selected image falls back to the normal one: ids 12 and 0 give {12,
                // 12}.
                selected = node->GetSelImageLegendID() < 1 ? normal : node->GetSelImageLegendID();
                break;
            case 1: {
                CString field = record->GetValue(node->GetImageLegendField());
                if (node->GetImageLegendField().IsEmpty() || field.IsEmpty())
                    break;
                normal = COXStringHelper::ParseINT(field);
                CString sel = node->GetSelImageLegendField().IsEmpty()
                                  ? CString()
                                  : record->GetValue(node->GetSelImageLegendField());
                selected = sel.IsEmpty() ? normal : COXStringHelper::ParseINT(sel);
                break;
            }
            case 5: {
                IComClientObject* metadata = GetClientObject();
                CString script =
                    metadata
                        ? metadata->GetAppScript(COXStringHelper::ParseINT(node->GetProp(L"LegendScript")))
                        : CString();
                // This break also covers missing metadata, because the script is then empty, so
                // the pointer can be used below.
                if (script.IsEmpty())
                    break;
                // The script's main function receives the whole record as text. Its answer has to
                // be a success document that parses into a bag.
                CString answer = metadata->RunScript(script, L"main", COXStringHelper::toString(record));
                COXObject bag;
                if (answer.IsEmpty() || !COXXMLReturnError(answer.GetString()).IsSuccessed() ||
                    !bag.FromXML(answer))
                    break;
                CString image, select;
                // Both names have to be in the answer; one alone leaves both ids at 0 and the
                // image unchanged.
                if (bag.Lookup(L"ImageLegend", image) && bag.Lookup(L"SelectImage", select))
                    normal = COXStringHelper::ParseINT(image), selected = COXStringHelper::ParseINT(select);
                break;
            }
            default:
                break;
        }
        if (normal > 0 && selected > 0) {
            // The legends share the record mutex with the other item maps, and GetItemLegends
            // reads them under the same lock.
            std::lock_guard<std::recursive_mutex> guard(m_recordMutex);
            m_legends[item] = {normal, selected};
        }
    }
    if (node->GetEnableNodeColor()) {
        // -1 means "leave this colour alone". The variables are 64 bits wide so that a full 32-bit
        // colour stays distinct from it: a stored -1 goes through uint32_t and becomes 4294967295.
        int64_t text = -1, back = -1;
        if (node->GetSetColorMethod() == 0) {
            if (node->GetUseTextColor())
                text = static_cast<uint32_t>(node->GetNodeTextColor());
            if (node->GetUseBkgndColor() > 0)
                back = static_cast<uint32_t>(node->GetNodeBkgndColor());
        } else if (node->GetSetColorMethod() == 1) {
            // In field mode a colour counts from 1 upwards; an empty field name or a lower value
            // leaves that side at -1.
            int value = 0;
            if (!node->GetTextColorField().IsEmpty() &&
                (value = COXStringHelper::ParseINT(record->GetValue(node->GetTextColorField()))) > 0)
                text = value;
            if (!node->GetBkgdnColorField().IsEmpty() &&
                (value = COXStringHelper::ParseINT(record->GetValue(node->GetBkgdnColorField()))) > 0)
                back = value;
        }
        if (text >= 0 || back >= 0)
            m_tree->SetItemColours(item, text, back);
    }
    return TRUE;
}

// The pair {0, 0} means that no legends are stored for the item. The result is copied while the
// lock is held, so the caller keeps no reference into the map.
std::pair<int, int> COXNaveTreeHandler::GetItemLegends(int item) const {
    std::lock_guard<std::recursive_mutex> guard(m_recordMutex);
    auto found = m_legends.find(item);
    return found == m_legends.end() ? std::pair<int, int>{0, 0} : found->second;
}

}  // namespace NaveTreeCtrl
