/*
 * Holds four keyword lists and a table of colours for a script editor and overlays them with
 * values read from an XML text. The constructor fills in the Lua defaults; Load then replaces
 * single entries as it walks the elements, so a text recognised only in part still takes effect.
 * The helpers in the unnamed namespace check and convert element contents before anything is
 * stored.
 */
#include "OvAppGuiMod/pages/ScriptSyntaxSettings.h"

#include <cwctype>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXMarkup.h"

namespace MacroEditCtrl {

namespace {

// Kept in lower case because Load lowers the name attribute before comparing it with these.
const wchar_t* const kColourNames[] = {L"default", L"comment", L"string", L"number", L"keyword", L"operator"};

// The output is assigned only after all six digits have passed, so a failed read leaves the
// caller's colour alone.
bool ReadColour(CString text, CScriptSyntaxSettings::Colour& colour) {
    text.Trim();
    if (text.GetLength() != 7 || text[0] != L'#')
        return false;
    unsigned int value = 0;
    for (int i = 1; i < 7; ++i) {
        wchar_t c = text[i];
        if (!std::iswxdigit(static_cast<wint_t>(c)))
            return false;
        // Each digit shifts the value by one hex place: the last two digits of "#0000FF" give 15,
        // then 15 * 16 + 15 = 255.
        value =
            value * 16 + static_cast<unsigned int>(std::iswdigit(static_cast<wint_t>(c))
                                                       ? c - L'0'
                                                       : std::towlower(static_cast<wint_t>(c)) - L'a' + 10);
    }
    colour = value;
    return true;
}

// Turns all separators into blanks, splits, and drops empty parts, so "and,\r\n break" is stored
// as "and break".
CString NormaliseWords(const CString& text) {
    CString words = text;
    words.Replace(L",", L" ");
    words.Replace(L"\r", L" ");
    words.Replace(L"\n", L" ");
    words.Replace(L"\t", L" ");
    CStringArray parts;
    COXStringHelper::Split(words, L" ", parts);
    CStringArray kept;
    for (INT_PTR i = 0; i < parts.GetSize(); ++i)
        if (!parts[i].IsEmpty())
            kept.Add(parts[i]);
    return COXStringHelper::Union(L" ", kept);
}

}  // namespace

CScriptSyntaxSettings::CScriptSyntaxSettings() {
    SetDefaults();
}

void CScriptSyntaxSettings::SetDefaults() {
    m_keywords = {
        L"and break do else elseif end false for function if in local nil not or repeat return then "
        L"true until while",
        L"assert collectgarbage dofile error getmetatable ipairs load loadstring next pairs pcall print "
        L"rawequal rawget rawset select setmetatable tonumber tostring type unpack xpcall",
        L"string table math os debug coroutine", CString()};
    m_colours = {{L"default", 0x000000}, {L"comment", 0x008000}, {L"string", 0x800080},
                 {L"number", 0x008080},  {L"keyword", 0x0000FF}, {L"operator", 0x000000}};
}

// The lookup uses a lowered copy of the name, so "Keyword" finds the same entry as "keyword".
CScriptSyntaxSettings::Colour CScriptSyntaxSettings::GetColour(const CString& name) const {
    CString key = name;
    key.MakeLower();
    auto found = m_colours.find(key);
    return found == m_colours.end() ? 0 : found->second;
}

// Does not reset first: an entry the text does not set keeps the value it had before the call.
int CScriptSyntaxSettings::Load(const CString& text) {
    COXMarkup xml;
    // The steps run in this order and stop at the first failure, in which case no setting is
    // touched.
    bool whole = xml.SetDoc(text) && xml.FindElem(L"SyntaxSettings") && xml.IntoElem();
    if (whole) {
        while (xml.FindElem()) {
            CString tag = xml.GetTagName();
            if (tag == L"Keywords") {
                CString setText = xml.GetAttrib(L"set");
                int set = setText.IsEmpty() ? 0 : COXStringHelper::ParseINT(setText);
                // The range check guards the index into the four-element array. A set of 4 is
                // skipped and makes the result 0, but the loop goes on to the next element.
                if (set >= 0 && set <= 3)
                    m_keywords[set] = NormaliseWords(xml.GetData());
                else
                    whole = false;
            } else if (tag == L"Color") {
                CString name = xml.GetAttrib(L"name");
                name.MakeLower();
                bool known = false;
                for (const wchar_t* colourName : kColourNames)
                    known = known || name == colourName;
                Colour colour = 0;
                // The name is tested first, so the map gains no key outside kColourNames.
                if (known && ReadColour(xml.GetData(), colour))
                    m_colours[name] = colour;
                else
                    whole = false;
            } else {
                whole = false;
            }
        }
    }
    if (!whole)
        g_AppLogger.LogWarn(L"Script editor settings: parts not recognised are left at the Lua defaults");
    return whole ? 1 : 0;
}

}  // namespace MacroEditCtrl
