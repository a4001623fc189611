// Parameter macros ("@NAME@") and condition expressions of COXStringHelper.
#include <string>

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXExprEvaluate.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"

namespace {

struct ParamBags {
    COXObject* bags[4];
    const CString& defaultValue;
    const CString& original;  // the text before any replacement, for the DEBUG line
};

// True and value set when a bag, or for a "RUNTIME." name the application's run-time parameters,
// holds the name (the value may be empty).
bool LookupParam(const CString& name, const ParamBags& from, CString& value) {
    for (COXObject* bag : from.bags) {
        if (bag && bag->Lookup(name, value))
            return true;
    }
    CString key = COXObject::MakeKey(name);
    if (key.Find(L"RUNTIME.") < 0)
        return false;
    key.Replace(L"RUNTIME.", L"");
    IOXWinApp* app = GetAppInterface();
    COXObject* runTime = app ? app->GetAppRunTimeParams() : nullptr;
    return runTime && runTime->Lookup(key, value);
}

// The text a macro takes: the value found, or the default for a miss or an empty hit. False when
// there is none; the DEBUG line is written then.
bool ChooseValue(const CString& name, const ParamBags& from, CString& value) {
    bool hit = LookupParam(name, from, value);
    if ((!hit || value.IsEmpty()) && !from.defaultValue.IsEmpty()) {
        value = from.defaultValue;
        return true;
    }
    if (!hit)
        g_AppLogger.LogDebug(L"Cannot find param name:%s in string:%s", name, from.original);
    return hit;
}

// The end of the macro that starts with the "@" at at: the next "@" at least two further on; npos
// when there is none.
size_t MacroEnd(const std::wstring& text, size_t at) {
    return text.find(L'@', at + 2);
}

// True for the characters of an SQL name: [A-Za-z0-9_.].
bool IsNameChar(wchar_t c) {
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_' ||
           c == L'.';
}

// True when a comment ("--" up to the line end, "/* */") or a quoted name ("...", `...`) starts
// at at: SQL text that macros never reach.
bool StartsSkippedRegion(const std::wstring& text, size_t at) {
    wchar_t c = text[at];
    wchar_t next = at + 1 < text.size() ? text[at + 1] : L'\0';
    return (c == L'-' && next == L'-') || (c == L'/' && next == L'*') || c == L'"' || c == L'`';
}

// The end (one past) of the region that starts at at (StartsSkippedRegion); an unclosed one runs
// to the end of the text. A doubled quote inside a name reads as two names in a row.
size_t SkippedRegionEnd(const std::wstring& text, size_t at) {
    auto after = [&](size_t found, size_t length) {
        return found == std::wstring::npos ? text.size() : found + length;
    };
    if (text[at] == L'-')
        return after(text.find(L'\n', at + 2), 1);
    if (text[at] == L'/')
        return after(text.find(L"*/", at + 2), 2);
    return after(text.find(text[at], at + 1), 1);
}

// Reads the single-quoted literal that starts at at into literal: '' is one quote, and a backslash
// before a quote or a backslash (MySQL's escapes) gives that character; other backslashes stay.
// Returns the index of the closing quote, npos when the literal is left open.
size_t ReadLiteral(const std::wstring& text, size_t at, std::wstring& literal) {
    for (size_t i = at + 1; i < text.size(); ++i) {
        wchar_t c = text[i];
        wchar_t next = i + 1 < text.size() ? text[i + 1] : L'\0';
        if (c == L'\\' && (next == L'\'' || next == L'"' || next == L'\\')) {
            literal += next;
            ++i;
        } else if (c == L'\'' && next == L'\'') {
            literal += c;
            ++i;
        } else if (c == L'\'') {
            return i;
        } else {
            literal += c;
        }
    }
    return std::wstring::npos;
}

// The end of the macro outside quotes that starts with the "@" at at: the next "@" at least two
// further on, before any quote or comment; npos when there is none.
size_t SQLMacroEnd(const std::wstring& text, size_t at) {
    for (size_t i = at + 1; i < text.size(); ++i) {
        wchar_t c = text[i];
        if (c == L'\'' || StartsSkippedRegion(text, i))
            return std::wstring::npos;
        if (c == L'@' && i >= at + 2)
            return i;
    }
    return std::wstring::npos;
}

// text with each macro replaced by its value in one pass (values are not searched for macros);
// macros without a value stay. True when any macro was replaced.
bool ExpandMacros(const std::wstring& text, const ParamBags& from, CString& out) {
    bool any = false;
    size_t done = 0;
    for (size_t at = text.find(L'@'); at != std::wstring::npos; at = text.find(L'@', done)) {
        size_t end = MacroEnd(text, at);
        if (end == std::wstring::npos)
            break;
        out.Append(text.data() + done, static_cast<int>(at - done));
        CString value;
        if (ChooseValue(CString(text.substr(at + 1, end - at - 1)), from, value)) {
            out += value;
            any = true;
        } else {
            out.Append(text.data() + at, static_cast<int>(end + 1 - at));
        }
        done = end + 1;
    }
    out.Append(text.data() + done, static_cast<int>(text.size() - done));
    return any;
}

// The code as the caller's error or as its ERROR line; number is the one of a syntax error.
void ReportExpressError(const CString& expression, long code, int number, long* error) {
    if (error) {
        *error = code;
        return;
    }
    switch (code) {
        case COXExprEvaluate::DIVISION_BY_0:
            g_AppLogger.LogError(L"Express %s DIVISION_BY_0", expression);
            break;
        case COXExprEvaluate::ILEGAL_OPERATION:
            g_AppLogger.LogError(L"Express %s ILEGAL_OPERATION", expression);
            break;
        case COXExprEvaluate::UNDEFINED_VARIABLE:
            g_AppLogger.LogError(L"Express %s UNDEFINED_VARIABLE", expression);
            break;
        case COXExprEvaluate::INVALID_DOMAIN:
            g_AppLogger.LogError(L"Express %s INVALID_DOMAIN", expression);
            break;
        case COXExprEvaluate::SYNTEXT_ERROR:
            g_AppLogger.LogError(L"Express %s SYNTEXT_ERROR AT:%d", expression, number);
            break;
        default:
            break;
    }
}

}  // namespace

int COXStringHelper::ReplaceParam(CString& text, COXObject* params, CString defaultValue, COXObject* params2,
                                  COXObject* params3, COXObject* params4) {
    if (text.IsEmpty())
        return 0;
    const CString original = text;
    const ParamBags from{{params, params2, params3, params4}, defaultValue, original};
    CString out;
    if (!ExpandMacros(original.str(), from, out))
        return 0;
    text = std::move(out);
    return 1;
}

int COXStringHelper::ReplaceSQLParam(CString& sql, CStringArray& values, COXObject* params,
                                     CString defaultValue, COXObject* params2, COXObject* params3,
                                     COXObject* params4) {
    const CString original = sql;
    const ParamBags from{{params, params2, params3, params4}, defaultValue, original};
    const std::wstring& text = original.str();
    CString out;
    int result = 0;
    for (size_t at = 0; at < text.size();) {
        if (text[at] == L'\'') {
            std::wstring literal;
            size_t close = ReadLiteral(text, at, literal);
            if (close == std::wstring::npos) {
                out.Append(text.data() + at, static_cast<int>(text.size() - at));
                break;
            }
            CString bound;
            if (literal.find(L'@') != std::wstring::npos && ExpandMacros(literal, from, bound)) {
                // A national literal N'...' binds as a whole: its prefix goes with it.
                int prefix = out.GetLength() - 1;
                if (prefix >= 0 && (out[prefix] == L'N' || out[prefix] == L'n') &&
                    (prefix == 0 || !IsNameChar(out[prefix - 1])))
                    out.Truncate(prefix);
                out += L'?';
                values.Add(bound);
                result = 1;
            } else {
                out.Append(text.data() + at, static_cast<int>(close + 1 - at));
            }
            at = close + 1;
            continue;
        }
        if (StartsSkippedRegion(text, at)) {
            size_t skipped = SkippedRegionEnd(text, at);
            out.Append(text.data() + at, static_cast<int>(skipped - at));
            at = skipped;
            continue;
        }
        size_t end = text[at] == L'@' ? SQLMacroEnd(text, at) : std::wstring::npos;
        if (end == std::wstring::npos) {
            out += text[at++];
            continue;
        }
        CString name(text.substr(at + 1, end - at - 1));
        CString value;
        if ((at > 0 && IsNameChar(text[at - 1])) || (end + 1 < text.size() && IsNameChar(text[end + 1]))) {
            // A placeholder cannot stand for part of a name.
            g_AppLogger.LogDebug(L"Cannot bind param name:%s inside a name in string:%s", name, original);
            out.Append(text.data() + at, static_cast<int>(end + 1 - at));
        } else if (ChooseValue(name, from, value)) {
            out += L'?';
            values.Add(value);
            result = 1;
        } else {
            out.Append(text.data() + at, static_cast<int>(end + 1 - at));
        }
        at = end + 1;
    }
    sql = out;
    return result;
}

int COXStringHelper::CalcExpressValue(CString expression, long* error) {
    if (expression.IsEmpty())
        return -1;
    COXExprEvaluate evaluator;
    int code = COXExprEvaluate::EXPR_OK;
    int value = evaluator.CalcExpressValue(expression, code);
    if (code == COXExprEvaluate::EXPR_OK)
        return value;
    ReportExpressError(expression, code, value, error);
    return -1;
}

int COXStringHelper::CalcExpressValue(CString expression, COXObject* params, long* error) {
    if (expression.IsEmpty())
        return -1;
    CString filled = expression;
    ReplaceParam(filled, params, L"0");
    long code = COXExprEvaluate::EXPR_OK;
    int value = CalcExpressValue(filled, &code);
    if (code != COXExprEvaluate::EXPR_OK)
        ReportExpressError(expression, code, -1, error);
    return value;
}

int COXStringHelper::CalcBOOLExpress(CString expression, COXObject* params, long* error) {
    if (expression.IsEmpty())
        return -1;
    long code = COXExprEvaluate::EXPR_OK;
    int value = CalcExpressValue(expression, params, &code);
    if (code == COXExprEvaluate::EXPR_OK)
        return value > 0 ? 1 : 0;
    ReportExpressError(expression, code, -1, error);
    return -1;
}
