// COXNaveTreeHandler: editing a node's label in place.
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvAppGuiMod/pages/OXNaveTreeHandler.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysNavTreeNode.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvComClient/metadata/ISysTableFields.h"
#include "OvComClient/services/ILanguagePackage.h"
#include "OvComClient/services/ISQLClient.h"

namespace NaveTreeCtrl {

namespace {
// The same limit is given to the editor and applied again to the text that comes back.
constexpr int kLabelLimit = 100;
}

// The editor opens with the value of the edit field, not with the label on screen, because the
// label may be translated or built from several macros. For a label made of a name and a count,
// only the name is offered. FALSE refuses the edit.
BOOL COXNaveTreeHandler::OnBeginLabelEdit(CString& editText, int& limit) {
    int item = m_tree ? m_tree->GetSelectedItem() : 0;
    COXObject* record = GetItemRecord(item);
    ISysNavTreeNode* node = GetRecordTreeNode(record);
    if (!record || !node || !node->GetEnableLabelEdit())
        return FALSE;
    editText = record->GetValue(node->GetEditFieldName());
    limit = kLabelLimit;
    return TRUE;
}

// Saves the typed text in a fixed order: checks, table, record in memory, label, follow-up
// actions. A refusal before the update leaves both the table and the record as they were. A null
// text means there is nothing to save.
BOOL COXNaveTreeHandler::OnEndLabelEdit(const CString* newText) {
    if (!newText)
        return FALSE;
    // The item is taken from the selection again, as in OnBeginLabelEdit, so the two calls belong
    // together only while the selection does not move.
    int item = m_tree ? m_tree->GetSelectedItem() : 0;
    COXObject* record = GetItemRecord(item);
    if (!record) {
        g_AppLogger.LogError(L"Cannot edit navetreenode because nave tree node data null.");
        return FALSE;
    }
    ISysNavTreeNode* node = GetRecordTreeNode(record);
    if (!node || !node->GetEnableLabelEdit() || node->GetEditFieldName().IsEmpty()) {
        g_AppLogger.LogError(
            L"Cannot edit navetreenode because nave tree node is cannot edit or edit field name is null.");
        return FALSE;
    }
    // Longer text is cut, not refused: of 120 typed characters the first 100 are kept.
    CString text = newText->Left(kLabelLimit);
    int resId = node->GetResID();
    int recordId = COXStringHelper::ParseINT(record->GetValue(L"PAM_RESINSTID"));
    if (resId < 1 || recordId < 1) {
        g_AppLogger.LogError(L"Cannot edit navetreenode where resid=%d and insid=%d", resId, recordId);
        return FALSE;
    }
    IComClientObject* metadata = GetClientObject();
    // The template is looked up at the node's own resource position, the same one the update is
    // sent to. It supplies the table name and the list of fields.
    IResObject* res = metadata ? metadata->GetResObject(resId, node->GetResAtPos(), nullptr) : nullptr;
    if (!res) {
        g_AppLogger.LogError(
            L"Cannot edit navetreenode where cannot find resource template from %d database where resid=%d",
            node->GetResAtPos(), resId);
        return FALSE;
    }
    ISysTableFields* fields = res->GetTableFields();
    if (!fields) {
        g_AppLogger.LogError(L"Cannot edit navetreenode because resource template:%d table fields is null.",
                             resId);
        return FALSE;
    }
    CString fieldName = node->GetEditFieldName();
    // The field has to exist in the table before anything is written; its display name is also
    // used in the messages below.
    ISysTableField* field = fields->GetFieldByName(fieldName);
    if (!field) {
        g_AppLogger.LogError(L"Cannot edit navetreenode because resource template:%d has no fieldname %s.",
                             resId, fieldName.GetString());
        return FALSE;
    }
    // An emptied label would leave a blank item: the record keeps its value.
    if (CString(text).Trim().IsEmpty()) {
        CString message = GetLanguageText(L"IDS_NAVETREENODE_EMPTYLABEL", L"%s 不能为空", L"APPGUIDBTREE");
        message.Replace(L"%s", field->GetFieldChnName());
        // Rebuilding the label from the unchanged record replaces the blank the user left.
        DecorateTreeItem(item, node);
        ShowErrorText(message);
        return FALSE;
    }
    ISQLClient* client = GetSQLClient();
    if (!client)
        return FALSE;
    // The optional condition limits a count query on the node's table, and any hit refuses the new
    // text. A count of 1 shows the message and ends here; 0 goes on to the update.
    if (!node->GetSaveCheckSQLWhere().IsEmpty()) {
        // The typed text is a bound value, never part of the statement.
        COXObject typed;
        typed.SetAt(fieldName, text);
        CString sql;
        sql.Format(L"SELECT COUNT(*) AS RECORDCOUNT FROM %s WHERE %s", res->GetTableName().GetString(),
                   node->GetSaveCheckSQLWhere().GetString());
        CStringArray values;
        // The typed value is handed over on its own because the item's record still holds the old
        // one at this point.
        ExpandMacros(ChainOf(item), sql, CString(), &values, &typed);
        if (client->ReadIntegerField(sql, values, L"RECORDCOUNT", node->GetSQLExePos(), nullptr) > 0) {
            CString format = GetLanguageText(L"IDS_NAVETREENODE_HASESAMELABEL",
                                             L"已存在有相同的 %s 为 %s 的记录", L"APPGUIDBTREE");
            CString message;
            message.Format(format.GetString(), field->GetFieldChnName().GetString(), text.GetString());
            ShowErrorText(message);
            return FALSE;
        }
    }
    COXObject values;
    values.SetAt(fieldName, text);
    CString error;
    int code = 0;
    if (!client->UpdateResTableRecord(resId, recordId, &values, node->GetSQLExePos(), node->GetResAtPos(),
                                      &error, &code)) {
        // The record keeps its value; the label is rebuilt from it.
        DecorateTreeItem(item, node);
        ShowErrorText(error);
        // A record another user deleted: the siblings are read again once the editor is gone.
        const int parent = m_tree->GetParent(item);
        if (code == kChangedSinceRead && parent && m_dispatcher) {
            // The handler may be destroyed before the posted call runs. The call therefore holds a
            // weak pointer to the alive flag and does not touch the handler unless the flag still
            // exists and is true. The parent's number is captured rather than the edited item,
            // which the reload may remove.
            std::weak_ptr<std::atomic<bool>> alive = m_alive;
            m_dispatcher->Post([this, alive, parent] {
                auto live = alive.lock();
                if (live && live->load())
                    FollowNode(parent);
            });
        }
        return FALSE;
    }
    // The value is read back from the bag, not from the typed text: the update received the bag's
    // address, so the record takes whatever stands there after the call.
    record->SetAt(fieldName, values.GetValue(fieldName));
    DecorateTreeItem(item, node);
    // The follow-up actions come last, so they find the table, the record and the label in
    // agreement.
    CString after = node->GetProp(L"AfterEditActInsIDs");
    if (!after.IsEmpty())
        HandleActInstIDs(after, record);
    return TRUE;
}

}  // namespace NaveTreeCtrl
