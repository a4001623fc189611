// CCellEditRules: editor choice, committed values, editor keys, cell movement, batch edits.
#include "OvAppGuiMod/lists/CellEditRules.h"

#include "OvAppGuiMod/pages/AppGuiModHelpers.h"

#include <cstdlib>
#include <cwchar>

#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"

namespace BCGPListCtrl {

namespace {

// The run at place k of the map's iteration order; 0 when there is none.
bool RunAt(const CMapStringToString& runs, int k, CString& key, CString& digits) {
    // The map has no index, so place k is found by walking. BatchMenu numbers its entries in this
    // same iteration order, so the map must not change between building the menu and running a
    // command. On failure key and digits hold the last entry visited.
    POSITION pos = runs.GetStartPosition();
    for (int at = 0; pos; ++at) {
        runs.GetNextAssoc(pos, key, digits);
        if (at == k)
            return true;
    }
    return false;
}

}  // namespace

// Folder, file and reference cells share the text editor and differ in the browse kind. Checkbox
// cells fall to the default and open no editor, although CommitValue accepts their values.
int CCellEditRules::EditorFor(int inputType) {
    switch (inputType) {
        case INPUT_EDIT:
        case INPUT_FOLDER:
        case INPUT_FILE:
        case INPUT_DYNAMICREF:
        case INPUT_STATICREF:
            return CELLEDITOR_EDIT;
        case INPUT_COMBOBOX:
            return CELLEDITOR_COMBO;
        case INPUT_SCRIPT:
            return CELLEDITOR_SCRIPT;
        default:
            return CELLEDITOR_NONE;
    }
}

int CCellEditRules::BrowseKindFor(int inputType, bool multiLine) {
    // The multi-line flag outranks the input type, so even a file cell gets the multi-line browse.
    if (multiLine)
        return BROWSE_MULTILINE;
    switch (inputType) {
        case INPUT_FOLDER:
            return BROWSE_FOLDER;
        case INPUT_FILE:
            return BROWSE_FILE;
        case INPUT_DYNAMICREF:
            return BROWSE_DYNAMICREF;
        case INPUT_STATICREF:
            return BROWSE_REFERENCE;
        default:
            return BROWSE_NONE;
    }
}

bool CCellEditRules::CommitValue(int inputType, const CString& text, const CString& appFolder,
                                 bool customBrowse, CellCommit& commit) {
    // Resets the result first, so a refused type leaves no values from an earlier commit.
    commit = CellCommit();
    switch (inputType) {
        case INPUT_CHECKBOX:
            // Text that is not a number counts as 0, and formatting the parsed number normalises
            // the value: "01" is stored as "1".
            commit.checkState = std::wcstol(text.GetString(), nullptr, 10);
            commit.value.Format(L"%d", commit.checkState);
            commit.cellText = commit.value;
            return true;
        case INPUT_EDIT:
        case INPUT_FOLDER:
            commit.cellText = commit.value = text;
            return true;
        case INPUT_COMBOBOX: {
            // Splits at the first comma into shown text and value: "Red,3" shows "Red" with value
            // "3", and "Red,3,4" keeps "3,4". Without a comma the value is empty.
            int comma = text.Find(L',');
            commit.cellText = comma < 0 ? text : text.Left(comma);
            commit.value = comma < 0 ? CString() : text.Mid(comma + 1);
            return true;
        }
        case INPUT_FILE: {
            CStringArray paths;
            COXStringHelper::Split(text, L",", paths);
            CStringArray relative;
            // The text may list several files, so each path is made relative by itself before the
            // list is joined again with commas.
            for (INT_PTR i = 0; i < paths.GetSize(); ++i)
                relative.Add(COXAppUtility::GetRelativeFilePath(appFolder, paths[i]));
            commit.cellText = commit.value = COXStringHelper::Union(L",", relative);
            return true;
        }
        case INPUT_DYNAMICREF:
        case INPUT_STATICREF: {
            // A custom browse delivers the final text itself. Otherwise the text is XML holding
            // the ids to store and the names to show as separate fields.
            if (customBrowse) {
                commit.cellText = commit.value = text;
                return true;
            }
            COXObject picked;
            picked.FromXML(text);
            commit.value = picked.GetValue(L"SELECTEDINSTIDS");
            commit.cellText = picked.GetValue(L"PAM_SELECTEDRESINSNAMES");
            return true;
        }
        default:
            return false;
    }
}

int CCellEditRules::EditorKey(int key, bool shift, bool control, int selStart, int selEnd, int textLength,
                              int& direction) {
    direction = MOVE_NONE;
    // The shortcuts are tested before the switch and return with direction still MOVE_NONE, so
    // they change case without leaving the cell.
    if (control && (key == L'U' || key == L'u'))
        return KEYACT_UPPER;
    if (control && (key == L'D' || key == L'd'))
        return KEYACT_LOWER;
    switch (key) {
        case kKeyTab:
            direction = shift ? MOVE_PREVIOUS : MOVE_NEXT;
            break;
        case kKeyUp:
            direction = MOVE_UP;
            break;
        case kKeyDown:
            direction = MOVE_DOWN;
            break;
        case kKeyLeft:
            // The arrow leaves the cell just when the caret is at the very start with nothing
            // selected; a selection from 0 to 3 stays with the editor. In an empty cell both this
            // test and the one for the right arrow hold.
            if (selStart == 0 && selEnd == 0)
                direction = MOVE_LEFT;
            break;
        case kKeyRight:
            if (selStart == textLength && selEnd == textLength)
                direction = MOVE_RIGHT;
            break;
        default:
            break;
    }
    return direction == MOVE_NONE ? KEYACT_TEXT : KEYACT_MOVE;
}

// The target is written even when the result is false and may then lie outside the grid, so
// callers must check the result before using it.
bool CCellEditRules::MoveTarget(int direction, int row, int column, int rowCount, int columnCount, int& toRow,
                                int& toColumn) {
    toRow = row;
    toColumn = column;
    switch (direction) {
        case MOVE_NEXT:
            // Runs on to the next row: with 3 rows and 4 columns, (0,3) leads to (1,0), while
            // (2,3) leads to (3,0) and is refused below.
            if (++toColumn >= columnCount) {
                toColumn = 0;
                ++toRow;
            }
            break;
        case MOVE_PREVIOUS:
            // The mirror case: (1,0) goes to (0,3) with 4 columns, and (0,0) ends at row -1 and is
            // refused.
            if (--toColumn < 0) {
                toColumn = columnCount - 1;
                --toRow;
            }
            break;
        case MOVE_LEFT:
            // Arrow moves do not wrap, so stepping past either edge makes the function return
            // false.
            --toColumn;
            break;
        case MOVE_RIGHT:
            ++toColumn;
            break;
        case MOVE_UP:
            --toRow;
            break;
        case MOVE_DOWN:
            ++toRow;
            break;
        default:
            return false;
    }
    return toRow >= 0 && toColumn >= 0 && toRow < rowCount && toColumn < columnCount;
}

void CCellEditRules::BatchMenu(const CMapStringToString& runs, std::vector<BatchMenuItem>& items) {
    items.push_back({kBatchSameValue, GetAppGuiModuleText(L"ID_APPGUIMOD_BATCHSAME", L"置为相同")});
    items.push_back({kBatchUpper, GetAppGuiModuleText(L"ID_APPGUIMOD_BATCHUPPER", L"置为大写")});
    items.push_back({kBatchLower, GetAppGuiModuleText(L"ID_APPGUIMOD_BATCHLOWER", L"置为小写")});
    const CString upFormat = GetAppGuiModuleText(L"ID_APPGUIMOD_BATCHSERIESUP", L"数字 %s 递增");
    const CString downFormat = GetAppGuiModuleText(L"ID_APPGUIMOD_BATCHSERIESDOWN", L"数字 %s 递减");
    unsigned id = kBatchSeriesFirst;
    POSITION pos = runs.GetStartPosition();
    // Each run needs two ids, so the loop stops unless both still fit; a run never gets an
    // increasing entry without its decreasing partner.
    while (pos && id + 1 <= kBatchLast) {
        CString key;
        CString digits;
        runs.GetNextAssoc(pos, key, digits);
        // The increasing entry takes the even offset from kBatchSeriesFirst and the decreasing one
        // the odd, which SeriesTexts relies on to decode the command.
        BatchMenuItem up{id++, CString()};
        up.text.Format(upFormat, digits.GetString());
        BatchMenuItem down{id++, CString()};
        down.text.Format(downFormat, digits.GetString());
        items.push_back(up);
        items.push_back(down);
    }
}

bool CCellEditRules::SeriesTexts(unsigned command, const CString& anchorText, const CMapStringToString& runs,
                                 int count, std::vector<CString>& texts) {
    if (command < kBatchSeriesFirst || command > kBatchLast)
        return false;
    // Undoes the numbering of BatchMenu: offset 3 is run 3 / 2 = 1, and being odd it counts down.
    int offset = static_cast<int>(command - kBatchSeriesFirst);
    CString key;
    CString digits;
    if (!RunAt(runs, offset / 2, key, digits) || digits.IsEmpty())
        return false;
    int start = std::wcstol(key.GetString(), nullptr, 10);
    // The key is the run's start position in the anchor text. If the digits no longer stand there,
    // the command is refused before texts is touched.
    if (start < 0 || anchorText.Mid(start, digits.GetLength()) != digits)
        return false;
    CString rest = anchorText;
    rest.Delete(start, digits.GetLength());
    CString format;
    // Pads to the run's original width: "007" gives "%03lld", so 9 is written as 009. It is a
    // minimum width, so 999 grows to 1000.
    format.Format(L"%%0%dlld", digits.GetLength());
    long long n = std::wcstoll(digits.GetString(), nullptr, 10);
    int step = offset % 2 == 0 ? 1 : -1;
    for (int i = 0; i < count; ++i) {
        // Steps before writing, so the first text is already one beyond the anchor: "A007-x"
        // counting up gives "A008-x", then "A009-x".
        n += step;
        CString number;
        // Below zero the magnitude is written without a sign, so counting down from 1 gives 0, 1,
        // 2.
        number.Format(format.GetString(), n < 0 ? -n : n);
        CString text = rest;
        text.Insert(start, number.GetString());
        texts.push_back(text);
    }
    return true;
}

}  // namespace BCGPListCtrl
