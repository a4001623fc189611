// Two users on one site through OrvoComSvr as a process of its own, over a MariaDB database, with
// the gathering server's own remote actions as a client sends them. A user who saves the site's
// rule while the other gathers it keeps the run's counters (before, the save wrote back the run
// count, last gathering time, pages-scanned flag and status it had read, and the run was lost). Of
// two users who change the site at once the first save is kept and the second is refused with a
// message and writes nothing (before, the last save won without a word); read again, it saves,
// and a user's second save after the first saves too.
#include <gtest/gtest.h>

#include <string>

#include "OrvoCmnDll/markup/OXMarkup.h"
#include "SharedServerWorld.h"

namespace {

constexpr int kNews = 3001;  // the shipped news template, the sheet the site gathers into
const CString kSiteChanged = L"站点在读取后已被其他用户修改，本次修改未保存，请重新打开站点再修改";

class SharedSiteTest : public SharedServerWorld {
protected:
    CString Spider(const CString& token, const wchar_t* action, COXXMLParam& document) {
        document.SetStringParam(L"PAM_SESSIONTOKEN", token);
        return Call(L"GUID_SPIDERICESERVER", action, document);
    }

    // The rule document of the settings, as a site rule writes it.
    static CString Rule(const COXObject& settings) {
        COXObject kept;
        kept.Append(settings);
        kept.RemoveKey(L"SITEREADSTAMP");
        COXMarkup doc;
        doc.AddElem(L"ROOT");
        doc.IntoElem();
        doc.AddElem(L"SPIDERSITEINFO", COXStringHelper::toString(&kept));
        doc.OutOfElem();
        return doc.TakeDoc();
    }

    // The site's settings as a client reads them to edit it.
    COXObject Read(const CString& token, int siteId) {
        COXXMLParam document;
        document.SetIntParam(L"PAM_SITEID", siteId);
        document.SetIntParam(L"PAM_SITEATPOS", 1);
        const CString answer = Spider(token, L"ReadSpiderSiteInfo", document);
        COXMarkup doc;
        COXObject settings;
        EXPECT_TRUE(doc.SetDoc(answer) && doc.FindElem() && doc.FindChildElem(L"SPIDERSITEINFO"))
            << answer.ToUtf8().GetString();
        COXStringHelper::ParseProperty(doc.GetChildData(), &settings, 1);
        EXPECT_EQ(settings.GetValue(L"SITEID"), COXStringHelper::toString(siteId))
            << answer.ToUtf8().GetString();
        return settings;
    }

    struct Saved {
        bool ok = false;
        int siteId = 0;
        CString error;
        CString stamp;  // the stamp of the row saved
    };
    // Saves the settings with the changes, the rule made from them, as a client's save sends them.
    Saved Save(const CString& token, int siteId, const COXObject& settings,
               std::initializer_list<std::pair<const wchar_t*, CString>> changes) {
        COXObject values;
        values.Append(settings);
        for (const auto& [name, value] : changes)
            values.SetAt(name, value);
        values.SetAt(L"SITERULE", Rule(values));
        COXXMLParam document;
        document.SetIntParam(L"PAM_SITEID", siteId);
        document.SetIntParam(L"PAM_SQLEXEPOS", 1);
        document.SetStringParam(L"PAM_RESINSTPROPS", COXStringHelper::toString(&values));
        const CString answer = Spider(token, L"SaveSpiderSiteInfo", document);
        Saved saved;
        COXXMLReturnError reply(answer.GetString());
        saved.ok = reply.IsSuccessed() != 0;
        saved.error = reply.GetErrorString();
        COXXMLParam result;
        if (saved.ok && result.InitFromXML(answer)) {
            saved.siteId = result.GetIntParam(L"PAM_RESULT");
            saved.stamp = result.GetStringParam(L"PAM_SITEREADSTAMP");
        }
        return saved;
    }

    // A new site saved by the first user; its id.
    int NewSite(const wchar_t* url) {
        COXObject settings;
        settings.SetAt(L"SiteName", L"Stored site");
        settings.SetAt(L"SiteURL", url);
        settings.SetAt(L"SYSRESID", COXStringHelper::toString(kNews));
        settings.SetAt(L"HASHCODE", CString(L"hash-") + url);
        settings.SetAt(L"MaxSpiderDepth", L"2");
        settings.SetAt(L"EnableFlag", L"1");
        const Saved saved = Save(first, 0, settings, {});
        EXPECT_TRUE(saved.ok) << saved.error.ToUtf8().GetString() << "\n" << server->Output();
        return saved.siteId;
    }

    // One gathering run of the site as the crawler reports it: running, then done.
    void Gather(const CString& token, int siteId) {
        for (int status : {1, 3}) {
            COXXMLParam document;
            document.SetIntParam(L"PAM_SITEID", siteId);
            document.SetIntParam(L"SPIDERSTATUS", status);
            EXPECT_TRUE(
                COXXMLReturnError(Spider(token, L"SetSiteSpiderStatus", document).GetString()).IsSuccessed());
            if (status != 1)
                continue;
            COXObject update;
            update.SetAt(L"PAGESCANED", L"1");
            COXXMLParam done;
            done.SetIntParam(L"PAM_SITEID", siteId);
            done.SetStringParam(L"PAM_RESINSTPROPS", COXStringHelper::toString(&update));
            EXPECT_TRUE(
                COXXMLReturnError(Spider(token, L"SetSiteSpiderOnceDone", done).GetString()).IsSuccessed());
        }
    }

    std::string Stored(const std::string& column, int siteId) {
        return db.Scalar("SELECT " + column + " FROM SYSSPIDERSITE WHERE SITEID=" + std::to_string(siteId));
    }
};

TEST_F(SharedSiteTest, AnEditSavedWhileTheOtherUserGathersKeepsTheRunsCounters) {
    const struct {
        const char* name;
        bool asRead;  // the settings carry their read's stamp, as a client's do
    } cases[] = {{"with the read's stamp", true}, {"without a stamp", false}};
    int number = 0;
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        const int siteId =
            NewSite(++number == 1 ? L"http://127.0.0.1:18300/a/" : L"http://127.0.0.1:18300/b/");
        ASSERT_GT(siteId, 0);
        COXObject edited = Read(second, siteId);
        ASSERT_EQ(edited.GetValue(L"SPIDERCOUNT"), L"0");
        if (!one.asRead)
            edited.RemoveKey(L"SITEREADSTAMP");
        Gather(first, siteId);
        const std::string lastRun = Stored("LASTSPIDERTIME", siteId);
        ASSERT_FALSE(lastRun.empty());

        const Saved saved =
            Save(second, siteId, edited, {{L"SiteName", L"Edited name"}, {L"MaxSpiderDepth", L"5"}});
        ASSERT_TRUE(saved.ok) << saved.error.ToUtf8().GetString();
        EXPECT_EQ(Stored("SITENAME", siteId), "Edited name");
        EXPECT_EQ(Stored("SPIDERCOUNT", siteId), "1") << "the run is counted";
        EXPECT_EQ(Stored("LASTSPIDERTIME", siteId), lastRun);
        EXPECT_EQ(Stored("PAGESCANED", siteId), "1");
        EXPECT_EQ(Stored("SPIDERSTATUS", siteId), "3");
        const COXObject again = Read(first, siteId);
        EXPECT_EQ(again.GetValue(L"MaxSpiderDepth"), L"5");
        EXPECT_EQ(again.GetValue(L"SPIDERCOUNT"), L"1");
    }
}

TEST_F(SharedSiteTest, TheSecondOfTwoEditsOfOneSiteIsRefusedAndWritesNothing) {
    const int siteId = NewSite(L"http://127.0.0.1:18300/news/");
    ASSERT_GT(siteId, 0);
    const COXObject readByFirst = Read(first, siteId);
    const COXObject readBySecond = Read(second, siteId);
    ASSERT_FALSE(readByFirst.GetValue(L"SITEREADSTAMP").IsEmpty());

    Saved saved =
        Save(second, siteId, readBySecond, {{L"SiteName", L"Second's name"}, {L"MaxSpiderDepth", L"7"}});
    ASSERT_TRUE(saved.ok) << saved.error.ToUtf8().GetString();
    const std::string rule = Stored("SITERULE", siteId);
    saved = Save(first, siteId, readByFirst,
                 {{L"SiteURL", L"http://127.0.0.1:18300/other/"}, {L"HASHCODE", L"hash-other"}});
    EXPECT_FALSE(saved.ok);
    EXPECT_EQ(saved.error, kSiteChanged);
    EXPECT_EQ(Stored("SITENAME", siteId), "Second's name") << "the first save is kept";
    EXPECT_EQ(Stored("SITEURL", siteId), "http://127.0.0.1:18300/news/") << "nothing of the refused save";
    EXPECT_EQ(Stored("HASHCODE", siteId), "hash-http://127.0.0.1:18300/news/");
    EXPECT_EQ(Stored("SITERULE", siteId), rule);

    // Read again, the change saves; a second save of the same user right after it saves too.
    COXObject again = Read(first, siteId);
    EXPECT_EQ(again.GetValue(L"MaxSpiderDepth"), L"7");
    saved = Save(first, siteId, again,
                 {{L"SiteURL", L"http://127.0.0.1:18300/other/"}, {L"HASHCODE", L"hash-other"}});
    ASSERT_TRUE(saved.ok) << saved.error.ToUtf8().GetString();
    ASSERT_FALSE(saved.stamp.IsEmpty());
    again.SetAt(L"SITEREADSTAMP", saved.stamp);
    saved = Save(first, siteId, again,
                 {{L"SiteURL", L"http://127.0.0.1:18300/other/"},
                  {L"HASHCODE", L"hash-other"},
                  {L"MaxSpiderDepth", L"3"}});
    EXPECT_TRUE(saved.ok) << saved.error.ToUtf8().GetString();
    EXPECT_EQ(Stored("SITEURL", siteId), "http://127.0.0.1:18300/other/");
    EXPECT_EQ(Stored("SITENAME", siteId), "Second's name");
    EXPECT_EQ(Read(second, siteId).GetValue(L"MaxSpiderDepth"), L"3");

    // Switched off by the other user since it was read: refused too, the site stays off.
    const COXObject beforeOff = Read(second, siteId);
    ASSERT_EQ(beforeOff.GetValue(L"ENABLEFLAG"), L"1");
    ASSERT_TRUE(db.Run("UPDATE SYSSPIDERSITE SET ENABLEFLAG=0 WHERE SITEID=" + std::to_string(siteId)));
    saved = Save(second, siteId, beforeOff, {{L"SiteName", L"Back on"}});
    EXPECT_FALSE(saved.ok);
    EXPECT_EQ(saved.error, kSiteChanged);
    EXPECT_EQ(Stored("ENABLEFLAG", siteId), "0");

    // Deleted since it was read: refused, and no row comes back.
    const COXObject beforeDelete = Read(second, siteId);
    ASSERT_TRUE(db.Run("DELETE FROM SYSSPIDERSITE WHERE SITEID=" + std::to_string(siteId)));
    saved = Save(second, siteId, beforeDelete, {{L"SiteName", L"Back"}});
    EXPECT_FALSE(saved.ok);
    EXPECT_EQ(db.Scalar("SELECT COUNT(*) FROM SYSSPIDERSITE"), "0");
}

}  // namespace
