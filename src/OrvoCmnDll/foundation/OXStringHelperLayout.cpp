// COXStringHelper: rectangles, fonts and the one-line description of a database connection.
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cwchar>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoPlatform/core/Number.h"
#include "OvAppDBAMod/DBConnInfo.h"

namespace {

// Pixels per inch of the screen, until the GUI host can tell the real value.
constexpr int kScreenDpi = 96;
// What a dpi of 0 means in ParseFont: the screen's, set by the window layer at start.
std::atomic<int> g_screenDpi{kScreenDpi};

constexpr const wchar_t* kHiddenSecret = L"******";

LONG ClampToLong(long long value) {
    return value > INT_MAX ? INT_MAX : (value < INT_MIN ? INT_MIN : static_cast<LONG>(value));
}

// One piece of a layout rectangle: a coordinate, or a size from the opposite edge.
struct LayoutPiece {
    LONG value = 0;
    LONG size = 0;
};

LayoutPiece ReadLayoutPiece(CString piece, LONG extent) {
    LayoutPiece out;
    if (piece.Find(L'd') >= 0) {
        piece.Remove(L'd');
        out.size = TextToInt(piece);
    } else if (piece.Find(L'%') > 0) {
        piece.Remove(L'%');
        out.value = SaturatedInt(TextToDouble(piece) * extent * 0.01);
    } else {
        out.value = TextToInt(piece);
    }
    return out;
}

// The four pieces of a rectangle text, or false when there are not exactly four.
bool RectPieces(const wchar_t* text, CStringArray& pieces) {
    if (!text || !*text)
        return false;
    COXStringHelper::Split(text, L",", pieces);
    return pieces.GetSize() == 4;
}

bool IsSecretKey(CString key) {
    key.Trim();
    key.MakeLower();
    return key == L"pwd" || key.view().ends_with(L"password");
}

// A connection string "key=value;..." with the value of every password key replaced. Values
// in braces or quotes may hold ';' and run to their closing mark (doubled marks are literal).
CString HideConnectionSecrets(const CString& text) {
    const std::wstring& s = text.str();
    std::wstring out;
    size_t i = 0;
    while (i < s.size()) {
        size_t equals = s.find_first_of(L"=;", i);
        if (equals == std::wstring::npos || s[equals] == L';') {
            size_t stop = equals == std::wstring::npos ? s.size() : equals + 1;
            out.append(s, i, stop - i);
            i = stop;
            continue;
        }
        CString key(s.substr(i, equals - i));
        out.append(s, i, equals + 1 - i);
        size_t valueStart = equals + 1, p = valueStart;
        while (p < s.size() && (s[p] == L' ' || s[p] == L'\t'))
            ++p;
        wchar_t close = p < s.size() ? (s[p] == L'{' ? L'}' : (s[p] == L'"' || s[p] == L'\'' ? s[p] : 0)) : 0;
        size_t quoteStart = p;
        if (close) {
            for (++p; p < s.size(); ++p) {
                if (s[p] != close)
                    continue;
                if (p + 1 < s.size() && s[p + 1] == close)
                    ++p;
                else
                    break;
            }
            if (p < s.size())
                ++p;
        }
        size_t valueEnd = s.find(L';', p);
        if (valueEnd == std::wstring::npos)
            valueEnd = s.size();
        std::wstring value = s.substr(valueStart, valueEnd - valueStart);
        bool blank = value.find_first_not_of(L" \t") == std::wstring::npos;
        if (IsSecretKey(key) && !blank) {
            out += kHiddenSecret;
        } else if (close && p > quoteStart + 1) {
            // A quoted value may hold a connection string of its own ("Extended Properties").
            size_t innerStart = quoteStart + 1;
            size_t innerEnd = s[p - 1] == close ? p - 1 : p;
            out.append(s, valueStart, innerStart - valueStart);
            out += HideConnectionSecrets(CString(s.substr(innerStart, innerEnd - innerStart))).str();
            out.append(s, innerEnd, valueEnd - innerEnd);
        } else {
            out += value;
        }
        i = valueEnd;
    }
    return CString(std::move(out));
}

// An address with the password of its user part ("scheme://user:password@host") replaced.
CString HideAddressSecret(const CString& address) {
    int authority = address.Find(L"://");
    if (authority < 0)
        return address;
    authority += 3;
    size_t hostEnd = address.str().find_first_of(L"/?#", authority);
    CString head = hostEnd == std::wstring::npos ? address : address.Left(static_cast<int>(hostEnd));
    int at = head.ReverseFind(L'@');
    int colon = head.Find(L':', authority);
    if (at < 0 || colon < 0 || colon > at || colon + 1 == at)
        return address;
    return address.Left(colon + 1) + kHiddenSecret + address.Mid(at);
}

CString HiddenPassword(const CString& password) {
    return password.IsEmpty() ? CString() : CString(kHiddenSecret);
}

}  // namespace

CRect COXStringHelper::ParseRect(const wchar_t* text) {
    CStringArray pieces;
    if (!RectPieces(text, pieces))
        return CRect();
    return CRect(TextToInt(pieces[0]), TextToInt(pieces[1]), TextToInt(pieces[2]), TextToInt(pieces[3]));
}

CRect COXStringHelper::ParseRect(const wchar_t* text, const CRect& reference) {
    CStringArray pieces;
    if (!RectPieces(text, pieces))
        return CRect();
    LONG width = ClampToLong(static_cast<long long>(reference.right) - reference.left);
    LONG height = ClampToLong(static_cast<long long>(reference.bottom) - reference.top);
    LayoutPiece left = ReadLayoutPiece(pieces[0], width), top = ReadLayoutPiece(pieces[1], height),
                right = ReadLayoutPiece(pieces[2], width), bottom = ReadLayoutPiece(pieces[3], height);
    CRect rect(left.value, top.value, right.value, bottom.value);
    if (left.size)
        rect.left = ClampToLong(static_cast<long long>(rect.right) + left.size);
    if (top.size)
        rect.top = ClampToLong(static_cast<long long>(rect.bottom) + top.size);
    if (right.size)
        rect.right = ClampToLong(static_cast<long long>(rect.left) + right.size);
    if (bottom.size)
        rect.bottom = ClampToLong(static_cast<long long>(rect.top) + bottom.size);
    return rect;
}

void COXStringHelper::SetScreenDpi(int dpi) {
    g_screenDpi.store(dpi > 0 ? dpi : kScreenDpi, std::memory_order_relaxed);
}

int COXStringHelper::GetScreenDpi() {
    return g_screenDpi.load(std::memory_order_relaxed);
}

int COXStringHelper::ParseFont(const wchar_t* text, LOGFONT& font, int escapement, int forceBold, int dpi) {
    CStringArray pieces;
    Split(text, L",", pieces);
    if (pieces.GetSize() < 7)
        return 0;
    tcsncpy(font.lfFaceName, LF_FACESIZE, pieces[0], LF_FACESIZE - 1);
    font.lfHeight = TextToInt(pieces[1]);
    font.lfItalic = static_cast<BYTE>(TextToInt(pieces[2]));
    font.lfUnderline = static_cast<BYTE>(TextToInt(pieces[3]));
    font.lfStrikeOut = static_cast<BYTE>(TextToInt(pieces[4]));
    font.lfCharSet = static_cast<BYTE>(TextToInt(pieces[5]));
    font.lfWeight = TextToInt(pieces[6]) || forceBold ? FW_BOLD : FW_NORMAL;
    font.lfEscapement = escapement;
    if (pieces.GetSize() == 8) {
        double perInch = dpi ? dpi : g_screenDpi.load(std::memory_order_relaxed);
        font.lfHeight =
            ClampToLong(-static_cast<long long>(SaturatedInt(perInch / 72 * font.lfHeight * 0.1 + 0.5)));
    }
    return 1;
}

CString COXStringHelper::toString(const LOGFONT& font) {
    CString face(font.lfFaceName, static_cast<int>(wcsnlen(font.lfFaceName, LF_FACESIZE)));
    double height = std::fabs(static_cast<double>(font.lfHeight));
    int tenths = SaturatedInt(72.0 / kScreenDpi * height * 10 + 0.5);
    return FormatString(L"%s,%d,%d,%d,%d,%d,%d,1", face, tenths, font.lfItalic, font.lfUnderline,
                        font.lfStrikeOut, font.lfCharSet, font.lfWeight == FW_BOLD ? 1 : 0);
}

CString COXStringHelper::DBConnToString(const DBCONNINFO& info) {
    if (info.UseConnectionStr)
        return HideConnectionSecrets(info.DBConnectionStr);
    switch (info.DatabaseType) {
        case 0:  // Access
        case 4:  // SQLite
            return info.DBFilePath;
        case 1:  // SQL Server
        case 3:  // MySQL
            return FormatString(L"Host:%s Database:%s Password:%s", info.DBHost, info.DatabaseName,
                                HiddenPassword(info.DBUserPswd));
        case 2:  // Oracle
            return FormatString(L"Host:%s UserName:%s Password:%s", info.DBHost, info.DBUserName,
                                HiddenPassword(info.DBUserPswd));
        case 6:  // remote web database
            return HideAddressSecret(info.DBConnectURL);
        default:
            return CString();
    }
}
