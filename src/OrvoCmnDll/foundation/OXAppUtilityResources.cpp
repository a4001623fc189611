// COXAppUtility: resource folders, icons, bitmaps, strings, the clipboard and the dialogs. The
// pictures are decoded by the installed IAppUtilityUi; this side finds and reads the files.
#include <atomic>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>

#include "OrvoCmnDll/foundation/IAppUtilityUi.h"
#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoCmnDll/foundation/OXIniFile.h"
#include "OrvoPlatform/core/Format.h"
#include "OrvoPlatform/core/Path.h"

namespace {

// Indexes 0 to 34 are cells of one strip picture; 35 to 39 are single icon files.
// GetCommonSmallImage and the five named getters after it rely on this split.
constexpr int kSmallCells = 35;
constexpr int kSmallIcons = 5;
constexpr UINT kSmallStrip = 14001;
constexpr UINT kFirstSmallIcon = 14002;
constexpr int kSmallSize = 16;

// Null until SetUi is called. Users load it once into a local, so a SetUi from another thread
// cannot change the pointer between the null test and the call. The object is not owned here and
// must outlive the calls that use it.
std::atomic<IAppUtilityUi*> g_ui{nullptr};

// The open resource modules by handle number, and the one held by the class.
struct ResourceModules {
    // Guards the other members. It is not recursive, so a function holding it must not call
    // OpenResourceModule, FreeResourceModule or GetResourceModuleFolder.
    std::mutex lock;
    std::map<uintptr_t, CString> folders;
    // Starts at 1 so that no open module gets the null handle; numbers only count up, so a
    // released handle does not come to name a later module.
    uintptr_t next = 1;
    // Null when no module is held. A held module with owned 0 was handed in by SetResourceDll.
    HINSTANCE held = nullptr;
    // 1 when the class releases the held module.
    int owned = 0;
};

ResourceModules& Modules() {
    // Never destroyed: handles may be released during the process's exit.
    static auto* modules = new ResourceModules;
    return *modules;
}

// The folder a module's file name names; empty when the name is refused.
CString ModuleFolder(const wchar_t* file) {
    CString name(file ? file : L"");
    if (name.IsEmpty() || name.Find(L'/') >= 0 || name.Find(L'\\') >= 0)
        return CString();
    // The lower-case copy serves only the extension test, so "Tools.DLL" gives the folder "Tools"
    // with its case kept. A bare ".dll" is not longer than 4 characters and stays whole.
    CString lower(name);
    lower.MakeLower();
    if (lower.GetLength() > 4 && lower.Right(4) == L".dll")
        name = name.Left(name.GetLength() - 4);
    // Tested after the extension is cut, because "...dll" becomes ".." only then and would lead
    // out of the application's folder.
    if (name.IsEmpty() || name == L"." || name == L"..")
        return CString();
    CString folder = PathCombine(COXAppUtility::GetAppFilePath(), name);
    return PathIsFolder(folder) ? folder : CString();
}

// The application's own resource folder.
CString ApplicationFolder() {
    return PathCombine(COXAppUtility::GetAppFilePath(), L"res");
}

// False when the file cannot be opened. An empty file counts as read and leaves bytes empty.
bool ReadBytes(const CString& path, std::string& bytes) {
    std::ifstream in(ToFsPath(path), std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The file bytes of the shared small pictures, read once per path.
bool CachedBytes(const CString& path, std::string& bytes) {
    static std::mutex lock;
    static auto* cache = new std::map<CString, std::string>;
    // Held during the file read too, so two threads asking for the same new path read it once.
    std::lock_guard<std::mutex> guard(lock);
    auto found = cache->find(path);
    if (found == cache->end()) {
        std::string read;
        // A failed read is not stored, so the next call tries the file again. A stored picture
        // stays for the life of the process, even if its file changes.
        if (!ReadBytes(path, read))
            return false;
        found = cache->emplace(path, std::move(read)).first;
    }
    // The caller gets its own copy and can decode it after the lock is released.
    bytes = found->second;
    return true;
}

// The cell goes to the decoder as given: callers pass a strip index for the shared small pictures
// and -1 for a file of its own. Null when no interface is installed, the path is empty or the file
// cannot be read. Only file bytes are cached; the icon is made anew on each call.
HICON IconOfFile(const CString& path, int cell, int cx, int cy, bool cached = false) {
    IAppUtilityUi* ui = g_ui.load();
    std::string bytes;
    if (!ui || path.IsEmpty() || !(cached ? CachedBytes(path, bytes) : ReadBytes(path, bytes)))
        return nullptr;
    return ui->IconFromImage(bytes.data(), bytes.size(), cell, cx, cy);
}

HBITMAP BitmapOfFile(const CString& path) {
    IAppUtilityUi* ui = g_ui.load();
    std::string bytes;
    if (!ui || path.IsEmpty() || !ReadBytes(path, bytes))
        return nullptr;
    return ui->BitmapFromImage(bytes.data(), bytes.size());
}

// Looks up the decimal id as a key, so id 101 reads the entry "101" under STRINGS in the folder's
// strings.ini. An id of 0 or an empty folder gives an empty string without opening the file.
CString StringOfFolder(const CString& folder, UINT id) {
    if (folder.IsEmpty() || !id)
        return CString();
    COXIniFile ini;
    ini.OpenInitFile(PathCombine(folder, L"strings.ini"));
    ini.SetSessionName(L"STRINGS");
    return ini.ReadString(CString(FormatText(L"%u", id)), CString());
}

// Calls use with the folder of the named module (opened for the call) or of the held one.
template <class Use>
auto WithModuleFolder(const wchar_t* file, Use use) {
    // A refused name gives a null module, whose folder is empty because no handle is 0; use still
    // runs and must cope with an empty folder. There is no fall back to the held module.
    if (file) {
        HINSTANCE module = COXAppUtility::OpenResourceModule(file);
        auto result = use(COXAppUtility::GetResourceModuleFolder(module));
        // The result is computed before the module is released, and it must not depend on the
        // module staying open.
        COXAppUtility::FreeResourceModule(module);
        return result;
    }
    return use(COXAppUtility::GetResourceModuleFolder(COXAppUtility::GetResourceDll()));
}

// Kind "icon" and id 14002 give "icon14002.png".
CString PictureName(const wchar_t* kind, UINT id) {
    return CString(FormatText(L"%s%u.png", kind, id));
}

}  // namespace

// Passing null uninstalls the interface: the picture getters then return null and the dialogs 0.
void COXAppUtility::SetUi(IAppUtilityUi* ui) {
    g_ui.store(ui);
}

IAppUtilityUi* COXAppUtility::GetUi() {
    return g_ui.load();
}

HINSTANCE COXAppUtility::OpenResourceModule(const wchar_t* file) {
    CString folder = ModuleFolder(file);
    if (folder.IsEmpty())
        return nullptr;
    ResourceModules& modules = Modules();
    std::lock_guard<std::mutex> guard(modules.lock);
    // Each successful open takes a new number, even for the same folder, so each handle needs its
    // own FreeResourceModule.
    uintptr_t number = modules.next++;
    modules.folders[number] = folder;
    return reinterpret_cast<HINSTANCE>(number);
}

void COXAppUtility::FreeResourceModule(HINSTANCE module) {
    if (!module)
        return;
    ResourceModules& modules = Modules();
    std::lock_guard<std::mutex> guard(modules.lock);
    // An unknown or already released handle erases nothing.
    modules.folders.erase(reinterpret_cast<uintptr_t>(module));
}

CString COXAppUtility::GetResourceModuleFolder(HINSTANCE module) {
    ResourceModules& modules = Modules();
    std::lock_guard<std::mutex> guard(modules.lock);
    auto found = modules.folders.find(reinterpret_cast<uintptr_t>(module));
    return found == modules.folders.end() ? CString() : found->second;
}

void COXAppUtility::SetResourceDll(HINSTANCE module) {
    ResourceModules& modules = Modules();
    HINSTANCE released = nullptr;
    {
        std::lock_guard<std::mutex> guard(modules.lock);
        // A module handed in earlier stays until LoadResourceDll makes it owned. The new module is
        // then neither held nor released, and remains the caller's.
        if (modules.held && !modules.owned)
            return;
        if (modules.held)
            released = modules.held;
        modules.held = module;
        modules.owned = 0;
    }
    // Done after the block ends, since FreeResourceModule takes the same lock.
    FreeResourceModule(released);
}

HINSTANCE COXAppUtility::LoadResourceDll(const wchar_t* file, DWORD flags) {
    (void)flags;
    // Opened before the lock is taken, because opening locks too. A name that fails leaves the
    // held module as it was.
    HINSTANCE loaded = OpenResourceModule(file);
    if (!loaded)
        return nullptr;
    ResourceModules& modules = Modules();
    HINSTANCE released = nullptr;
    {
        std::lock_guard<std::mutex> guard(modules.lock);
        if (modules.held && !modules.owned) {
            // A module handed in is kept, now released by the class; the new one goes.
            modules.owned = 1;
            released = loaded;
            loaded = modules.held;
        } else {
            released = modules.held;
            modules.held = loaded;
            modules.owned = 1;
        }
    }
    FreeResourceModule(released);
    // May be the module held before rather than the one named by file, so callers should use the
    // returned handle.
    return loaded;
}

HINSTANCE COXAppUtility::GetResourceDll() {
    ResourceModules& modules = Modules();
    std::lock_guard<std::mutex> guard(modules.lock);
    return modules.held;
}

HICON COXAppUtility::GetIconFromResources(UINT id, int cx, int cy) {
    return id ? IconOfFile(PathCombine(ApplicationFolder(), PictureName(L"icon", id)), -1, cx, cy) : nullptr;
}

HICON COXAppUtility::GetIconFromFile(const wchar_t* path, int cx, int cy) {
    return IconOfFile(CString(path ? path : L""), -1, cx, cy);
}

HICON COXAppUtility::GetIconFromDll(UINT id, int cx, int cy, const wchar_t* file) {
    if (!id)
        return nullptr;
    // A null file means the held module. The empty test also covers the case where none is held.
    return WithModuleFolder(file, [&](const CString& folder) -> HICON {
        return folder.IsEmpty() ? nullptr
                                : IconOfFile(PathCombine(folder, PictureName(L"icon", id)), -1, cx, cy);
    });
}

HBITMAP COXAppUtility::GetBitmapFromResources(UINT id) {
    return id ? BitmapOfFile(PathCombine(ApplicationFolder(), PictureName(L"bitmap", id))) : nullptr;
}

HBITMAP COXAppUtility::GetBitmapFromFile(const wchar_t* path) {
    return BitmapOfFile(CString(path ? path : L""));
}

HBITMAP COXAppUtility::GetBitmapFromDll(UINT id, const wchar_t* file) {
    if (!id)
        return nullptr;
    return WithModuleFolder(file, [&](const CString& folder) -> HBITMAP {
        return folder.IsEmpty() ? nullptr : BitmapOfFile(PathCombine(folder, PictureName(L"bitmap", id)));
    });
}

CString COXAppUtility::GetStringFromResource(UINT id) {
    return StringOfFolder(ApplicationFolder(), id);
}

CString COXAppUtility::GetStringFromDll(UINT id, const wchar_t* file) {
    if (!id)
        return CString();
    // Needs no test for an empty folder, as StringOfFolder makes it.
    return WithModuleFolder(file, [&](const CString& folder) { return StringOfFolder(folder, id); });
}

HICON COXAppUtility::GetCommonSmallImage(int index) {
    if (index < 0 || index >= kSmallCells + kSmallIcons)
        return nullptr;
    // All strip cells share one file, which is why its bytes are cached; index selects the cell at
    // decoding.
    if (index < kSmallCells)
        return IconOfFile(PathCombine(ApplicationFolder(), PictureName(L"bitmap", kSmallStrip)), index,
                          kSmallSize, kSmallSize, true);
    // Index 35 gives icon 14002 and index 39 gives 14006.
    UINT icon = kFirstSmallIcon + static_cast<UINT>(index - kSmallCells);
    return IconOfFile(PathCombine(ApplicationFolder(), PictureName(L"icon", icon)), -1, kSmallSize,
                      kSmallSize, true);
}

HICON COXAppUtility::GetOKSmallImage() {
    return GetCommonSmallImage(35);
}

HICON COXAppUtility::GetCancelSmallImage() {
    return GetCommonSmallImage(36);
}

HICON COXAppUtility::GetSaveSmallImage() {
    return GetCommonSmallImage(37);
}

HICON COXAppUtility::GetOpenSmallImage() {
    return GetCommonSmallImage(38);
}

HICON COXAppUtility::GetCloseSmallImage() {
    return GetCommonSmallImage(39);
}

// Icons are made by the installed interface, so they go back through it. Without one, or for a
// null icon, nothing happens.
void COXAppUtility::DestroyIcon(HICON icon) {
    if (IAppUtilityUi* ui = g_ui.load(); ui && icon)
        ui->DestroyIcon(icon);
}

void COXAppUtility::DeleteBitmap(HBITMAP bitmap) {
    if (IAppUtilityUi* ui = g_ui.load(); ui && bitmap)
        ui->DeleteBitmap(bitmap);
}

void COXAppUtility::CopyStringToClipboard(HWND window, const wchar_t* text) {
    if (IAppUtilityUi* ui = g_ui.load())
        ui->CopyTextToClipboard(window, text ? text : L"");
}

int COXAppUtility::BrowseFileFolder(const wchar_t* title, CString& folder) {
    IAppUtilityUi* ui = g_ui.load();
    // Without an interface the result is 0 and folder keeps its value.
    return ui ? ui->BrowseFolder(title ? title : L"", folder) : 0;
}

int COXAppUtility::BrowseAndGetODBCConnectionStr(HWND parent, CString& connection, CString& error) {
    // Cleared before the interface is tested, so no earlier connection string remains when there
    // is no dialog; error is left untouched in that case.
    connection.Empty();
    IAppUtilityUi* ui = g_ui.load();
    return ui ? ui->PromptODBCConnection(parent, connection, error) : 0;
}
