// Author, source and publish-date recognition of the article recogniser.
#include <mutex>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/markup/OXHtmlTag.h"
#include "OrvoCmnDll/markup/OXParser.h"
#include "OvSpiderMod/engine/recognise/OXDateReader.h"
#include "OvSpiderMod/engine/recognise/OXParserMemory.h"
#include "OvSpiderMod/engine/recognise/OXTextChars.h"
#include "OvSpiderMod/engine/recognise/OXTextParser.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"

namespace SpiderKParser {

namespace {

using TextChars::IsCjk;
using TextChars::IsUAlpha;
using TextChars::IsUDigit;
using TextChars::IsUSpace;
using TextChars::OneOf;

// Word lists packed into strings and searched with Find. Blanks part the entries, so a lookup must
// never let a blank itself count as a match.
struct SurnameTables {
    CString compound;
    CString single;
    CString medium;
};

// Guards the one filling of the tables. Threads that arrive together wait in call_once, so each of
// them sees g_surnames set and the strings complete.
std::once_flag g_surnamesOnce;
SurnameTables* g_surnames = nullptr;

const SurnameTables& Surnames() {
    std::call_once(g_surnamesOnce, [] {
        // The tables live in a static of the lambda, so the pointer taken from them stays valid
        // after call_once returns and nobody has to delete it.
        static SurnameTables tables;
        tables.compound =
            L"欧阳 太史 端木 上官 司马 东方 独孤 南宫 万俟 闻人 夏侯 诸葛 尉迟 公羊 赫连 澹台 皇甫 宗政 濮阳 "
            L"公冶 "
            L"太叔 申屠 公孙 慕容 仲孙 钟离 长孙 宇文 司徒 鲜于 司空 闾丘 子车 亓官 司寇 巫马 公西 颛孙 壤驷 "
            L"公良 "
            L"漆雕 乐正 宰父 谷梁 拓跋 夹谷 轩辕 令狐 段干 百里 呼延 东郭 南门 羊舌 微生 公户 公玉 公仪 梁丘 "
            L"公仲 "
            L"公上 公门 公山 公坚 左丘 公伯 西门 公祖 第五 公乘 贯丘 公皙 南荣 东里 东宫 仲长 子书 子桑 即墨 "
            L"达奚 "
            L"褚师";
        // Surnames stand in groups of four between blanks; a lookup of one character does not
        // depend on the grouping.
        tables.single =
            L"赵钱孙李 周吴郑王 冯陈诸卫 蒋沈韩杨 朱秦尤许 何吕施张 孔曹严华 金魏陶姜 戚谢邹喻 柏水窦章 "
            L"云苏潘葛 "
            L"奚范彭郎 鲁韦昌马 苗凤花方 俞任袁柳 酆鲍史唐 费廉岑薛 雷贺倪汤 滕殷罗毕 郝邬安常 乐于时傅 "
            L"皮卡齐康 "
            L"伍余元卜 顾孟平黄 和穆萧尹 姚邵堪汪 祁毛禹狄 米贝明臧 计伏成戴 谈宋茅庞 熊纪舒屈 项祝董粱 "
            L"杜阮蓝闵 "
            L"席季麻强 贾路娄危 江童颜郭 梅盛林刁 钟徐邱骆 高夏蔡田 樊胡凌霍 虞万支柯 咎管卢莫 经房裘缪 "
            L"干解应宗 "
            L"丁宣贲邓 郁单杭洪 包诸左石 崔吉钮龚 程嵇邢滑 裴陆荣翁 荀羊於惠 甄魏家封 芮羿储靳 汲邴糜松 "
            L"井段富巫 "
            L"乌焦巴弓 牧隗山谷 车侯宓蓬 全郗班仰 秋仲伊宫 宁仇栾暴 甘钭厉戎 祖武符刘 景詹束龙 叶幸司韶 "
            L"郜黎蓟薄 "
            L"印宿白怀 蒲台从鄂 索咸籍赖 卓蔺屠蒙 池乔阴郁 胥能苍双 闻莘党翟 谭贡劳逄 姬申扶堵 冉宰郦雍 "
            L"卻璩桑桂 "
            L"濮牛寿通 边扈燕冀 郏浦尚农 温别庄晏 柴翟阎充 慕连茹习 宦艾鱼容 向古易慎 戈廖庚终 暨居衡步 "
            L"都耿满弘 "
            L"匡国文寇 广禄阙东 殴殳沃利 蔚越夔隆 师巩厍聂 晁勾敖融 冷訾辛阚 那简饶空 曾毋沙乜 养鞠须丰 "
            L"巢关蒯相 "
            L"查后荆红 游竺权逯 盖後桓公 ";
        tables.medium = L"社 报 网 ";
        g_surnames = &tables;
    });
    return *g_surnames;
}

// The given name in rest: words up to one that is a surname; 1 or 2 characters accepted.
bool GivenName(const CString& rest, CString& name) {
    COXStringSegment words;
    words.SegmentIntoWords(rest);
    // The result is built in the caller's string, so it is emptied first; after a false return it
    // may hold a partial or overlong name and must not be used.
    name.Empty();
    CString previous;
    for (INT_PTR i = 0; i < words.GetSize(); ++i) {
        const CString& word = words[i];
        // A surname marks the start of the next person. If the rest of "张三李四" comes as the words
        // 三, 李, 四, the loop stops at 李 and the name is 三. The second test catches a compound
        // surname that the segmenter has split in two.
        if (COXTextParser::IsSingleSurname(word) ||
            (!previous.IsEmpty() && COXTextParser::IsCompoundSurname(previous + word)))
            break;
        name += word;
        previous = word;
    }
    return name.GetLength() >= 1 && name.GetLength() <= 2;
}

}  // namespace

// A substring search: as entries are two characters parted by blanks, a pair of characters without
// a blank can match only a whole entry, not the end of one and the start of the next. Empty text
// is refused before the search.
bool COXTextParser::IsCompoundSurname(const CString& text) {
    return !text.IsEmpty() && Surnames().compound.Find(text) >= 0;
}

// Text with a blank is refused because the table holds blanks between its groups, and a blank or a
// pair reaching over one would be found there.
bool COXTextParser::IsSingleSurname(const CString& text) {
    return !text.IsEmpty() && Surnames().single.Find(text) >= 0 && text.Find(L' ') < 0;
}

// The blank is excluded first, since it is in the table as a separator and would pass for a
// suffix.
bool COXTextParser::IsMediumSuffix(wchar_t c) {
    return c != L' ' && Surnames().medium.Find(c) >= 0;
}

namespace {

// The length of a name as its reader counts it: a word of Latin letters (with '.', '-' and '\''
// inside) counts one, as a CJK character does, and blanks count nothing.
int NameLength(const CString& text) {
    int units = 0;
    bool inWord = false;
    for (int i = 0; i < text.GetLength(); ++i) {
        const wchar_t c = text[i];
        // Punctuation belongs to a word only once the word has begun, so "O'Brien" is one unit
        // while a leading "-" is a unit of its own. The CJK test comes first so that such a
        // character never joins a Latin word.
        const bool latin = !IsCjk(c) && (IsUAlpha(c) || (inWord && OneOf(c, L".-'")));
        if (IsUSpace(c))
            inWord = false;
        else if (!latin || !inWord)
            ++units;
        inWord = latin;
    }
    return units;
}

// True when text is one to four words of Latin letters parted by single blanks ("Ann M. Lee").
bool IsLatinName(const CString& text) {
    int words = 0;
    bool inWord = false;
    for (int i = 0; i < text.GetLength(); ++i) {
        const wchar_t c = text[i];
        // A blank is accepted only straight after a word. A leading or second blank falls through
        // to the letter test below and fails it.
        if (c == L' ' && inWord) {
            inWord = false;
            continue;
        }
        if (IsCjk(c) || !(IsUAlpha(c) || (inWord && OneOf(c, L".-'"))))
            return false;
        words += inWord ? 0 : 1;
        inWord = true;
    }
    // False for empty text and for text ending in a blank, as inWord is then not set.
    return inWord && words <= 4;
}

// Whether phrase at is joined to the phrase before or after it by a comma, enumeration comma or
// semicolon: a piece of a sentence. A list a parenthesis closes ("（张三、李四）") is a byline.
bool JoinedToNeighbours(const COXStringSegment& phrases, INT_PTR at) {
    // Yields the last character before trailing white space, or a null character for a blank
    // phrase. It relies on phrases keeping the punctuation that ends them.
    auto last = [&](INT_PTR i) {
        CString trimmed = phrases[i];
        trimmed.TrimRight();
        return trimmed.IsEmpty() ? L'\0' : trimmed[trimmed.GetLength() - 1];
    };
    auto joins = [&](INT_PTR i) { return OneOf(last(i), L"、，,；;"); };
    // A phrase is joined by its own closing comma or by that of the phrase before it; with neither
    // it stands alone.
    if (!joins(at) && !(at > 0 && joins(at - 1)))
        return false;
    // Follows the chain of joined phrases forward to its end. For "（张三、" and "李四）" both phrases
    // reach the closing parenthesis, so neither counts as part of a sentence.
    for (INT_PTR i = at; i < phrases.GetSize(); ++i) {
        if (OneOf(last(i), L"）)"))
            return false;
        if (!joins(i))
            break;
    }
    return true;
}

}  // namespace

// Each character that is not kept becomes one blank, so "张三|李四" turns into "张三 李四" and the label
// search sees separate words. Line breaks vanish without a blank, so offsets here need not match
// those in the raw text.
CString COXTextParser::NormalizeInfoText(const CString& text) {
    CString out;
    for (int i = 0; i < text.GetLength(); ++i) {
        wchar_t c = text[i];
        if (c == L'\r' || c == L'\n')
            continue;
        if (IsCjk(c) || IsUAlpha(c) || IsUDigit(c) || IsUSpace(c) || OneOf(c, L"_-./:"))
            out += c;
        else
            out += L' ';
    }
    return out;
}

// Returns 1 at the first character outside the accepted set, 0 for empty text. Strict mode accepts
// only letters, CJK characters and line breaks; lenient mode adds digits, white space, some
// punctuation and brackets, as names of sources may hold them.
int COXTextParser::HasForeignChars(const CString& text, int lenient) {
    for (int i = 0; i < text.GetLength(); ++i) {
        wchar_t c = text[i];
        if (c == L'\r' || c == L'\n' || IsCjk(c) || IsUAlpha(c))
            continue;
        if (lenient &&
            (IsUDigit(c) || IsUSpace(c) || OneOf(c, L"_-.()[]{}“”《》「」『』【】〔〕〖〗（）｛｝")))
            continue;
        return 1;
    }
    return 0;
}

// Joins the header's nodes into lines, cutting at each text line tag, and tests each line at
// position 4. The header list is emptied at the end, so a second call finds nothing until it is
// filled again.
int COXTextParser::AnalyseHeaderZone(_tagTextBlock& block) {
    CString line;
    std::vector<COXParserObject*> objects;
    int found = 0;
    auto endLine = [&]() {
        if (!line.IsEmpty()) {
            line.Remove(L'\r');
            line.Remove(L'\n');
            // IsTextInfoLine looks at the single nodes as well as the joined line, so the line's
            // nodes must be in the block before the call.
            block.LineObjects = objects;
            if (IsTextInfoLine(line, block, 4)) {
                found = 1;
                // The mark is added to the data bits already there. WriteTextObject leaves texts
                // with this mark out of the body, so a byline is not repeated there.
                for (COXParserObject* node : objects) {
                    if (node->GetType() == COXParserObject::OX_TEXT)
                        node->SetData(node->GetData() | 0x10);
                }
            }
        }
        line.Empty();
        objects.clear();
    };
    for (COXParserObject* node : block.HeaderObjects) {
        if (node->GetType() == COXParserObject::OX_ELEMENT) {
            auto* element = static_cast<COXParserElement*>(node);
            if (glbHtmlTagTable.IsTextLineTag(element->GetName())) {
                endLine();
                continue;
            }
            // An inline element becomes a blank in the line, which keeps the texts on its two
            // sides from running into one word.
            objects.push_back(node);
            if (!line.IsEmpty())
                line += L' ';
        } else if (node->GetType() == COXParserObject::OX_TEXT) {
            objects.push_back(node);
            // The blank the page has before the text ("</a> 作者"), which the parser keeps apart.
            if (node->HasBlankBefore() && !line.IsEmpty() && line[line.GetLength() - 1] != L' ')
                line += L' ';
            line += node->GetText();
        }
    }
    // The last line has no tag after it to close it.
    endLine();
    block.HeaderObjects.clear();
    return found;
}

// Tries labelled author, source and date first, then the single texts of the line. The position
// doubles as a rank: a field already filled is searched again only for a higher one, so among
// header lines at 4 the first labelled author stays.
int COXTextParser::IsTextInfoLine(const CString& line, _tagTextBlock& block, int position) {
    if (!m_pParserMemory)
        return 0;
    CString normal = NormalizeInfoText(line);
    normal.Trim();
    if (normal.IsEmpty())
        return 0;
    // Gives a value at the end of the line a blank after it, as a value in the middle has.
    normal += L' ';
    g_AppLogger.LogTrace(L"====COXTextParser::IsTextInfoLine==判断是否是文章信息:%s\n", normal);
    int accepted = 0;
    if (block.strAuthor.IsEmpty() || block.nAuthorPos < position)
        accepted |= FindAuthorByLabel(normal, block, position);
    if (position != 16 && (block.strSource.IsEmpty() || block.nSourcePos < position))
        accepted |= FindSourceByLabel(normal, block, position);
    // The date search gets the raw line, so punctuation that normalising would blank out still
    // reaches it. A date once found is not replaced.
    if (block.strPubDate.IsEmpty() && (position == 4 || position == 2))
        accepted |= FindPubDateInText(line, block, position);
    if (block.strAuthor.IsEmpty() || block.strSource.IsEmpty()) {
        for (COXParserObject* node : block.LineObjects) {
            if (node->GetType() != COXParserObject::OX_TEXT)
                continue;
            CString text = node->GetText();
            text.Trim();
            if (text.IsEmpty())
                continue;
            // Texts with this mark can only give a source, and only when they end in 社, 报 or 网.
            // Other texts can only give an author, at the lowest rank, so that a labelled name
            // found later replaces it.
            if (node->GetData() & 0x20) {
                if (IsMediumSuffix(text[text.GetLength() - 1]))
                    accepted |= SetSourceName(text, block, 4);
            } else if (!(node->GetData() & 1) && block.strAuthor.IsEmpty()) {
                accepted |= SetAuthorName(text, block, 1, 1);
            }
        }
    }
    return accepted ? 1 : 0;
}

int COXTextParser::FindAuthorByLabel(const CString& text, _tagTextBlock& block, int position) {
    if (!m_pParserMemory || (!block.strAuthor.IsEmpty() && position < block.nAuthorPos))
        return 0;
    CStringArray values;
    m_pParserMemory->ExtractFieldValues(text, 2, values);
    for (INT_PTR i = 0; i < values.GetSize(); ++i) {
        int at = text.Find(values[i]);
        // A value right after a blank is taken as cleanly parted from its label and needs no
        // surname: "作者 张三" gives check 0. In "记者张三" the character before the value is 者, so the
        // name must begin with a known surname. A value at the start or not found is checked too.
        int check = at <= 0 || text[at - 1] != L' ' ? 1 : 0;
        if (SetAuthorName(values[i], block, position, check))
            return 1;
    }
    return 0;
}

int COXTextParser::FindSourceByLabel(const CString& text, _tagTextBlock& block, int position) {
    if (!m_pParserMemory || (!block.strSource.IsEmpty() && position < block.nSourcePos))
        return 0;
    CStringArray values;
    m_pParserMemory->ExtractFieldValues(text, 4, values);
    for (INT_PTR i = 0; i < values.GetSize(); ++i) {
        if (SetSourceName(values[i], block, position))
            return 1;
    }
    return 0;
}

// Labelled dates go first, at the caller's position. Without one, the first date anywhere in the
// text is taken at position 1. The work is done on a copy because the preparation changes its
// argument.
int COXTextParser::FindPubDateInText(const CString& text, _tagTextBlock& block, int position) {
    if (!m_pParserMemory || !block.strPubDate.IsEmpty())
        return 0;
    CString prepared = text;
    COvSpiderHelper::PrepareDateTimeParse(prepared);
    CStringArray values;
    m_pParserMemory->ExtractFieldValues(prepared, 8, values);
    for (INT_PTR i = 0; i < values.GetSize(); ++i) {
        if (SetPubDate(values[i], block, position))
            return 1;
    }
    if (block.strPubDate.IsEmpty()) {
        CStringArray dates;
        if (COvSpiderHelper::ExtractDateTimeValues(prepared, dates, 0) && dates.GetSize() > 0)
            return SetPubDate(dates[0], block, 1);
    }
    return 0;
}

int COXTextParser::SetAuthorName(const CString& text, _tagTextBlock& block, int position, int checkSurname) {
    const int length = text.GetLength();
    // A Latin name after its label ("作者：Ann Lee") is taken as written.
    const bool latin = !checkSurname && length >= 2 && IsLatinName(text);
    // Strict checking refuses blanks, so a Latin name of several words can pass only through the
    // latin case. Others need two to six characters.
    if (!latin && (length < 2 || length > 6 || HasForeignChars(text, 0)))
        return 0;
    if (m_pParserMemory && COXParserMemory::IsDateTimeText(text))
        return 0;
    // A lower position never displaces a name already found; an equal one does.
    if (!block.strAuthor.IsEmpty() && position < block.nAuthorPos)
        return 0;
    CString name;
    if (!checkSurname) {
        name = text;
    } else if (IsCompoundSurname(text.Left(2))) {
        if (length == 3 || length == 4) {
            name = text;
        } else if (length >= 5) {
            CString given;
            if (!GivenName(text.Mid(2), given))
                return 0;
            name = text.Left(2) + given;
        } else {
            return 0;
        }
    } else if (IsSingleSurname(text.Left(1))) {
        // Two or three characters are a whole name. A longer text may run on into another name or
        // word, so GivenName cuts it, and the text is refused if no given name of one or two
        // characters comes out.
        if (length <= 3) {
            name = text;
        } else {
            CString given;
            if (!GivenName(text.Mid(1), given))
                return 0;
            name = text.Left(1) + given;
        }
    } else {
        return 0;
    }
    block.strAuthor = name;
    block.nAuthorPos = position;
    return 1;
}

int COXTextParser::SetSourceName(const CString& text, _tagTextBlock& block, int position) {
    // The lower limit counts raw characters, the upper one counts units, so "The New York Times"
    // measures 4 and not 18.
    if (text.GetLength() < 2 || NameLength(text) > 14 || HasForeignChars(text, 1))
        return 0;
    if (m_pParserMemory && COXParserMemory::IsDateTimeText(text))
        return 0;
    if (!block.strSource.IsEmpty() && position < block.nSourcePos)
        return 0;
    block.strSource = text;
    block.nSourcePos = position;
    return 1;
}

// Writes without comparing positions, so callers must make sure that no date is there yet.
int COXTextParser::SetPubDate(const CString& value, _tagTextBlock& block, int position) {
    if (value.IsEmpty())
        return 0;
    // The rule helpers' forms ("2023-5-28  10:30" of "2023年5月28日 10:30") are answered as the
    // page's other dates are, "YYYY-MM-DD HH:MM:SS"; a date the reader does not take stays.
    CString compact;
    // Drops leading white space and folds each later run into one blank. While compact is empty
    // the test stops early, so value[i - 1] is not read at index 0.
    for (int i = 0; i < value.GetLength(); ++i)
        if (!TextChars::IsUSpace(value[i]) || (!compact.IsEmpty() && !TextChars::IsUSpace(value[i - 1])))
            compact += TextChars::IsUSpace(value[i]) ? L' ' : value[i];
    compact.TrimRight();
    int at = -1;
    const CString read = COXDateReader().FindInText(compact, &at);
    // The reader's form is used only if the date begins the text; a date found further in would
    // mean losing what stands before it.
    block.strPubDate = at == 0 && !read.IsEmpty() ? read : compact;
    block.nDatePos = position;
    return 1;
}

int COXTextParser::CheckFirstParagraph(const CString& text, _tagTextBlock& block) {
    if (!m_pParserMemory)
        return 0;
    CString normal = NormalizeInfoText(text);
    normal.Trim();
    if (normal.IsEmpty())
        return 0;
    normal += L' ';
    CStringArray values;
    // Once a label yields values, the bare-name attempt below is not made, even if all of them are
    // refused. Position 16 is the highest used here, so a name found this way replaces one from
    // the header.
    if (m_pParserMemory->ExtractFieldValues(normal, 2, values)) {
        for (INT_PTR i = 0; i < values.GetSize(); ++i) {
            // The value is sought in the raw text, not in normal, so only a blank on the page
            // itself waives the surname check. In "作者：张三" the colon stands before the name and the
            // surname is checked.
            int at = text.Find(values[i]);
            int check = at <= 0 || text[at - 1] != L' ' ? 1 : 0;
            if (SetAuthorName(values[i], block, 16, check))
                return 1;
        }
        return 0;
    }
    COXStringSegment phrases;
    phrases.SegmentIntoPhrases(text);
    if (phrases.GetSize() == 0)
        return 0;
    // The first phrase longer than one character is tried as a bare name; the last phrase serves
    // when there is none. At position 1 it cannot replace a labelled author.
    CString phrase = phrases[phrases.GetSize() - 1];
    for (INT_PTR i = 0; i < phrases.GetSize(); ++i) {
        if (phrases[i].GetLength() > 1) {
            phrase = phrases[i];
            break;
        }
    }
    return SetAuthorName(phrase, block, 1, 1);
}

int COXTextParser::CheckLastParagraph(const CString& text, _tagTextBlock& block) {
    if (!m_pParserMemory)
        return 0;
    // Nothing is left to do only when there is a source and the author came from the first
    // paragraph's label; an author of lower rank may still be replaced at position 8.
    if (!(block.strSource.IsEmpty() || block.strAuthor.IsEmpty() || block.nAuthorPos != 16))
        return 0;
    COXStringSegment phrases;
    phrases.SegmentIntoPhrases(text);
    bool author = false, source = false;
    int examined = 0;
    int result = 0;
    // Walks back from the end, where a closing credit stands, and looks at no more than three
    // phrases. Short or blank ones are skipped without being counted.
    for (INT_PTR i = phrases.GetSize() - 1; i >= 0 && examined < 3; --i) {
        if (phrases[i].GetLength() < 2)
            continue;
        CString phrase = NormalizeInfoText(phrases[i]);
        phrase.Trim();
        if (phrase.IsEmpty())
            continue;
        ++examined;
        phrase += L' ';
        CStringArray values;
        if (!author && m_pParserMemory->ExtractFieldValues(phrase, 2, values)) {
            for (INT_PTR v = 0; v < values.GetSize() && !author; ++v) {
                int at = text.Find(values[v]);
                int check = at <= 0 || text[at - 1] != L' ' ? 1 : 0;
                author = SetAuthorName(values[v], block, 8, check) != 0;
            }
        }
        // The array is shared by both searches; emptying it keeps author values from being read as
        // sources.
        values.RemoveAll();
        if (!source && m_pParserMemory->ExtractFieldValues(phrase, 4, values)) {
            for (INT_PTR v = 0; v < values.GetSize() && !source; ++v)
                source = SetSourceName(values[v], block, 8) != 0;
        }
        result |= (author || source) ? 1 : 0;
        if (author && source)
            break;
        CString trimmed = phrase;
        trimmed.Trim();
        // At most one of the two is found here. Without a labelled source, a phrase ending like a
        // medium's name is tried as one at position 1. With a labelled author, the bare-name test
        // below is skipped.
        if (author || !source) {
            if (!trimmed.IsEmpty() && IsMediumSuffix(trimmed[trimmed.GetLength() - 1]))
                result |= SetSourceName(trimmed, block, 1);
            if (author)
                continue;
        }
        // A name without its label stands alone: a word a comma joins to the words beside it
        // is running text ("包括人物、时间、地点").
        if (!author && !JoinedToNeighbours(phrases, i))
            result |= SetAuthorName(trimmed, block, 1, 1);
    }
    return result;
}

}  // namespace SpiderKParser
