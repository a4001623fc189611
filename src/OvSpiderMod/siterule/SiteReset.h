// What a site rule gets before it is saved as a new site (a copy, a restored backup).
#pragma once

#include "OvSpiderMod/siterule/IOXSpiderSite.h"

// Enabled, never gathered, no id, code, hash or owner.
inline void ResetAsNewSite(IOXSpiderSite* site) {
    site->SetEnableFlag(1);
    site->SetSiteID(0);
    site->SetSpiderCount(0);
    site->SetLastSpiderTime(L"");
    site->SetSpiderStatus(0);
    site->SetHashCode(L"");
    site->SetSiteCode(L"");
    site->SetUserID(-1);
    site->SetPageScaned(0);
}
