// The field extraction page's values (key 14 of the site-rule wizard) for one field rule at a
// time: the method (page 0-3 for stored 1, 3, 5, 2), marks with backup marks, regular expression
// with its template, specific value kind and text, the field's flags and default value; the
// texts about the sheet field and the completeness. Headless; GUI thread only.
#pragma once

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

class ISpiderSiteField;
class ISysTableField;

namespace SpiderRuleCfg {

enum { FLDMETHOD_AUTOREG = 0, FLDMETHOD_REGEXPR = 1, FLDMETHOD_VALUE = 2, FLDMETHOD_MARKS = 3 };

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

    int method = FLDMETHOD_MARKS;
    CString startMark, endMark;
    int includePre = 0, includeSub = 0;
    CString backupStart, backupEnd;
    int backupIncludePre = 0, backupIncludeSub = 0;
    CString regExpr;
    int regTemplate = 0;
    int seprate = 0, oneOnly = 0;
    int valueKind = 0;
    CString valueText;
    CString autoTarget;
    CString defaultValue;
    int keepHtml = 0, extractAtt = 0, valueIsAtt = 0, combinNextPage = 0, requery = 0;
    // The texts about the current field.
    CString fieldNameInfo;
    CString fieldInfo;
    // Switches.
    int hasAutoReg = 0, hasRequery = 0, canGoNextPage = 0;

private:
    ISpiderSiteField* m_rule = nullptr;
    ISysTableField* m_field = nullptr;
};

// "ID_FIELDEXTRACT_<key>" of section "SPIDERCLIENT_FIELDEXTRACT".
CString FieldExtractText(const wchar_t* key, const wchar_t* defaultText);

}  // namespace SpiderRuleCfg
