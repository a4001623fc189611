// Pieces shared by the exchange actions and jobs of this module (internal).
#pragma once

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"

class IGuiHost;
class IResObject;
class ISysActInstContext;
class ISysTableField;
class COXObject;
class COXParserElement;

namespace DATAEXCHANGE {

// The application's GUI host; null without an application.
IGuiHost* GuiHost();
// Two filters in the "desc|pattern|...||" form as one, the second after the first.
CString JoinFilters(CString first, CString second);
// The text key "<name>_T" of a reference field's value.
CString TextKey(const CString& name);
// The field choice of a dialog: 0 every field; 1 those for which the expression holds over the
// field's bag (empty: all; an evaluation error counts as true); 2 those named in the list without
// regard to case (empty: all); any other filter none.
bool IsFieldOffered(ISysTableField* field, int filter, const CString& expression, const CStringArray& names);
// A bag from preset values written as bare elements; empty when the text is empty or unreadable.
void ParsePresetValues(const CString& text, COXObject& bag);
// Whether a parsed tree holds HTML markup: an element the tag table knows, or text in a style
// (bold, a font); a text such as "<tag>", "vector<int>" or "1 < 2" holds none.
bool HoldsHtmlMarkup(const COXParserElement* element);

// The template an Excel action works on: "PAM_GETRESID_METHOD" 0 takes the fixed id of fixedKey,
// any other the dynamic one of dynamicKey, at "PAM_RESPOSITION", with "PAM_SQLEXEPOS".
struct ActionTemplate {
    int resId = 0;
    int position = 0;
    int sqlExePos = 0;
    IResObject* res = nullptr;
    CArray<ISysTableField*>* fields = nullptr;
};
// Reads it; false with the action's answer in answer (the error document without a template,
// empty text without fields).
bool ReadActionTemplate(ISysActInstContext& context, const wchar_t* fixedKey, const wchar_t* dynamicKey,
                        ActionTemplate& out, CString& answer);

// What an action on the chosen records says when none were chosen yet.
CString NoRecordChosenText();

// The name an export of the template's records is offered under: the template's name, else its
// table's; empty without a template.
CString ExportName(IResObject* res);

// Whether a cell goes into a date column: a date-time field, or one of the text columns the
// program writes its dates into (ADDDATETIME, UPDDATETIME, PUBDATETIME).
bool IsDateColumn(ISysTableField* field);
// Whether a column holds numbers: an integer or floating field that is no yes/no field.
bool IsNumberColumn(ISysTableField* field);
// The cell's date in the one form the program stores: "%Y-%m-%d %H:%M:%S", or "%Y-%m-%d" for a
// date without a clock time ("2026-1-5" -> "2026-01-05"); false, with stored untouched, for text
// that is no date with a year.
bool StoredDateText(const CString& cell, CString& stored);
// A date-time cell that a workbook holds as its serial day number (the export writes dates so;
// the reader gives the number) in the same stored form, to the nearest second: "46027.335417" ->
// "2026-01-05 08:03:00", "36585" -> "2000-02-29". False, with stored untouched, for text that is
// no plain number or a number before 1900-03-01 or after 9999-12-31.
bool SerialDateText(const CString& cell, CString& stored);

// A job's progress window through the GUI host (made and updated by the host on its thread).
class JobProgress {
public:
    JobProgress(const CString& title, int total);
    ~JobProgress();
    JobProgress(const JobProgress&) = delete;
    JobProgress& operator=(const JobProgress&) = delete;
    // False once the user has cancelled.
    bool Step();

private:
    IGuiHost* m_host;
    int m_token = 0;
    int m_done = 0;
};

}  // namespace DATAEXCHANGE
