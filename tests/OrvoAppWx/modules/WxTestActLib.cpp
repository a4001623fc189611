// The act library of the window tests, loaded by name as start-up loads act libraries.
//   RecordAct counts its calls in the run-time parameter "TEST_ACT_COUNT" and keeps the last
//   context document in "TEST_ACT_LAST", so a test sees which acts a menu command, a tool-bar
//   button or a combo selection ran.
//   OpenCellAct opens its act instance's window in the main frame (CreateFrameDirect) as a
//   CTestCellWnd, which counts its initialisations (0x140B) in "TEST_INIT_<ActInsID>".
#include <string>

#include <wx/panel.h>

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoPlatform/core/Number.h"
#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/gui/Wnd.h"
#include "OvComClient/metadata/ISysActInst.h"
#include "OvComClient/metadata/ISysActInstContext.h"

namespace {

void CountUp(IOXWinApp* app, const CString& name) {
    int count = TextToInt(app->GetAppRunTimeParam(name).GetString());
    app->SetAppRunTimeParam(name, std::to_wstring(count + 1).c_str());
}

// The act instance id of a caller-contexts document, read by a context of class 1020.
int ActInsIdOf(const wchar_t* xml) {
    IOXWinApp* app = GetAppInterface();
    CObject* object = app ? app->CreateRuntimeObj(1020) : nullptr;
    auto* context = dynamic_cast<ISysActInstContext*>(object);
    if (!context) {
        delete object;
        return 0;
    }
    int id = 0;
    if (context->InitFromXML(xml) && context->GetActInst())
        id = context->GetActInst()->GetActInsID();
    context->Release();
    return id;
}

class CTestCellWnd : public CFrameWnd {
    DECLARE_DYNCREATE(CTestCellWnd)
public:
    int CreateInPlace(wxWindow* parent, UINT, const wchar_t* contextXml) override {
        m_panel = new wxPanel(parent);
        m_actInsId = ActInsIdOf(contextXml);
        return 1;
    }
    wxWindow* GetWxWindow() override { return m_panel; }
    void OnInitFromContext(const wchar_t*) override {
        if (IOXWinApp* app = GetAppInterface())
            CountUp(app, CString(L"TEST_INIT_") + std::to_wstring(m_actInsId).c_str());
    }

private:
    wxPanel* m_panel = nullptr;
    int m_actInsId = 0;
};

IMPLEMENT_DYNCREATE(CTestCellWnd, CFrameWnd)

}  // namespace

extern "C" void RecordAct(const wchar_t* contextXml, CString* answer) {
    if (IOXWinApp* app = GetAppInterface()) {
        CountUp(app, L"TEST_ACT_COUNT");
        app->SetAppRunTimeParam(L"TEST_ACT_LAST", contextXml ? contextXml : L"");
    }
    if (answer)
        answer->Empty();
}

extern "C" void OpenCellAct(const wchar_t* contextXml, CString* answer) {
    IOXWinApp* app = GetAppInterface();
    CFrameWnd* window =
        app ? app->CreateFrameDirect(nullptr, 0, RUNTIME_CLASS(CTestCellWnd), contextXml ? contextXml : L"")
            : nullptr;
    (void)window;
    if (answer)
        answer->Empty();
}

// The class of the cell windows, for tests that open cells themselves.
extern "C" CRuntimeClass* TestCellWndClass() {
    return RUNTIME_CLASS(CTestCellWnd);
}

extern "C" int InitApplicationModule(IOXWinApp*, int) {
    return 1;
}
