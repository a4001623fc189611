#include "OvSpiderMod/ui/rulecfg/model/WebSiteFldExtrPageModel.h"

#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvComClient/services/ILanguagePackage.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/siterule/ISpiderSiteField.h"

namespace SpiderRuleCfg {

namespace {

struct Template {
    const wchar_t* key;
    const wchar_t* name;
    const wchar_t* pattern;
};

const Template kTemplates[] = {
    {L"CUSTOMREGEXPR", L"自定义", L""},
    {L"EMAIL", L"邮箱地址", L"([a-zA-Z0-9_\\.\\-]+@[a-zA-Z0-9_\\-]+\\.[a-zA-Z0-9_\\.\\-]+)"},
    {L"QQNO", L"QQ号", L"Q[\\s|\\:|：]*(\\d{6,10})"},
    {L"TELNO", L"电话号码", L"\\D((?:\\(?0[1-9]\\d{1,2})*[\\)|\\s|-]*\\d{7,8})\\D"},
    {L"MOBILENO", L"手机号码", L"\\D((?:\\(?\\+?86)*[\\)|\\s|-]*1[3|5|8]{1}\\d{9})\\D"},
    {L"MSNNO", L"MSN号码", L"(\\w+([-+.]\\w+)*@hotmail\\.com)"},
    {L"IPADDR", L"IP地址", L"(\\d+\\.\\d+\\.\\d+\\.\\d+)"},
    {L"ZIPCODE", L"邮政编码", L"([1-9]\\d{5}(?!\\d))"},
    {L"IDCARD", L"身份证号码", L"(\\d{15}|\\d{18})"},
    {L"CARNO", L"车牌号",
     L"([京|浙|津|皖|沪|闽|渝|赣|港|鲁|澳|豫|蒙|鄂|新|湘|宁|粤|藏|琼|桂|川|冀|贵|晋|云|辽|陕|秦|吉|甘|陇|黑|"
     L"青|苏|台]{"
     L"1}[\\s]*[a-z|A-Z]{1}[\\s]*[a-z|A-Z|\\d]{5})"},
    {L"MONEY", L"货币", L"(\\d+[\\.*\\d+]*[余|多|万|千|亿|百]*元)"},
};

// Value kinds whose argument is the value text.
bool KindTakesText(int kind) {
    return kind == 6 || kind == 7 || kind == 13;
}

CString FieldTypeName(int type) {
    ILanguagePackage* language = GetLanguagePackage();
    return language ? language->GetFieldTypeName(type) : COXStringHelper::toString(type);
}

}  // namespace

CString FieldExtractText(const wchar_t* key, const wchar_t* defaultText) {
    CString id;
    id.Format(L"ID_%s_%s", L"FIELDEXTRACT", key);
    return LookupLanguageText(id, defaultText, L"SPIDERCLIENT_FIELDEXTRACT");
}

CWebSiteFldExtrPageModel::CWebSiteFldExtrPageModel()
    : hasAutoReg(GetSpiderModFlag(L"PAM_SPIDER_HASAUTOREG")),
      hasRequery(GetSpiderModFlag(L"PAM_SPIDER_HASREQUERYVAL")),
      canGoNextPage(GetSpiderModFlag(L"PAM_SPIDER_CANGONEXTPAGE")) {}

int CWebSiteFldExtrPageModel::StoredMethod(int pageMethod) {
    static const int stored[] = {1, 3, 5, 2};
    return pageMethod >= 0 && pageMethod <= 3 ? stored[pageMethod] : 2;
}

int CWebSiteFldExtrPageModel::PageMethod(int storedMethod, int autoReg) {
    switch (storedMethod) {
        case 1:
            return autoReg ? FLDMETHOD_AUTOREG : FLDMETHOD_MARKS;
        case 3:
            return FLDMETHOD_REGEXPR;
        case 5:
            return FLDMETHOD_VALUE;
        default:
            return FLDMETHOD_MARKS;
    }
}

const CStringArray& CWebSiteFldExtrPageModel::TemplateNames() {
    static const CStringArray names = [] {
        CStringArray out;
        for (const Template& row : kTemplates)
            out.Add(FieldExtractText(row.key, row.name));
        return out;
    }();
    return names;
}

const CStringArray& CWebSiteFldExtrPageModel::TemplatePatterns() {
    static const CStringArray patterns = [] {
        CStringArray out;
        for (const Template& row : kTemplates)
            out.Add(row.pattern);
        return out;
    }();
    return patterns;
}

void CWebSiteFldExtrPageModel::SetCurrentField(ISysTableField* field) {
    if (!field)
        return;
    m_field = field;
    fieldNameInfo.Format(FieldExtractText(L"FIELDNAMEINFO", L"字段名称: %s 标题:%s").GetString(),
                         field->GetFieldName().GetString(), field->GetFieldChnName().GetString());
    const CString nullText = field->GetIsNotNull() ? FieldExtractText(L"FIELDNOTNULL", L"不允许为空")
                                                   : FieldExtractText(L"FIELDCANNULL", L"允许为空");
    const CString typeName = FieldTypeName(field->GetFieldType());
    if (field->GetFieldType() == 0)
        fieldInfo.Format(FieldExtractText(L"FIELDINFO", L"该字段类型为[%s] 长度=%d %s").GetString(),
                         typeName.GetString(), field->GetFieldLen(), nullText.GetString());
    else
        fieldInfo.Format(FieldExtractText(L"FIELDTYPE", L"字段类型为[%s] %s").GetString(),
                         typeName.GetString(), nullText.GetString());
}

void CWebSiteFldExtrPageModel::Load(ISpiderSiteField* rule) {
    m_rule = rule;
    if (!rule)
        return;
    startMark.Empty(), endMark.Empty(), regExpr.Empty(), valueText.Empty(), backupStart.Empty(),
        backupEnd.Empty(), defaultValue.Empty(), autoTarget.Empty();
    valueKind = 0;
    includePre = includeSub = backupIncludePre = backupIncludeSub = 0;
    method = PageMethod(rule->GetExtractFieldMethod(), hasAutoReg);
    switch (method) {
        case FLDMETHOD_AUTOREG:
            autoTarget = rule->GetExtractParam1();
            break;
        case FLDMETHOD_REGEXPR:
            regTemplate = COXStringHelper::ParseINT(rule->GetExtractParam2());
            regExpr = rule->GetExtractParam1();
            seprate = rule->GetSeprateField();
            oneOnly = rule->GetExtractOneOnly();
            if (regExpr.IsEmpty())
                ChooseTemplate(regTemplate);
            break;
        case FLDMETHOD_VALUE:
            valueKind = COXStringHelper::ParseINT(rule->GetExtractParam1());
            if (KindTakesText(valueKind))
                valueText = rule->GetExtractParam2();
            break;
        default:
            startMark = rule->GetExtractParam1();
            endMark = rule->GetExtractParam2();
            includePre = rule->GetIncludePreFix();
            includeSub = rule->GetIncludeSubFix();
            backupStart = rule->GetBackupExtractParam1();
            backupEnd = rule->GetBackupExtractParam2();
            backupIncludePre = rule->GetBackupIncludePreFix();
            backupIncludeSub = rule->GetBackupIncludeSubFix();
            break;
    }
    defaultValue = rule->GetDefaultValue();
    if (canGoNextPage)
        combinNextPage = rule->GetCombinNextPage();
    keepHtml = rule->GetKeepHtmlTag();
    extractAtt = rule->GetExtractFieldAtt();
    valueIsAtt = rule->GetFieldValueIsAtt();
    requery = rule->GetRequeryValue();
}

int CWebSiteFldExtrPageModel::Save() {
    if (!m_rule)
        return 0;
    m_rule->SetExtractFieldMethod(StoredMethod(method));
    switch (method) {
        case FLDMETHOD_AUTOREG:
            m_rule->SetExtractParam1(autoTarget);
            break;
        case FLDMETHOD_REGEXPR:
            m_rule->SetExtractParam1(regExpr);
            m_rule->SetExtractParam2(COXStringHelper::toString(regTemplate));
            m_rule->SetSeprateField(seprate ? 1 : 0);
            m_rule->SetExtractOneOnly(oneOnly ? 1 : 0);
            break;
        case FLDMETHOD_VALUE:
            m_rule->SetExtractParam1(COXStringHelper::toString(valueKind));
            if (KindTakesText(valueKind))
                m_rule->SetExtractParam2(valueText);
            break;
        default:
            m_rule->SetBackupExtractParam1(backupStart);
            m_rule->SetBackupExtractParam2(backupEnd);
            m_rule->SetBackupIncludePreFix(backupIncludePre ? 1 : 0);
            m_rule->SetBackupIncludeSubFix(backupIncludeSub ? 1 : 0);
            m_rule->SetExtractParam1(startMark);
            m_rule->SetExtractParam2(endMark);
            m_rule->SetIncludePreFix(includePre ? 1 : 0);
            m_rule->SetIncludeSubFix(includeSub ? 1 : 0);
            break;
    }
    if (canGoNextPage)
        m_rule->SetCombinNextPage(combinNextPage ? 1 : 0);
    m_rule->SetDefaultValue(defaultValue);
    m_rule->SetKeepHtmlTag(keepHtml ? 1 : 0);
    m_rule->SetExtractFieldAtt(extractAtt ? 1 : 0);
    m_rule->SetFieldValueIsAtt(valueIsAtt ? 1 : 0);
    if (hasRequery)
        m_rule->SetRequeryValue(requery ? 1 : 0);
    return 1;
}

void CWebSiteFldExtrPageModel::SelectField(ISpiderSiteField* rule) {
    Save();
    Load(rule);
}

BOOL CWebSiteFldExtrPageModel::IsComplete() const {
    if (!m_field || !m_field->GetIsNotNull())
        return TRUE;
    switch (method) {
        case FLDMETHOD_AUTOREG:
            return TRUE;
        case FLDMETHOD_REGEXPR:
            return !regExpr.IsEmpty();
        case FLDMETHOD_VALUE:
            return !KindTakesText(valueKind) || !valueText.IsEmpty();
        default:
            return !startMark.IsEmpty() && !endMark.IsEmpty();
    }
}

void CWebSiteFldExtrPageModel::ChooseTemplate(int index) {
    const CStringArray& patterns = TemplatePatterns();
    if (index < 0 || index >= patterns.GetSize())
        return;
    regTemplate = index;
    regExpr = patterns[index];
}

}  // namespace SpiderRuleCfg
