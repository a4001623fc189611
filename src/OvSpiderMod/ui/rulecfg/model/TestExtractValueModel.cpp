/*
 * Tries out one extraction method on a page or on its record blocks and lists what it finds, a
 * numbered line per input. SplitRecords cuts a source into the blocks that RunExtraction takes
 * when perBlock is set; otherwise the whole source is the single input. The caller passes the
 * blocks in, and they are not derived again from the source.
 */
#include "OvSpiderMod/ui/rulecfg/model/TestExtractValueModel.h"

#include "OrvoCmnDll/markup/OXExtractValue.h"
#include "OrvoCmnDll/markup/OXStringSegment.h"
#include "OrvoNetLib/HttpClient.h"
#include "OvSpiderMod/engine/SpiderModServices.h"

namespace SpiderRuleCfg {

CString TestExtractText(const wchar_t* key, const wchar_t* defaultText) {
    CString id;
    id.Format(L"ID_TESTEXTRACT_%s", key);
    return LookupLanguageText(id, defaultText, L"SPIDERCLIENT_TESTEXTRACT");
}

// Each block carries the marker at both inner ends, so a rule that relies on it as a start or an
// end still matches. Traced: "aXbXc" cut at "X" gives "aX", "XbX" and "Xc". The markers are
// therefore repeated, and joining the blocks does not give the source back. A marker that does not
// occur yields the whole source as one block; an empty source or marker yields none.
void CTestExtractValueModel::SplitRecords(const CString& source, const CString& marker,
                                          CStringArray& blocks) {
    blocks.RemoveAll();
    if (source.IsEmpty() || marker.IsEmpty())
        return;
    int from = 0;
    for (int at = source.Find(marker, 0); at >= 0; at = source.Find(marker, from)) {
        const int end = at + marker.GetLength();
        const CString block = source.Mid(from, end - from);
        if (!block.IsEmpty())
            blocks.Add(blocks.IsEmpty() ? block : marker + block);
        // Searching on from behind the marker keeps matches from overlapping and, as the marker is
        // not empty, makes each pass advance.
        from = end;
    }
    const CString rest = source.Mid(from);
    if (!rest.IsEmpty())
        blocks.Add(blocks.IsEmpty() ? rest : marker + rest);
}

CString CTestExtractValueModel::FetchSourcePage(const CString& url, const CString& postData) {
    CHttpClient client;
    CString address = url;
    CString page, headers, extra;
    // A failed fetch returns an empty text, which the caller cannot tell from an empty page.
    if (!client.GetHtmlFromUrl(address, page, headers, extra, CString(), postData))
        return CString();
    return page;
}

BOOL CTestExtractValueModel::RunExtraction(const CStringArray& blocks) {
    struct Check {
        bool failed;
        const wchar_t* key;
        const wchar_t* text;
    };
    // The order of the rows decides which message is shown, since the first failure ends the run.
    // The source is required even when blocks are used.
    const Check checks[] = {
        {source.IsEmpty(), L"INPUTHTML", L"请输入待提取的信息内容"},
        {method == TESTEXTRACT_REGEXPR && regExpr.IsEmpty(), L"INPUTREGEXPR", L"请输入提取信息的正则表达式"},
        {method == TESTEXTRACT_FIELDTAG && fieldTag.IsEmpty(), L"INPUTFLDTAG", L"请输入智能标签"},
        {method == TESTEXTRACT_CHARACTER && character.IsEmpty(), L"INPUTFLDCHARACTER",
         L"请输入提取字段信息的特征符"},
        {method == TESTEXTRACT_MARKS && preFix.IsEmpty(), L"INPUTPREFIX", L"请输入提取信息的前标符"},
        {method == TESTEXTRACT_MARKS && subFix.IsEmpty(), L"INPUTSUBFIX", L"请输入提取信息的后标符"}};
    errorText.Empty();
    for (const Check& check : checks) {
        if (check.failed) {
            errorText = TestExtractText(check.key, check.text);
            return FALSE;
        }
    }
    // Cleared only after the checks, so a refused run leaves the former result in place.
    resultText.Empty();
    CStringArray inputs;
    if (perBlock)
        inputs.Append(blocks);
    else
        inputs.Add(source);
    int index = 0;
    for (INT_PTR i = 0; i < inputs.GetSize(); ++i) {
        const CString& input = inputs[i];
        if (input.IsEmpty())
            continue;
        CString value;
        switch (method) {
            case TESTEXTRACT_REGEXPR:
                value = COXExtractValue::ExtractValueByRegulator(input, regExpr);
                break;
            case TESTEXTRACT_FIELDTAG:
                value = COXExtractValue::ExtractValueByFieldTag(input, fieldTag);
                break;
            case TESTEXTRACT_CHARACTER: {
                // This method works on separate lines, so the input is segmented first.
                COXStringSegment lines;
                lines.SegmentByLine(input);
                value = COXExtractValue::ExtractValueByCharacter(lines, character);
                break;
            }
            case TESTEXTRACT_MARKS:
                value = COXExtractValue::ExtractValueByPreSubFix(input, preFix, subFix, incPreFix, incSubFix);
                break;
            default:
                break;
        }
        CString line;
        // The line is written even when the value is empty, so an input without a match still
        // shows up under its number.
        line.Format(L"%d %s\r\n", index++, value.GetString());
        resultText += line;
    }
    return TRUE;
}

}  // namespace SpiderRuleCfg
