// CCellEditRules: the tree-list view's cell editing without a window: the editor an input type
// gets, the value a commit writes, the editor keys, the cell movement and the batch edits.
#pragma once

#include <vector>

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"

namespace BCGPListCtrl {

// Card control types a grid field's InputType names.
enum CellInputType {
    INPUT_CHECKBOX = 111,
    INPUT_EDIT = 112,
    INPUT_COMBOBOX = 113,
    INPUT_FOLDER = 130,
    INPUT_FILE = 131,
    INPUT_DYNAMICREF = 132,
    INPUT_STATICREF = 133,
    INPUT_SCRIPT = 134,
};

enum CellEditorKind { CELLEDITOR_NONE, CELLEDITOR_EDIT, CELLEDITOR_COMBO, CELLEDITOR_SCRIPT };

// Browse kinds of the edit editor's "..." button.
enum CellBrowseKind {
    BROWSE_NONE = -1,
    BROWSE_FOLDER = 0,
    BROWSE_FILE = 1,
    BROWSE_MULTILINE = 3,
    BROWSE_REFERENCE = 4,
    BROWSE_DYNAMICREF = 5,
};

// Directions of message 1457.
enum CellMove {
    MOVE_NONE = -1,
    MOVE_NEXT = 0,
    MOVE_PREVIOUS = 1,
    MOVE_LEFT = 2,
    MOVE_RIGHT = 3,
    MOVE_UP = 4,
    MOVE_DOWN = 5,
};

// What a key does in the edit editor.
enum EditorKeyAction { KEYACT_TEXT, KEYACT_MOVE, KEYACT_UPPER, KEYACT_LOWER };

// Key codes the editor keys arrive with (the windows map wx key codes to them).
constexpr int kKeyTab = 9;
constexpr int kKeyLeft = 37;
constexpr int kKeyUp = 38;
constexpr int kKeyRight = 39;
constexpr int kKeyDown = 40;

// Batch-edit menu commands.
constexpr unsigned kBatchSameValue = 36865;
constexpr unsigned kBatchUpper = 36866;
constexpr unsigned kBatchLower = 36867;
constexpr unsigned kBatchSeriesFirst = 36868;
constexpr unsigned kBatchLast = 36965;

struct CellCommit {
    CString cellText;
    CString value;        // record[FieldName]
    int checkState = -1;  // the check column's state (type 111 only)
};

struct BatchMenuItem {
    unsigned id = 0;
    CString text;
};

class CCellEditRules {
public:
    static int EditorFor(int inputType);
    // The "..." button's kind; BROWSE_NONE without one.
    static int BrowseKindFor(int inputType, bool multiLine);
    // EnableEditExpress's answer as an edit gate: an expression that cannot be evaluated (-1)
    // leaves the cell editable.
    static bool ExpressionAllowsEdit(int calcAnswer) { return calcAnswer != 0; }

    // The cell text and record value a committed text gives; 0 for types that change neither.
    // appFolder is what file paths are made relative to; customBrowse is the field's
    // "CUSTOMBROWSEPICKER".
    static bool CommitValue(int inputType, const CString& text, const CString& appFolder, bool customBrowse,
                            CellCommit& commit);

    // The action of a key in the edit editor; direction is set for KEYACT_MOVE.
    static int EditorKey(int key, bool shift, bool control, int selStart, int selEnd, int textLength,
                         int& direction);
    // The cell message 1457 moves to from (row, column); 0 when there is none (before the first
    // or after the last cell, a negative row or column).
    static bool MoveTarget(int direction, int row, int column, int rowCount, int columnCount, int& toRow,
                           int& toColumn);

    // The batch menu over the digit runs of the anchor text (in the map's iteration order).
    static void BatchMenu(const CMapStringToString& runs, std::vector<BatchMenuItem>& items);
    // The texts a series command writes into the rows after the first one (count rows); 0 when
    // the command names no run.
    static bool SeriesTexts(unsigned command, const CString& anchorText, const CMapStringToString& runs,
                            int count, std::vector<CString>& texts);
};

}  // namespace BCGPListCtrl
