// "CallChangeCardFieldValue": one field's new value from another field, a bound query, a script,
// an expression, an extraction, an act or a hash.
#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXDataEncrypt.h"
#include "OrvoCmnDll/foundation/OXErrorBoxes.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXExtractValue.h"
#include "OrvoCmnDll/markup/OXXMLParam.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OvAppGuiMod/cards/IOXWndControl.h"
#include "OvAppGuiMod/cards/OXCardModel.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/ISysActInst.h"
#include "OvComClient/metadata/ISysCard.h"
#include "OvComClient/services/ISQLClient.h"

namespace AutoCardDialog {

namespace {

// The script's "main" with the card record and field; false when it gives no answer document.
bool RunChangeScript(const CString& script, COXObject& values, const CString& field, CString& value) {
    // With no metadata object or no script text nothing is run and value keeps what it had, so the
    // caller leaves the field alone.
    IComClientObject* metadata = GetClientObject();
    if (!metadata || script.IsEmpty())
        return false;
    // The script sees the whole card as one XML text, taken from the model's values and not from
    // the controls, plus the name of the field it is asked to fill.
    COXXMLParam params;
    params.SetStringParam(L"PAM_CARDRECORD", values.ToXML());
    params.SetStringParam(L"PAM_CARDFIELD", field);
    COXXMLParam answer;
    // An answer that does not parse counts as a failure, while a parsed one is accepted even when
    // its return value is empty, and the field is then emptied.
    if (!answer.InitFromXML(metadata->RunScript(script, L"main", params.GetXML())))
        return false;
    value = answer.GetStringParam(L"PAM_RETURNVALUE");
    return true;
}

}  // namespace

// The result is an empty string on every path; the effect is in m_values and in the controls. Each
// method of the switch either sets value and breaks, or returns early and leaves the field as it
// was, so a new method must keep to one of the two.
CString COXCardModel::CallChangeCardFieldValue(const wchar_t* paramsXml) {
    ReleaseObjectPtr<ISysActInstContext> context(LoadActionContext(paramsXml));
    if (!context)
        return CString();
    CString field = context->GetParam(L"PAM_CHANGECARDFIELD", 1);
    // The upper-cased name serves three uses below: finding the controls, telling the script its
    // field, and as the key in m_values.
    field.MakeUpper();
    const std::vector<IOXWndControl*>* controls = field.IsEmpty() ? nullptr : FindControls(field);
    if (!controls)
        return CString();
    // A non-zero flag means "fill only when empty". Just the first control of the field is asked,
    // though all its controls are written at the end.
    if (context->GetIntParam(L"PAM_CHANGEFIELDISEMPTY", 1) && !controls->front()->GetControlValue().IsEmpty())
        return CString();

    CString value;
    switch (context->GetIntParam(L"PAM_CHANGEVALUEMETHOD", 1)) {
        case 0: {
            CString name = context->GetParam(L"PAM_REFCARDFIELDNAME", 1);
            // The source name must be a field of the card that has a control. The value comes from
            // that control, so it includes what was typed but not yet collected into m_values.
            ISysCardField* ref = name.IsEmpty() || !m_card ? nullptr : m_card->GetFieldByName(name);
            IOXWndControl* control = ref ? GetFieldControl(ref) : nullptr;
            if (!control)
                return CString();
            value = control->GetControlValue();
            break;
        }
        case 1: {
            // The card's values are gathered text: they are bound, never pasted into the query.
            CString sql = QueryParam(context.get(), L"PAM_SQLQUEERY");
            ISQLClient* client = GetSQLClient();
            if (sql.IsEmpty() || !client)
                return CString();
            CStringArray bound;
            COXStringHelper::ReplaceSQLParam(sql, bound, &m_values, CString());
            COXObject record;
            CString error;
            // A failed query ends here without a message; its error text is not shown and the
            // field keeps its value.
            if (!client->ReadQueryRecord(sql, bound, &record, context->GetIntParam(L"PAM_SQLEXEPOS", 1),
                                         &error))
                return CString();
            // The query has to name its result column PAM_FIELDVALUE, since no other column is
            // looked at.
            value = record.GetValue(L"PAM_FIELDVALUE");
            break;
        }
        case 2:
            value = context->GetParam(L"PAM_NEWFIELDVALUE", 1);
            break;
        case 3: {
            int scriptId = context->GetIntParam(L"PAM_CHANGESCRIPTID", 1);
            IComClientObject* metadata = GetClientObject();
            // An id below 1 gives an empty script, which RunChangeScript refuses, so no separate
            // check is needed here.
            CString script = scriptId >= 1 && metadata ? metadata->GetAppScript(scriptId) : CString();
            if (!RunChangeScript(script, m_values, field, value))
                return CString();
            break;
        }
        case 4:
            if (!RunChangeScript(context->GetParam(L"PAM_CHANGESCRIPTSTR", 1), m_values, field, value))
                return CString();
            break;
        case 5: {
            CString expression = context->GetParam(L"PAM_CHANGEVALUEEXPR", 1);
            if (expression.IsEmpty())
                return CString();
            // Field names in the expression are resolved from m_values, so a control's newer text
            // counts only once it has been collected.
            value = COXStringHelper::toString(COXStringHelper::CalcExpressValue(expression, &m_values));
            break;
        }
        case 6: {
            CString text = context->GetParam(L"PAM_EXTRACTSTRING", 1);
            // Placeholders are filled before the emptiness test, so a text made only of fields
            // that are empty now stops here.
            COXStringHelper::ReplaceParam(text, &m_values, CString());
            if (text.IsEmpty())
                return CString();
            int method = context->GetIntParam(L"PAM_EXTRACTMETHOD", 1);
            if (method == 0) {
                CString prefix = context->GetParam(L"PAM_EXTRACTPREFIX", 1);
                CString suffix = context->GetParam(L"PAM_EXTRACTSUBFIX", 1);
                // The two markers may hold card fields as well, so they are filled from the same
                // values as the text before the search.
                COXStringHelper::ReplaceParam(prefix, &m_values, CString());
                COXStringHelper::ReplaceParam(suffix, &m_values, CString());
                value = COXExtractValue::ExtractValueByPreSubFix(text, prefix, suffix,
                                                                 context->GetIntParam(L"PAM_INCPREFIX", 1),
                                                                 context->GetIntParam(L"PAM_INCSUBFIX", 1));
            } else if (method == 1) {
                CString pattern = context->GetParam(L"PAM_REGULAREXPR", 1);
                if (pattern.IsEmpty())
                    return CString();
                value = COXExtractValue::ExtractValueByRegulator(text, pattern);
                // Without the multiple flag only the part before the first comma is kept: "A12,B7"
                // becomes "A12", and a value without a comma stays whole. A single match that
                // itself contains a comma is cut there too.
                if (!context->GetIntParam(L"PAM_EXTRACTMULT", 1)) {
                    int comma = value.Find(L',');
                    if (comma >= 0)
                        value = value.Left(comma);
                }
            } else {
                return CString();
            }
            break;
        }
        case 7: {
            int actInstId = context->GetIntParam(L"PAM_ACTINSTID", 1);
            IComClientObject* metadata = GetClientObject();
            IOXWinApp* app = GetAppInterface();
            // The act is looked up first because its instance is needed to build the context it is
            // invoked with; an id below 1 is not looked up.
            ISysActInst* actInst = actInstId >= 1 && metadata ? metadata->GetSysActInst(actInstId) : nullptr;
            if (!actInst || !app)
                return CString();
            COXObject extra;
            CString extraText = context->GetParam(L"PAM_ACTPARAMS", 1);
            // The extra parameters are stored as bare sibling elements, so they need a root around
            // them to be parsed as one document.
            if (!extraText.IsEmpty())
                extra.FromXML(L"<ROOT>" + extraText + L"</ROOT>");
            const COXErrorBoxWatch boxes;
            CString answer = app->ActInvoke(actInstId, BuildCurrentContext(&extra, actInst));
            // An empty answer is not taken as a failure: value stays empty and the field is
            // emptied below. A failed verdict returns before that and leaves the field alone.
            if (!answer.IsEmpty()) {
                COXXMLReturnError verdict(answer);
                if (!verdict.IsSuccessed()) {
                    // An act that said its failure in a box of its own is not said twice.
                    if (const CString text(verdict.GetErrorString()); !boxes.Said(text.GetString()))
                        ShowMessage(text);
                    return CString();
                }
                COXXMLParam result;
                result.InitFromXML(answer);
                value = result.GetStringParam(L"PAM_RETURNVALUE");
            }
            break;
        }
        case 8:
            // What is hashed is the parameter's text, not the present value of the field being
            // changed.
            value = DataEncrypt::COXDataEncrypt::MakeStringHash(context->GetParam(L"PAM_MAKEHASHSTRING", 1));
            break;
        case 9:
            value =
                DataEncrypt::COXDataEncrypt::EncryptStringByMd5(context->GetParam(L"PAM_MAKEMD5STRING", 1));
            break;
        default:
            return CString();
    }
    // The model is updated along with the controls because CallSaveResRecord and the expression
    // and script methods read m_values; with the controls alone changed, a save without a collect
    // would write the old value.
    m_values.SetAt(field, value);
    for (IOXWndControl* control : *controls)
        control->SetControlValue(value);
    return CString();
}

}  // namespace AutoCardDialog
