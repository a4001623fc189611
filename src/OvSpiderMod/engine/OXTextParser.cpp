/*
 * Centres page elements by editing their attributes, and makes text parsers through a replaceable
 * factory. The factory is one atomic pointer, read on each creation and swapped on installation;
 * null becomes the default maker before it is stored, so creation calls the pointer unchecked.
 */
#include "OvSpiderMod/engine/OXTextParser.h"

#include <atomic>

#include "OrvoCmnDll/markup/OXParser.h"
#include "OrvoCmnDll/markup/OXRegExpression.h"

namespace SpiderKParser {

int CenterElement(COXParserElement* element) {
    if (!element)
        return 0;
    // An align attribute settles the matter, and the style is then not looked at.
    if (COXAttribute* align = element->FindAttribute(L"align")) {
        align->SetValue(L"center");
        return 1;
    }
    if (COXAttribute* style = element->FindAttribute(L"style")) {
        CString value = style->GetStringValue();
        CString lower = value;
        lower.MakeLower();
        // The lower-cased copy serves only this test, so the style keeps its case. "color:red;;"
        // becomes "color:red;text-align:center;".
        if (lower.Find(L"text-align") < 0) {
            value.TrimRight(L';');
            if (!value.IsEmpty())
                value += L';';
            value += L"text-align:center;";
        } else {
            COXRegExpression::ReplaceString(value, L"text-align\\:.*?[\\s|;]*$", L"text-align:center;");
        }
        style->SetValue(value);
        return 1;
    }
    element->AddAttribute(L"style", L"text-align:center;");
    return 1;
}

COXTextParser::COXTextParser() = default;
COXTextParser::~COXTextParser() = default;

void COXTextParser::SetParserMemory(COXParserMemory* memory, int learning) {
    m_pParserMemory = memory;
    m_bLearning = learning;
}

int COXTextParser::ParseArticle(const CString&, const CString&, const CString&, const CString&) {
    // Clears the block so that a reused parser shows no results from an earlier page.
    m_TextBlock = _tagTextBlock();
    return 0;
}

namespace {

COXTextParser* MakeDefaultTextParser() {
    return new COXTextParser;
}

std::atomic<TextParserFactory> g_factory{&MakeDefaultTextParser};

}  // namespace

COXTextParser* CreateTextParser() {
    return g_factory.load()();
}

TextParserFactory SetTextParserFactory(TextParserFactory factory) {
    // The previous factory is returned so that the caller can put it back later.
    return g_factory.exchange(factory ? factory : &MakeDefaultTextParser);
}

}  // namespace SpiderKParser
