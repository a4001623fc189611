// The spider's twenty script functions, registered in this order after the base host's.
#include "OvSpiderMod/engine/script/OvScriptFunctions.h"

#include <memory>
#include <mutex>
#include <random>

#include "OrvoAppLib/IGuiHost.h"
#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXAppUtility.h"
#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/IResObject.h"
#include "OvComClient/services/ILanguagePackage.h"
#include "OvComClient/services/ISQLClient.h"
#include "OvComClient/services/ScriptFiles.h"
#include "OvSpiderMod/engine/SpiderModServices.h"
#include "OvSpiderMod/engine/crawl/ISpiderClient.h"
#include "OvSpiderMod/engine/crawl/OXSnashHtmlParser.h"
#include "OvSpiderMod/engine/download/OvWebDownloader.h"
#include "OvSpiderMod/engine/rules/OvSpiderHelper.h"
#include "OvSpiderMod/siterule/IOXSpiderSite.h"
#include "OvSpiderMod/siterule/ISpiderObject.h"
#include "OvSpiderMod/siterule/SpiderAttachment.h"

namespace SpiderKParser {

namespace {

using lua_tinker::ScriptCall;

// Each extension, the last one too, ends in a semicolon, because IsCanSpiderURLFileExt searches
// for the extension with its semicolon attached.
constexpr wchar_t kDefaultPageExtensions[] = L"htm;html;shtml;asp;jsp;php;txt;aspx;";
constexpr wchar_t kSavePathRefused[] = L"save path outside the allowed folders";
// The base of a file name taken from a page address: its "." stands before this position.
constexpr int kMaxPageNameDot = 21;

// ---- Shared pieces.

// One engine for the process, seeded once; its users draw under the lock.
std::mutex g_randomLock;
// The static is built once, on the first call, even with several threads. Drawing changes the
// engine's state, though, so callers must already hold g_randomLock, as RandomUnit and RandomIndex
// do.
std::mt19937_64& RandomEngine() {
    static std::mt19937_64 engine{std::random_device{}()};
    return engine;
}

// The range is half open: 0 can come out, 1 is outside it.
double RandomUnit() {
    std::lock_guard<std::mutex> hold(g_randomLock);
    return std::uniform_real_distribution<double>(0.0, 1.0)(RandomEngine());
}

// The count must be at least 1: both bounds are inclusive, so 5 gives 0 to 4, while 0 would wrap
// count - 1 to the largest size_t. GetRandomIconID rules out the empty list first.
size_t RandomIndex(size_t count) {
    std::lock_guard<std::mutex> hold(g_randomLock);
    return std::uniform_int_distribution<size_t>(0, count - 1)(RandomEngine());
}

// The parse result is dropped, so a caller that needs properties has to test the bag with IsEmpty.
COXObject ReadBag(const CString& xml) {
    COXObject bag;
    COXStringHelper::ParseProperty(xml, &bag, 0);
    return bag;
}

// The error text is handed over as an argument of "%s", so a percent sign within it is not read as
// a format. Without a language package nothing is shown.
void ShowFacadeError(const CString& error) {
    if (ILanguagePackage* language = GetLanguagePackage()) {
        IOXWinApp* app = GetAppInterface();
        language->ShowErrorBox(app ? app->GetMainWindow() : nullptr, L"%s", error);
    }
}

IGuiHost* GuiHost() {
    IOXWinApp* app = GetAppInterface();
    return app ? app->GetGuiHost() : nullptr;
}

// Lets a unique_ptr give the object back through Release instead of delete on every way out of the
// function; a null pointer is not passed here.
struct SiteRelease {
    void operator()(IOXSpiderSite* site) const { site->Release(); }
};
struct AttachmentRelease {
    void operator()(ISpiderAttachment* attachment) const { attachment->Release(); }
};

// The resource id of a sheet's resource code at position 1; 0 for an empty or unknown code.
int SheetResourceId(const CString& code) {
    IComClientObject* metadata = GetClientObject();
    if (code.IsEmpty() || !metadata)
        return 0;
    CString error;
    IResObject* resource = metadata->GetResObjectByCode(code, 1, &error);
    // Unknown codes end as 0, which DeleteSpiderSheet refuses before it reaches the facade.
    return resource ? resource->GetSYSRESID() : 0;
}

// ---- Sites, sheets, fields and items.

void AddNewSpiderWebSite(ScriptCall& call) {
    COXObject bag = ReadBag(call.LooseText(1));
    ISpiderObject* facade = GetWebSpiderObject();
    if (bag.IsEmpty() || !facade) {
        call.Return(0);
        return;
    }
    int siteId = 0;
    CString error;
    if (!facade->AddNewSpiderWebSite(&siteId, &bag, 1, &error)) {
        ShowFacadeError(error);
        // Whatever the failed call left in the id must not reach the script as a valid site.
        siteId = 0;
    }
    call.Return(siteId);
}

void AddSpiderScriptSite(ScriptCall& call) {
    COXObject bag = ReadBag(call.LooseText(1));
    IOXWinApp* app = GetAppInterface();
    ISpiderObject* facade = GetWebSpiderObject();
    // Properties that do not read would store a site without address, name or sheet.
    if (bag.IsEmpty()) {
        call.Return(0);
        return;
    }
    // A missing application and an object of another type both leave the pointer null, so the one
    // test below covers them.
    std::unique_ptr<IOXSpiderSite, SiteRelease> site(
        app ? dynamic_cast<IOXSpiderSite*>(app->CreateRuntimeObj(6001)) : nullptr);
    if (!site || !facade) {
        call.Return(0);
        return;
    }
    COXObject empty;
    site->InitProps(&empty);
    // The defaults go in before the bag's values, so that what the script supplies replaces them;
    // the other order could undo the script's settings.
    COvSpiderHelper::InitSpiderSiteDefault(site.get());
    site->SetSYSRESID(bag.GetIntValue(L"SHEETID", 0));
    site->SetUSERITEMID(bag.GetIntValue(L"ITEMID", 0));
    site->SetResAtPos(bag.GetIntValue(L"RESATPOS", 0));
    site->SetSiteURL(bag.GetValue(L"SITEURL"));
    site->SetSiteName(bag.GetValue(L"SITENAME"));
    site->SetSiteParam(bag.GetValue(L"SITEPARAM"));
    site->SetRequestHeader(bag.GetValue(L"REQUEST"));
    site->SetPostData(bag.GetValue(L"POSTDATA"));
    // Fixed here and not read from the bag: a site made by this function always gets method 2
    // together with its script path.
    site->SetSpiderMethod(2);
    site->SetScriptFilePath(bag.GetValue(L"SCRIPTFILEPATH"));
    CString error;
    // The site's id is read only after a successful save. The error text is neither shown nor
    // returned, so the script learns of a failure by the 0 alone.
    call.Return(facade->SaveSpiderSiteInfo(site.get(), 1, &error) ? site->GetSiteID() : 0);
}

void StartWebSiteSpider(ScriptCall& call) {
    CString ids = call.LooseText(1);
    ISpiderClient* spider = GetSpiderClient();
    if (!spider) {
        call.Return(0);
        return;
    }
    spider->StartSpiderWebSitesByText(ids);
    // The 1 says only that a spider client was there to take the ids, not that any site started.
    call.Return(1);
}

void AddSpiderSheet(ScriptCall& call) {
    COXObject bag = ReadBag(call.LooseText(1));
    ISpiderObject* facade = GetWebSpiderObject();
    int sheetId = 0;
    CString error;
    // An empty bag is not turned away here; the facade decides on it. The error box follows only a
    // refusal by the facade, since without a facade there is no text to show.
    if (!facade || !facade->AddNewSpiderSheet(&bag, &sheetId, &error)) {
        if (facade)
            ShowFacadeError(error);
        sheetId = 0;
    }
    call.Return(sheetId);
}

void AddSpiderSheetField(ScriptCall& call) {
    COXObject bag = ReadBag(call.LooseText(1));
    ISpiderObject* facade = GetWebSpiderObject();
    int fieldId = 0;
    // The script gets two values, the id and then the error text, and no box is shown. The
    // facade's own result is not looked at, so these two carry the outcome; a missing facade gives
    // 0 with empty text.
    CString error;
    if (facade)
        facade->AddNewSheetField(&bag, bag.GetIntValue(L"SHEETID", 0), &fieldId, &error);
    call.Return(fieldId);
    call.Return(error);
}

void GetSpiderSheetID(ScriptCall& call) {
    call.Return(SheetResourceId(call.LooseText(1)));
}

void DeleteSpiderSheet(ScriptCall& call) {
    int sheetId = SheetResourceId(call.LooseText(1));
    ISpiderObject* facade = GetWebSpiderObject();
    // Stops an empty or unknown code, which resolves to 0, before the delete is asked for.
    if (sheetId <= 0 || !facade) {
        call.Return(0);
        return;
    }
    CString error;
    int result = facade->DeleteSpiderSheet(sheetId, &error);
    if (!result)
        ShowFacadeError(error);
    call.Return(result);
}

// The number argument seeded the generator once; one engine per process draws now.
void GetRandomIconID(ScriptCall& call) {
    ISQLClient* sql = GetSQLClient();
    CUIntArray legends;
    CString error;
    // A failed query and an empty list both answer 0. The emptiness test must stay ahead of the
    // draw, as RandomIndex cannot take a count of 0.
    if (!sql ||
        !sql->ReadIntegerFields(L"SELECT LEGENDID FROM SYSLEGEND WHERE APPUSEFLAG=1", L"LEGENDID", 0,
                                &legends, &error) ||
        legends.IsEmpty()) {
        call.Return(0);
        return;
    }
    call.Return(static_cast<int>(legends[static_cast<INT_PTR>(RandomIndex(legends.GetSize()))]));
}

// The item's id: an existing row with these values, else a new one; 0 on failure.
int FindOrAddSpiderItem(COXObject& bag) {
    IComClientObject* metadata = GetClientObject();
    ISQLClient* sql = GetSQLClient();
    CString error;
    // Site groups are a template of the configuration; their table is in the application database.
    IResObject* resource = metadata ? metadata->GetResObjectByCode(L"RES_SYSITEMINFO", 0, &error) : nullptr;
    if (!resource || !sql)
        return 0;
    const int resId = resource->GetSYSRESID();
    int itemId = 0;
    // A row that is found ends the search even if its id is below 1: the answer is then 0 and no
    // second row is added.
    if (sql->CheckIsHasRecord(resId, 0, 1, &bag, 1, &itemId, &error))
        return itemId < 1 ? 0 : itemId;
    // Clears what the lookup may have left, so the insert starts from 0.
    itemId = 0;
    if (!sql->AddNewResTableRecord(resId, &itemId, &bag, 1, 0, &error, nullptr)) {
        g_AppLogger.LogError(L"Resotre spider site to check is has spider item error:%s", error);
        return 0;
    }
    return itemId;
}

void AddSpiderItem(ScriptCall& call) {
    COXObject bag = ReadBag(call.LooseText(1));
    int itemId = 0;
    // Any exception from the lookup or the insert becomes the plain failure value 0 and does not
    // travel on into the script call.
    try {
        itemId = FindOrAddSpiderItem(bag);
    } catch (...) {
        itemId = 0;
    }
    call.Return(itemId);
}

// ---- Attachments.

// Whether a download may write to the attachment's save path: its resolved folder inside the
// script folders or the current site's attachment folder, and its name no link (as the script
// host judges the files it writes). Links only (save method 2) and empty paths write nothing.
bool IsAllowedSavePath(ISpiderAttachment& attachment) {
    const CString path = attachment.GetSavePath();
    if (attachment.GetSaveMethod() == 2 || path.IsEmpty())
        return true;
    // Resolved once, so that both tests judge the same path and not the text the script passed.
    // Being inside either place is enough.
    const CString resolved = lua_tinker::ResolveScriptWritePath(path);
    return lua_tinker::IsInScriptFolders(resolved) ||
           lua_tinker::IsInsideFolder(resolved, CurrentSiteAttachmentFolder());
}

// The attachment stored and, unless only its link is kept, queued for download: its id with
// empty text, or 0 with the error text.
int StoreAttachment(COXObject& bag, CString& error) {
    ISpiderObject* facade = GetWebSpiderObject();
    if (!facade)
        return 0;
    std::unique_ptr<ISpiderAttachment, AttachmentRelease> attachment(new SpiderObjects::CSpiderAttachment);
    attachment->InitProps(&bag);
    // Checked before anything is stored, so a refused path leaves neither an attachment record nor
    // a queued download.
    if (!IsAllowedSavePath(*attachment)) {
        g_AppLogger.LogWarn(L"AddDownloadAttachment: the save path %s is outside the allowed folders",
                            attachment->GetSavePath());
        error = kSavePathRefused;
        return 0;
    }
    // Storing comes before queueing: an attachment the facade refuses never reaches the
    // downloader, and the id returned below is read after the save.
    if (!facade->AddSpiderAttachment(attachment.get(), &error))
        return 0;
    // A missing downloader is no failure: the attachment stays stored and its id is returned,
    // though nothing was queued.
    if (attachment->GetSaveMethod() != 2)
        if (COvWebDownloader* downloader = GetWebDownloader())
            downloader->AddDownloadAttachment(attachment.get());
    return attachment->GetAttID();
}

void AddDownloadAttachment(ScriptCall& call) {
    COXObject bag = ReadBag(call.LooseText(1));
    CString error;
    int attId = 0;
    try {
        attId = StoreAttachment(bag, error);
    } catch (...) {
        attId = 0;
        // Text set before the exception is dropped, so the script sees 0 with an empty error.
        error.Empty();
    }
    call.Return(attId);
    // Error text goes out only with id 0, so a script can rely on empty text whenever it gets an
    // id.
    call.Return(attId ? CString() : error);
}

// ---- Pages and files.

void BuildSnashHtml(ScriptCall& call) {
    CString address = call.LooseText(1);
    CString page = call.LooseText(2);
    COXSnashHtmlParser parser;
    // If the snapshot cannot be built, the script gets its own page text back unchanged, not an
    // empty string.
    call.Return(parser.ParseSnapshot(page, address) ? parser.GetSnapshotHtml() : page);
}

// The segment without the characters a file name cannot hold (and NUL).
CString CleanSegment(const CString& segment) {
    CString clean;
    for (wchar_t ch : segment.str())
        if (!wcschr(L"\\/*?<>|\"", ch) && ch != L'\0')
            clean += ch;
    return clean;
}

// These names add no folder level of their own: an empty one or "." stays where it is and ".."
// climbs to the parent.
bool IsDotName(const CString& name) {
    return name.IsEmpty() || name == L"." || name == L"..";
}

// The file name a last segment gives: its base before a page extension, else a sequence code.
CString PageFileName(const CString& segment) {
    const int dot = segment.ReverseFind(L'.');
    // The dot must stand at position 0 to 20, so a base has at most 20 characters. "list.html" has
    // its dot at 4 and gives "list"; ".html" has an empty base, and "view.php" another extension,
    // so both fall through to the sequence code.
    if (dot >= 0 && dot < kMaxPageNameDot) {
        CString extension = COXStringHelper::MakeLower(segment.Mid(dot + 1));
        CString base = segment.Left(dot);
        if ((extension == L"html" || extension == L"htm" || extension == L"shtml" || extension == L"txt") &&
            !IsDotName(base))
            return base;
    }
    return COXStringHelper::MakeDateTimeSequenceCode();
}

void MakeDirByURL(ScriptCall& call) {
    CString address = call.LooseText(1);
    CString root = call.LooseText(2);
    // A root made only of slashes becomes empty here, the same as one that was not given.
    root.TrimRight(L"\\/");
    if (root.IsEmpty())
        g_AppLogger.LogWarn(L"MakeDirByURL: no root folder given");
    CString folder = lua_tinker::ScriptFilePath(L"MakeDirByURL", root, lua_tinker::ScriptFileAccess::Write);
    if (folder.IsEmpty()) {
        call.Return(CString());
        call.Return(CString());
        return;
    }
    folder.TrimRight(L"/");
    // Kept without the trailing slash as the fixed boundary for the walk, while folder grows with
    // each segment and always ends in one slash.
    const CString resolvedRoot = folder;
    folder += L"/";
    // Stays the answer when the address ends in a folder or when its last segment is skipped as a
    // dot name.
    CString fileName(L"index");
    CStringArray segments;
    COvSpiderHelper::SplitURLToPath(address, segments);
    COXAppUtility::CreateDerectory(folder);
    for (INT_PTR i = 0; i < segments.GetSize(); ++i) {
        const CString& segment = segments[i];
        const CString clean = CleanSegment(segment);
        // Tested after the cleaning, since cleaning can create such a name: ".?." turns into "..",
        // which would lead the walk up a level.
        if (IsDotName(clean))
            continue;
        const bool last = i == segments.GetSize() - 1;
        // The raw segment is examined because the cleaned one has lost its slash. A last segment
        // without a trailing slash is the file: segments "news/" and "list.html" add the folder
        // "news/" and give the name "list".
        if (last && segment.Right(1) != L"/" && segment.Right(1) != L"\\") {
            fileName = PageFileName(clean);
            break;
        }
        folder += clean + L"/";
        // A folder of the page's path that is a link leading out of the root stops the walk
        // before anything is made beyond it.
        if (!lua_tinker::IsInsideFolder(lua_tinker::ResolveScriptPath(folder), resolvedRoot)) {
            g_AppLogger.LogWarn(L"MakeDirByURL: the folder %s leads outside %s", folder, resolvedRoot);
            call.Return(CString());
            call.Return(CString());
            return;
        }
        // Each level is made only after its own check has passed, and before the next segment is
        // added below it.
        COXAppUtility::CreateDerectory(folder);
    }
    call.Return(folder);
    // The name comes back without an extension; the script has to add one.
    call.Return(fileName);
}

void IsCanSpiderURLFileExt(ScriptCall& call) {
    CString extension = call.LooseText(1);
    CString list = GetAppUserParam(L"SPIDERURLFILEEXT", kDefaultPageExtensions);
    // An empty list or an empty extension sets no limit, so the answer is yes.
    if (list.IsEmpty() || extension.IsEmpty()) {
        call.Return(1);
        return;
    }
    list = COXStringHelper::MakeLower(list);
    extension = COXStringHelper::MakeLower(extension);
    // Strips a semicolon the script may have passed and then adds exactly one, so "HTM" and "htm;"
    // both search for "htm;". The closing semicolon keeps "asp" from being found in a list that
    // holds only "aspx;".
    extension.TrimRight(L";");
    extension += L";";
    call.Return(list.Find(extension) >= 0 ? 1 : 0);
}

// ---- Dialogs: questions to the GUI host, answered on the GUI thread (headless: cancelled).

void ExecuteHtml(ScriptCall& call) {
    CString address = call.LooseText(1);
    CString script = call.LooseText(2);
    IGuiHost* host = GuiHost();
    CString result;
    // The tests run from left to right, so no dialog opens without a host or once the spider is
    // stopping. Text the host wrote is discarded unless it answers 1.
    if (!host || IsSpiderStopping() || host->RunBrowserDialog(address, script, result) != 1)
        result.Empty();
    call.Return(result);
}

void ShowCheckCodeDialog(ScriptCall& call) {
    CString imageAddress = call.LooseText(1);
    CString imageFile = call.LooseText(2);
    CString headers = call.LooseText(3);
    CString postData = call.LooseText(4);
    IGuiHost* host = GuiHost();
    CString code;
    // As in ExecuteHtml, a code counts only when the host answers 1; otherwise the script gets an
    // empty one.
    if (!host || IsSpiderStopping() ||
        host->AskCheckCode(imageAddress, imageFile, headers, postData, code) != 1)
        code.Empty();
    call.Return(code);
}

void AutoLogonWebSite(ScriptCall& call) {
    CString texts[6];
    // Script arguments count from 1 and the array from 0; the seventh argument is the number read
    // below.
    for (int i = 0; i < 6; ++i)
        texts[i] = call.LooseText(i + 1);
    const int seconds = NumberArg(call, 7);
    IGuiHost* host = GuiHost();
    if (host && !IsSpiderStopping())
        host->RunAutoLogonDialog(texts[0], texts[1], texts[2], texts[3], texts[4], texts[5],
                                 seconds > 0 ? seconds : 20);
    // Returns the argument as it was given, not the time used: for 0 the dialog gets 20, yet the
    // script receives 0. It also tells nothing about whether a dialog was shown.
    call.Return(seconds);
}

// ---- Small values.

void Random01String(ScriptCall& call) {
    CString text;
    // Handed out as text with sixteen decimals, so a draw of 0.5 becomes "0.5000000000000000".
    text.Format(L"%.16f", RandomUnit());
    call.Return(text);
}

// Pairs a Lua name with a plain C function. Bound turns each handler, which takes a ScriptCall,
// into that form, so the table needs no objects at run time.
struct Function {
    const char* name;
    lua_CFunction function;
};

using lua_tinker::Bound;

// The registration list, in its order.
const Function kFunctions[] = {
    {"AddNewSpiderWebSite", Bound<AddNewSpiderWebSite>},
    {"AddSpiderScriptSite", Bound<AddSpiderScriptSite>},
    {"StartWebSiteSpider", Bound<StartWebSiteSpider>},
    {"AddSpiderSheet", Bound<AddSpiderSheet>},
    {"AddSpiderSheetField", Bound<AddSpiderSheetField>},
    {"GetSpiderSheetID", Bound<GetSpiderSheetID>},
    {"DeleteSpiderSheet", Bound<DeleteSpiderSheet>},
    {"GetRandomIconID", Bound<GetRandomIconID>},
    {"AddSpiderItem", Bound<AddSpiderItem>},
    {"HasSpiderURL", Bound<ScriptHasSpiderURL>},
    {"AddSpiderURL", Bound<ScriptAddSpiderURL>},
    {"AddSpiderRecord", Bound<ScriptAddSpiderRecord>},
    {"AddDownloadAttachment", Bound<AddDownloadAttachment>},
    {"MakeDirByURL", Bound<MakeDirByURL>},
    {"BuildSnashHtml", Bound<BuildSnashHtml>},
    {"ExecuteHtml", Bound<ExecuteHtml>},
    {"ShowCheckCodeDialog", Bound<ShowCheckCodeDialog>},
    {"Random01String", Bound<Random01String>},
    {"IsCanSpiderURLFileExt", Bound<IsCanSpiderURLFileExt>},
    {"AutoLogonWebSite", Bound<AutoLogonWebSite>},
};
// Stops the build when an entry is added or dropped without changing the number. It does not
// notice a changed order.
static_assert(sizeof(kFunctions) / sizeof(kFunctions[0]) == 20);

}  // namespace

// lua_register sets a global in the given state and replaces one of the same name, so calling this
// after the base host's registration lets the spider's functions win. Each new state needs its own
// call.
void RegisterSpiderScriptGlobals(lua_State* L) {
    for (const Function& function : kFunctions)
        lua_register(L, function.name, function.function);
}

}  // namespace SpiderKParser
