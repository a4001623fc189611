// The sites a crawler holds (queued or being gathered), kept in a file of the application folder
// so that the next start knows which sites a killed process left marked as queued or gathering.
#pragma once

#include <set>
#include <vector>

#include "OrvoPlatform/core/String.h"

namespace SiteRunJournal {

// "<application folder>/appdat/spidersites.run".
CString Path();
// Writes the ids, one a line, through a temporary file renamed into place; no ids removes the
// file. false when it could not be written (the old file then stays whole, with no temporary
// file beside it).
bool Save(const std::set<int>& siteIds);
// The ids of the file; none when it is missing or unreadable. Lines that are not a positive id
// are passed over.
std::vector<int> Load();
// This program's code among the programs of one application database: 32 hex digits made from the
// machine's name and the application folder, the same at each start (one program a folder).
CString RunnerCode();

}  // namespace SiteRunJournal
