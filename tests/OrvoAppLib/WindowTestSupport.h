// The frame's window decisions over real menu, tool-bar, status-bar, cell and legend descriptors
// of the communication-client module, served by the fake metadata object, with a recording
// language package and a permission client that refuses one power.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "FrameTestSupport.h"
#include "OrvoCmnDll/foundation/OXRecordSet.h"
#include "OvComClient/metadata/SysAppCell.h"
#include "OvComClient/metadata/SysLegend.h"
#include "OvComClient/metadata/SysMenuNode.h"
#include "OvComClient/metadata/SysStatusBar.h"
#include "OvComClient/metadata/SysToolBar.h"
#include "OvComClient/services/ILanguagePackage.h"

// Answers every text with its default (or a set text), and records each lookup.
class RecordingLanguage : public CObject, public ILanguagePackage {
public:
    struct Lookup {
        CString id;
        CString section;
    };
    CString GetLanguageString(const wchar_t* id, const wchar_t* defaultText,
                              const wchar_t* section) override {
        std::lock_guard<std::mutex> lock(m_lock);
        lookups.push_back({CString(id), CString(section)});
        auto it = texts.find(CString(id));
        return it != texts.end() ? it->second : CString(defaultText ? defaultText : L"");
    }
    CString GetAppTitle() override { return appTitle; }
    int IsLanguageEnabled() override { return enabled; }
    int GetLanguageList(CStringArray& names) override {
        for (const CString& name : languages)
            names.Add(name);
        return static_cast<int>(names.GetSize());
    }
    CString GetCurLanguage() override { return current; }
    bool Looked(const CString& id, const CString& section) const {
        for (const Lookup& lookup : lookups)
            if (lookup.id == id && lookup.section == section)
                return true;
        return false;
    }

    std::map<CString, CString> texts;
    std::vector<Lookup> lookups;
    CString appTitle = L"Title";
    int enabled = 0;
    std::vector<CString> languages;
    CString current;

private:
    std::mutex m_lock;
};

class WindowFixture : public FrameFixture {
protected:
    void SetUp() override {
        FrameFixture::SetUp();
        power.refusedPower = 7;
        app->RegisterInterface(L"GUID_LANGUAGEPACKAGE", &language);
        app->RegisterInterface(L"GUID_SYSPOWERCLIENT", &power);
        appName = app->GetAppFileName();
        appName.MakeUpper();
    }

    // A descriptor of the class loaded from the row, kept for the test.
    template <class Class>
    Class* Make(const COXObject& row) {
        auto* object = new Class;
        COXObject copy(row);
        object->InitProps(&copy);
        owned.emplace_back(object);
        return object;
    }
    // A menu node; a node with a parent belongs to it.
    ISysMenuNode* Node(const COXObject& row, ISysMenuNode* parent = nullptr) {
        auto* node = new CSysMenuNode;
        COXObject copy(row);
        node->InitProps(&copy);
        if (parent)
            parent->AddSubNode(node);
        else
            owned.emplace_back(node);
        return node;
    }
    // A tool bar with its buttons (rows of SYSTOOLBARBTN), served under its ToolBarID.
    CSysToolBar* ToolBar(const COXObject& row, const std::vector<COXObject>& buttons) {
        auto* bar = Make<CSysToolBar>(row);
        COXRecordSet rows;
        for (const COXObject& button : buttons)
            rows.Add(new COXObject(button));
        bar->LoadButtons(&rows);
        metadata.toolBars[bar->GetToolBarID()] = bar;
        return bar;
    }
    CSysStatusBar* StatusBar(const COXObject& row, const std::vector<COXObject>& panes) {
        auto* bar = Make<CSysStatusBar>(row);
        COXRecordSet rows;
        for (const COXObject& pane : panes)
            rows.Add(new COXObject(pane));
        bar->LoadPanes(&rows);
        metadata.statusBars[bar->GetStatusBarID()] = bar;
        return bar;
    }
    void Legend(int id, int type) {
        metadata.legends[id] =
            Make<CSysLegend>(Bag({{L"LegendID", CString(FormatText(L"%d", id)).GetString()},
                                  {L"LegendType", CString(FormatText(L"%d", type)).GetString()}}));
    }

    RecordingLanguage language;
    FakePowerClient power{1};
    CString appName;
    std::vector<std::unique_ptr<IComObjBase, ReleaseDescriptor>> owned;
};
