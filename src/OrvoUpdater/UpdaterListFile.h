// The updater's list files ("update/downloadfiles.txt", "update/toupdatefiles.txt"): lines of
// ";"-separated fields. Written as UTF-8 without a byte-order mark, lines joined by CR LF;
// read in UTF-16 (either order), UTF-8 or GB18030.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

// The trimmed, non-empty lines of the file; none when it is missing or cannot be decoded (then
// error, when given, says why; it stays empty for a missing file).
std::vector<std::string> ReadListFile(const std::filesystem::path& path, std::string* error = nullptr);

// Writes the lines beside the file, flushes and renames it into place. False when any step
// fails; the old file is then unchanged.
bool WriteListFile(const std::filesystem::path& path, const std::vector<std::string>& lines);

// The fields of a line split at ";": empty inner fields count, the text after the last ";" only
// when it is not empty.
std::vector<std::string> SplitListLine(const std::string& line);

// The text as UTF-8: a byte-order mark decides (FF FE, FE FF, EF BB BF), else UTF-8 when it is
// valid, else GB18030. False when the bytes cannot be decoded.
bool DecodeListText(const std::string& bytes, std::string& text);

// The text without leading and trailing blanks, tabs and line breaks.
std::string TrimText(const std::string& text);
