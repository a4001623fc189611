/*
 * Picks out the site's field rules that can carry label words and edits the words of the one
 * selected. Load filters the rules against the sheet, so the sheet has to be set first or the list
 * stays empty; it then selects the first entry. Add, Import, Delete and Edit reach the word list
 * through Words, which depends on the current index, so they act on the selected field alone and
 * change the site's rule directly. Save writes just the site-wide switch.
 */
#include "OvSpiderMod/ui/rulecfg/model/WebSiteLblWordsPageModel.h"

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvComClient/services/ILanguagePackage.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISpiderLabelWord.h"
#include "OvSpiderMod/siterule/ISpiderSiteField.h"

namespace SpiderRuleCfg {

namespace {

// The object is created by class number, so the cast checks that it really is a label word; one of
// another type is deleted here rather than leaked. The caller owns the result until it is put into
// a field's list.
ISpiderLabelWord* MakeWord(const CString& keywords, COLORREF textColor, COLORREF backColor) {
    IOXWinApp* app = GetAppInterface();
    CObject* object = app ? app->CreateRuntimeObj(6008) : nullptr;
    auto* word = dynamic_cast<ISpiderLabelWord*>(object);
    if (!word) {
        delete object;
        return nullptr;
    }
    COXObject bag;
    bag.SetValue(L"Keywords", keywords);
    bag.SetParamValue(L"TextColor", static_cast<int>(textColor));
    bag.SetParamValue(L"BackColor", static_cast<int>(backColor));
    word->InitProps(&bag);
    return word;
}

}  // namespace

CString RecordLabelText(const wchar_t* key, const wchar_t* defaultText) {
    CString id;
    id.Format(L"ID_RECORDLABEL_%s", key);
    return LookupLanguageText(id, defaultText, L"SPIDERCLIENT_RECORDLABEL");
}

// A null site leaves the previous site and its list in place.
void CWebSiteLblWordsPageModel::Load(IOXSpiderSite* site) {
    if (!site)
        return;
    m_site = site;
    // The old selection is dropped before the list is rebuilt, so that when no field qualifies the
    // failing SelectField(0) below leaves -1 and an empty description, not those of the former
    // site.
    current = -1;
    fieldInfo.Empty();
    fields.clear();
    labelKeyWords = site->GetLabelKeyWords() ? 1 : 0;
    if (m_sheet) {
        CArray<ISpiderSiteField*>& rules = site->GetSiteFields();
        for (INT_PTR i = 0; i < rules.GetSize(); ++i) {
            // Null rules and rules naming a column the sheet does not have give no field and are
            // left out.
            ISysTableField* field =
                rules[i] ? COvSpiderHelper::GetTableField(m_sheet, rules[i]->GetFieldName()) : nullptr;
            if (field && field->GetFieldType() == 4 &&
                COXStringHelper::ParseINT(field->GetProp(L"SPIDERFLAG")))
                fields.push_back({rules[i], field});
        }
    }
    SelectField(0);
}

int CWebSiteLblWordsPageModel::Save() {
    if (!m_site)
        return 0;
    m_site->SetLabelKeyWords(labelKeyWords ? 1 : 0);
    return 1;
}

BOOL CWebSiteLblWordsPageModel::SelectField(int index) {
    if (!m_site || index < 0 || index >= static_cast<int>(fields.size()))
        return FALSE;
    current = index;
    ISysTableField* field = fields[index].field;
    const CString nullText = field->GetIsNotNull() ? RecordLabelText(L"FIELDNOTNULL", L"不允许为空")
                                                   : RecordLabelText(L"FIELDCANNULL", L"允许为空");
    ILanguagePackage* language = GetLanguagePackage();
    // Without a language package the type is shown as its number, for example "4".
    const CString typeName = language ? language->GetFieldTypeName(field->GetFieldType())
                                      : COXStringHelper::toString(field->GetFieldType());
    // Types 0 and 4 also show their length. The looked-up text is itself the format string, so a
    // translation must keep %s, %d, %s in this order, and the shorter text below its two %s.
    if (field->GetFieldType() == 0 || field->GetFieldType() == 4)
        fieldInfo.Format(RecordLabelText(L"FIELDINFO", L"该字段类型为[%s] 长度=%d %s").GetString(),
                         typeName.GetString(), field->GetFieldLen(), nullText.GetString());
    else
        fieldInfo.Format(RecordLabelText(L"FIELDTYPE", L"字段类型为[%s] %s").GetString(),
                         typeName.GetString(), nullText.GetString());
    return TRUE;
}

ISpiderSiteField* CWebSiteLblWordsPageModel::CurrentField() const {
    return current >= 0 && current < static_cast<int>(fields.size()) ? fields[current].rule : nullptr;
}

// Returns the address of the rule's own array, so changes made through it are changes to the site;
// it must not be kept beyond the life of the rule.
CArray<ISpiderLabelWord*>* CWebSiteLblWordsPageModel::Words() const {
    ISpiderSiteField* rule = CurrentField();
    return rule ? &rule->GetLabelWords() : nullptr;
}

ISpiderLabelWord* CWebSiteLblWordsPageModel::Add(const CString& keywords) {
    CArray<ISpiderLabelWord*>* words = Words();
    if (!words || keywords.IsEmpty())
        return nullptr;
    ISpiderLabelWord* word = MakeWord(keywords, kTextColor, kBackColor);
    if (word)
        words->Add(word);
    return word;
}

// The lines " a ", "" and "b" add the words "a" and "b" and return 2. Keywords already in the list
// are not looked for, so importing a file twice lists its words twice.
int CWebSiteLblWordsPageModel::Import(const CString& path) {
    CArray<ISpiderLabelWord*>* words = Words();
    CStringArray lines;
    if (!words || !COXAppUtility::ReadLineFromFile(path, lines))
        return 0;
    int added = 0;
    for (INT_PTR i = 0; i < lines.GetSize(); ++i) {
        CString line = lines[i];
        line.Trim();
        if (line.IsEmpty())
            continue;
        if (ISpiderLabelWord* word = MakeWord(line, kTextColor, kBackColor)) {
            words->Add(word);
            ++added;
        }
    }
    return added;
}

BOOL CWebSiteLblWordsPageModel::Delete(ISpiderLabelWord* word) {
    CArray<ISpiderLabelWord*>* words = Words();
    if (!words || !word)
        return FALSE;
    for (INT_PTR i = 0; i < words->GetSize(); ++i) {
        if ((*words)[i] == word) {
            // The entry leaves the list before the word is released, so the list never holds a
            // released pointer.
            words->RemoveAt(i);
            word->Release();
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CWebSiteLblWordsPageModel::Edit(ISpiderLabelWord* word, const CString& keywords, COLORREF textColor,
                                     COLORREF backColor) {
    CArray<ISpiderLabelWord*>* words = Words();
    if (!words || !word || keywords.IsEmpty())
        return FALSE;
    // The word is looked up by pointer first, so one belonging to another field is left unchanged.
    // The object itself is kept and set up again, which leaves its place in the list and pointers
    // to it valid.
    for (INT_PTR i = 0; i < words->GetSize(); ++i) {
        if ((*words)[i] != word)
            continue;
        COXObject bag;
        bag.SetValue(L"Keywords", keywords);
        bag.SetParamValue(L"TextColor", static_cast<int>(textColor));
        bag.SetParamValue(L"BackColor", static_cast<int>(backColor));
        word->InitProps(&bag);
        return TRUE;
    }
    return FALSE;
}

}  // namespace SpiderRuleCfg
