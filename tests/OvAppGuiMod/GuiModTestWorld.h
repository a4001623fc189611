// The GUI module as start-up meets it: loaded by name from the module folder into a headless
// application object, its entry run, its classes created by id through the registry; a metadata
// stand-in (tool bars, cards, legends, act instances, status dictionaries), the act context class
// and the real SQL client over the SQLite configuration database (position 0).
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "OrvoAppLib/OXAppBase.h"
#include "OvAppGuiMod/cards/IOXWndControl.h"
#include "OvAppGuiMod/cards/IOXWndEvent.h"
#include "OvComClient/SQLClientTestSupport.h"
#include "OvComClient/metadata/SysAct.h"
#include "OvComClient/metadata/SysActInst.h"
#include "OvComClient/metadata/SysActInstContext.h"
#include "OvComClient/metadata/SysCard.h"
#include "OvComClient/metadata/SysToolBar.h"
#include "common/FakeTemplateMetadata.h"
#include "common/TestModules.h"

// The metadata stand-in with cards besides.
class GuiTestMetadata : public FakeTemplateMetadata {
public:
    ISysCard* GetSysCard(int cardId) override {
        auto it = cards.find(cardId);
        return it == cards.end() ? nullptr : it->second;
    }
    std::map<int, ISysCard*> cards;
};

// Records the events a control raises.
class EventLog : public IOXEventHandler {
public:
    void HandleWndEvent(IOXWndEvent* event, COXObject*) override {
        names.push_back(event ? event->GetEventName() : CString());
    }
    std::vector<CString> names;
};

class GuiModTest : public SQLClientTest {
protected:
    using InitFunc = int (*)(IOXWinApp*, int);

    void SetUp() override {
        SQLClientTest::SetUp();
        // The module stays loaded for the program: it brings the window tool kit, whose libraries
        // keep their registrations until the process ends.
        static void* const module = OpenModule("OvAppGuiMod.so");
        m_guiModule = module;
        ASSERT_NE(m_guiModule, nullptr) << "OvAppGuiMod.so beside the tests (ORVO_MODULE_DIR)";
        auto init = reinterpret_cast<InitFunc>(dlsym(m_guiModule, "InitApplicationModule"));
        ASSERT_NE(init, nullptr);
        ASSERT_EQ(init(&app, 0), 1);
        app.RegisterRuntimeObj(1020, RUNTIME_CLASS(CSysActInstContext));
        app.RegisterInterface(L"GUID_OVAPPCOMMODULE", &metadata);
        app.RegisterInterface(L"GUID_OVAPPSQLCLIENT", &sqlClient);
        SetMethod(0);
    }
    void TearDown() override {
        ReleaseControls();
        for (CSysActInst* actInst : m_actInsts)
            delete actInst;
        for (CSysAct* act : m_acts)
            delete act;
        for (CSysToolBar* bar : m_bars)
            delete bar;
        for (CSysCard* card : m_cards)
            delete card;
        SQLClientTest::TearDown();
    }

    // A control of the class id with the properties, released at the end of the test.
    IOXWndControl* MakeControl(int classId,
                               std::initializer_list<std::pair<const wchar_t*, CString>> props = {}) {
        IOXWndControl* control = dynamic_cast<IOXWndControl*>(app.CreateRuntimeObj(classId));
        if (!control)
            return nullptr;
        m_controls.push_back(control);
        COXObject bag = Row(props);
        control->SetProperties(&bag);
        return control;
    }

    void ReleaseControls() {
        for (IOXWndControl* control : m_controls)
            control->Release();
        m_controls.clear();
    }

    // An act instance of the act whose function is funName, with its ParamStr; owned by the test.
    // interfaceName names the registered service object that runs the function.
    CSysActInst* AddActInst(int id, const wchar_t* funName, const wchar_t* paramStr = L"",
                            const wchar_t* instName = L"", const wchar_t* interfaceName = L"") {
        auto* act = new CSysAct;
        COXObject actRow = Row({{L"SysActID", COXStringHelper::toString(id)},
                                {L"FunName", funName},
                                {L"InterfaceName", interfaceName}});
        act->InitProps(&actRow);
        m_acts.push_back(act);
        auto* actInst = new CSysActInst;
        COXObject row = Row({{L"ActInsID", COXStringHelper::toString(id)},
                             {L"SysActID", COXStringHelper::toString(id)},
                             {L"Instname", instName},
                             {L"ParamStr", paramStr}});
        actInst->InitProps(&row);
        actInst->SetSysAct(act);
        m_actInsts.push_back(actInst);
        metadata.actInsts[id] = actInst;
        return actInst;
    }

    // A tool bar of the id with its button rows, served by the metadata stand-in.
    CSysToolBar* AddToolBar(int id, COXObject barRow, const std::vector<COXObject>& buttons) {
        auto* bar = new CSysToolBar;
        barRow.SetAt(L"ToolBarID", COXStringHelper::toString(id));
        bar->InitProps(&barRow);
        COXRecordSet rows;
        for (const COXObject& button : buttons)
            rows.Add(new COXObject(button));
        bar->LoadButtons(&rows);
        m_bars.push_back(bar);
        metadata.toolBars[id] = bar;
        return bar;
    }

    // A card of the id with its field rows.
    CSysCard* AddCard(int id, const std::vector<COXObject>& fields) {
        auto* card = new CSysCard;
        COXObject row = Row({{L"SysCardID", COXStringHelper::toString(id)}});
        card->InitProps(&row);
        COXRecordSet rows;
        for (const COXObject& field : fields)
            rows.Add(new COXObject(field));
        card->LoadFields(&rows);
        m_cards.push_back(card);
        metadata.cards[id] = card;
        return card;
    }

    // Runs SQL on the configuration database.
    void ConfigSQL(const wchar_t* sql) {
        CString error;
        ASSERT_TRUE(sqlClient.ExecuteSQL(sql, 0, &error, nullptr)) << error.ToUtf8().GetString();
    }

    GuiTestMetadata metadata;
    COXSQLClient sqlClient;

private:
    void* m_guiModule = nullptr;
    std::vector<IOXWndControl*> m_controls;
    std::vector<CSysActInst*> m_actInsts;
    std::vector<CSysAct*> m_acts;
    std::vector<CSysToolBar*> m_bars;
    std::vector<CSysCard*> m_cards;
};
