// The field extraction page's values (key 14 of the site-rule wizard) for one field rule at a
// time: the method (page 0-3 for stored 1, 3, 5, 2), marks with backup marks, regular expression
// with its template, the smart-recognition target with its label or alternate value, the specific
// value kind with its text or translation, the field's flags and default value (a date choice for
// a date-time field); the value-source lists, the texts about the sheet field and the
// completeness. Headless; GUI thread only.
#pragma once

#include <vector>

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

class IOXSpiderSite;
class IResObject;
class ISpiderSiteField;
class ISysTableField;

namespace SpiderRuleCfg {

enum { FLDMETHOD_AUTOREG = 0, FLDMETHOD_REGEXPR = 1, FLDMETHOD_VALUE = 2, FLDMETHOD_MARKS = 3 };

// An entry of a value-source list: its code (kept as item data) and its text.
struct FieldListEntry {
    int code;
    CString text;
};
// A recognition target: its stored key and its text.
struct RecogTarget {
    const wchar_t* key;
    CString text;
};
// A translation language: its code and its name.
struct TranslateLanguage {
    const wchar_t* code;
    const wchar_t* name;
};
// A custom value kind of "PAM_SPIDER_CUSTOMRULEACTION": its name and act-instance id.
struct CustomRuleAction {
    CString name;
    int actInstId;
};

class CWebSiteFldExtrPageModel {
public:
    // Reads the switches; the method starts at marks.
    CWebSiteFldExtrPageModel();

    // The stored method of a page method and back (-1 / marks for anything else).
    static int StoredMethod(int pageMethod);
    static int PageMethod(int storedMethod, int hasAutoReg);
    // The regular-expression templates: names and patterns, in list order.
    static const CStringArray& TemplateNames();
    static const CStringArray& TemplatePatterns();
    // The date choices of a date-time field's default value, in list order.
    static const std::vector<FieldListEntry>& DateChoices();
    // The smart-recognition targets and the alternate values of title and body, in list order.
    static const std::vector<RecogTarget>& RecogTargets();
    static const std::vector<FieldListEntry>& AlternateValues();
    // The translation languages, in list order.
    static const std::vector<TranslateLanguage>& Languages();
    // The upper-cased code of a language name; empty when none has it.
    static CString GetLanguageCode(const CString& name);
    // The entries of exactly two pieces, a name and an id above 0, of the ";"-separated text.
    static std::vector<CustomRuleAction> ParseCustomRuleActions(const CString& text);

    // The value kinds offered: the built-in ones (kind 19 with "PAM_SPIDER_ENABLESUBSHEET"), then
    // 7 and 8 with their switches, then the custom kinds added.
    const std::vector<FieldListEntry>& ValueKinds() const { return m_kinds; }
    // Appends a custom kind (its act made a window).
    void AddCustomKind(const CustomRuleAction& action);
    // The list position of a code, -1 when not listed.
    static int IndexOf(const std::vector<FieldListEntry>& list, int code);

    // The site whose recognition labels the targets edit (not owned; null is ignored).
    void SetSite(IOXSpiderSite* site);
    // The translation sources: the sheet's gathered fields (first selected; none without a sheet).
    void FillSourceFields(IResObject* sheet);
    const std::vector<ISysTableField*>& SourceFields() const { return m_sources; }

    // The sheet field being edited (not owned; null is ignored); fills fieldNameInfo and fieldInfo.
    void SetCurrentField(ISysTableField* field);
    ISysTableField* GetCurrentField() const { return m_field; }
    // The rule the values show (not owned; null leaves the page without a rule).
    void Load(ISpiderSiteField* rule);
    ISpiderSiteField* GetRule() const { return m_rule; }
    // Forgets the rule (the site's rules were removed).
    void ResetRule() { m_rule = nullptr; }
    // Stores into the rule; 0 without one.
    int Save();
    // Another field: stores the shown one first, then loads the rule.
    void SelectField(ISpiderSiteField* rule);
    // Complete when the field may be empty, else by method.
    BOOL IsComplete() const;
    // The template's pattern into the expression (the "custom" entry empties it).
    void ChooseTemplate(int index);
    // Another recognition target: the label shows the site's label of an author, source or date
    // target, and is empty for the others.
    void ChooseTarget(int index);

    int method = FLDMETHOD_MARKS;
    CString startMark, endMark;
    int includePre = 0, includeSub = 0;
    CString backupStart, backupEnd;
    int backupIncludePre = 0, backupIncludeSub = 0;
    CString regExpr;
    int regTemplate = 0;
    int seprate = 0, oneOnly = 0;
    int valueKind = 0;  // the kind's code; -1 for no selection (stored as 0)
    CString valueText;
    int autoTarget = 0;     // index into RecogTargets
    CString recogLabel;     // the site's label of an author, source or date target
    int alternate = 0;      // index into AlternateValues
    int sourceField = 0;    // index into SourceFields
    int translateFrom = 0;  // index into Languages
    int translateTo = 0;
    // A custom kind's value, read from its window before Save (customValueSet true).
    CString customValue;
    bool customValueSet = false;
    CString defaultValue;
    int dateChoice = 0;  // index into DateChoices
    int keepHtml = 0, extractAtt = 0, valueIsAtt = 0, combinNextPage = 0, requery = 0;
    // The texts about the current field.
    CString fieldNameInfo;
    CString fieldInfo;
    // Switches.
    int hasAutoReg = 0, hasRequery = 0, canGoNextPage = 0, hasTranslate = 0, hasSqlValue = 0,
        enableSubSheet = 0, enableCustomRule = 0;

    // Whether the current field takes a date choice (a date-time field).
    bool IsDateField() const;
    // The stored key of the target index ("TEXTTITLE" for an index outside the list).
    static CString TargetKey(int index);
    // Whether a target takes an alternate value (title and body) instead of a default.
    static bool TakesAlternate(const CString& key);
    // Whether a value kind's argument is the value text.
    static bool TakesText(int kind);
    // The first field of the site taken by a regular expression that does not compile, as a text
    // naming the field and the pattern's fault; empty when every pattern compiles.
    static CString PatternSyntaxError(IOXSpiderSite* site);

private:
    ISpiderSiteField* m_rule = nullptr;
    ISysTableField* m_field = nullptr;
    IOXSpiderSite* m_site = nullptr;
    std::vector<FieldListEntry> m_kinds;
    std::vector<ISysTableField*> m_sources;
};

// "ID_FIELDEXTRACT_<key>" of section "SPIDERCLIENT_FIELDEXTRACT".
CString FieldExtractText(const wchar_t* key, const wchar_t* defaultText);

}  // namespace SpiderRuleCfg
