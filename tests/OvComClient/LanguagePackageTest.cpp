/*
 * Runs the language package on real ini files in a scratch folder: which files it finds, how it
 * reads and writes texts, how hashes guard edited texts, and how message boxes reach the host. A
 * test writes its files, calls InitLanguagePackage to find them and then SetCurLanguage, which
 * takes the name stored inside a file and not the suffix of its file name. Lookups come last,
 * since they are answered from the chosen language and then from a cache. A lookup can also change
 * the file by adding a missing text, so several tests look at the bytes on disk as well as at the
 * answer.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "OrvoAppLib/OXAppBase.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXDataEncrypt.h"
#include "OvComClient/services/OXLanguagePackge.h"
#include "common/FakeGuiHost.h"
#include "common/ScopedAppDir.h"
#include "common/ScratchFolder.h"

namespace {

// An application in a scratch folder with an applan folder, and a package of its own.
class LanguagePackageTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(m_folder.path() / "applan");
        app.SetGuiHost(&host);
    }
    // Writes applan/<application name>_<suffix>.ini.
    CString Language(const char* suffix, const std::string& content) {
        CString path =
            m_folder / (L"applan/" + app.GetAppFileName() + L"_" + CString::FromUtf8(suffix) + L".ini");
        PutBytes(path, content);
        return path;
    }
    // Puts the given sections behind a description that names the language English, which is the
    // name SetCurLanguage is given later. Without LANGUAGENAME a file is not listed.
    std::string English(const std::string& sections) {
        return "[LANGUAGEDESC]\r\nLANGUAGENAME=English\r\n" + sections;
    }
    // Takes the expected hash from the library's own function, so that no hash value has to be
    // written into the tests.
    static std::string Hash(const wchar_t* text) {
        return DataEncrypt::COXDataEncrypt::MakeStringHash(text).ToUtf8().GetString();
    }
    // Looks at the bytes on disk and not through the package, whose cache could answer even if
    // nothing had been written.
    static bool Has(const CString& path, const std::string& part) {
        return TakeBytes(path).find(part) != std::string::npos;
    }

    // Members are built from top to bottom, so the scratch folder exists before m_appDir takes its
    // path, and that is in place before the application and the package are built.
    ScratchFolder m_folder;
    ScopedAppDir m_appDir{m_folder.path().string()};
    COXAppBase app;
    FakeGuiHost host;
    COXLanguagePackge package;
};

TEST_F(LanguagePackageTest, DisabledOrWithoutLanguagesEveryTextIsItsDefault) {
    CString file = Language("en", English("[S]\r\nID=file\r\n"));
    // Two ways to end up without languages. In the first round the file is there but the package
    // is switched off; in the second it is switched on but the file is gone. IsLanguageEnabled is
    // 0 in both.
    for (int enable : {0, 1}) {
        SCOPED_TRACE(enable);
        if (enable)
            std::filesystem::remove(ToFsPath(file));
        package.InitLanguagePackage(enable, 0);
        package.SetCurLanguage(L"English");
        EXPECT_EQ(package.IsLanguageEnabled(), 0);
        // In the first round the file holds ID=file, so getting the default shows that it was not
        // consulted.
        EXPECT_EQ(package.GetLanguageString(L"ID", L"default", L"S"), L"default");
        CStringArray names;
        package.GetLanguageList(names);
        EXPECT_EQ(names.GetSize(), 0);
    }
}

TEST_F(LanguagePackageTest, FilesAreFoundByNameAndTheFirstOfOneNameServes) {
    // Both files call themselves English. The one with suffix b is written first, yet A serves, so
    // the order of the file names decides and not the order of creation.
    Language("b", English("[S]\r\nID=second\r\n"));
    Language("A", English("[S]\r\nID=first\r\n"));
    Language("nameless", "[S]\r\nID=x\r\n");
    // The spaces around the name are trimmed before it is listed.
    Language("fr", "[LANGUAGEDESC]\r\nLANGUAGENAME=  Francais \r\n");
    // The file name begins with another application's name, so Deutsch must not be listed.
    PutBytes(m_folder / L"applan/Other_de.ini", "[LANGUAGEDESC]\r\nLANGUAGENAME=Deutsch\r\n");
    // A folder whose name fits the pattern must be passed over as well.
    std::filesystem::create_directories(
        ToFsPath(m_folder / (L"applan/" + app.GetAppFileName() + L"_dir.ini")));
    package.InitLanguagePackage(1, 0);
    CStringArray names;
    package.GetLanguageList(names);
    ASSERT_EQ(names.GetSize(), 2);
    EXPECT_EQ(names[0], L"English");
    EXPECT_EQ(names[1], L"Francais");
    package.SetCurLanguage(L"English");
    EXPECT_EQ(package.GetCurLanguage(), L"English");
    // Section and id are found whatever their case: the file has [S] and ID.
    EXPECT_EQ(package.GetLanguageString(L"id", L"default", L"s"), L"first");
}

TEST_F(LanguagePackageTest, MissingTextsAreWrittenWithTheirDefaultAndLineBreaksRoundTrip) {
    CString file = Language("en", English("[S]\r\nEMPTY=\r\n"));
    package.InitLanguagePackage(1, 0);
    package.SetCurLanguage(L"English");
    // A key that is present but empty counts as missing. The default is returned and also written
    // behind the existing key.
    EXPECT_EQ(package.GetLanguageString(L"empty", L"fallback", L"s"), L"fallback");
    EXPECT_TRUE(Has(file, "EMPTY=fallback"));
    EXPECT_EQ(package.GetLanguageString(L"ID_LINES", L"one\r\ntwo\nthree", L"S"), L"one\r\ntwo\nthree");
    // Line breaks are stored as the visible characters \r and \n, so a text of several lines stays
    // on one line of the ini file. CR LF and a lone LF are kept apart and come back as they were.
    EXPECT_TRUE(Has(file, "ID_LINES=one\\r\\ntwo\\nthree"));
    // An empty default never reaches the file.
    EXPECT_EQ(package.GetLanguageString(L"ID_NONE", L"", L"S"), L"");
    EXPECT_FALSE(Has(file, "ID_NONE"));

    // A second package has nothing cached and must read the file. The different default "other"
    // shows that the answer really comes from there.
    COXLanguagePackge again;
    again.InitLanguagePackage(1, 0);
    again.SetCurLanguage(L"English");
    EXPECT_EQ(again.GetLanguageString(L"ID_LINES", L"other", L"S"), L"one\r\ntwo\nthree");
}

// A text stored under _TEXT is used when its _HASH fits it. If the hash fits another text, the
// stored text counts as edited: with acceptance off the default is returned, with acceptance on
// the edited text is returned and its hash replaces the old one. A text without a hash gives the
// default either way, and the hash of the default is then written only with acceptance on. With
// nothing stored, that hash is written even with acceptance off.
TEST_F(LanguagePackageTest, HashGuardedTexts) {
    struct Row {
        const char* name;
        int accept;
        std::string stored;     // the ID_T keys in the file
        const wchar_t* answer;  // for the default "orig"
        std::string hashAfter;  // the ID_T_HASH line afterwards, "" for none
    } rows[] = {
        {"edited, acceptance off", 0, "ID_T_TEXT=edited\r\nID_T_HASH=" + Hash(L"orig") + "\r\n", L"orig",
         "ID_T_HASH=" + Hash(L"orig")},
        {"edited, acceptance on", 1, "ID_T_TEXT=edited\r\nID_T_HASH=" + Hash(L"orig") + "\r\n", L"edited",
         "ID_T_HASH=" + Hash(L"edited")},
        {"matching hash", 0, "ID_T_TEXT=kept\r\nID_T_HASH=" + Hash(L"kept") + "\r\n", L"kept",
         "ID_T_HASH=" + Hash(L"kept")},
        {"text without hash, acceptance off", 0, "ID_T_TEXT=edited\r\n", L"orig", ""},
        {"text without hash, acceptance on", 1, "ID_T_TEXT=edited\r\n", L"orig",
         "ID_T_HASH=" + Hash(L"orig")},
        {"nothing stored", 0, "", L"orig", "ID_T_HASH=" + Hash(L"orig")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CString file = Language("en", English("[S]\r\n" + row.stored));
        // The file is written anew for each row, so a new package is needed; one used before could
        // answer ID_T from its cache.
        COXLanguagePackge fresh;
        fresh.InitLanguagePackage(1, row.accept);
        fresh.SetCurLanguage(L"English");
        EXPECT_EQ(fresh.GetLanguageTextByHash(L"ID_T", L"orig", L"S"), row.answer);
        if (row.hashAfter.empty())
            EXPECT_FALSE(Has(file, "ID_T_HASH"));
        else
            EXPECT_TRUE(Has(file, row.hashAfter + "\r\n")) << TakeBytes(file);
    }
}

TEST_F(LanguagePackageTest, ChoosingTheSameLanguageKeepsTheCache) {
    CString file = Language("en", English("[S]\r\nID=before\r\n"));
    Language("fr", "[LANGUAGEDESC]\r\nLANGUAGENAME=Francais\r\n");
    package.InitLanguagePackage(1, 0);
    package.SetCurLanguage(L"English");
    EXPECT_EQ(package.GetLanguageString(L"ID", L"default", L"S"), L"before");
    // The file is changed without the package knowing. Choosing English again changes nothing and
    // the cached "before" remains, while going to Francais and back drops the cache, so that
    // "after" is read.
    PutBytes(file, English("[S]\r\nID=after\r\n"));
    package.SetCurLanguage(L"English");
    EXPECT_EQ(package.GetLanguageString(L"ID", L"default", L"S"), L"before");
    package.SetCurLanguage(L"Francais");
    package.SetCurLanguage(L"English");
    EXPECT_EQ(package.GetLanguageString(L"ID", L"default", L"S"), L"after");
}

TEST_F(LanguagePackageTest, SectionAndIdDoNotShareACacheEntry) {
    // Section and id joined without a separator would give ABC for both texts, and the second
    // lookup would then return "first".
    Language("en", English("[AB]\r\nC=first\r\n[A]\r\nBC=second\r\n"));
    package.InitLanguagePackage(1, 0);
    package.SetCurLanguage(L"English");
    EXPECT_EQ(package.GetLanguageString(L"C", L"default", L"AB"), L"first");
    EXPECT_EQ(package.GetLanguageString(L"BC", L"default", L"A"), L"second");
}

// Grid columns without a language id all showed the first one's title (the site grid's six headers
// read 编号): texts asked without an id shared one cache entry. Each is its own default, with or
// without a language chosen, and nothing is written for it.
TEST_F(LanguagePackageTest, TextsWithoutAnIdAreEachTheirOwnDefault) {
    CString file = Language("en", English("[S]\r\nID=file\r\n"));
    package.InitLanguagePackage(1, 0);
    // The first round has no language chosen, the second has English.
    for (const wchar_t* language : {L"", L"English"}) {
        SCOPED_TRACE(CString(language).ToUtf8().GetString());
        package.SetCurLanguage(language);
        EXPECT_EQ(package.GetLanguageString(L"", L"编号", L"S"), L"编号");
        EXPECT_EQ(package.GetLanguageString(L"", L"名称", L"S"), L"名称");
        // A null id is treated like an empty one.
        EXPECT_EQ(package.GetLanguageString(nullptr, L"地址", L"S"), L"地址");
        // The check with a real id shows that the language is truly in force in the second round,
        // so the defaults above do not come from a package that is idle.
        EXPECT_EQ(package.GetLanguageString(L"ID", L"default", L"S"), language[0] ? L"file" : L"default");
    }
    // A text written without an id would appear as a line with an empty key.
    EXPECT_FALSE(Has(file, "=编号"));
}

// The shipped language files had no UTF-8 mark, so the program read them in the ANSI code page:
// 视图 → 语言 listed 简体中文 as mojibake, every Chinese text of that choice was garbled and the
// English texts of the sections named in Chinese (the cards') were never found.
TEST_F(LanguagePackageTest, TheShippedFilesReadInEitherLanguage) {
    // The files are taken from the source tree and copied under this application's file name,
    // because the package looks for files that begin with it.
    const std::filesystem::path shipped = std::filesystem::path(ORVO_SOURCE_DIR) / "config" / "applan";
    for (const char* suffix : {"chs", "enu"})
        Language(suffix, TakeBytes(CString::FromUtf8(
                             (shipped / ("OrvoSpider_" + std::string(suffix) + ".ini")).string().c_str())));
    package.InitLanguagePackage(1, 0);
    CStringArray names;
    package.GetLanguageList(names);
    std::vector<CString> listed(names.GetData(), names.GetData() + names.GetSize());
    EXPECT_EQ(listed, (std::vector<CString>{L"简体中文", L"English"}));
    // The last row has a section named in Chinese, so it is found only if section names are
    // decoded correctly, not just the texts.
    const struct {
        const wchar_t* language;
        const wchar_t* id;
        const wchar_t* section;
        const wchar_t* text;
    } rows[] = {
        {L"简体中文", L"ID_ROLEMENU_NEW", L"ORVOSPIDER_MENUBAR008", L"新建角色..."},
        {L"English", L"ID_ROLEMENU_NEW", L"ORVOSPIDER_MENUBAR008", L"New Role..."},
        {L"English", L"IDS_CARD7500_SAMERECORDTIP", L"新建角色",
         L"A role with the code \"@ROLECODE@\" already exists; choose another code."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(CString(row.id).ToUtf8().GetString());
        package.SetCurLanguage(row.language);
        EXPECT_EQ(package.GetLanguageString(row.id, L"default", row.section), row.text);
    }
}

TEST_F(LanguagePackageTest, LongTextIsCutTo1023Characters) {
    // The stored text has 1100 letters, of which the last 77 are lost without an error.
    Language("en", English("[S]\r\nLONG=" + std::string(1100, 'x') + "\r\n"));
    package.InitLanguagePackage(1, 0);
    package.SetCurLanguage(L"English");
    EXPECT_EQ(package.GetLanguageString(L"LONG", L"default", L"S").GetLength(), 1023);
}

TEST_F(LanguagePackageTest, LanguageContextReachesTheRunTimeParameters) {
    const wchar_t* english = L"<ENABLELANGCTX>1</ENABLELANGCTX><PAGECODE>utf-8</PAGECODE>";
    const wchar_t* french = L"<ENABLELANGCTX>0</ENABLELANGCTX><PAGECODE>latin1</PAGECODE>";
    // Stores the context with a hash that fits it, so it is taken as it stands although acceptance
    // is off.
    auto context = [](const wchar_t* text) {
        return "LANGUAGECTX_TEXT=" + std::string(CString(text).ToUtf8().GetString()) +
               "\r\nLANGUAGECTX_HASH=" + Hash(text) + "\r\n";
    };
    Language("en", English(context(english)));
    Language("fr", "[LANGUAGEDESC]\r\nLANGUAGENAME=Francais\r\n" + context(french));
    package.InitLanguagePackage(1, 0);
    package.SetCurLanguage(L"English");
    EXPECT_EQ(app.GetAppRunTimeParam(L"PAGECODE"), L"utf-8");
    package.SetCurLanguage(L"Francais");
    // The French context has ENABLELANGCTX 0, so its PAGECODE is not taken. The value set by
    // English stays and is not cleared on the change of language.
    EXPECT_EQ(app.GetAppRunTimeParam(L"PAGECODE"), L"utf-8");
}

TEST_F(LanguagePackageTest, FieldTypeNames) {
    package.InitLanguagePackage(0, 0);
    const wchar_t* expected[] = {L"字符型", L"日期时间型", L"整型", L"双精度", L"备注型", L"图片", L"字符型"};
    // Type 9 is unknown and gets the same name as type 0.
    int types[] = {0, 1, 2, 3, 4, 5, 9};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(types[i]);
        EXPECT_EQ(package.GetFieldTypeName(types[i]), expected[i]);
    }
}

TEST_F(LanguagePackageTest, BoxesGoThroughTheHost) {
    package.InitLanguagePackage(0, 0);
    // This window becomes the owner of a box that is shown with a null parent, as the first box
    // below confirms.
    host.SetMainWindow(FakeGuiHost::Window(7));
    CString title = app.GetAppFileName();
    package.ShowErrorBox(nullptr, L"%s", L"");
    package.ShowMessageBox(nullptr, L"");
    // An empty message shows no box, also when it becomes empty only after formatting, as "%s"
    // with an empty argument does.
    EXPECT_TRUE(host.Boxes().empty());

    // Outside text travels as an argument: its "%" is shown as written.
    package.ShowErrorBox(nullptr, L"Failed: %s", L"100% %s%n");
    package.ShowWarningBox(FakeGuiHost::Window(3), L"%d left", 2);
    host.questionAnswer = IDYES;
    // Unlike the other boxes, a question is shown even with an empty text, because the caller
    // needs an answer. It is the third box counted below.
    EXPECT_EQ(package.ShowQuestionBox(nullptr, L""), IDYES);
    auto boxes = host.Boxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].text, L"Failed: 100% %s%n");
    EXPECT_EQ(boxes[0].caption, title + L" - 错误");
    EXPECT_EQ(boxes[0].owner, FakeGuiHost::Window(7));
    EXPECT_EQ(boxes[0].style, MB_OK | MB_ICONERROR);
    EXPECT_EQ(boxes[1].text, L"2 left");
    EXPECT_EQ(boxes[1].owner, FakeGuiHost::Window(3));
    EXPECT_EQ(boxes[1].style, MB_OK | MB_ICONWARNING);
    EXPECT_EQ(boxes[2].caption, title + L" - 询问");
    EXPECT_EQ(boxes[2].style, MB_YESNO | MB_ICONQUESTION);
}

}  // namespace
