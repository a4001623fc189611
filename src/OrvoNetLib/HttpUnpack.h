// Unpacking of compressed response bodies over zlib: gzip data, zlib streams, raw deflate data
// and a gzip file into a second file. Every call bounds what it unpacks. The functions keep no
// state and may run on any thread.
#pragma once

#include <string>
#include <string_view>

#include "OrvoPlatform/core/String.h"

enum class UnpackResult {
    Ok,         // the output holds the unpacked bytes
    NotPacked,  // not data of that format, or cut short; the output is undefined
    TooLarge,   // the unpacked bytes would pass the limit; the output is undefined
};

namespace HttpUnpack {

// One or more gzip members. limit <= 0 means no limit.
UnpackResult GUnzipData(std::string_view data, std::string& out, long long limit);
// A zlib stream: header, deflate data and the Adler-32 check.
UnpackResult Uncompress(std::string_view data, std::string& out, long long limit);
// Deflate data without header, which is what a zlib header 78 01 in front makes readable; the
// missing check value is not asked for.
UnpackResult InflateRaw(std::string_view data, std::string& out, long long limit);
// The gzip file source unpacked into target (created or emptied). Anything but Ok leaves no
// target behind and puts the reason into error.
UnpackResult GUnzipFile(const CString& source, const CString& target, long long limit, CString& error);

}  // namespace HttpUnpack
