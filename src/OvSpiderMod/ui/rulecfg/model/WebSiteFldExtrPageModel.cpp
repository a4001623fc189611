/*
 * Holds the values of one field rule's extraction page and moves them between the page's plain
 * members and the rule object. Load copies a rule into the members and Save writes them back;
 * SelectField runs the two in that order, so edits to the shown rule are stored before another
 * replaces them. The value kinds, source fields, site and sheet field should be in place before
 * Load, because it looks up stored codes, names and labels in them. Most selections are list
 * positions, while the rule keeps codes or keys, so both directions go through the constant tables
 * below. All interface pointers are borrowed.
 */
#include "OvSpiderMod/ui/rulecfg/model/WebSiteFldExtrPageModel.h"

#include <initializer_list>
#include <iterator>

#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/metadata/ISysTableField.h"
#include "OvComClient/metadata/ISysTableFields.h"
#include "OvComClient/services/ILanguagePackage.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISpiderSiteField.h"

namespace SpiderRuleCfg {

namespace {

// A row's key is used for looking up the display name; the pattern is copied as it stands into the
// expression.
struct Template {
    const wchar_t* key;
    const wchar_t* name;
    const wchar_t* pattern;
};

// A rule stores the row's position here as its template number, so "6" means IPADDR. Inserting or
// reordering rows would change what rules already stored select; new rows belong at the end. The
// first row has an empty pattern, which is how choosing it clears the expression.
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
    // 6 is CUSTOMVAL, 13 is REGEXPRTAG and 7 is the query kind that the constructor adds with its
    // switch. Load, Save and IsComplete share this test, so a new kind with free text has to be
    // added here to be read, stored and checked alike.
    return kind == 6 || kind == 7 || kind == 13;
}

// The kind whose second parameter is a "source;from;to;" triple rather than plain text.
constexpr int kTranslateKind = 8;
// A field type as the rule and the sheet field report it; it makes the default value a date
// choice.
constexpr int kDateTimeType = 1;

// The code is what a rule stores, and the key only serves to look up the text in the current
// language.
struct Entry {
    int code;
    const wchar_t* key;
    const wchar_t* text;
};

// The built-in value kinds offered always, in list order.
const Entry kBuiltInKinds[] = {
    {0, L"URLHREF", L"网页链接地址"},         {1, L"URLTITLE", L"网页链接标题"},
    {18, L"PAGETITLE", L"网页页面标题"},      {16, L"PAGEAUTHOR", L"页面作者信息"},
    {20, L"SPIDERSITENAME", L"采集站点名称"}, {2, L"GATHERDATE", L"页面采集日期"},
    {3, L"GATHERTIME", L"页面采集时间"},      {4, L"GATHERDATETIME", L"采集日期时间"},
    {5, L"MODIFYDATETIME", L"最后更改时间"},  {12, L"FIRSTDATE", L"页面首个时间"},
    {14, L"FURTHESTDATE", L"距今最远时间"},   {15, L"MOSTRECENTDATE", L"距今最近时间"},
    {9, L"PAGEHTML", L"网页HTML源码"},        {10, L"PAGETEXT", L"网页文本内容"},
    {11, L"PURETEXT", L"不带链接文本"},       {6, L"CUSTOMVAL", L"直接指定内容"},
    {13, L"REGEXPRTAG", L"智能标签提取"},     {17, L"SNASHFILEPATH", L"快照存储路径"},
    {22, L"FEEDDATE", L"聚合条目日期"},       {23, L"FEEDDESCRIPT", L"聚合条目摘要"},
    {24, L"FEEDCONTENT", L"聚合条目全文"},
};

// The page holds a position in this list while the rule's default value holds the code: position 8
// is stored as "15", and "15" loads as position 8. The first row, code -1, is also where Load
// falls back when the stored code is not listed.
const Entry kDateChoices[] = {
    {-1, L"NODEFAULTVALUE", L"无需指定日期"}, {21, L"PUBLISHDATE", L"新闻发布时间"},
    {2, L"GATHERDATE", L"页面采集日期"},      {3, L"GATHERTIME", L"页面采集时间"},
    {4, L"GATHERDATETIME", L"采集日期时间"},  {5, L"MODIFYDATETIME", L"最后更改时间"},
    {12, L"FIRSTDATE", L"页面首个时间"},      {14, L"FURTHESTDATE", L"距今最远时间"},
    {15, L"MOSTRECENTDATE", L"距今最近时间"},
};

// These codes go into the second parameter for title and content targets. Position 3 is stored as
// "9"; position 0 stands for no alternate and is stored as "-1".
const Entry kAlternates[] = {
    {-1, L"NOTHING", L"无"},
    {1, L"URLTITLE", L"网页链接标题"},
    {18, L"PAGETITLE", L"网页页面标题"},
    {9, L"PAGEHTML", L"网页HTML源码"},
    {10, L"PAGETEXT", L"网页文本内容"},
    {11, L"PURETEXT", L"不带链接文本"},
};

// The key is stored in rules and compared in code, while the id only builds the language lookup.
// The two may differ, so one must not be used in place of the other.
struct Target {
    const wchar_t* key;
    const wchar_t* id;
    const wchar_t* text;
};

// TargetOfKind returns positions 3 (TEXTPUBDATE) and 4 (TEXTCONTENT) as bare numbers, so these
// rows can't be moved without changing it too.
const Target kTargets[] = {
    {L"TEXTTITLE", L"TEXTTITLE", L"文章标题"},       {L"TEXTAUTHOR", L"TEXTAUTORH", L"文章作者"},
    {L"TEXTSOURCE", L"TEXTSOURCE", L"文章来源"},     {L"TEXTPUBDATE", L"TEXTPUBDATE", L"发布时间"},
    {L"TEXTCONTENT", L"TEXTCONTENT", L"文章内容"},   {L"TEXTKEYWORDS", L"TEXTKEYWORDS", L"文章关键词"},
    {L"TEXTABSTRACT", L"TEXTABSTRACT", L"文章摘要"},
};

// Positions are used on the page and codes in the rule. The defaults are looked up by code, not by
// position, so rows can be reordered freely; at present zh-CN is 34 and en is 31.
const TranslateLanguage kLanguages[] = {
    {L"ar", L"阿拉伯文"},      {L"bg", L"保加利亚文"},    {L"pl", L"波兰语"},
    {L"ko", L"朝鲜语"},        {L"da", L"丹麦语"},        {L"de", L"德语"},
    {L"ru", L"俄语"},          {L"fr", L"法语"},          {L"tl", L"菲律宾文"},
    {L"fi", L"芬兰语"},        {L"nl", L"荷兰语"},        {L"ca", L"加泰罗尼亚文(西班牙)"},
    {L"cs", L"捷克语"},        {L"hr", L"克罗地亚文"},    {L"lv", L"拉脱维亚语"},
    {L"lt", L"立陶宛语"},      {L"ro", L"罗马尼亚语"},    {L"no", L"挪威语"},
    {L"pt", L"葡萄牙语"},      {L"ja", L"日语"},          {L"sv", L"瑞典语"},
    {L"sr", L"塞尔维亚文"},    {L"sl", L"斯拉维尼亚文"},  {L"sk", L"斯洛伐克文"},
    {L"uk", L"乌克兰文"},      {L"es", L"西班牙语"},      {L"iw", L"希伯来语"},
    {L"el", L"希腊语"},        {L"it", L"意大利语"},      {L"hi", L"印度文"},
    {L"id", L"印尼文"},        {L"en", L"英语"},          {L"vi", L"越南文"},
    {L"zh-TW", L"中文(繁体)"}, {L"zh-CN", L"中文(简体)"},
};

// Ignores case because Save writes upper-cased codes: a stored "ZH-CN" has to find the row
// "zh-CN". Gives -1 for an unknown code, which Load tests before it replaces a default.
int LanguageIndex(const wchar_t* code) {
    for (size_t i = 0; i < std::size(kLanguages); ++i)
        if (CString(kLanguages[i].code).CompareNoCase(code) == 0)
            return static_cast<int>(i);
    return -1;
}

// The array is taken by reference so that N, the row count, is deduced and the loop covers exactly
// the table. Texts are looked up during this call, so the result keeps the language in use at that
// moment.
template <size_t N>
std::vector<FieldListEntry> Entries(const Entry (&rows)[N]) {
    std::vector<FieldListEntry> out;
    for (const Entry& row : rows)
        out.push_back(FieldListEntry{row.code, FieldExtractText(row.key, row.text)});
    return out;
}

// These two targets use the rule's second parameter for an alternate value and leave its default
// value alone.
bool IsAlternateTarget(const CString& key) {
    return key == L"TEXTTITLE" || key == L"TEXTCONTENT";
}

// The recognition target of a field's own kind, by its code, then its caption, then its type:
// "TEXTTITLE" for a title, "TEXTPUBDATE" for a date-time field, and so on; -1 when none fits.
int TargetOfKind(const CString& code, const CString& caption, int type) {
    struct Kind {
        const wchar_t* key;
        std::initializer_list<const wchar_t*> words;
    };
    // Order decides when several words match: a code containing both "TITLE" and "AUTHOR" gives
    // TEXTTITLE, because that row is tried first. The words for codes must be in capitals, as the
    // code is upper-cased before the search.
    static const Kind kKinds[] = {
        {L"TEXTTITLE", {L"TITLE", L"标题", L"题目"}},
        {L"TEXTAUTHOR", {L"AUTHOR", L"WRITER", L"作者"}},
        {L"TEXTSOURCE", {L"SOURCE", L"ORIGIN", L"来源", L"出处"}},
        {L"TEXTPUBDATE", {L"PUBDATE", L"PUBTIME", L"PUBLISH", L"发布", L"日期"}},
        {L"TEXTCONTENT", {L"CONTENT", L"BODY", L"正文", L"内容"}},
        {L"TEXTKEYWORDS", {L"KEYWORD", L"关键"}},
        {L"TEXTABSTRACT", {L"ABSTRACT", L"SUMMARY", L"摘要"}},
    };
    CString upper = code;
    upper.MakeUpper();
    // The code is tried against every kind before the caption is looked at, so a code "Author"
    // with a caption containing "标题" gives the author target. Matching is by substring: "SubTitle"
    // becomes "SUBTITLE" and gives position 0.
    for (const CString& text : {upper, caption})
        for (const Kind& kind : kKinds)
            for (const wchar_t* word : kind.words)
                if (!text.IsEmpty() && text.Find(word) != -1)
                    for (size_t i = 0; i < std::size(kTargets); ++i)
                        if (CString(kTargets[i].key) == kind.key)
                            return static_cast<int>(i);
    // The type is consulted only after the words failed, so a date-time field whose code contains
    // "TITLE" still gets the title target. The 3 is the position of TEXTPUBDATE in kTargets.
    if (type == kDateTimeType)
        return 3;
    if (type == 4)  // long text
        return 4;
    return -1;
}

// Without a language package the type's number is shown as text.
CString FieldTypeName(int type) {
    ILanguagePackage* language = GetLanguagePackage();
    return language ? language->GetFieldTypeName(type) : COXStringHelper::toString(type);
}

}  // namespace

// The key "EMAIL" becomes the id "ID_FIELDEXTRACT_EMAIL". Several results are used as format
// strings, so their translations must keep the placeholders of the default text in kind and order.
CString FieldExtractText(const wchar_t* key, const wchar_t* defaultText) {
    CString id;
    id.Format(L"ID_%s_%s", L"FIELDEXTRACT", key);
    return LookupLanguageText(id, defaultText, L"SPIDERCLIENT_FIELDEXTRACT");
}

// The switches are read once here, so a later change of a flag does not reach an existing object.
// The kind list is built from them, and must be filled before Load, which shows a kind missing
// from it as no selection.
CWebSiteFldExtrPageModel::CWebSiteFldExtrPageModel()
    : hasAutoReg(GetSpiderModFlag(L"PAM_SPIDER_HASAUTOREG")),
      hasRequery(GetSpiderModFlag(L"PAM_SPIDER_HASREQUERYVAL")),
      canGoNextPage(GetSpiderModFlag(L"PAM_SPIDER_CANGONEXTPAGE")),
      hasTranslate(GetSpiderModFlag(L"PAM_SPIDER_HASTRANSLATE")),
      hasSqlValue(GetSpiderModFlag(L"PAM_SPIDER_HASGETVALBYSSQL")),
      enableSubSheet(GetSpiderModFlag(L"PAM_SPIDER_ENABLESUBSHEET")),
      enableCustomRule(GetSpiderModFlag(L"PAM_SPIDER_ENABLECUSTOMRULE")) {
    m_kinds = Entries(kBuiltInKinds);
    if (enableSubSheet)
        m_kinds.push_back(FieldListEntry{19, FieldExtractText(L"PARENTID", L"主贴记录编号")});
    if (hasSqlValue)
        m_kinds.push_back(FieldListEntry{7, FieldExtractText(L"SQLQUEYR", L"通过查询取值")});
    if (hasTranslate)
        m_kinds.push_back(FieldListEntry{kTranslateKind, FieldExtractText(L"TRANSLATE", L"通过翻译字段")});
    translateFrom = LanguageIndex(L"zh-CN");
    translateTo = LanguageIndex(L"en");
}

// Built on the first call and shared by all objects from then on, so the texts stay in the
// language that was active at that call. RecogTargets, AlternateValues and TemplateNames work the
// same way.
const std::vector<FieldListEntry>& CWebSiteFldExtrPageModel::DateChoices() {
    static const std::vector<FieldListEntry> choices = Entries(kDateChoices);
    return choices;
}

const std::vector<RecogTarget>& CWebSiteFldExtrPageModel::RecogTargets() {
    static const std::vector<RecogTarget> targets = [] {
        std::vector<RecogTarget> out;
        for (const Target& row : kTargets)
            out.push_back(RecogTarget{row.key, FieldExtractText(row.id, row.text)});
        return out;
    }();
    return targets;
}

const std::vector<FieldListEntry>& CWebSiteFldExtrPageModel::AlternateValues() {
    static const std::vector<FieldListEntry> values = Entries(kAlternates);
    return values;
}

const std::vector<TranslateLanguage>& CWebSiteFldExtrPageModel::Languages() {
    static const std::vector<TranslateLanguage> languages(std::begin(kLanguages), std::end(kLanguages));
    return languages;
}

// The name must match a table row exactly. The code is copied before upper-casing, since the
// table's strings are constant; the name of "zh-CN" gives "ZH-CN".
CString CWebSiteFldExtrPageModel::GetLanguageCode(const CString& name) {
    for (const TranslateLanguage& language : kLanguages)
        if (name == language.name) {
            CString code = language.code;
            return code.MakeUpper();
        }
    return CString();
}

// From "Stock,12;Price,0;Bad" only Stock with id 12 is kept: Price has no id above 0 and Bad has a
// single piece. Faulty entries are dropped without a message and the rest are still read.
std::vector<CustomRuleAction> CWebSiteFldExtrPageModel::ParseCustomRuleActions(const CString& text) {
    std::vector<CustomRuleAction> out;
    CStringArray entries;
    COXStringHelper::Split(text, L";", entries);
    for (INT_PTR i = 0; i < entries.GetSize(); ++i) {
        if (entries[i].IsEmpty())
            continue;
        CStringArray pieces;
        COXStringHelper::SplitEx(entries[i], L",", pieces);
        if (pieces.GetSize() != 2 || pieces[0].IsEmpty())
            continue;
        const int id = COXStringHelper::ParseINT(pieces[1]);
        if (id > 0)
            out.push_back(CustomRuleAction{pieces[0], id});
    }
    return out;
}

// Call it before Load, or a rule that stores this id loads with no selection. Appending keeps the
// first entry in place, whose code Load takes as the default kind.
void CWebSiteFldExtrPageModel::AddCustomKind(const CustomRuleAction& action) {
    m_kinds.push_back(FieldListEntry{action.actInstId, action.name});
}

// With duplicate codes the first position is returned.
int CWebSiteFldExtrPageModel::IndexOf(const std::vector<FieldListEntry>& list, int code) {
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].code == code)
            return static_cast<int>(i);
    return -1;
}

// Load and ChooseTarget read the labels from this site, so set it before either; a null keeps the
// earlier site. The site must outlive its use here.
void CWebSiteFldExtrPageModel::SetSite(IOXSpiderSite* site) {
    if (site)
        m_site = site;
}

// Call it before Load, which looks up the stored source name in this list; a call afterwards puts
// the selection back to the first source. The pointers belong to the sheet's field list and must
// stay valid while they are kept here.
void CWebSiteFldExtrPageModel::FillSourceFields(IResObject* sheet) {
    m_sources.clear();
    sourceField = 0;
    ISysTableFields* fields = sheet ? sheet->GetTableFields() : nullptr;
    CArray<ISysTableField*>* list = fields ? fields->GetFields() : nullptr;
    for (INT_PTR i = 0; list && i < list->GetSize(); ++i) {
        ISysTableField* field = (*list)[i];
        // Only fields whose "SPIDERFLAG" property reads as true can be a translation source.
        if (field && COXStringHelper::ParseBOOL(field->GetProp(L"SPIDERFLAG")))
            m_sources.push_back(field);
    }
}

bool CWebSiteFldExtrPageModel::IsDateField() const {
    return m_field && m_field->GetFieldType() == kDateTimeType;
}

bool CWebSiteFldExtrPageModel::TakesAlternate(const CString& key) {
    return IsAlternateTarget(key);
}

bool CWebSiteFldExtrPageModel::TakesText(int kind) {
    return KindTakesText(kind);
}

CString CWebSiteFldExtrPageModel::TargetKey(int index) {
    const std::vector<RecogTarget>& targets = RecogTargets();
    return index >= 0 && index < static_cast<int>(targets.size()) ? CString(targets[index].key)
                                                                  : CString(targets[0].key);
}

// Pages 0, 1, 2 and 3 are stored as 1, 3, 5 and 2; a page outside that range is stored as 2, the
// marks method. PageMethod is the reverse and must change together with this table.
int CWebSiteFldExtrPageModel::StoredMethod(int pageMethod) {
    static const int stored[] = {1, 3, 5, 2};
    return pageMethod >= 0 && pageMethod <= 3 ? stored[pageMethod] : 2;
}

// A stored 1 opens as smart recognition only when its switch is on; otherwise it falls to marks,
// as do 2 and unknown numbers.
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

// Runs parallel to TemplateNames, as both are filled from the same rows: one index serves for the
// name and its pattern.
const CStringArray& CWebSiteFldExtrPageModel::TemplatePatterns() {
    static const CStringArray patterns = [] {
        CStringArray out;
        for (const Template& row : kTemplates)
            out.Add(row.pattern);
        return out;
    }();
    return patterns;
}

// Load uses this field's caption to guess the recognition target, so set the field first. A null
// leaves the previous field and its texts.
void CWebSiteFldExtrPageModel::SetCurrentField(ISysTableField* field) {
    if (!field)
        return;
    m_field = field;
    // The arguments are passed by position through a variadic call, hence the GetString calls and
    // the need for a translated text to hold two %s, name before caption.
    fieldNameInfo.Format(FieldExtractText(L"FIELDNAMEINFO", L"字段名称: %s 标题:%s").GetString(),
                         field->GetFieldName().GetString(), field->GetFieldChnName().GetString());
    const CString nullText = field->GetIsNotNull() ? FieldExtractText(L"FIELDNOTNULL", L"不允许为空")
                                                   : FieldExtractText(L"FIELDCANNULL", L"允许为空");
    const CString typeName = FieldTypeName(field->GetFieldType());
    // Only type 0 shows a length, so its text takes three values (%s, %d, %s) where the other
    // takes two.
    if (field->GetFieldType() == 0)
        fieldInfo.Format(FieldExtractText(L"FIELDINFO", L"该字段类型为[%s] 长度=%d %s").GetString(),
                         typeName.GetString(), field->GetFieldLen(), nullText.GetString());
    else
        fieldInfo.Format(FieldExtractText(L"FIELDTYPE", L"字段类型为[%s] %s").GetString(),
                         typeName.GetString(), nullText.GetString());
}

// Everything is first reset and then only the part belonging to the rule's method is filled, so
// the other methods' members show defaults. With null the old values stay in the members, but Save
// does nothing since it has no rule.
void CWebSiteFldExtrPageModel::Load(ISpiderSiteField* rule) {
    m_rule = rule;
    if (!rule)
        return;
    startMark.Empty(), endMark.Empty(), regExpr.Empty(), valueText.Empty(), backupStart.Empty(),
        backupEnd.Empty(), defaultValue.Empty(), recogLabel.Empty(), customValue.Empty();
    customValueSet = false;
    // A switch of one field's method shows this field's choices, never the last field's.
    regTemplate = seprate = oneOnly = 0;
    sourceField = 0;
    translateFrom = LanguageIndex(L"zh-CN");
    translateTo = LanguageIndex(L"en");
    valueKind = m_kinds.empty() ? -1 : m_kinds[0].code;
    // Smart recognition offers the field's own kind, and no other field's alternate value.
    autoTarget = 0;
    alternate = 0;
    // This guess is set before the method is examined, so a recognised stored key below can
    // replace it. It also means that a rule switched to smart recognition starts on a fitting
    // target. ChooseTarget fetches the site's label along with it.
    const int ownKind = TargetOfKind(rule->GetFieldName(), m_field ? m_field->GetFieldChnName() : CString(),
                                     rule->GetFieldType());
    ChooseTarget(ownKind >= 0 ? ownKind : 0);
    includePre = includeSub = backupIncludePre = backupIncludeSub = 0;
    method = PageMethod(rule->GetExtractFieldMethod(), hasAutoReg);
    bool defaultText = true;
    switch (method) {
        case FLDMETHOD_AUTOREG: {
            // A key missing from the map selects the field's own kind.
            for (size_t i = 0; i < RecogTargets().size(); ++i)
                if (rule->GetExtractParam1() == RecogTargets()[i].key)
                    ChooseTarget(static_cast<int>(i));
            const CString key = TargetKey(autoTarget);
            if (IsAlternateTarget(key)) {
                // The target uses an alternate instead of a default, so the default text stays
                // empty on the page.
                defaultText = false;
                if (!rule->GetExtractParam2().IsEmpty()) {
                    // The stored code is turned into a position: "10" gives 4. An unlisted code
                    // leaves position 0, no alternate.
                    const int found =
                        IndexOf(AlternateValues(), COXStringHelper::ParseINT(rule->GetExtractParam2()));
                    if (found >= 0)
                        alternate = found;
                }
            }
            break;
        }
        case FLDMETHOD_REGEXPR:
            regTemplate = COXStringHelper::ParseINT(rule->GetExtractParam2());
            regExpr = rule->GetExtractParam1();
            seprate = rule->GetSeprateField();
            oneOnly = rule->GetExtractOneOnly();
            // A rule with a template number but no expression gets the template's pattern; a
            // stored expression is kept even if it differs from the template.
            if (regExpr.IsEmpty())
                ChooseTemplate(regTemplate);
            break;
        case FLDMETHOD_VALUE: {
            // The members hold the kind's code, not its position. A kind whose switch is off is
            // missing from the list and becomes -1, so none of the branches below reads its
            // parameter.
            const int kind = COXStringHelper::ParseINT(rule->GetExtractParam1());
            // A kind the list does not offer shows no selection.
            valueKind = IndexOf(m_kinds, kind) >= 0 ? kind : -1;
            if (KindTakesText(valueKind)) {
                valueText = rule->GetExtractParam2();
            } else if (valueKind == kTranslateKind && hasTranslate && !rule->GetExtractParam2().IsEmpty()) {
                // "TITLE;ZH-CN;EN;" gives three pieces: the source named TITLE, position 34 and
                // position 31. A piece that is absent or unknown leaves the default set above.
                CStringArray pieces;  // empty pieces skipped
                COXStringHelper::Split(rule->GetExtractParam2(), L";", pieces);
                if (pieces.GetSize() > 0)
                    for (size_t i = 0; i < m_sources.size(); ++i)
                        if (m_sources[i]->GetFieldName().CompareNoCase(pieces[0]) == 0) {
                            sourceField = static_cast<int>(i);
                            break;
                        }
                if (pieces.GetSize() > 1 && LanguageIndex(pieces[1]) >= 0)
                    translateFrom = LanguageIndex(pieces[1]);
                if (pieces.GetSize() > 2 && LanguageIndex(pieces[2]) >= 0)
                    translateTo = LanguageIndex(pieces[2]);
            } else if (valueKind >= 0) {
                // Kept for display or for the custom window; since customValueSet is false, Save
                // does not write it back.
                customValue = rule->GetExtractParam2();
            }
            break;
        }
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
    // A date-time rule reads its default as a date code whatever the method is, even for a title
    // or content target.
    if (rule->GetFieldType() == kDateTimeType) {
        const int found = IndexOf(DateChoices(), COXStringHelper::ParseINT(rule->GetDefaultValue()));
        dateChoice = found >= 0 ? found : 0;
    } else if (defaultText) {
        defaultValue = rule->GetDefaultValue();
    }
    if (canGoNextPage)
        combinNextPage = rule->GetCombinNextPage();
    keepHtml = rule->GetKeepHtmlTag();
    extractAtt = rule->GetExtractFieldAtt();
    valueIsAtt = rule->GetFieldValueIsAtt();
    requery = rule->GetRequeryValue();
}

// Writes only the parameters of the current method and returns 1, or 0 without a rule. It does not
// check completeness; that is left to IsComplete.
int CWebSiteFldExtrPageModel::Save() {
    if (!m_rule)
        return 0;
    m_rule->SetExtractFieldMethod(StoredMethod(method));
    bool defaultText = true;
    switch (method) {
        case FLDMETHOD_AUTOREG: {
            const CString key = TargetKey(autoTarget);
            m_rule->SetExtractParam1(key);
            // These labels belong to the site, not to the rule, so an edit made here shows for
            // every field with the same target.
            if (m_site && key == L"TEXTAUTHOR")
                m_site->SetTextAuthorTag(recogLabel);
            else if (m_site && key == L"TEXTSOURCE")
                m_site->SetTextSourceTag(recogLabel);
            else if (m_site && key == L"TEXTPUBDATE")
                m_site->SetTextPubDateTag(recogLabel);
            if (IsAlternateTarget(key)) {
                defaultText = false;
                const std::vector<FieldListEntry>& values = AlternateValues();
                // The position is turned back into its code, and a position outside the list is
                // stored as "-1", no alternate.
                const int code = alternate >= 0 && alternate < static_cast<int>(values.size())
                                     ? values[alternate].code
                                     : -1;
                m_rule->SetExtractParam2(COXStringHelper::toString(code));
            }
            break;
        }
        case FLDMETHOD_REGEXPR:
            m_rule->SetExtractParam1(regExpr);
            m_rule->SetExtractParam2(COXStringHelper::toString(regTemplate));
            m_rule->SetSeprateField(seprate ? 1 : 0);
            m_rule->SetExtractOneOnly(oneOnly ? 1 : 0);
            break;
        case FLDMETHOD_VALUE: {
            // An empty selection is stored as 0, the URLHREF kind, so the parameter is never
            // negative here.
            const int kind = valueKind < 0 ? 0 : valueKind;
            m_rule->SetExtractParam1(COXStringHelper::toString(kind));
            if (KindTakesText(kind)) {
                m_rule->SetExtractParam2(valueText);
            } else if (kind == kTranslateKind && hasTranslate) {
                const CString source = sourceField >= 0 && sourceField < static_cast<int>(m_sources.size())
                                           ? m_sources[static_cast<size_t>(sourceField)]->GetFieldName()
                                           : CString();
                // Each position is checked before it indexes the table; one out of range yields an
                // empty piece in the triple.
                const int count = static_cast<int>(std::size(kLanguages));
                const CString from = translateFrom >= 0 && translateFrom < count
                                         ? GetLanguageCode(kLanguages[translateFrom].name)
                                         : CString();
                const CString to = translateTo >= 0 && translateTo < count
                                       ? GetLanguageCode(kLanguages[translateTo].name)
                                       : CString();
                CString triple;
                // Source TITLE with positions 34 and 31 is stored as "TITLE;ZH-CN;EN;". Load reads
                // the pieces by position, so their order is fixed.
                triple.Format(L"%s;%s;%s;", source.GetString(), from.GetString(), to.GetString());
                m_rule->SetExtractParam2(triple);
            } else if (customValueSet) {
                // The custom window's answer: the "SPIDERFIELD" of a bag's XML, else the text itself.
                COXObject bag;
                CString value = customValue;
                if (bag.FromXML(customValue))
                    value = bag.GetStringValue(L"SPIDERFIELD", L"");
                m_rule->SetExtractParam2(value);
            }
            break;
        }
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
    if (m_rule->GetFieldType() == kDateTimeType) {
        // A position outside the list leaves the stored default unchanged.
        if (dateChoice >= 0 && dateChoice < static_cast<int>(DateChoices().size()))
            m_rule->SetDefaultValue(COXStringHelper::toString(DateChoices()[dateChoice].code));
    } else if (defaultText) {
        // Skipped for title and content targets, whose stored default remains as it was.
        m_rule->SetDefaultValue(defaultValue);
    }
    m_rule->SetKeepHtmlTag(keepHtml ? 1 : 0);
    m_rule->SetExtractFieldAtt(extractAtt ? 1 : 0);
    m_rule->SetFieldValueIsAtt(valueIsAtt ? 1 : 0);
    // The requery flag is loaded regardless of its switch but stored only when the switch is on,
    // so the rule's own value survives when it is off.
    if (hasRequery)
        m_rule->SetRequeryValue(requery ? 1 : 0);
    return 1;
}

// Replaces the label with the site's, so label text not yet saved is lost. An index outside the
// list is kept, but TargetKey treats it as TEXTTITLE.
void CWebSiteFldExtrPageModel::ChooseTarget(int index) {
    autoTarget = index;
    recogLabel.Empty();
    const CString key = TargetKey(index);
    if (!m_site)
        return;
    if (key == L"TEXTAUTHOR")
        recogLabel = m_site->GetTextAuthorTag();
    else if (key == L"TEXTSOURCE")
        recogLabel = m_site->GetTextSourceTag();
    else if (key == L"TEXTPUBDATE")
        recogLabel = m_site->GetTextPubDateTag();
}

// Save must come first: Load replaces both the rule pointer and the members, and the edits would
// be gone.
void CWebSiteFldExtrPageModel::SelectField(ISpiderSiteField* rule) {
    Save();
    Load(rule);
}

// Looks at the page's members, not at the stored rule, so it can be asked before Save. Without a
// sheet field, or with one that may be empty, nothing is required.
BOOL CWebSiteFldExtrPageModel::IsComplete() const {
    if (!m_field || !m_field->GetIsNotNull())
        return TRUE;
    switch (method) {
        case FLDMETHOD_AUTOREG:
            return TRUE;
        case FLDMETHOD_REGEXPR:
            return !regExpr.IsEmpty();
        case FLDMETHOD_VALUE:
            // Only kinds 6, 7 and 13 need text; the others, including no selection, count as
            // complete.
            return !KindTakesText(valueKind) || !valueText.IsEmpty();
        default:
            // Both main marks are needed; the backup marks are not considered.
            return !startMark.IsEmpty() && !endMark.IsEmpty();
    }
}

// Overwrites the expression, including one typed by hand. An index outside the list changes
// nothing, so Load keeps the stored template number in that case.
void CWebSiteFldExtrPageModel::ChooseTemplate(int index) {
    const CStringArray& patterns = TemplatePatterns();
    if (index < 0 || index >= patterns.GetSize())
        return;
    regTemplate = index;
    regExpr = patterns[index];
}

// Reads the stored rules, so edits still on the page are covered only after Save. It stops at the
// first faulty pattern; further ones appear once that is corrected and the check is run again.
CString CWebSiteFldExtrPageModel::PatternSyntaxError(IOXSpiderSite* site) {
    if (!site)
        return CString();
    CArray<ISpiderSiteField*>& fields = site->GetSiteFields();
    for (INT_PTR i = 0; i < fields.GetSize(); ++i) {
        ISpiderSiteField* field = fields[i];
        // 3 is the stored number of the regular-expression method, not the page's number. Empty
        // expressions are passed over here; whether one is required is IsComplete's question.
        if (!field || field->GetExtractFieldMethod() != 3 || field->GetExtractParam1().IsEmpty())
            continue;
        const CString error = COvSpiderHelper::PatternFaultText(field->GetExtractParam1());
        if (error.IsEmpty())
            continue;
        CString text;
        text.Format(
            FieldExtractText(L"FIELDBADREGEX", L"字段[%s]的正则表达式有误,请改正后再继续:\r\n%s").GetString(),
            field->GetFieldName().GetString(), error.GetString());
        return text;
    }
    return CString();
}

}  // namespace SpiderRuleCfg
