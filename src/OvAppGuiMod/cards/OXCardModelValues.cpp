// The card's values: presets, filling and collecting the elements, loading and saving the record.
#include <set>

#include "OrvoAppLib/IGuiHost.h"
#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXMarkup.h"
#include "OrvoCmnDll/markup/OXXMLResult.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OrvoPlatform/core/Format.h"
#include "OvAppGuiMod/cards/IOXWndControl.h"
#include "OvAppGuiMod/cards/OXCardModel.h"
#include "OvAppGuiMod/lists/RecordChanges.h"
#include "OvAppGuiMod/pages/AppGuiModHelpers.h"
#include "OvComClient/metadata/ActContextFrame.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysCard.h"
#include "OvComClient/metadata/ISysCardField.h"
#include "OvComClient/metadata/ISysTableDict.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvComClient/metadata/ISysTableFields.h"
#include "OvComClient/metadata/ResWritePlan.h"
#include "OvComClient/services/ILanguagePackage.h"
#include "OvComClient/services/ISQLClient.h"

namespace AutoCardDialog {

namespace {

// "1" answers a finished save or a passed check, "0" a save that wrote nothing and has no refusal
// text to give.
CString ResultDoc(const wchar_t* value) {
    COXXMLResult result;
    result.AddRootParam(L"PAM_RESULT", value);
    return result.GetDoc();
}

// The refusal form of an answer. The text may be empty, as when a save finds no SQL client or ends
// in an exception.
CString ErrorDoc(const CString& text) {
    return COXXMLReturnError(0, text).GetDoc();
}

// The value readers use this to pass over a radio element whose value is empty, so that it does
// not overwrite what another element of the same name has given.
bool IsRadio(IOXWndControl* control) {
    return control->GetElementType() == 116;
}

bool IsBlank(const CString& value) {
    // Trim works in place, so it is done on a copy and the caller's value keeps its spaces.
    CString trimmed = value;
    trimmed.Trim();
    return trimmed.IsEmpty();
}

// A number left empty is not written: a new record's column takes its default, and a column read
// empty (NULL) stays as it was. A number the user emptied (read with a value) is written, as NULL.
void LeaveEmptyNumbersOut(IResObject* res, COXObject& record, const COXObject* read) {
    // Without a plan the column types are unknown, and the record goes on with its empty numbers
    // still in it.
    const std::shared_ptr<const CResWritePlan> plan = res->GetWritePlan();
    if (!plan)
        return;
    for (const CResWritePlan::Field& field : plan->fields) {
        // Types 2 and 3 are the number columns. The primary key is passed over, whatever it holds.
        if ((field.type != 2 && field.type != 3) || field.primary)
            continue;
        const CString* value = record.Find(field.name);
        if (!value || !IsBlank(*value))
            continue;
        const CString* before = read ? read->Find(field.name) : nullptr;
        // With read null (a new record) each blank number goes. For an update, read "" and now ""
        // is removed, while read "5" and now "" stays and is written as NULL. A column missing
        // from the read record also stays, since nothing shows it was empty before.
        if (!read || (before && IsBlank(*before)))
            record.RemoveKey(field.name);
    }
}

}  // namespace

// Takes the presets from the context into m_presets, m_values and m_deferred. No context or no
// presets is a success; FALSE means only that the text did not parse, and then nothing has been
// changed.
BOOL COXCardModel::ApplyPresetValues() {
    CString text = m_context ? m_context->GetParam(L"PAM_PRESETVALUES", 1) : CString();
    if (text.IsEmpty())
        return TRUE;
    g_AppLogger.LogDebug(L"Set dialog preset context value:%s", text.GetString());
    COXMarkup xml;
    if (!xml.SetDoc(L"<ROOT>" + text + L"</ROOT>") || !xml.FindElem()) {
        g_AppLogger.LogError(L"Preset card fields value parse preset value error:%s preset value:%s",
                             L"not well-formed", text.GetString());
        return FALSE;
    }
    COXObject local;
    xml.IntoElem();
    while (xml.FindElem()) {
        CString tag = xml.GetTagName();
        CString value = xml.GetData();
        int open = value.Find(L"[[");
        // A value with a "[[...]]" part is put aside in m_deferred and reaches neither m_presets
        // nor m_values here. The closing mark is sought after the opening one: in "]]a[[b" the
        // opening is at 3, the search starts at 5 and finds nothing, so the text is kept as a
        // plain value.
        if (open >= 0 && value.Find(L"]]", open + 2) >= 0) {
            m_deferred.SetAt(tag, value);
            continue;
        }
        local.SetAt(tag, value);
        // These two presets also redirect the card itself to another resource and position, which
        // later saves use; they still stay in the presets as ordinary values.
        if (m_card && tag.CompareNoCase(L"PAM_RESID") == 0)
            m_card->SetSysResID(COXStringHelper::ParseINT(value));
        else if (m_card && tag.CompareNoCase(L"PAM_RESPOSITION") == 0)
            m_card->SetResAtPos(COXStringHelper::ParseINT(value));
    }
    // m_presets is kept as the base that ResetCardFieldValues and LoadCardRecord start from, while
    // m_values is the working set that the user's changes go into.
    m_presets.Append(local);
    m_values.Append(local);
    return TRUE;
}

// Sets the elements from source and brings m_values in line. For an ordinary element the first hit
// wins: source, then the application's runtime parameters, then the element's default, then empty.
// The source is changed on the way, as entries of packed documents are added to it, so callers
// pass a bag of their own.
int COXCardModel::FillCardFieldValues(COXObject* source) {
    COXObject empty;
    if (!source)
        source = &empty;
    COXObject* runtime = nullptr;
    // Runtime parameters take part only when the context switches them on; otherwise runtime stays
    // null and the lookup below goes straight to the default.
    if (m_context && m_context->GetIntParam(L"PAM_ENABLESETAPPPROP", 1))
        if (IOXWinApp* app = GetAppInterface())
            runtime = app->GetAppRunTimeParams();
    // Taken before the loop, so a multi-value element gets the source as passed in, without the
    // entries that packed fields add later.
    CString whole = source->ToXML();
    std::set<std::wstring> targets;
    for (IOXWndControl* control : m_controls) {
        if (control->IsMultiValues()) {
            control->SetControlValue(whole);
            continue;
        }
        CString name = control->GetControlName();
        if (name.IsEmpty())
            continue;
        if (control->IsValueToXML()) {
            CString target = control->GetValueToField();
            target.MakeUpper();
            if (target.IsEmpty())
                continue;
            CString value;
            // Several elements can share one target field holding an XML document. The first one
            // unpacks it into source, the later ones find their entry there. With "DOC" holding
            // A=1 and B=2, element A parses it and shows 1, and element B only reads 2 from
            // source.
            if (targets.insert(std::wstring(target.GetString())).second) {
                CString doc = (*source)[target];
                COXObject entries;
                entries.FromXML(doc);
                source->Append(entries);
                if (entries.Lookup(name, value) || !(value = control->GetDefaultValue()).IsEmpty())
                    control->SetControlValue(value);
            } else {
                control->SetControlValue(source->GetValue(name));
            }
            continue;
        }
        CString value;
        // The conditions run left to right and each one fills value, so their order is the
        // precedence; the default is asked for only when both lookups have failed.
        if (source->Lookup(name, value) || (runtime && runtime->Lookup(name, value)) ||
            !(value = control->GetDefaultValue()).IsEmpty()) {
            control->SetControlValue(value);
            m_values.SetAt(name, value);
        } else {
            // The name is entered even with nothing to show, so that a value left from an earlier
            // record does not remain in m_values. The control itself is not touched.
            m_values.SetAt(name, L"");
        }
    }
    // Brings in the keys that have no element on the card, such as a key field that is not shown;
    // the save takes the record id from m_values and needs it there.
    m_values.Append(source);
    return 1;
}

// The reverse of FillCardFieldValues: reads the elements into target, which may be m_values
// itself. Keys without an element are left as they are, and a null target is accepted and does
// nothing.
int COXCardModel::CollectCardFieldValues(COXObject* target) {
    if (!target)
        return 1;
    std::map<std::wstring, COXObject> documents;
    for (IOXWndControl* control : m_controls) {
        CString name = control->GetControlName();
        if (name.IsEmpty())
            continue;
        CString value = control->GetControlValue();
        // Radio elements can share a name, and one that is not chosen gives an empty value;
        // storing that could wipe the value of the chosen one.
        if (!(IsRadio(control) && value.IsEmpty()))
            target->SetAt(name, value);
        if (control->IsMultiValues()) {
            // A multi-value element gives a whole document; its entries are spread out as keys of
            // their own, beside the document stored under the element's name.
            COXObject entries;
            entries.FromXML(value);
            target->Append(entries);
        } else if (control->IsValueToXML()) {
            CString key = control->GetValueToField();
            key.MakeUpper();
            if (key.IsEmpty())
                continue;
            // One document is built per target field, however many elements feed it. It starts
            // from the one already in m_values, so entries without an element survive: with A=1
            // and C=3 stored and only element A on the card, now 5, the result is A=5 and C=3.
            auto [it, fresh] = documents.try_emplace(std::wstring(key.GetString()));
            if (fresh && !m_values.GetValue(key).IsEmpty())
                it->second.FromXML(m_values.GetValue(key));
            it->second.SetAt(name, value);
        }
    }
    // Written only after the loop, when all elements have added their entries. Writing earlier
    // would store unfinished documents.
    for (auto& [key, document] : documents)
        target->SetAt(key.c_str(), document.ToXML());
    return 1;
}

CString COXCardModel::GetRecordGoneText() const {
    return GetAppGuiModuleText(L"IDS_CARDDIALOG_NORECORD", L"记录已不存在，可能已被删除");
}

// Loads a record into the card and remembers it as the state read, which saving later compares
// with. The previous read error and read record are dropped first, so a failed load leaves no old
// record to be taken for this one.
BOOL COXCardModel::LoadCardRecord(int resId, int recordId, int position, int resPosition,
                                  const CString& properties) {
    m_recordReadError.Empty();
    m_readRecord.ClearAll();
    // Without a valid resource and record id this is a new record: the given properties are laid
    // over the presets. With no properties either, the elements stay untouched, and both cases
    // count as success.
    if (resId <= 0 || recordId <= 0) {
        if (!properties.IsEmpty()) {
            COXObject source(m_presets);
            source.FromXML(properties);
            FillCardFieldValues(&source);
        }
        return TRUE;
    }
    IComClientObject* metadata = GetClientObject();
    ISQLClient* sql = GetSQLClient();
    IResObject* res = metadata ? metadata->GetResObject(resId, resPosition, nullptr) : nullptr;
    if (!res || !sql)
        return FALSE;
    COXObject record;
    CString error;
    if (!sql->ReadResTableRecord(resId, recordId, position, resPosition, &record, &error)) {
        // Saving the empty fields left by a failed read would add a new empty record.
        m_recordReadError = error.IsEmpty() ? GetRecordGoneText() : error;
        ShowMessage(m_recordReadError);
        return FALSE;
    }
    ISysTableDict* dict = res->GetTableDict();
    CString keyField = dict ? dict->GetKeyFieldName() : CString();
    // The read can succeed and still bring no row. An empty key value shows that, and it is
    // treated like a failed read, so that saving is blocked too.
    if (!keyField.IsEmpty() && record.GetValue(keyField).IsEmpty()) {
        g_AppLogger.LogError(L"LoadCardRecord But ResID=%d Record %d does not exist", resId, recordId);
        m_recordReadError = GetRecordGoneText();
        ShowMessage(m_recordReadError);
        return FALSE;
    }
    m_recordReadError.Empty();
    // What a later save relies on: the resource is compared with the card's own, the record gives
    // the id and the values as read, and the position is used again for every reread.
    m_recordResId = resId;
    m_readRecord = record;
    m_readPosition = position;
    // The presets lie under the record, so they still serve the names the record does not have.
    COXObject source(m_presets);
    source.Append(record);
    FillCardFieldValues(&source);
    return TRUE;
}

// Puts the card back to its presets and defaults. What was read (m_readRecord, m_recordResId,
// m_recordReadError) is not touched; only a load changes that.
int COXCardModel::ResetCardFieldValues() {
    m_values.ClearAll();
    m_values.Append(m_presets);
    for (IOXWndControl* control : m_controls) {
        CString name = control->GetControlName();
        CString value;
        // Presets come before the element's default. An element without a name cannot have a
        // preset, so it gets its default and is not entered in m_values.
        if (name.IsEmpty() || !m_presets.Lookup(name, value))
            value = control->GetDefaultValue();
        control->SetControlValue(value);
        if (!name.IsEmpty())
            m_values.SetAt(name, value);
    }
    // Done after the loop, so the states are worked out from the complete set of values and not
    // from a half-reset card.
    UpdateElementStates();
    return 1;
}

// Generated cards leave the caption to a label element: the table field's title names it then.
CString COXCardModel::GetFieldDisplayName(ISysCardField* field) const {
    CString name = field->GetCaption();
    if (!name.IsEmpty())
        return name;
    IResObject* res = GetResObject();
    ISysTableFields* fields = res ? res->GetTableFields() : nullptr;
    ISysTableField* tableField = fields ? fields->GetFieldByName(field->GetFieldName()) : nullptr;
    // The name is sought in three steps: the field's caption, the title in the table dictionary,
    // and last the raw field name, so a message has something to show even when the resource
    // cannot be found.
    if (tableField)
        name = tableField->GetFieldChnName();
    return name.IsEmpty() ? field->GetFieldName() : name;
}

// Tests m_values and not the controls, so what was typed has to be collected first. It stops at
// the first missing field in element order and reports that one. After an exception it returns
// FALSE with error unset, so a caller must be ready for an empty text.
BOOL COXCardModel::CheckCardFieldValueValid(CString* error) {
    try {
        // A number of a column that may not be NULL is asked for too: empty, it would be NULL (a new
        // record's takes the column's default, where it has one).
        IResObject* res = GetResObject();
        ISysTableFields* tableFields = res ? res->GetTableFields() : nullptr;
        const CString keyField = GetKeyFieldName();
        // A record counts as new when its key is empty or below 1, or when the table has no key
        // field.
        const bool adding = keyField.IsEmpty() || COXStringHelper::ParseINT(m_values.GetValue(keyField)) < 1;
        auto requiredNumber = [tableFields, adding](ISysCardField* field) {
            ISysTableField* column =
                tableFields ? tableFields->GetFieldByName(field->GetFieldName()) : nullptr;
            // Primary keys and logic columns are not asked for. A NOT NULL number whose default is
            // "0" may stay empty while adding, as the column fills it in; in a stored record the
            // same empty number is asked for.
            return column && column->GetIsNotNull() && !column->GetPrimaryFlag() && !column->GetLogicFlag() &&
                   (column->GetFieldType() == 2 || column->GetFieldType() == 3) &&
                   !(adding && !column->GetDefaultValue().IsEmpty());
        };
        for (IOXWndControl* control : m_controls) {
            // Elements without a card field, and those not shown, are passed over: the user could
            // not fill in a field that is hidden.
            ISysCardField* field = m_controlToField[control];
            if (!field || !IsElementShown(control))
                continue;
            const bool number = requiredNumber(field);
            if (!field->GetIsNotNull() && !number)
                continue;
            const CString* value = m_values.Find(field->GetFieldName());
            // Numbers and texts are judged differently. A number of only spaces is missing, since
            // it would be stored as empty; a required text of only spaces passes.
            if (number ? (!value || !IsBlank(*value)) : (value && !value->IsEmpty()))
                continue;
            CString cardName = m_card ? m_card->GetCardName() : CString();
            ILanguagePackage* language = GetLanguagePackage();
            CString tip = control->GetPropertyValue(L"NULLTIP");
            CString message = tip;
            // The element's own tip is translated under its field code: for FIELDCODE "QTY" the
            // key is "QTY_NULLTIP", with the tip itself handed over as the text to fall back on.
            if (language && !tip.IsEmpty())
                message = language->GetLanguageString(control->GetPropertyValue(L"FIELDCODE") + L"_NULLTIP",
                                                      tip, cardName);
            // Without a tip of its own the field gets the general sentence, with its display name
            // put in for "%s".
            if (message.IsEmpty()) {
                message = GetLanguageText(L"ID_OXCARDDIALOG_FIELDNOTNULL", L"请输入 %s 不允许为空", cardName);
                message.Replace(L"%s", GetFieldDisplayName(field));
            }
            if (error)
                *error = message;
            return FALSE;
        }
        return TRUE;
    } catch (...) {
        g_AppLogger.LogError(L"Unknow error int COXDialogHandler::CheckCardFieldValueValid");
        return FALSE;
    }
}

// Collects into a bag of its own, so asking for the XML leaves m_values as it was.
CString COXCardModel::GetCardValuesXml() {
    COXObject bag;
    CollectCardFieldValues(&bag);
    return bag.ToXML();
}

// Gives 0 for null, empty or unparsable XML, before any element has been changed.
int COXCardModel::SetCardValuesXml(const wchar_t* xml) {
    COXObject bag;
    if (!xml || !*xml || !bag.FromXML(xml))
        return 0;
    FillCardFieldValues(&bag);
    return 1;
}

// ---- Value actions.

CString COXCardModel::CallSaveResRecord(const wchar_t* paramsXml) {
    // Saves m_values, not the controls, so the collect action has to run first. The checks come in
    // order from card to resource to values to key field, and each returns before the database is
    // touched. Then the record is added or updated, the other windows are told and the row is read
    // again.
    try {
        ReleaseObjectPtr<ISysActInstContext> context(LoadActionContext(paramsXml));
        if (!context || !m_card)
            return CString();
        // With this flag set no record is added: a card without a record id then answers "0"
        // further down.
        int onlyUpdate = context->GetIntParam(L"PAM_ONLYUPDATE", 1);
        int resId = m_card->GetSysResID();
        int resPosition = m_card->GetResAtPos();
        if (resId < 1) {
            g_AppLogger.LogError(L"CallSaveResRecord But Not Set ResID int CARD");
            return ErrorDoc(GetAppGuiModuleText(L"IDS_CARDDIALOG_NORESID", L"卡片未定义资源模板"));
        }
        // A failed load left the card without the record's values, so the save is refused with
        // that same error until a load succeeds or starts a new record.
        if (!m_recordReadError.IsEmpty()) {
            g_AppLogger.LogError(L"CallSaveResRecord But the card's record was not read");
            return ErrorDoc(m_recordReadError);
        }
        // A record read through another template is not this card's row: saving it here would
        // write its values over the row of the same key in the card's own table.
        if (m_recordResId > 0 && m_recordResId != resId) {
            g_AppLogger.LogError(L"CallSaveResRecord But the record is of ResID=%d, the card's is %d",
                                 m_recordResId, resId);
            return ErrorDoc(
                GetAppGuiModuleText(L"IDS_CARDDIALOG_OTHERRES", L"记录不属于卡片的资源模板，不能保存"));
        }
        IResObject* res = GetResObject();
        if (!res) {
            g_AppLogger.LogError(L"CallSaveResRecord But Not Fint ResID=%d ResObject", resId);
            return ErrorDoc(GetAppGuiModuleText(L"IDS_CARDDIALOG_NORESTEMPL", L"定义资源模板不存在"));
        }
        CString error;
        if (!CheckCardFieldValueValid(&error)) {
            g_AppLogger.LogError(L"CallSaveResRecord But CheckCardFieldValueValid Return FALSE");
            return ErrorDoc(error);
        }
        // The key field is needed from here on: it gives the record id, and the id of the record
        // read, which decide between adding and updating.
        CString keyField = GetKeyFieldName();
        if (keyField.IsEmpty()) {
            g_AppLogger.LogError(L"CallSaveResRecord But ResID=%d ResObject KeyFieldName is NULL", resId);
            CString text =
                GetAppGuiModuleText(L"IDS_RESOBJECT_NOKEYFIELD", L"数据表:%s 字典中未设置主键字段");
            text.Replace(L"%s", res->GetTableName());
            return ErrorDoc(text);
        }
        ISQLClient* sql = GetSQLClient();
        if (!sql)
            return ErrorDoc(L"");
        int recordId = COXStringHelper::ParseINT(m_values.GetValue(keyField));
        // A copy, because empty numbers are removed from it and the read values are added to it
        // below; m_values must show neither.
        COXObject record(m_values);
        // A text longer than its column is refused, never cut, with the card left as typed.
        if (!sql->CheckResRecordFits(resId, &record, m_card->GetSQLExePos(), resPosition, &error))
            return ErrorDoc(error);
        // A record like one already stored is refused with the card's own words ("SameRecordTip",
        // its "@field@" filled from the card) where it has them.
        auto refused = [&](int code) {
            // Code 1 is the refusal for a record like one already stored. Any other code, or a
            // card without its own tip, gives the database's error text.
            CString tip = m_card->GetProp(L"SameRecordTip");
            if (code != 1 || tip.IsEmpty())
                return ErrorDoc(error);
            // The language key is built from the card's id: card 42 uses
            // "IDS_CARD42_SAMERECORDTIP". The macros are filled afterwards, so those in a
            // translated tip are filled too.
            tip = GetLanguageText(FormatText(L"IDS_CARD%d_SAMERECORDTIP", m_card->GetSysCardID()).c_str(),
                                  tip, m_card->GetCardName());
            ExpandCardMacros(tip);
            return ErrorDoc(tip);
        };
        int code = 0;
        const int readId = COXStringHelper::ParseINT(m_readRecord.GetValue(keyField));
        // Adding needs both a missing id and permission to add. The id is set to 0 and passed by
        // address, and the call puts the new record's id into it.
        if (!onlyUpdate && recordId < 1) {
            recordId = 0;
            LeaveEmptyNumbersOut(res, record, nullptr);
            if (!sql->AddNewResTableRecord(resId, &recordId, &record, m_card->GetSQLExePos(), resPosition,
                                           &error, &code))
                return refused(code);
            // From now on the card holds a stored record: with the id in m_values a second save
            // takes the update path and does not add the row again.
            m_values.SetParamValue(keyField, recordId);
            // The key's element takes the new id too, so the next collect and save update this row.
            if (const std::vector<IOXWndControl*>* keys = FindControls(keyField))
                for (IOXWndControl* control : *keys)
                    control->SetControlValue(m_values.GetValue(keyField));
            GridListCtrl::PublishRecordChange(
                {GridListCtrl::RecordChange::Kind::Changed, resId, resPosition, {recordId}}, nullptr);
            // The row was written at the card's own position, so the reread has to look there and
            // not where an earlier record came from.
            m_readPosition = m_card->GetSQLExePos();
            RereadSavedRecord(resId, recordId, resPosition);
            return ResultDoc(L"1");
        }
        if (recordId <= 0)
            return ResultDoc(L"0");
        // The read values are of use only if they belong to the row being saved. With 7 read and 7
        // saved, unchanged empty numbers are left out and the old values go along under
        // kReadValuesKey; with 7 read and 9 saved the record goes as it is.
        if (readId == recordId) {
            LeaveEmptyNumbersOut(res, record, &m_readRecord);
            record.SetAt(kReadValuesKey, m_readRecord.ToXML());
        }
        if (!sql->UpdateResTableRecord(resId, recordId, &record, m_card->GetSQLExePos(), resPosition, &error,
                                       &code)) {
            // A refusal for another reason is only reported. A row changed since it was read leads
            // to the offer to reload, and the answer is then "0", because OfferReload has already
            // told the user.
            if (code != kChangedSinceRead)
                return refused(code);
            OfferReload(error, resId, recordId, resPosition);
            return ResultDoc(L"0");
        }
        // The stored row becomes the new state read. Without this the next save would send values
        // from before this one and look like a clash with itself.
        if (readId == recordId)
            RereadSavedRecord(resId, recordId, resPosition);
        // The other windows showing the record (another page's grid and read view) show it saved.
        GridListCtrl::PublishRecordChange(
            {GridListCtrl::RecordChange::Kind::Changed, resId, resPosition, {recordId}}, nullptr);
        return ResultDoc(L"1");
    } catch (...) {
        // No exception leaves the action: the cause goes to the log and the caller gets a refusal
        // without text.
        g_AppLogger.LogError(L"CallSaveResRecord failed:%s", CurrentExceptionText().GetString());
        return ErrorDoc(L"");
    }
}

// Replaces the state read with what the database now holds, including values it filled in itself.
// It clears first and fails silently: the save has succeeded already, and an empty m_readRecord
// makes the next save go without old values instead of with outdated ones.
void COXCardModel::RereadSavedRecord(int resId, int recordId, int resPosition) {
    m_readRecord.ClearAll();
    ISQLClient* sql = GetSQLClient();
    COXObject record;
    if (sql && sql->ReadResTableRecord(resId, recordId, m_readPosition, resPosition, &record, nullptr))
        m_readRecord = record;
}

void COXCardModel::OfferReload(const CString& error, int resId, int recordId, int resPosition) {
    // Read before the question and before the fields are emptied: a record another user deleted
    // has nothing to read again (said alone), and a failed read (the server gone) keeps what was
    // typed.
    ISQLClient* sql = GetSQLClient();
    COXObject stored;
    CString readError;
    const bool read =
        sql && sql->ReadResTableRecord(resId, recordId, m_readPosition, resPosition, &stored, &readError);
    // A successful read without any columns means the row is gone. There is nothing to reload, so
    // the error is shown alone and the card keeps what was typed.
    if (read && stored.GetCount() == 0) {
        ShowMessage(error);
        return;
    }
    CString text =
        error + L"\n" +
        GetAppGuiModuleText(L"IDS_CARDDIALOG_RELOADCHANGED", L"是否重新读取该记录？（您的修改将放弃）");
    IOXWinApp* app = GetAppInterface();
    IGuiHost* host = app ? app->GetGuiHost() : nullptr;
    ILanguagePackage* language = GetLanguagePackage();
    const CString caption = language ? language->GetAppTitle() : CString();
    // Anything but a Yes, or having no window host to ask through, leaves the card as it is.
    if (!host || host->MessageBox(m_window, text, caption, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // The failed read is reported only to a user who chose to reload, and before the reset, so the
    // typed values are still there.
    if (!read) {
        CString failed =
            GetAppGuiModuleText(L"IDS_CARDDIALOG_RELOADFAILED", L"记录未能重新读取，您的修改仍保留在卡片中");
        if (!readError.IsEmpty())
            failed += L"\n" + readError;
        ShowMessage(failed);
        return;
    }
    // The reset comes first so that typed values without a counterpart in the record do not stay
    // behind. The load then reads the row once more and makes it the new state read, so the next
    // save compares with it.
    ResetCardFieldValues();
    LoadCardRecord(resId, recordId, m_readPosition, resPosition, CString());
}

// Writes back only parameters that exist already: an element whose name is not among the user's
// parameters is passed over, so no new ones are created. Values come straight from the controls,
// with no collect needed.
CString COXCardModel::CallSaveAppProperty(const wchar_t*) {
    IOXWinApp* app = GetAppInterface();
    COXObject* params = app ? app->GetAppUserParams() : nullptr;
    if (!params)
        return CString();
    for (IOXWndControl* control : m_controls) {
        CString name = control->GetControlName();
        CString existing;
        if (name.IsEmpty() || !params->Lookup(name, existing))
            continue;
        CString value = control->GetControlValue();
        // An empty radio is left out here as in collecting, so it does not replace the value the
        // chosen one writes.
        if (IsRadio(control) && value.IsEmpty())
            continue;
        app->SetAppUserParam(name, value);
    }
    return CString();
}

// Judges m_values as they stand and does not collect, so a check of what was just typed needs the
// collect action before it.
CString COXCardModel::CallCheckCardFieldsValid(const wchar_t*) {
    CString error;
    if (!CheckCardFieldValueValid(&error))
        return ErrorDoc(error);
    return ResultDoc(L"1");
}

CString COXCardModel::CallResetCardFieldsValue(const wchar_t*) {
    ResetCardFieldValues();
    return CString();
}

// Looks in the control first, so the answer includes uncollected typing, and then in the presets
// for a field without an element. An unknown field gives an empty result silently; a known one
// found in neither place is reported to the user.
CString COXCardModel::CallReturnCardFieldValue(const wchar_t* paramsXml) {
    ReleaseObjectPtr<ISysActInstContext> context(LoadActionContext(paramsXml));
    if (!context)
        return CString();
    CString name = context->GetParam(L"RETURNCARDFIELD", 1);
    name.MakeUpper();
    if (name.IsEmpty()) {
        ShowMessage(GetAppGuiModuleText(L"ID_AUTOCARD_NORETURNFIELD", L"未设置返回的字段"));
        return CString();
    }
    ISysCardField* field = m_card ? m_card->GetFieldByName(name) : nullptr;
    if (!field)
        return CString();
    if (IOXWndControl* control = GetFieldControl(field))
        return control->GetControlValue();
    CString value;
    if (m_presets.Lookup(name, value))
        return value;
    CString text = GetAppGuiModuleText(L"ID_AUTOCARD_NOCARDFIELD", L"卡片上没有对应的字段:%s");
    text.Replace(L"%s", name);
    ShowMessage(text);
    return CString();
}

// The step that carries typed text into m_values, where the save and the validity check look for
// it. Since target and m_values are the same here, keys without an element keep their values.
CString COXCardModel::CallCollectCardFieldsValue(const wchar_t*) {
    CollectCardFieldValues(&m_values);
    return CString();
}

CString COXCardModel::CallLoadDialogEditRecord(const wchar_t* paramsXml) {
    ReleaseObjectPtr<ISysActInstContext> context(LoadActionContext(paramsXml));
    if (!context)
        return CString();
    // The method flag chooses which parameter names the resource: non-zero takes the dynamic id,
    // zero the fixed one.
    int resId = context->GetIntParam(
        context->GetIntParam(L"PAM_EDITRESMETHOD", 1) ? L"PAM_DYNRESID" : L"PAM_RESID", 1);
    int recordId = context->GetIntParam(L"PAM_RESINSTID", 1);
    int resPosition = context->GetIntParam(L"PAM_RESPOSITION", 1);
    CString properties = context->GetParam(L"PAM_RESINSTPROPS", 1);
    // The reset comes before the load, so nothing of the previous record remains. If the read then
    // fails, the card shows presets and defaults, and the stored read error keeps them from being
    // saved.
    ResetCardFieldValues();
    LoadCardRecord(resId, recordId, 1, resPosition, properties);
    return CString();
}

CString COXCardModel::CallLoadCardElementValues(const wchar_t* paramsXml) {
    ReleaseObjectPtr<ISysActInstContext> context(LoadActionContext(paramsXml));
    if (!context)
        return CString();
    int resId = context->GetIntParam(
        context->GetIntParam(L"PAM_GETRESMETHOD", 1) ? L"PAM_LOADDYNRESID" : L"PAM_LOADRESID", 1);
    // Unlike the edit action there is no reset before this: a failed read leaves the elements as
    // they were, and an id of 0 or less changes none of them, as no properties are passed.
    LoadCardRecord(resId, context->GetIntParam(L"PAM_LOADINSID", 1),
                   context->GetIntParam(L"PAM_LOADSQLEXEPOS", 1),
                   context->GetIntParam(L"PAM_LOADRESATPOS", 1), CString());
    return CString();
}

}  // namespace AutoCardDialog
