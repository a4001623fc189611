// The module's shared helpers: legend images in an image sink, the module's texts (section
// "APPGUIMODULE", cached), tab page labels, the module context of an act instance ("CTX_APPGUIMODULE") and
// the digit runs of a text. The option lists of fields are FieldOptionList's. Thread safety: the text cache
// is guarded by a mutex; the others keep no state.
#pragma once

#include <unordered_map>

#include "OrvoPlatform/core/Collections.h"
#include "OrvoPlatform/core/String.h"

class COXObject;
class IImageSink;
class ISysActInst;
class ISysDBGrid;
class ISysTabPage;

// The index of the legend's icon in the sink: from the cache unless replace is set; -1 for legend
// ids below 1 and legends without an icon at that size.
int AddLegendImageToList(int legendId, IImageSink* images, std::unordered_map<int, int>& cache, int width,
                         int height, int replace);
// The module text of the id, the default when the package lacks it.
CString GetAppGuiModuleText(const wchar_t* id, const wchar_t* defaultText);
// Forgets the cached texts (a language change).
void ClearAppGuiModuleTexts();
// A tab page's label in the user's language: its TabPageCode in section "APPGUIMPAGE"; the stored
// label for a page without a code.
CString TabPageLabelText(ISysTabPage* page);
// A grid's name as its window's title in the user's language: "ID_<tag>_TITLE" in section
// "<APP>_<tag>", the tag "DBGRIDLIST0<id>" as its column headers have it.
CString GridTitleText(ISysDBGrid* grid);
// The invocation document of the act instance under "CTX_APPGUIMODULE"; empty when no context
// can be made.
CString BuildModuleContext(COXObject* values, ISysActInst* actInst);
// Fills runs with each run of ASCII digits under "first-last" (indexes from 0).
void ExtractDigitRuns(const CString& text, CMapStringToString& runs);
