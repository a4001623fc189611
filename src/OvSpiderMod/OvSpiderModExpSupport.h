// What the action object's source files share: answers, texts, boxes, the GUI host, id lists,
// the act instance's own statements and after-actions. Internal to the module.
#pragma once

#include <memory>

#include "OrvoAppLib/IGuiHost.h"
#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"

class ISysActInstContext;
class IOXSpiderSite;
class IResObject;
namespace SpiderObjects {
class CSpiderAttachment;
}

namespace spidermod_exp {

inline const wchar_t kEngineSection[] = L"SPIDERCLIENT_SPIDEHTTPCLIENT";
inline const wchar_t kClientSection[] = L"SPIDERCLIENT_SPIDERICECLEINT";
inline const wchar_t kContextName[] = L"CTX_SPIDERMOD";

inline CString ErrorDoc(const CString& text) {
    return COXXMLReturnError(0, text).GetDoc();
}
// A result document whose root carries PAM_RESULT "0".
CString RefusedDoc();
// The language text of the id in the client section "SPIDERCLIENT_SPIDERICECLEINT".
CString ClientText(const wchar_t* id, const wchar_t* defaultText);
// The application's GUI host, or null.
IGuiHost* GuiHost();
// An error box of the language package (an ERROR line without one).
void ShowError(HWND parent, const CString& text);
// A question box; 1 only for the answer yes.
int AskYes(HWND parent, const CString& text);
// A bag from a preset-value text of bare elements; nothing when the text does not parse.
void ParsePresetValues(const CString& text, COXObject& bag);

// The decimal pieces of a comma-separated id list (blanks trimmed) joined with ","; every other
// piece is dropped with one WARN line naming the action.
CString CleanIdList(const CString& ids, const wchar_t* action);
// The integers of a clean id list.
void SplitIds(const CString& ids, CArray<int>& out);

// The statement of the parameter: the act instance's own text with macros gets their values
// bound (never pasted); a statement that arrives whole runs as given.
void OwnStatement(ISysActInstContext& context, const wchar_t* name, CString& sql, CStringArray& values);
// The column of every row of the parameter's statement at the position, as OwnStatement binds
// it; 0 with the error text on failure.
int ReadStatementColumn(ISysActInstContext& context, const wchar_t* name, const wchar_t* column, int position,
                        CStringArray& out, CString& error);

// Runs the act instances of the list with the arguments under "CTX_SPIDERMOD"; nothing for an
// empty list.
void RunAfterActions(const CString& ids, COXObject& args, ISysActInstContext* context);
// The record arguments: PAM_RESID, PAM_RESINSTID and PAM_RESINSTPROPS (the bag's XML).
void RecordArgs(COXObject& args, int resId, int recordId, const COXObject* props);

// A new site rule of class 6001 loaded from an empty row (its initial values), or null.
IOXSpiderSite* NewSiteRule();
// The resource template of the code at position 0, or null.
IResObject* ResourceByCode(const wchar_t* code);
// The stored attachment of the id (RES_SYSATTACHMENT at position 1) with its sheet title and
// record code, ready to queue again; null when the record, its sheet or a valid code, table or
// key column name is missing (the last logged with the caller's name).
std::unique_ptr<SpiderObjects::CSpiderAttachment> ReadStoredAttachment(int attId, const wchar_t* caller);

}  // namespace spidermod_exp
