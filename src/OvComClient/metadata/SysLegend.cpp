// Legends: the process-wide bitmap and icon caches and the loading of a legend's images.
#include "OvComClient/metadata/SysLegend.h"

#include <fstream>
#include <functional>
#include <iterator>
#include <unordered_map>
#include <vector>

#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoCmnDll/foundation/OXGuards.h"
#include "OrvoPlatform/core/Path.h"
#include "OvComClient/metadata/OXLegendImage.h"
#include "OvComClient/services/ISQLClient.h"

IMPLEMENT_DYNCREATE(CSysLegend, CObject)

namespace {

// The largest legend file read.
constexpr std::streamoff kMaxLegendFileBytes = 64 << 20;

// A cache of images by key; the images are never freed, failures are cached as null.
struct LegendCache {
    CMutex lock;
    std::unordered_map<CString, const COXLegendImage*> images;
};

// Made once and never destroyed, so that images stay valid until the process ends.
LegendCache& BitmapCache() {
    static auto* cache = new LegendCache;
    return *cache;
}
LegendCache& IconCache() {
    static auto* cache = new LegendCache;
    return *cache;
}

// The image of the key, loaded and cached (also a null one) on the first ask. The cache's lock
// covers the lookup, the load and the insert.
const COXLegendImage* CachedImage(LegendCache& cache, const CString& key,
                                  const std::function<std::unique_ptr<COXLegendImage>()>& load) {
    _OX_MUTX_GUARD hold(cache.lock);
    if (auto it = cache.images.find(key); it != cache.images.end())
        return it->second;
    const COXLegendImage* image = nullptr;
    try {
        image = load().release();
    } catch (const std::exception& e) {
        g_AppLogger.LogError(L"Legend %s cannot be loaded: %s", key, CString::FromUtf8(e.what()));
    } catch (...) {
        g_AppLogger.LogError(L"Legend %s cannot be loaded", key);
    }
    cache.images[key] = image;
    return image;
}

// The stored bytes of the legend; empty when the read fails or finds none.
std::vector<uint8_t> StoredBytes(int legendId) {
    ISQLClient* client = GetSQLClient();
    if (!client)
        return {};
    CString where;
    where.Format(L"LegendID = %d", legendId);
    BYTE* data = nullptr;
    int length = 0;
    int read = client->GetDBBlob(L"SysLegend", L"Legend", where, 0, &data, &length, nullptr);
    std::vector<uint8_t> bytes;
    if (read && data && length > 0)
        bytes.assign(data, data + length);
    delete[] data;
    return bytes;
}

// The application folder joined with the legend's file name, "\" read as "/"; empty when the
// name leaves the folder once ".." is resolved.
CString LegendFilePath(const CString& fileName) {
    CString name = fileName;
    name.Replace(L"\\", L"/");
    CStringArray pieces;
    int start = 0;
    while (start <= name.GetLength()) {
        int slash = name.Find(L'/', start);
        int end = slash < 0 ? name.GetLength() : slash;
        CString piece = name.Mid(start, end - start);
        if (piece == L"..") {
            if (pieces.IsEmpty())
                return CString();
            pieces.RemoveAt(pieces.GetSize() - 1);
        } else if (!piece.IsEmpty() && piece != L".") {
            pieces.Add(piece);
        }
        start = end + 1;
    }
    if (pieces.IsEmpty())
        return CString();
    CString path = COXAppUtility::GetAppFilePath();
    for (INT_PTR i = 0; i < pieces.GetSize(); ++i)
        path += L"/" + pieces[i];
    return path;
}

// The file's bytes; empty when it cannot be read or is too large.
std::vector<uint8_t> FileBytes(const CString& path) {
    if (path.IsEmpty())
        return {};
    std::ifstream file(ToFsPath(path), std::ios::binary | std::ios::ate);
    if (!file)
        return {};
    std::streamoff size = file.tellg();
    if (size <= 0 || size > kMaxLegendFileBytes)
        return {};
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    file.seekg(0);
    if (!file.read(reinterpret_cast<char*>(bytes.data()), size))
        return {};
    return bytes;
}

// A bitmap from bytes: PNG first for LegendType 6, else (and when that fails) a bitmap file.
std::unique_ptr<COXLegendImage> BitmapFromBytes(const std::vector<uint8_t>& bytes, int legendType) {
    if (bytes.empty())
        return nullptr;
    if (legendType == 6)
        if (auto image = DecodeLegendPng(bytes.data(), bytes.size()))
            return image;
    return DecodeLegendBmp(bytes.data(), bytes.size());
}

}  // namespace

const COXLegendImage* CSysLegend::GetLegendBitmap() {
    int legendId = GetLegendID();
    int legendType = GetLegendType();
    if (GetLegendPos() == 1) {
        return CachedImage(BitmapCache(), COXStringHelper::toString(legendId),
                           [&] { return BitmapFromBytes(StoredBytes(legendId), legendType); });
    }
    CString fileName = GetFileName();
    if (fileName.IsEmpty())
        return nullptr;
    CString key = COXAppUtility::GetAppFilePath() + L"/" + fileName;
    return CachedImage(BitmapCache(), key,
                       [&] { return BitmapFromBytes(FileBytes(LegendFilePath(fileName)), legendType); });
}

const COXLegendImage* CSysLegend::GetLegendIcon(int width, int height) {
    int legendId = GetLegendID();
    int legendType = GetLegendType();
    CString key;
    if (legendType == 2 || legendType == 6) {
        // The bitmap is read before the icon cache is locked.
        const COXLegendImage* bitmap = GetLegendBitmap();
        key.Format(L"%d_%d_%d", legendId, width, height);
        return CachedImage(IconCache(), key, [&]() -> std::unique_ptr<COXLegendImage> {
            return bitmap ? IconFromLegendBitmap(*bitmap) : nullptr;
        });
    }
    if (GetLegendPos() == 1) {
        key.Format(L"%d_%d_%d", legendId, width, height);
        return CachedImage(IconCache(), key, [&] {
            std::vector<uint8_t> bytes = StoredBytes(legendId);
            return DecodeLegendIco(bytes.data(), bytes.size(), width, height);
        });
    }
    CString fileName = GetFileName();
    if (fileName.IsEmpty())
        return nullptr;
    key.Format(L"%s_%d_%d", COXAppUtility::GetAppFilePath() + L"/" + fileName, width, height);
    return CachedImage(IconCache(), key, [&] {
        std::vector<uint8_t> bytes = FileBytes(LegendFilePath(fileName));
        return DecodeLegendIco(bytes.data(), bytes.size(), width, height);
    });
}
