// COXConfigSeeder: the shipped configuration scripts.
#include "OrvoAppLib/OXConfigSeeder.h"

int COXConfigSeeder::EnsureConfigDatabase(const wchar_t*, const wchar_t*, CString*) {
    return 1;
}
