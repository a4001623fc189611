// The name of the index of a table's column, as every index statement of a sheet gives it.
#pragma once

#include <cstdint>

#include "OrvoPlatform/core/String.h"

// "<table>_<field>IDX", or, when that is longer than 64 characters (MySQL's most), its first 55
// characters, "_" and 8 hexadecimal digits of a hash (FNV-1a) of the whole name in upper case, so
// that long names that begin alike differ and a name is the same each time.
inline CString ColumnIndexName(const CString& table, const CString& field) {
    const CString name = table + L"_" + field + L"IDX";
    constexpr int kMost = 64;
    if (name.GetLength() <= kMost)
        return name;
    CString upper = name;
    upper.MakeUpper();
    uint32_t hash = 2166136261u;
    for (int i = 0; i < upper.GetLength(); i++)
        hash = (hash ^ static_cast<uint32_t>(upper[i])) * 16777619u;
    CString tail;
    tail.Format(L"_%08X", hash);
    return name.Left(kMost - 9) + tail;
}
