// COXStringHelper: static helpers for the small text jobs of every module: numbers and flags,
// lists, blocks, date-times and sequence codes, rectangles, fonts, colours and a connection's
// one-line description. Only the two sequence generators share state, under their own lock;
// every other member is free of shared state and safe to call from any thread.
//
// "Decimal conversion" below is TextToInt: leading white space, an optional sign, digits up to
// the first other character, 0 when no digit comes first, saturating at the int range.
// "Floating conversion" is TextToDouble, the same for a decimal floating-point number.
#pragma once

#include <string>
#include <string_view>

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/Format.h"
#include "OrvoPlatform/core/Rect.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/Sync.h"
#include "OrvoPlatform/core/Time.h"
#include "OrvoPlatform/core/WinTypes.h"

class COXMarkup;
class COXObject;
class COXRecordSet;
struct DBCONNINFO;

class COXStringHelper {
public:
    COXStringHelper() = delete;

    // ---- Copies and formatting. A destination of size characters (or bytes) always ends
    // with a terminator when size > 0; text that does not fit is cut. A null source counts as
    // empty text. Each returns 1 when the whole text fitted, 0 when it was cut or there was no
    // room (null destination or size 0, which leave the destination alone).
    static int tcscpy(wchar_t* dst, DWORD size, const wchar_t* src);
    static int tcscat(wchar_t* dst, DWORD size, const wchar_t* src);
    // The same for at most count characters of src.
    static int tcsncpy(wchar_t* dst, unsigned size, const wchar_t* src, unsigned count);
    static int tcsncat(wchar_t* dst, unsigned size, const wchar_t* src, unsigned count);
    static int strcpy(char* dst, unsigned size, const char* src);
    static int strncpy(char* dst, unsigned size, const char* src, unsigned count);

    // printf-style formatting (Format.h conventions) into buf; returns the number of
    // characters written without the terminator, or -1 when the text was cut to fit.
    template <class... Args>
    static int stprintf(wchar_t* buf, unsigned size, const wchar_t* format, const Args&... args) {
        return PutFormatted(buf, size, FormatText(format, args...));
    }
    template <class... Args>
    static int sprintf(char* buf, unsigned size, const char* format, const Args&... args) {
        return PutFormatted(buf, size, FormatText(format, args...));
    }
    // ANSI code-page bytes of src to wide text in dst, at most max characters and no more
    // than fit with the terminator; returns the number of characters written (without the
    // terminator). With a null dst or size 0 nothing is written and the answer is the number
    // of characters (at most max) that the conversion gives.
    static unsigned mbstowcs(wchar_t* dst, unsigned size, const char* src, unsigned max);
    template <class... Args>
    static CString FormatString(const wchar_t* format, const Args&... args) {
        return CString(FormatText(format, args...));
    }
    // The text up to the first zero character; empty text for null.
    static CString BSTR2CString(const wchar_t* bstr);

    // ---- Line breaks, suffixes and character tests.
    // In place: the last character, then the one before it, are each cut when CR or LF (the
    // one before the last is examined even when the last is not a line break). Null is left.
    static void RemoveCRLF(char* text);
    static void RemoveCRLF(wchar_t* text);
    // 1 when the last (first) character is CR or LF; 0 for null or empty text.
    static int IsWithCRLF(const char* text);
    static int IsWithCRLF(const wchar_t* text);
    static int IsStartWithCRLF(const wchar_t* text);
    // 1 when text ends with suffix (exact case); 0 for null text.
    static int IsWithSTR(const wchar_t* text, const wchar_t* suffix);
    // 1 when the text is not empty and is all 0-9 (all A-Z / a-z).
    static int IsNumberString(const CString& text);
    static int IsAlphaString(const CString& text);
    // The text trimmed of white space: 1 when each character is 0-9, a sign in the first place
    // (with allowSign) or a point anywhere (with allowPoint); empty or blank text gives 1.
    static int IsDigit(const wchar_t* text, int allowSign, int allowPoint);
    // 1 when every character of text occurs in allowed (empty text gives 1).
    static int IsValidString(const CString& text, const CString& allowed);
    // A copy with only A-Z lowered.
    static CString MakeLower(const CString& text);
    // The text without / : * ? " < > | (the backslash stays).
    static CString MakeValidFileName(const CString& text);

    // ---- Numbers to text.
    static CString toString(unsigned char value);  // "%d"
    static CString toString(int value);            // "%d"
    static CString toString(DWORD value);          // "%u"
    static CString toString(float value);          // "%f"
    static CString toString(double value);         // "%f"
    static CString toString(LONGLONG value);       // the exact decimal value
    // A stored number as it is shown and written: fifteen significant digits at most, no trailing
    // zeros, "1000" (not "1000.0"), "1000.5", "0.3" for 0.1 + 0.2, "1000000"; an exponent only
    // below 1e-4 or from 1e15 ("1e-07", "1e+20").
    static CString NumberText(double value);
    // prefix, then zeros up to width digits (in front of a minus sign too), then "%d".
    static CString toString(int value, int width, const CString& prefix);
    // Upper-case hexadecimal, two digits a byte; empty for null data or length <= 0.
    static CString toString(const unsigned char* data, int length);
    // "%d,%d,%d,%d" of left, top, right, bottom.
    static CString toString(const CRect& rect);
    // "%d Bytes" below 1024, "%.2f KB" below 1048576, else "%.2f MB".
    static CString MakeFileSizeToString(int bytes);
    // "RRGGBB" in upper case of a colour with red in the low byte.
    static CString ConvertColorToHex(DWORD colour);

    // ---- Text to numbers; null or empty text gives 0.
    // Decimal conversion; ParseBOOL is the same (any nonzero number is true, "true" is 0).
    static int ParseINT(const wchar_t* text);
    static int ParseBOOL(const wchar_t* text);
    // A plain integer text (blanks, sign, digits, not followed by a point or an exponent) is
    // read exactly, saturating at the 64-bit range; any other text by floating conversion,
    // truncated toward zero and saturated.
    static LONGLONG ParseLONGLONG(const wchar_t* text);
    static float ParseFLOAT(const wchar_t* text);
    static double ParseDOUBLE(const wchar_t* text);
    // For hex of even, nonzero length: *data = new unsigned char[length / 2] (the caller
    // frees it with delete[]), two digits a byte, high digit first, a non-hexadecimal
    // character counting as 0; *length set when length is not null; returns 1. Otherwise (or
    // for a null data) nothing is allocated or set and it returns 0.
    static int ParseBYTES(const CString& hex, unsigned char** data, int* length);
    // 0xFFFFFFFF for empty text; otherwise the hexadecimal digits of the text (as ANSI bytes)
    // read as one number, every other character skipped: "RRGGBB" gives 0xRRGGBB.
    static DWORD ConvertHexToColor(const CString& hex);

    // ---- Lists.
    // Appends the non-empty pieces between separators; nothing for empty text.
    static void Split(const CString& text, const CString& separator, CStringArray& out);
    // The same with the empty pieces kept: "a,,b," gives a, "", b, "".
    static void SplitEx(const CString& text, const CString& separator, CStringArray& out);
    static void SplitNull(const CString& text, const CString& separator, CStringArray& out);
    // The non-empty pieces by decimal conversion.
    static void Split(const CString& text, const CString& separator, CUIntArray& out);
    // The first item, then every later non-empty item after the separator.
    static CString Union(const CString& separator, const CStringArray& items);
    // The "%d" texts of all items joined by the separator.
    static CString Union(const CString& separator, const CUIntArray& items);
    // Appends the Union text of each run of chunk items (chunk taken as at least 1).
    static void SplitToUnion(const CString& separator, const CUIntArray& items, CStringArray& out, int chunk);
    // 1 when a non-empty piece of text equals item exactly.
    static int StringInTest(const CString& text, const CString& separator, const CString& item);

    // ---- Blocks of text; marks are found without letter case, pieces cut in their own case.
    // The text between the first start and the next end searched from the end of that start;
    // empty when an argument is empty or a mark is missing.
    static CString ExtractParamName(const CString& text, const CString& start, const CString& end);
    // Empties out, then collects every block of at least one character between a start and
    // the next end, kept when filter is empty or inside it (exact case); 1 when any was kept.
    static int ExtractStringBlock(const CString& text, const CString& start, const CString& end,
                                  CStringArray& out, const CString& filter);
    // text when not longer than count; else its first count - len(suffix) - 1 characters and
    // the suffix.
    static CString MidWordCount(const CString& text, int count, const CString& suffix);

    // ---- Date-times, in local time; "now" is Clock::CurrentTime().
    // Now, formatted by the codes of COleDateTime::Format.
    static CString GetCurrentDateTime(const wchar_t* pattern);
    // "%d-%d-%d %d:%d:%d" of year, month, day, hour, minute, second; empty when the time has
    // no local time.
    static CString toString(const CTime& time);
    // "To_Date('%d-%d-%d %d:%d:%d', 'yyyy-MM-dd HH24:MI:SS')" of the same numbers.
    static CString toOrcString(const CTime& time);
    static CString toOrcString(LONG seconds);
    // Decimal conversion of the text as seconds since 1970-01-01 UTC.
    static CTime ParseIntTime(const wchar_t* text);
    // The text read by COleDateTime::ParseDateTime; a year of 1970 or earlier becomes 1971
    // (29 February becoming the 28th); null, unreadable text or a time the zone lacks gives
    // CTime().
    static CTime ParseOrcTime(const wchar_t* text);
    // "今天 HH:MM", "昨天 HH:MM", "MM/DD HH:MM" this year, else "YYYY MM/DD HH:MM"; empty text
    // means now; unreadable text gives "-1 -1/-1 -1:-1".
    static CString FormatDateTime(const CString& text);
    // Sequence numbers within the current second, from one counter shared by both: the first
    // of a second is 1 (code "YYYYmmddHHMMSS01"), then 2, 3, ... (codes ...02, ..., 10, 11).
    // Thread-safe.
    static int MakeDateTimeSequenceID();
    static CString MakeDateTimeSequenceCode();
    // The same code written into code, in the room it has (a caller making many keeps one).
    static void MakeDateTimeSequenceCode(CString& code);

    // ---- Rectangles, fonts, colours and connections.
    // Four comma-separated decimal numbers; the empty rectangle for null text or another count.
    static CRect ParseRect(const wchar_t* text);
    // A layout rectangle within reference: each piece a number, a size from the opposite edge
    // ("d100") or a percentage of the reference's width or height ("10%").
    static CRect ParseRect(const wchar_t* text, const CRect& reference);
    // "face,height,italic,underline,strikeout,charset,bold[,1]"; with the eighth item the height
    // is tenths of a point for dpi (0: the screen's, SetScreenDpi, 96 until set). Returns 0 and leaves the
    // font alone for fewer than seven items, else 1.
    static int ParseFont(const wchar_t* text, LOGFONT& font, int escapement = 0, int forceBold = 0,
                         int dpi = 0);
    // The screen's dpi that ParseFont's dpi 0 stands for; 0 or less: 96 again.
    static void SetScreenDpi(int dpi);
    static int GetScreenDpi();
    // "%s,%d,%d,%d,%d,%d,%d,1": face, height in tenths of a point at 96 dpi, italic, underline,
    // strike-out, charset, 1 when the weight is 700.
    static CString toString(const LOGFONT& font);
    // One line for logs; a password never appears in it (it shows as "******").
    static CString DBConnToString(const DBCONNINFO& info);

    // ---- SQL texts (OXStringHelperSQL.cpp).
    // value as an SQL text literal of the engine kind: every "'" doubled, on MySQL (kind 3)
    // every backslash as well, enclosed in single quotes.
    static CString QuoteSQLString(const CString& value, int dbKind);
    // 1 for a table or column name: one or more non-empty parts joined by ".", each made of
    // letters (any script), digits, "_" and "$"; 0 for anything else.
    static int IsSQLName(const CString& name);
    // 1 when the name (any case) is a word that SQLite or MySQL/MariaDB keeps for itself, so that
    // a table or column of that name breaks the statements that name it unquoted ("ORDER",
    // "GROUP", "KEY"); 0 for any other text.
    static int IsReservedSQLWord(const CString& name);
    // 1 when the text can be no more than one statement: no ";", "--" or "/*" outside quoted
    // literals and names ('...', "...", `...`), every quote closed and the brackets paired.
    static int IsOneSQLStatement(const CString& text);
    // The bag's XML form for a log line, the value of every key whose name holds "PSWD" or
    // "PASSWORD" (any case) shown as "******"; empty text for a null bag or when writing fails.
    static CString toLogString(const COXObject* bag);
    // sql for the SQL log: when it names a column whose name holds "PSWD" or "PASSWORD" (any
    // case), or always is set, every quoted literal shows as '******'; otherwise unchanged.
    static CString HideSQLSecrets(const CString& sql, bool always = false);
    // Dotted versions compared part by part: parts of digits as numbers, other parts as text
    // (case-sensitive), a missing part as "0". -1, 0 or 1; "1.10" > "1.9", "1.9.0" == "1.9".
    static int CompareVersion(const CString& left, const CString& right);

    // ---- Parameter macros and condition expressions (OXStringHelperMacros.cpp). A macro is a
    // name between two "@" ("@NAME@"). A name's value is looked for in params, params2, params3
    // and params4 in turn (any may be null; names are found without case); when none holds it and
    // the upper-cased name contains "RUNTIME.", the name without every "RUNTIME." is looked for in
    // the application's run-time parameters (none without an application object). A value with
    // empty text, or no value, takes defaultValue when that is not empty. A name left without a
    // value keeps its macro in the text and writes the DEBUG line "Cannot find param name:%s in
    // string:%s" (the name, the text as given) to g_AppLogger.

    // Replaces every macro of text in place, in one left-to-right pass: macros are read as
    // ExtractStringBlock reads "@" blocks, and a value is pasted as it is, never searched for
    // macros itself. 1 when any was replaced, 0 otherwise (text without macros, or empty).
    // Linear in the length of text and values.
    static int ReplaceParam(CString& text, COXObject* params, CString defaultValue,
                            COXObject* params2 = nullptr, COXObject* params3 = nullptr,
                            COXObject* params4 = nullptr);
    // The same lookups for an SQL template; values never become SQL text. A single-quoted literal
    // holding a macro with a value becomes one "?" bound to the literal's text ('' and MySQL's \',
    // \" and \\ read as that character) with its macros replaced; a macro with a value outside
    // quotes becomes "?" bound to the value; the bound texts are appended to values in statement
    // order. These stay as written: a macro without a value; macros in comments ("--" to the line
    // end, "/* */") and in quoted names ("...", `...`); a macro outside quotes that touches a name
    // character ([A-Za-z0-9_.] just before or after it, as in T_@SUFFIX@), which writes a DEBUG
    // line, since a placeholder cannot stand for part of a name; a literal left open at the end.
    // 1 when a placeholder was made, else 0.
    static int ReplaceSQLParam(CString& sql, CStringArray& values, COXObject* params, CString defaultValue,
                               COXObject* params2 = nullptr, COXObject* params3 = nullptr,
                               COXObject* params4 = nullptr);

    // The value of an expression (COXExprEvaluate::CalcExpressValue: CASE lists, len() terms),
    // truncated to an integer; -1 for empty text (error untouched). On failure -1, and the code
    // (1 division by zero, 3 undefined variable, 4 invalid domain, 5 syntax error) goes to *error
    // when error is not null, else an ERROR line "Express %s DIVISION_BY_0" (ILEGAL_OPERATION,
    // UNDEFINED_VARIABLE, INVALID_DOMAIN, "SYNTEXT_ERROR AT:%d") goes to g_AppLogger.
    static int CalcExpressValue(CString expression, long* error);
    // The same after the expression's macros are replaced from params, missing ones by "0".
    static int CalcExpressValue(CString expression, COXObject* params, long* error = nullptr);
    // That value as a condition: 1 when above 0, 0 when not, -1 on failure or for empty text (the
    // error reported as above). Only 1 means true.
    static int CalcBOOLExpress(CString expression, COXObject* params = nullptr, long* error = nullptr);

    // ---- XML forms of property bags (OXObjectXml.cpp).
    // The bag's XML form as COXObject::ToXML writes it; empty text for null, for a bag without
    // pairs, and when writing fails.
    static CString toString(const COXObject* bag);
    // Merges into the bag, for every child element of the root, key = the tag name (read back
    // with TagNameToKey), value = the element's text or, when that is empty, the trimmed markup
    // between its literal start tag "<tag>" and the next "</tag>" (empty when there is none).
    // 1 on success. 0 for null or empty text or a null bag, and for text that is not well-formed,
    // which is logged as an ERROR unless quietFlag is nonzero; the bag is then unchanged.
    static int ParseProperty(const wchar_t* xml, COXObject* bag, int quietFlag);
    // Copies every attribute of the document's main element into the bag (name -> value);
    // returns 1.
    static int ParseAttribute(COXMarkup& xml, COXObject& bag);

    // ---- Placeholders kept for their callers: they do nothing.
    static int PasteJSon(const wchar_t* text, COXRecordSet& records, CString* error);  // 0
    static int PasteJSon(const wchar_t* text, COXObject* bag, CString* error);         // 0
    static CString toJSONString(COXRecordSet& records);                                // empty
    static CString toJSONString(COXObject* bag);                                       // empty
    static void PrintOXRecord(COXObject& bag);

    // length random characters: "0"-"8" with digitsOnly, else "0"-"9", "a"-"z", "B"-"Z".
    // One process-wide generator seeded once from the system's random source; thread-safe.
    static CString GetRandomString(int length, int digitsOnly);

private:
    static int PutFormatted(wchar_t* buf, unsigned size, std::wstring_view text);
    static int PutFormatted(char* buf, unsigned size, std::string_view text);
    // The code and the id of the next sequence value; takes m_csflowid.
    static int NextSequence(CString& second);

    static CCriticalSection m_csflowid;
    static CString m_szLastTime GUARDED_BY(m_csflowid);  // the second of the last sequence value
    static int m_nSameCount GUARDED_BY(m_csflowid);      // the next number within that second
};
