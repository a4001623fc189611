// What a rule's regular expression or a field's Lua script did wrong, said in the user's language:
// the fault named by its kind, where it lies, and the words of the pattern or script it names.
#include <algorithm>
#include <array>

#include "OrvoCmnDll/markup/OXRegExpression.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"

namespace {

const wchar_t kSection[] = L"SPIDERCLIENT_RULEFAULTS";

// The id is built from the key, so REGEXPLACE is looked up as ID_RULEFAULT_REGEXPLACE. Renaming a
// key therefore detaches it from the texts stored under its old id.
CString FaultText(const wchar_t* key, const wchar_t* chinese) {
    CString id;
    id.Format(L"ID_%s_%s", L"RULEFAULT", key);
    return LookupLanguageText(id, chinese, kSection);
}

struct PatternFault {
    int code;  // PCRE2's compile error
    const wchar_t* key;
    const wchar_t* chinese;
};

// PCRE2's compile errors a rule meets most; any other keeps PCRE2's own words.
constexpr std::array<PatternFault, 13> kPatternFaults{{
    {101, L"REGEXENDBACKSLASH", L"表达式以单个\\结尾"},
    {103, L"REGEXUNKNOWNESCAPE", L"\\后面的字符无法识别"},
    {104, L"REGEXCOUNTORDER", L"{}中的次数前大后小"},
    {105, L"REGEXCOUNTTOOBIG", L"{}中的次数太大"},
    {106, L"REGEXNOSQUAREEND", L"字符集缺少结尾的]"},
    {108, L"REGEXRANGEORDER", L"字符集中的范围前大后小"},
    {109, L"REGEXNOTHINGTOREPEAT", L"次数符号前面没有可重复的内容"},
    {111, L"REGEXBADGROUPSTART", L"(?后面的字符无法识别"},
    {114, L"REGEXNOCLOSINGPAREN", L"缺少右括号)"},
    {115, L"REGEXNOSUCHGROUP", L"引用了不存在的分组"},
    {122, L"REGEXUNMATCHEDPAREN", L"多了一个右括号)"},
    {125, L"REGEXLOOKBEHINDLENGTH", L"向后查找的内容长度不固定"},
    {141, L"REGEXBADGROUPNAME", L"(?P后面的字符无法识别"},
}};

// The table's size is written out, so it must change with the rows. A size larger than the rows
// would leave entries with a null pattern, which ScriptFaultText would hand to the matcher.
struct ScriptFault {
    const wchar_t* pattern;  // Lua's words; the groups fill the text's %s in order
    const wchar_t* key;
    // Needs one %s for each group of the pattern, in the same order. A translation cannot reorder
    // them, because Filled goes by position alone.
    const wchar_t* chinese;
};

// Lua 5.1's messages a field script meets most; any other keeps Lua's own words.
constexpr std::array<ScriptFault, 13> kScriptFaults{{
    {LR"re(^lua_tinker::call\(\) attempt to call global `(.+)' \(not a function\)$)re", L"SCRIPTNOFUNCTION",
     L"脚本中没有函数%s"},
    {LR"re(^attempt to call (?:global|local|field|method|upvalue) '(.+)' \(a nil value\)$)re",
     L"SCRIPTCALLNIL", L"调用了不存在的函数%s"},
    {LR"re(^attempt to call a nil value$)re", L"SCRIPTCALLNILVALUE", L"调用了不存在的函数"},
    {LR"re(^attempt to index (?:global|local|field|upvalue) '(.+)' \(a (\w+) value\)$)re", L"SCRIPTINDEX",
     L"%s的值是%s,不能取它的成员"},
    {LR"re(^attempt to perform arithmetic on (?:global|local|field|upvalue) '(.+)' \(a (\w+) value\)$)re",
     L"SCRIPTARITHMETIC", L"%s的值是%s,不能参与算术运算"},
    {LR"re(^attempt to concatenate (?:global|local|field|upvalue) '(.+)' \(a (\w+) value\)$)re",
     L"SCRIPTCONCAT", L"%s的值是%s,不能连接成字符串"},
    {LR"re(^attempt to compare (\w+) with (\w+)$)re", L"SCRIPTCOMPARE", L"不能比较%s与%s"},
    {LR"re(^'(.+)' expected near '(.*)'$)re", L"SCRIPTEXPECTED", L"缺少%s(在%s附近)"},
    {LR"re(^'(.+)' expected \(to close '(.+)' at line (\d+)\) near '(.*)'$)re", L"SCRIPTUNCLOSED",
     L"缺少%s,%s(第%s行)没有结束(在%s附近)"},
    {LR"re(^unexpected symbol near '(.*)'$)re", L"SCRIPTUNEXPECTED", L"无法识别的符号(在%s附近)"},
    {LR"re(^unfinished string near '(.*)'$)re", L"SCRIPTUNFINISHEDSTRING", L"字符串没有结束(在%s附近)"},
    {LR"re(^the script ran over its limit of Lua steps \(SCRIPTMAXSTEPS\)$)re", L"SCRIPTSTEPS",
     L"脚本运行超过了步数上限(系统参数SCRIPTMAXSTEPS)"},
    {LR"re(^the script was stopped$)re", L"SCRIPTSTOPPED", L"采集已停止,脚本没有运行完"},
}};

// The text with its "%s" filled by the values in order.
CString Filled(const CString& text, const CStringArray& values) {
    // The result is built apart from the text, so a "%s" inside a value taken from a script is
    // copied as it stands and not filled again.
    CString out;
    INT_PTR next = 0;
    for (int i = 0; i < text.GetLength(); ++i) {
        if (text[i] == L'%' && i + 1 < text.GetLength() && text[i + 1] == L's') {
            // A "%s" with no value left is dropped, and values left over are ignored.
            if (next < values.GetSize())
                out += values[next++];
            // Steps onto the "s"; the loop's own increment then passes it.
            ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

}  // namespace

CString COvSpiderHelper::PatternFaultText(const CString& pattern) {
    int offset = 0;
    const int code = COXRegExpression::PatternErrorCode(pattern, &offset);
    // Code 0 means the pattern compiled, and the empty answer tells the caller there is no fault.
    if (code == 0)
        return CString();
    CString reason;
    // The codes in the table are distinct, so at most one row sets the reason even though the loop
    // runs on.
    for (const PatternFault& fault : kPatternFaults)
        if (fault.code == code)
            reason = FaultText(fault.key, fault.chinese);
    // Reached for a code outside the table, and also when the looked-up text is empty.
    if (reason.IsEmpty())
        reason = COXRegExpression::PatternErrorMessage(code);
    // The looked-up text is itself the format, so a translation has to keep a string first and an
    // integer second.
    CString where;
    where.Format(FaultText(L"REGEXPLACE", L"%s(在第%d个字符处)").GetString(), reason.GetString(), offset);
    return where;
}

CString COvSpiderHelper::ScriptFaultText(const CString& message) {
    CString rest = message;
    rest.Trim();
    CString line;
    // "[string "..."]:3: reason" names the script's line.
    if (rest.Find(L"[string ") == 0) {
        // In "[string "x"]:3: reason" the line number starts two characters after the "]" and runs
        // to the next colon, giving line "3" and rest "reason".
        const int close = rest.Find(L"]:");
        if (close > 0) {
            const int colon = rest.Find(L':', close + 2);
            // With nothing between the two colons the message stays whole and no line is reported.
            if (colon > close + 2) {
                line = rest.Mid(close + 2, colon - close - 2);
                rest = rest.Mid(colon + 1);
                rest.Trim();
            }
        }
    }
    // Lua's own words stand unless a row matches. The patterns are anchored at both ends, so the
    // position and outer blanks must be gone before this point.
    CString reason = rest;
    for (const ScriptFault& fault : kScriptFaults) {
        if (!COXRegExpression::IsMatched(rest, fault.pattern))
            continue;
        CStringArray values;
        COXRegExpression::ExtractMatchValue(rest, fault.pattern, values);
        reason = Filled(FaultText(fault.key, fault.chinese), values);
        break;
    }
    if (line.IsEmpty())
        return reason;
    CString text;
    // The line number was cut out as text, so both places in this format take strings.
    text.Format(FaultText(L"SCRIPTLINE", L"第%s行:%s").GetString(), line.GetString(), reason.GetString());
    return text;
}

CString COvSpiderHelper::SiteScriptFaultText(const CString& siteName, const wchar_t* function,
                                             const CString& message) {
    CString rest = message;
    // Trimmed first, since both tests below look at the start of the message.
    rest.Trim();
    // A script that answers an error document of its own words is heard as it speaks.
    const bool lua = rest.Find(L"[string ") == 0 ||
                     std::any_of(kScriptFaults.begin(), kScriptFaults.end(), [&](const ScriptFault& fault) {
                         return COXRegExpression::IsMatched(rest, fault.pattern);
                     });
    // The message goes back untrimmed, without the site or function name. A fault that has no
    // position, such as "the script was stopped", still counts as Lua's through the table.
    if (!lua)
        return message;
    CString text;
    text.Format(FaultText(L"SITESCRIPTFAILED", L"站点[%s]的脚本%s出错:%s").GetString(), siteName.GetString(),
                function, ScriptFaultText(rest).GetString());
    return text;
}
