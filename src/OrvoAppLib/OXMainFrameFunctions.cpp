// COXMainFrameHandler: the functions that acts call by name.
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "OrvoAppLib/OXAppBase.h"
#include "OrvoAppLib/OXBagPairs.h"
#include "OrvoAppLib/OXFrameParams.h"
#include "OrvoAppLib/OXMainFrameHandler.h"
#include "OrvoAppLib/OXSecretParams.h"
#include "OrvoCmnDll/foundation/OXAmLog.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXXMLResult.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/ISysActInst.h"
#include "OvComClient/metadata/ISysActInstContext.h"
#include "OvComClient/metadata/ISysToolBar.h"
#include "OvComClient/services/ILanguagePackage.h"
#include "OvComClient/services/ISQLClient.h"

namespace {

// The status bar pane of the parameters' "PAM_STATUSBARPANEID"; -1 when they did not load, or
// without a status bar or pane.
int PanePosition(IOXFrameView& view, FrameParams& params) {
    // Loaded must be tested first: Int goes through the context pointer, which is null when the
    // context could not be made.
    if (!params.Loaded() || !view.HasStatusBar())
        return -1;
    return view.GetPanePosition(params.Int(L"PAM_STATUSBARPANEID"));
}

// A bag holding an empty value for every macro of text that bags do not hold, so that a missing
// name expands to the empty text.
COXObject EmptyValuesOfMissingMacros(const CString& text, std::initializer_list<const COXObject*> bags) {
    // With "@A@ and @B@" and a bag that holds A, the result holds B alone with an empty value.
    // Callers pass it to the replacing function beside the real bags. A name held with an empty
    // value counts as held.
    CStringArray names;
    COXStringHelper::ExtractStringBlock(text, L"@", L"@", names, CString());
    COXObject empty;
    for (INT_PTR i = 0; i < names.GetSize(); ++i) {
        bool held = false;
        CString value;
        for (const COXObject* bag : bags)
            held = held || (bag && bag->Lookup(names[i].GetString(), value));
        if (!held)
            empty.SetAt(names[i].GetString(), L"");
    }
    return empty;
}

// The bag of a list of elements: "<ROOT>" + elements + "</ROOT>"; parse errors are logged.
COXObject ParseElements(const CString& elements) {
    COXObject bag;
    // The added root turns a run of sibling elements such as "<A>1</A><B>2</B>" into one document
    // that can be parsed.
    COXStringHelper::ParseProperty((L"<ROOT>" + elements + L"</ROOT>").GetString(), &bag, 0);
    return bag;
}

// All bits set, which no 0x00BBGGRR colour can equal, so black (0) stays available as a real
// choice.
constexpr COLORREF kDefaultColor = static_cast<COLORREF>(-1);

// The act's text in the user's language: "PAM_MESSAGECODE" names its id in "<APP>_MESSAGEBOXES";
// the text itself without a code.
CString MessageText(IOXWinApp* app, FrameParams& params, const CString& text) {
    CString code = params.Text(L"PAM_MESSAGECODE");
    if (!app || code.IsEmpty())
        return text;
    CString name = app->GetAppFileName();
    name.MakeUpper();
    // For a program file name "Demo" the text is looked up under "DEMO_MESSAGEBOXES", with the
    // act's own text passed along as the default.
    CString message = GetLanguageText(code.GetString(), text.GetString(),
                                      CString(FormatText(L"%s_MESSAGEBOXES", name)).GetString());
    // A language text may name system parameters ("@APPVERSION@"), as the act's own text may.
    COXStringHelper::ReplaceParam(message, app->GetAppSysParams(), CString());
    return message;
}

}  // namespace

CString COXMainFrameHandler::TestActInvoke(const wchar_t*) {
    return CString();
}

// The question comes before anything is changed, so a No leaves the program as it was. After that
// BeforeQuitAppalition runs while the frame still exists, and the frame is closed last.
CString COXMainFrameHandler::QuitMainApp(const wchar_t*) {
    IOXWinApp* app = Registry();
    if (!app)
        return CString();
    int needTip = COXStringHelper::ParseINT(app->GetAppSysParam(L"NEEDEXITTIP", L"0").GetString());
    CString tip = app->GetAppSysParam(L"EXITTIPMSG", L"");
    // Work going on is always asked about, with what exiting does to it.
    const CString workNote = m_pApp ? m_pApp->GetExitWorkNote() : CString();
    // The box appears when the parameter asks for it or work is going on. Work alone shows the
    // note; the parameter alone shows the exit text; both show the note, a blank line and the exit
    // text, unless that text is empty.
    if (needTip || !workNote.IsEmpty()) {
        CString name = app->GetAppFileName();
        name.MakeUpper();
        CString text = GetLanguageText(CString(FormatText(L"ID_%s_APPEXITMESG", name)).GetString(),
                                       tip.GetString(), name.GetString());
        if (!workNote.IsEmpty())
            text = needTip && !text.IsEmpty() ? workNote + L"\n\n" + text : workNote;
        if (!View().MessageBox(IOXFrameView::kQuestionBox, text.GetString()))
            return CString();
    }
    if (m_pApp)
        m_pApp->BeforeQuitAppalition();
    View().CloseFrame();
    return CString();
}

CString COXMainFrameHandler::LogoffMainApp(const wchar_t*) {
    // The menus, bars, tree and open windows were made for the user's rights: the program starts
    // again and asks who logs on. Work going on is asked about as at exit. The log-out itself is
    // the exit's, after the work's threads, which read the logged-on user, have ended.
    const CString workNote = m_pApp ? m_pApp->GetExitWorkNote() : CString();
    if (!workNote.IsEmpty() && !View().MessageBox(IOXFrameView::kQuestionBox, workNote.GetString()))
        return CString();
    g_AppLogger.LogInfo(L"Logging off; the program starts again for the next logon");
    // Requested only after the question was passed, so a No leaves no restart pending, and before
    // the frame closes, so the request stands when the program ends.
    COXAppBase::RequestRestart(true);
    if (m_pApp)
        m_pApp->BeforeQuitAppalition();
    View().CloseFrame();
    return CString();
}

CString COXMainFrameHandler::CreateToolBar(const wchar_t* xml) {
    FrameParams params(Registry(), xml);
    if (!params.Loaded())
        return CString();
    int id = params.Int(L"PAM_TOOLBARID");
    IComClientObject* metadata = GetClientObject();
    ISysToolBar* toolBar = id > 0 && metadata ? metadata->GetSysToolBar(id) : nullptr;
    // A tool bar already in m_toolBars is not made again, so a repeated call does nothing. Types
    // other than 0 are not made here.
    if (!toolBar || m_toolBars.count(id) || toolBar->GetToolBarType() != 0)
        return CString();
    // The act that asked for the bar is passed on by its id, or 0 when the document names none.
    ISysActInst* caller = params.Context()->GetActInst();
    CreateNormalToolBar(toolBar, caller ? caller->GetActInsID() : 0);
    return CString();
}

// Clearing APPDBCONNSTATUS also blocks ReloadAllAppCells, which does nothing until the parameter
// is set to a non-zero value again. The timer acts are removed last, after the windows are closed.
CString COXMainFrameHandler::CloseAllAppCells(const wchar_t*) {
    View().CloseAllChildFrames();
    if (IOXWinApp* app = Registry())
        app->SetAppRunTimeParam(L"APPDBCONNSTATUS", L"0");
    RemoveAllTimerDealerActInst();
    return CString();
}

CString COXMainFrameHandler::ReloadAllAppCells(const wchar_t*) {
    IOXWinApp* app = Registry();
    if (!app || !COXStringHelper::ParseINT(app->GetAppRunTimeParam(L"APPDBCONNSTATUS").GetString()))
        return CString();
    // The windows are made before the initial acts run, so those acts find them; the start-up
    // timer is set after both.
    CreateMDIAppCell();
    DoAfterInitAppActInsts();
    m_timers.SetTimer(kStartupTimer, kStartupDelayMs);
    return CString();
}

CString COXMainFrameHandler::ShowMainFrame(const wchar_t*) {
    View().ShowFrame(IOXFrameView::kMaximizeToFront);
    return CString();
}

CString COXMainFrameHandler::ShowOrHideStatusBar(const wchar_t*) {
    int state = View().ToggleStatusBar();
    IOXWinApp* app = Registry();
    // A negative state means there was nothing to toggle, and the remembered visibility is left
    // alone.
    if (state >= 0 && app)
        app->SetAppRunTimeParam(L"MStatusBar_Visible", state ? L"1" : L"0");
    return CString();
}

CString COXMainFrameHandler::ShowOrHideControlBar(const wchar_t* xml) {
    FrameParams params(Registry(), xml);
    if (!params.Loaded())
        return CString();
    int toolBarId = params.Int(L"PAM_TOOLBARID");
    int state = View().ToggleControlBar(toolBarId);
    // A state below zero is not recorded. Otherwise it goes both to SetToolBarVisible and to a
    // run-time parameter named after the bar, such as "ControlBar12_Visible" for id 12.
    if (state >= 0)
        SetToolBarVisible(toolBarId, state);
    IOXWinApp* app = Registry();
    if (state >= 0 && app)
        app->SetAppRunTimeParam(CString(FormatText(L"ControlBar%d_Visible", toolBarId)).GetString(),
                                state ? L"1" : L"0");
    return CString();
}

CString COXMainFrameHandler::HideMainFrame(const wchar_t*) {
    View().ShowFrame(IOXFrameView::kHide);
    return CString();
}

CString COXMainFrameHandler::CallResetAppTimerDealer(const wchar_t* xml) {
    FrameParams params(Registry(), xml);
    // No parameter is read; the document only has to load for the timer acts to be checked again.
    if (params.Loaded())
        CheckIsNeedTimerDealActInst();
    return CString();
}

CString COXMainFrameHandler::CallSetStatusBarPaneText(const wchar_t* xml) {
    FrameParams params(Registry(), xml);
    int position = PanePosition(View(), params);
    if (position < 0)
        return CString();
    CString text = MessageText(Registry(), params, params.Text(L"PAM_STATUSBARPANETEXT"));
    // Macros are replaced from the frame's context values and the run-time parameters only when
    // the act asks for it, so a text with plain "@" signs can be shown as written.
    if (!text.IsEmpty() && params.Int(L"PAM_NEEDREPLACETEXT")) {
        COXObject runTime = RunTimeParams();
        COXStringHelper::ReplaceParam(text, &m_contextValues, L"0", &runTime);
    }
    // Taken once the text is complete, so the lookups run outside the lock that pane calls share.
    ScopedLock<CCriticalSection> lock(m_paneLock);
    View().SetPaneText(position, text.GetString());
    return CString();
}

CString COXMainFrameHandler::CallSetStatusBarPaneColor(const wchar_t* xml) {
    FrameParams params(Registry(), xml);
    int position = PanePosition(View(), params);
    if (position < 0)
        return CString();
    // A separate flag says whether a colour was given, because the value 0 is black and cannot
    // mean "none". Text and background are decided independently.
    COLORREF text =
        params.Int(L"PAM_USETEXTCOLOR") ? static_cast<COLORREF>(params.Int(L"PAM_TEXTCOLOR")) : kDefaultColor;
    COLORREF background = params.Int(L"PAM_USEBKGNDCOLOR")
                              ? static_cast<COLORREF>(params.Int(L"PAM_BKGNDCOLOR"))
                              : kDefaultColor;
    ScopedLock<CCriticalSection> lock(m_paneLock);
    View().SetPaneColors(position, text, background);
    return CString();
}

CString COXMainFrameHandler::CallSetStatusBarPaneLegend(const wchar_t* xml) {
    FrameParams params(Registry(), xml);
    int position = PanePosition(View(), params);
    if (position >= 0)
        View().SetPaneLegend(position, params.Int(L"PAM_LEGENDID"));
    return CString();
}

// Action 0 starts a gauge, 2 moves it on by one, 3 sets a position and 1 ends it; other numbers do
// nothing. The last position and the range that action 3 started are kept per pane in
// m_progressSteps and m_progressRanges, and both maps are touched only under m_paneLock.
CString COXMainFrameHandler::CallSetStatusBarPaneProgress(const wchar_t* xml) {
    FrameParams params(Registry(), xml);
    int position = PanePosition(View(), params);
    if (position < 0)
        return CString();
    switch (params.Int(L"PAM_PROGRESSACTION")) {
        case 0: {
            {
                ScopedLock<CCriticalSection> lock(m_paneLock);
                m_progressSteps[position] = 0;
                // Forgetting the range makes a later action 3 start the gauge again with its own
                // range, since this start does not record one.
                m_progressRanges.erase(position);
            }
            bool barColors = params.Int(L"PAM_USEBARCOLOR") != 0;
            int textColor = params.Int(L"PAM_PROGRESSTEXTCOLOR");
            // Called after the inner scope has released the lock. Chosen bar colours switch the
            // display text off by passing 0. The text colour has no flag of its own, so here 0
            // means the default and not black.
            View().StartPaneProgress(
                position, params.Int(L"PAM_PROGRESSRANGEMAX"), barColors ? 0 : params.Int(L"PAM_DISPLAYTEXT"),
                barColors ? static_cast<COLORREF>(params.Int(L"PAM_BARCOLOR")) : kDefaultColor,
                barColors ? static_cast<COLORREF>(params.Int(L"PAM_BARDESTCOLOR")) : kDefaultColor,
                textColor ? static_cast<COLORREF>(textColor) : kDefaultColor);
            break;
        }
        case 1: {
            {
                ScopedLock<CCriticalSection> lock(m_paneLock);
                // Erasing both entries, not zeroing them, is what tells action 3 that no gauge is
                // running and that it has to start one.
                m_progressSteps.erase(position);
                m_progressRanges.erase(position);
            }
            View().EndPaneProgress(position);
            break;
        }
        case 3: {
            // Nothing known (a run between sites, or ended) leaves the gauge as it shows.
            const int rangeMax = params.Int(L"PAM_PROGRESSRANGEMAX");
            if (rangeMax < 1)
                break;
            // With a range of 50, position 70 shows as 50 and -3 as 0. The test above has to come
            // first, because std::clamp needs the lower bound not to exceed the upper.
            const int value = std::clamp(params.Int(L"PAM_PROGRESSPOS"), 0, rangeMax);
            ScopedLock<CCriticalSection> lock(m_paneLock);
            auto range = m_progressRanges.find(position);
            // The gauge is started again only when none is known or the range differs, so repeated
            // calls with the same range just move it. The lock is held from this check to
            // SetPaneProgress, so another thread cannot end or step the gauge in between.
            if (!m_progressSteps.count(position) || range == m_progressRanges.end() ||
                range->second != rangeMax) {
                View().StartPaneProgress(position, rangeMax, params.Int(L"PAM_DISPLAYTEXT"), kDefaultColor,
                                         kDefaultColor, kDefaultColor);
                m_progressRanges[position] = rangeMax;
            }
            // Stored so that a later action 2 counts on from here: after position 7 the next step
            // shows 8.
            m_progressSteps[position] = value;
            View().SetPaneProgress(position, value);
            break;
        }
        case 2: {
            ScopedLock<CCriticalSection> lock(m_paneLock);
            // A pane without an entry starts from 0, so its first step shows 1. The display call
            // stays under the lock, so steps from two threads reach the pane in counting order.
            int step = ++m_progressSteps[position];
            View().SetPaneProgress(position, step);
            break;
        }
        default:
            break;
    }
    return CString();
}

CString COXMainFrameHandler::CallSetStatusBarPaneTooltips(const wchar_t* xml) {
    FrameParams params(Registry(), xml);
    int position = PanePosition(View(), params);
    if (position < 0)
        return CString();
    // Looked up before the lock is taken, as in CallSetStatusBarPaneText.
    CString tip = MessageText(Registry(), params, params.Text(L"PAM_STATUSBARPANETIPS"));
    ScopedLock<CCriticalSection> lock(m_paneLock);
    View().SetPaneTip(position, tip.GetString());
    return CString();
}

// Accepts the call and does nothing; the empty answer lets an act that names this function carry
// on.
CString COXMainFrameHandler::CallSetStatusBarPaneAnimate(const wchar_t*) {
    return CString();
}

CString COXMainFrameHandler::CallShowPopupMessage(const wchar_t* xml) {
    FrameParams params(Registry(), xml);
    if (!params.Loaded())
        return CString();
    _tagPopupMessageParam message;
    message.nEnableAnimation = params.Int(L"PAM_ENABLEANIMATION");
    message.nAnimationType = params.Int(L"PAM_ANIMATIONTYPE");
    message.nAnimationSpeed = params.Int(L"PAM_ANIMATIONSPEED");
    message.nTransparency = params.Int(L"PAM_TRANSPARENCY");
    message.nSmallCaption = params.Int(L"PAM_SMALLCAPTION");
    message.nAutoClose = params.Int(L"PAM_AUTOCLOSE");
    message.nAutoCloseSecond = params.Int(L"PAM_AUTOCLOSESECOND");
    message.nImageLegendID = params.Int(L"PAM_IMAGELEGEND");
    // The message goes through the language lookup; the address and the list of acts to run on a
    // click are taken as written.
    message.strMessageText = MessageText(Registry(), params, params.Text(L"PAM_SHOWMESSAGETEXT"));
    message.strMessageURL = params.Text(L"PAM_SHOWMESSAGEURL");
    message.strClickActInsIDs = params.Text(L"PAM_CLICKACTINSTIDS");
    ShowPopupMessage(message);
    return CString();
}

CString COXMainFrameHandler::CallChangeAppLook(const wchar_t* xml) {
    FrameParams params(Registry(), xml);
    if (!params.Loaded())
        return CString();
    if (IOXWinApp* app = Registry())
        app->ChangeAppLookStyle(params.Int(L"PAM_APPSKINSTYLE"));
    // Told after the style has changed, so the view refreshes itself with the new look.
    View().AfterLookChanged();
    return CString();
}

CString COXMainFrameHandler::CallShowAppAboutDialog(const wchar_t* xml) {
    FrameParams params(Registry(), xml);
    if (!params.Loaded())
        return CString();
    int id = params.Int(L"PAM_APPABOUTACTINSTID");
    IComClientObject* metadata = GetClientObject();
    ISysActInst* actInst = id > 0 && metadata ? metadata->GetSysActInst(id) : nullptr;
    IOXWinApp* app = Registry();
    if (!actInst || !app)
        return CString();
    // The act gets an empty argument bag, so its context is filled from its own parameters and the
    // frame's values. What it answers is not used.
    COXObject args;
    CString context = BuildCurrentContext(&args, actInst);
    app->ActInvoke(id, context.GetString());
    return CString();
}

CString COXMainFrameHandler::CallCheckAppVersionUpdated(const wchar_t*) {
    if (!m_pApp)
        return CString();
    COXObject task;
    // The check itself is not made here: the task handed to m_pApp carries this setting as its XML
    // parameters.
    task.SetAt(L"PAM_NOTIFYMSG", L"1");
    m_pApp->AssignNewXLongTask(1, task.ToXML().GetString(), L"");
    return CString();
}

// Only a No to a question box gives an answer with content. PAM_RESULT "0" then ends a chain in
// HanlderActInstIDs without an error, so an act with a question placed before others works as a
// confirmation.
CString COXMainFrameHandler::MessageQuestionBox(const wchar_t* xml) {
    FrameParams params(Registry(), xml);
    if (!params.Loaded())
        return CString();
    CString code = params.Text(L"PAM_MESSAGECODE");
    CString text = params.Text(L"PAM_MESSAGETEXT");
    int type = params.Int(L"PAM_MESSAGETYPE");
    // The type goes straight to the view as its box kind, so a number outside 0 to 3 shows no box
    // and refuses nothing.
    if (type < 0 || type > 3)
        return CString();
    IOXWinApp* app = Registry();
    ILanguagePackage* language = GetLanguagePackage();
    // Without a language package or an application the act's own text is shown.
    if (language && app) {
        CString name = app->GetAppFileName();
        name.MakeUpper();
        text = language->GetLanguageString(code.GetString(), text.GetString(),
                                           CString(FormatText(L"%s_MESSAGEBOXES", name)).GetString());
    }
    int answer = View().MessageBox(type, text.GetString());
    if (type == IOXFrameView::kQuestionBox && !answer) {
        COXXMLResult refusal;
        refusal.AddRootParam(L"PAM_RESULT", L"0");
        return refusal.GetDoc();
    }
    return CString();
}

// Adds to the frame's context values, which BuildCurrentContext gives to later acts and which
// macros are replaced from. Method 0 takes them from elements in the document, method 1 from one
// database record; other methods change nothing.
CString COXMainFrameHandler::CallSetMDIFrameContextValue(const wchar_t* xml) {
    FrameParams params(Registry(), xml);
    if (!params.Loaded())
        return CString();
    int method = params.Int(L"PAM_SETCTXVALMETHOD");
    if (method == 0) {
        // The one parameter read from the arguments first.
        CString preset = params.Text(L"PAM_PRESETVALUES", 0);
        if (!preset.IsEmpty())
            m_contextValues.Append(ParseElements(preset));
    } else if (method == 1) {
        CString sql = params.Text(L"PAM_VALUESQL");
        int position = params.Int(L"PAM_SQLEXEPOS");
        // Names in the statement that the frame's values do not hold are given as empty, so an
        // unset value does not leave a raw "@NAME@" in the SQL.
        COXObject missing = EmptyValuesOfMissingMacros(sql, {&m_contextValues});
        CStringArray values;
        // Fills values alongside the changed statement; the two belong together and go to
        // ReadQueryRecord as a pair.
        COXStringHelper::ReplaceSQLParam(sql, values, &m_contextValues, L"", &missing);
        ISQLClient* client = GetSQLClient();
        COXObject record;
        CString error;
        // The record is appended only after a successful read, so a failure leaves the context
        // values as they were.
        if (client && client->ReadQueryRecord(sql.GetString(), values, &record, position, &error))
            m_contextValues.Append(record);
        else
            g_AppLogger.LogError(L"Read the frame's context values failed:%s", error);
    }
    return CString();
}

// Sets the parameters in document order. Ordinary ones are just set in the application; when a
// secret is among them the ini file is written as well, and a failed write puts the secrets back
// and answers an error.
CString COXMainFrameHandler::CallSetAppUserParam(const wchar_t* xml) {
    FrameParams params(Registry(), xml);
    IOXWinApp* app = Registry();
    if (!params.Loaded() || !app)
        return CString();
    CString elements = params.Text(L"PAM_APPUSERPARAMS");
    if (elements.IsEmpty())
        return CString();
    int calculate = params.Int(L"PAM_NEEDCALCPARAMVAL");
    // Values the act's own macros filled (the parameter card's row): an "@" pair in them (an
    // account in an address) is text, not a macro to empty.
    const bool asWritten = params.Int(L"PAM_VALUESASWRITTEN") != 0;
    ISQLClient* sql = GetSQLClient();
    // The secrets set, with the values they had.
    std::vector<std::pair<CString, CString>> secrets;
    ForEachPair(ParseElements(elements), [&](const CString& name, CString value) {
        // Copied afresh for each pair, so a value can refer to one set earlier in the same call:
        // with X set to 2 first, "@X@+1" for Y is worked out from the new X.
        COXObject user(*app->GetAppUserParams());
        if (!asWritten) {
            // Names the user parameters lack become empty text, where ExpandMacros would leave
            // them standing.
            COXObject missing = EmptyValuesOfMissingMacros(value, {&user});
            COXStringHelper::ReplaceParam(value, &user, L"", &missing);
        }
        // Has to follow the replacement, since the expression can be worked out only once its
        // macros are values: "@X@+1" with X at 2 becomes "2+1" and then 3.
        if (calculate)
            value = COXStringHelper::toString(COXStringHelper::CalcExpressValue(value, &user));
        // A secret's row showed it without its password: what was shown and left keeps the value
        // in use.
        const bool secret = sql && SecretParams::IsSecretUserParam(*sql, name);
        // Read before SetAppUserParam below: Typed needs the value in use to fill in what the row
        // did not show, and the same value is what a failed write puts back.
        const CString before = app->GetAppUserParam(name.GetString(), L"");
        if (secret && asWritten)
            value = SecretParams::Typed(value, before);
        app->SetAppUserParam(name.GetString(), value.GetString());
        if (secret)
            secrets.emplace_back(name, before);
    });
    // The ini file takes a secret at once, encrypted, and its row what may be shown of it. A file
    // that cannot be written keeps the old values in use and in the rows, and the save stops.
    if (secrets.empty() || app->WriteAppConfigParam())
        return CString();
    // Backwards, so a name set twice ends on its first value.
    for (auto it = secrets.rbegin(); it != secrets.rend(); ++it) {
        // If a name was set from a to b and then to c, the list holds a and b; going backwards
        // restores b first and then a, the value before the call.
        app->SetAppUserParam(it->first.GetString(), it->second.GetString());
        // Brings the row back in line with the restored value, in the form that may be shown. sql
        // is not null here, because a parameter counts as secret only when there is a client.
        SecretParams::StoreShown(*sql, it->first, it->second);
    }
    const CString text = GetLanguageText(
        L"ID_APPMAINFRAME_SETTINGSNOTSAVED",
        L"参数没有保存：设置文件写入失败，仍使用原来的值。请检查程序文件夹及其中的设置文件能否写入。",
        L"APPMAINFRAME");
    // Answers in the error form that HanlderActInstIDs checks, so a chain stops here and the text
    // is shown to the user.
    return COXXMLReturnError(0, text.GetString()).GetDoc();
}

CString COXMainFrameHandler::CallSetAppLogLevel(const wchar_t* xml) {
    FrameParams params(Registry(), xml);
    // No level is read from the document: ResetAppAmLogLevel works without an argument, so the
    // setting has to be in place before this call.
    if (params.Loaded() && m_pApp)
        m_pApp->ResetAppAmLogLevel();
    return CString();
}

CString COXMainFrameHandler::CallSaveAppIniFile(const wchar_t*) {
    if (IOXWinApp* app = Registry())
        app->WriteAppConfigParam();
    return CString();
}
