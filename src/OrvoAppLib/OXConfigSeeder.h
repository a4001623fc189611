// COXConfigSeeder: makes and updates the configuration database from the shipped scripts.
// The scripts are UTF-8 SQLite files "NNNN-name.sql" in one folder, run in the order of their
// numbers; PRAGMA user_version holds the number of the last script run.
// - A missing database is made as "<file>.new" from every script, one transaction each, then
//   renamed over the name, so a start killed midway leaves no half-made database.
// - An existing database runs only the scripts numbered above its user_version, each in one
//   transaction that also sets user_version.
// - Before the first of those scripts the database is copied whole to "<file>.bak" (the copy of
//   an earlier run is replaced); a failed copy runs nothing.
// - A database whose user_version is above the newest script (an older program on a newer
//   configuration) is used as it is, with one WARN line.
// - A failing script changes nothing (its transaction is rolled back, a new file removed) and
//   answers "config script %s line %d: %s" (file name, line of the failing statement, SQLite's
//   text).
// Headless; runs at start before the configuration database is connected.
#pragma once

#include "OrvoPlatform/core/String.h"

class COXConfigSeeder {
public:
    // 1 when the database is current (nothing to run included); 0 with the reason in *error
    // (may be null).
    static int EnsureConfigDatabase(const wchar_t* dbPath, const wchar_t* scriptFolder, CString* error);
};
