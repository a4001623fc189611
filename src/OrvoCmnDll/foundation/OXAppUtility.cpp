// The program's places and the text operations on paths and URLs.
#include "OrvoCmnDll/foundation/OXAppUtility.h"

#include <iterator>

#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXURL.h"
#include "OrvoPlatform/core/Path.h"

namespace {

// Drops trailing '/' characters.
CString WithoutTrailingSlashes(const CString& path) {
    CString trimmed = path;
    trimmed.TrimRight(L'/');
    return trimmed;
}

// Splits "scheme:rest" at a first ':' past position 0; without one the scheme is empty.
void SplitScheme(const CString& text, CString& scheme, CString& rest) {
    int colon = text.Find(L':');
    if (colon > 0) {
        scheme = text.Left(colon + 1);
        rest = text.Mid(colon + 1);
    } else {
        scheme.Empty();
        rest = text;
    }
}

}  // namespace

COXAppUtility::~COXAppUtility() {
    // Releases a resource module the class loaded, as SetResourceDll does before it sets another.
    SetResourceDll(nullptr);
}

CString COXAppUtility::GetAppFileName() {
    return GetProgramPath();
}

CString COXAppUtility::GetAppFilePath() {
    return GetAppFolder();
}

// Works from the path of the running program, so code in a shared library gets the name of the
// program that loaded it. Only the last extension goes: "/opt/x/tool.v2.bin" gives "tool.v2".
CString COXAppUtility::GetDllModuleName() {
    CString name = PathFileName(GetAppFileName());
    int dot = name.ReverseFind(L'.');
    return dot < 0 ? name : name.Left(dot);
}

CString COXAppUtility::GetWindowsDirectoryW() {
    return CString();
}

CString COXAppUtility::GetSystemDirectoryW() {
    return CString();
}

CString COXAppUtility::GetFileNameFromFilePath(const CString& path) {
    int slash = path.ReverseFind(L'/');
    int backslash = path.ReverseFind(L'\\');
    if (slash < 0 && backslash < 0)
        return path;
    if (slash < 0)
        return path.Mid(backslash + 1);
    if (backslash < 0)
        return path.Mid(slash + 1);
    return path.Mid(slash > 0 ? slash + 1 : 1);
}

CString COXAppUtility::GetFileNameFromFileUrl(const CString& url) {
    return GetFileNameFromFilePath(url);
}

CString COXAppUtility::GetFileTitleFromFilePath(const CString& path) {
    CString name = GetFileNameFromFilePath(path);
    int dot = name.ReverseFind(L'.');
    return dot < 0 ? name : name.Left(dot);
}

// Only '/' counts here, unlike in GetFileNameFromFilePath: "a\b.txt" comes back whole, while
// "a/b.txt" gives "a/".
CString COXAppUtility::GetFileDirectoryFromPath(const CString& path) {
    int slash = path.ReverseFind(L'/');
    return slash < 0 ? path : path.Left(slash + 1);
}

CString COXAppUtility::GetFileExtFromFilePath(const CString& path) {
    // The folder part goes first so that a '.' in a folder name is not taken for an extension:
    // "/conf.d/readme" gives empty text, not "d/readme".
    CString name = GetFileNameFromFilePath(path);
    int dot = name.ReverseFind(L'.');
    return dot < 0 ? CString() : name.Mid(dot + 1);
}

CString COXAppUtility::ValidateFilePath(CString& name) {
    // The loop over the literal also meets its closing zero character, which the test below skips.
    // The characters are removed from the caller's own text, so name is changed as well as
    // returned.
    for (wchar_t c : L"\\:?/*\"<>|")
        if (c)
            name.Remove(c);
    return name;
}

CString COXAppUtility::GetAbsoluteFilePath(const CString& base, const CString& path) {
    if (PathIsAbsolute(path))
        return path;
    CString folder = WithoutTrailingSlashes(base);
    // lead is the longest start made of '.' and '/' alone. For ".config" it is ".", which is
    // neither "./" nor "../", so the name is joined below the base like any other.
    CString lead = path.SpanIncluding(L"./");
    if (lead.IsEmpty() || (lead.Left(2) != L"./" && lead.Left(3) != L"../"))
        return folder + L'/' + path;
    if (lead.Left(2) == L"./")
        return folder + path.Mid(1);
    // Count the "../" groups of the lead, three characters at a time.
    int climbs = 0;
    for (int at = 0; at + 3 <= lead.GetLength(); at += 3) {
        if (lead.Mid(at, 3) == L"../")
            ++climbs;
    }
    // A climb cuts the last part of the folder. Once the folder is empty further climbs leave it
    // empty, so too many "../" end at the root: base "/a" with "../../x" gives "/x".
    for (int i = 0; i < climbs; ++i) {
        int slash = folder.ReverseFind(L'/');
        folder = slash < 0 ? CString() : folder.Left(slash);
    }
    // Starting one character before the end of the last "../" keeps its '/' as the joint. With
    // base "/a/b/c" and "../../x", two climbs leave "/a", Mid(5) is "/x" and the result "/a/x".
    return folder + path.Mid(3 * climbs - 1);
}

CString COXAppUtility::GetAbsoluteFilePath(const CString& path) {
    return GetAbsoluteFilePath(GetAppFilePath(), path);
}

CString COXAppUtility::GetRelativeFilePath(const CString& base, const CString& path) {
    CString folder = WithoutTrailingSlashes(base);
    if (folder.IsEmpty())
        return path;
    // The added '/' makes the match end at a folder border: base "/app" shortens "/app/x" to "x"
    // but leaves "/apple/x" alone.
    CString prefix = folder + L'/';
    if (path.Left(prefix.GetLength()) == prefix)
        return path.Mid(prefix.GetLength());
    return path;
}

CString COXAppUtility::GetRelativeFilePath(const CString& path) {
    return GetRelativeFilePath(GetAppFilePath(), path);
}

CString COXAppUtility::GetRelativeURL(const CString& base, const CString& target) {
    if (base.IsEmpty() || target.IsEmpty())
        return target;
    CString baseScheme, baseRest, targetScheme, targetRest;
    SplitScheme(base, baseScheme, baseRest);
    SplitScheme(target, targetScheme, targetRest);
    // A side without a scheme borrows the other's, so only two different schemes stop the work.
    // For Windows paths the drive letter plays the scheme, and a target on another drive comes
    // back whole.
    if (baseScheme.IsEmpty())
        baseScheme = targetScheme;
    if (targetScheme.IsEmpty())
        targetScheme = baseScheme;
    if (baseScheme.CompareNoCase(targetScheme) != 0)
        return target;

    CString separator = L"/";
    // A target without '/' is handled as a '\' path: both sides are turned to '/' for splitting,
    // and separator puts '\' back into the result. Only the split-off copies change, so the early
    // return below still gives target as it came.
    if (targetRest.Find(L'/') < 0) {
        baseRest.Replace(L'\\', L'/');
        targetRest.Replace(L'\\', L'/');
        separator = L"\\";
    }
    CStringArray baseParts, targetParts;
    COXStringHelper::Split(baseRest, L"/", baseParts);
    COXStringHelper::Split(targetRest, L"/", targetParts);

    INT_PTR shared = 0;
    while (shared < targetParts.GetSize() && shared < baseParts.GetSize() &&
           targetParts.GetAt(shared).CompareNoCase(baseParts.GetAt(shared)) == 0)
        ++shared;
    if (shared == 0)
        return target;

    CString relative;
    for (INT_PTR i = shared; i < baseParts.GetSize(); ++i) {
        if (baseParts.GetAt(i).Find(L'.') >= 0)
            break;
        relative += L".." + separator;
    }
    if (relative.IsEmpty())
        relative = L"." + separator;
    for (INT_PTR i = shared; i < targetParts.GetSize(); ++i) {
        if (i > shared)
            relative += separator;
        relative += targetParts.GetAt(i);
    }
    return relative;
}

CString COXAppUtility::GetFileOptError(int cause) {
    // The cause is the index, so the order of the texts must follow the cause numbers of
    // CFileException: 13 gives the text for a full disk. The range check below takes its limit
    // from the table's size.
    static const wchar_t* const texts[] = {
        L"No error occurred",
        L"An unspecified error occurred. ",
        L"ERROR: File not found",
        L"All or part of the path is invalid. ",
        L"The permitted number of open files was exceeded.",
        L"The file could not be accessed. ",
        L"There was an attempt to use an invalid file handle.",
        L"The current working directory cannot be removed. ",
        L"There are no more directory entries. ",
        L"There was an error trying to set the file pointer. ",
        L"There was a hardware error. ",
        L"SHARE.EXE was not loaded, or a shared region was locked. ",
        L"There was an attempt to lock a region that was already locked. ",
        L"The disk is full. ",
        L"The end of file was reached",
    };
    if (cause < 0 || cause >= static_cast<int>(std::size(texts)))
        return L"I don know.";
    return texts[cause];
}

CString COXAppUtility::GetAbsoluteURLPath(const CString& baseUrl, const CString& link) {
    COXURL url;
    url.SetURL(baseUrl, CString());
    CString absolute = link;
    url.GetAbsoluteURL(absolute);
    return absolute;
}
