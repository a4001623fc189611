// CScriptSyntaxSettings: the syntax settings of the script editor (keyword lists and colours),
// Lua by default, read from a settings script of this form:
//
//   <SyntaxSettings>
//     <Keywords set="0">and break do else ...</Keywords>   (words split at blanks and ",";
//                                                           set 0 to 3, 0 when missing)
//     <Color name="keyword">#0000FF</Color>                 (names: default, comment, string,
//                                                           number, keyword, operator)
//   </SyntaxSettings>
//
// A text that is not such a document, an unknown element, colour name or an unreadable colour
// leaves the defaults for that part, with one WARN line per load.
//
// Thread safety: one thread at a time.
#pragma once

#include <array>
#include <map>

#include "OrvoPlatform/core/String.h"

namespace MacroEditCtrl {

class CScriptSyntaxSettings {
public:
    // A colour as 0xRRGGBB.
    using Colour = unsigned int;

    CScriptSyntaxSettings();

    // The Lua keywords and colours.
    void SetDefaults();
    // 1 when the whole text was recognised; 0 when anything was left at its default.
    int Load(const CString& text);

    const CString& GetKeywords(int set) const { return m_keywords[set < 0 || set > 3 ? 0 : set]; }
    // The colour of a style name; black for an unknown name.
    Colour GetColour(const CString& name) const;

private:
    std::array<CString, 4> m_keywords;
    std::map<CString, Colour> m_colours;
};

}  // namespace MacroEditCtrl
