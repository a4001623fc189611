// Two users and one channel through OrvoComSvr as a process of its own, over a MariaDB database. The
// first user deletes or renames a channel while the second still shows it; the second then saves a
// site into it, as its wizard, news-site card or URL list does with the channel it shows. A site
// saved into a channel that is gone is refused with a message and writes nothing (before, it was
// stored filed under no channel: no channel's site list showed it, and the delete's check that no
// site is left in a channel was passed by). A renamed channel takes the site as before.
#include <gtest/gtest.h>

#include <string>

#include "OrvoCmnDll/markup/OXMarkup.h"
#include "SharedServerWorld.h"

namespace {

constexpr int kNews = 3001;  // the shipped news sheet
const std::string kChannelGone = "站点所在的频道已不存在，可能已被其他用户删除，站点未保存，请重新选择频道";

class SharedChannelTest : public SharedServerWorld {
protected:
    struct Saved {
        bool ok = false;
        int siteId = 0;
        CString error;
    };
    // Saves a site with the settings, its rule made from them, as a client's save sends them.
    Saved Save(const CString& token, int siteId,
               std::initializer_list<std::pair<const wchar_t*, CString>> changes) {
        COXObject values;
        values.SetAt(L"SiteName", L"Channel site");
        values.SetAt(L"SiteURL", L"http://127.0.0.1:18550/list");
        values.SetAt(L"SYSRESID", COXStringHelper::toString(kNews));
        values.SetAt(L"ResAtPos", L"1");
        values.SetAt(L"HASHCODE", L"channel-site");
        values.SetAt(L"EnableFlag", L"1");
        for (const auto& [name, value] : changes)
            values.SetAt(name, value);
        COXObject kept;
        kept.Append(values);
        COXMarkup rule;
        rule.AddElem(L"ROOT");
        rule.IntoElem();
        rule.AddElem(L"SPIDERSITEINFO", COXStringHelper::toString(&kept));
        rule.OutOfElem();
        values.SetAt(L"SITERULE", rule.TakeDoc());
        COXXMLParam document;
        document.SetStringParam(L"PAM_SESSIONTOKEN", token);
        document.SetIntParam(L"PAM_SITEID", siteId);
        document.SetIntParam(L"PAM_SQLEXEPOS", 1);
        document.SetStringParam(L"PAM_RESINSTPROPS", COXStringHelper::toString(&values));
        const CString answer = Call(L"GUID_SPIDERICESERVER", L"SaveSpiderSiteInfo", document);
        Saved saved;
        COXXMLReturnError reply(answer.GetString());
        saved.ok = reply.IsSuccessed() != 0;
        saved.error = reply.GetErrorString();
        COXXMLParam result;
        if (saved.ok && result.InitFromXML(answer))
            saved.siteId = result.GetIntParam(L"PAM_RESULT");
        return saved;
    }
    void AddChannel(int id, const std::string& name) {
        ASSERT_TRUE(
            db.Run("INSERT INTO SYSITEMINFO(ITEMID, PARENTID, ITEMNAME, SHEETID, AUTOUPDFLAG, ITEMORDER) "
                   "VALUES(" +
                   std::to_string(id) + ", 0, '" + name + "', 3001, 1, " + std::to_string(id) + ")"));
    }
    std::string Sites() { return db.Scalar("SELECT COUNT(*) FROM SYSSPIDERSITE"); }
};

TEST_F(SharedChannelTest, ASiteIntoAChannelTheOtherUserDeletedIsRefusedAndARenamedOneTakesIt) {
    AddChannel(9601, "Kept");
    AddChannel(9602, "Deleted");
    AddChannel(9603, "Renamed");
    // The first user's changes, as its tree's delete (no site in the channel) and rename write them.
    ASSERT_TRUE(db.Run("DELETE FROM SYSITEMINFO WHERE ITEMID=9602"));
    ASSERT_TRUE(db.Run("UPDATE SYSITEMINFO SET ITEMNAME='Renamed again' WHERE ITEMID=9603"));

    struct Case {
        const char* what;
        const wchar_t* channel;
        const wchar_t* position;
        bool saved;
    };
    const Case cases[] = {
        {"the channel shown is gone", L"9602", L"1", false},
        {"the channel was renamed", L"9603", L"1", true},
        {"no channel", L"0", L"1", true},
        // A forum board's site keeps its board's id there, its sheet a template of the configuration.
        {"a board's site", L"9602", L"0", true},
    };
    int hash = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = Sites();
        const CString code = COXStringHelper::toString(++hash);
        const Saved saved =
            Save(second, 0,
                 {{L"USERITEMID", c.channel}, {L"ResAtPos", c.position}, {L"HASHCODE", L"site-" + code}});
        EXPECT_EQ(saved.ok, c.saved) << saved.error.ToUtf8().GetString();
        if (c.saved) {
            EXPECT_EQ(
                db.Scalar("SELECT ITEMID FROM SYSSPIDERSITE WHERE SITEID=" + std::to_string(saved.siteId)),
                CString(c.channel).ToUtf8().GetString());
        } else {
            EXPECT_EQ(std::string(saved.error.ToUtf8().GetString()), kChannelGone);
            EXPECT_EQ(Sites(), before);
        }
    }

    // A site moved into the deleted channel stays where it was.
    const Saved kept = Save(first, 0, {{L"USERITEMID", L"9601"}, {L"HASHCODE", L"site-kept"}});
    ASSERT_TRUE(kept.ok) << kept.error.ToUtf8().GetString();
    const Saved moved = Save(second, kept.siteId, {{L"USERITEMID", L"9602"}, {L"HASHCODE", L"site-kept"}});
    EXPECT_FALSE(moved.ok);
    EXPECT_EQ(std::string(moved.error.ToUtf8().GetString()), kChannelGone);
    EXPECT_EQ(db.Scalar("SELECT ITEMID FROM SYSSPIDERSITE WHERE SITEID=" + std::to_string(kept.siteId)),
              "9601");
}

}  // namespace
