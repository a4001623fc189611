// CMPageHandler: contexts, cached variables and the tabbed view's actions.
#include "OvAppGuiMod/pages/MPageHandler.h"

#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OvComClient/metadata/ActContextFrame.h"
#include "OvComClient/metadata/IComClientObject.h"
#include "OvComClient/metadata/ISysActDealer.h"
#include "OvComClient/metadata/ISysActInst.h"
#include "OvComClient/services/ISQLClient.h"

namespace MultTabPage {

namespace {

// Runs body over the context of the document; "" when it does not load.
template <class Body>
CString WithContext(const wchar_t* paramsXml, Body body) {
    // What body does is its only effect: the answer is empty text either way, and a return inside
    // body ends just that action.
    return RunActContextFrame(paramsXml, [&](ISysActInstContext& context) {
        body(context);
        return CString();
    });
}

}  // namespace

CMPageHandler::CMPageHandler(const CString& contextName, const CString& windowNameFormat)
    : COXHandlerBase(40), m_contextName(contextName), m_windowName(windowNameFormat) {}

// Needs a context that loads; otherwise it answers 0 before any preset or cached variable is
// touched. Presets that do not parse are left out and the call still succeeds.
int CMPageHandler::Init(const CString& contextXml) {
    if (!SetContextText(contextXml) || !m_context)
        return 0;
    CString presets = m_context->GetParam(L"PAM_PRESETVALUES", 1);
    if (!presets.IsEmpty()) {
        COXObject values;
        // The parameter holds bare elements, and the added ROOT gives them the single root that
        // XML requires.
        if (COXStringHelper::ParseProperty(L"<ROOT>" + presets + L"</ROOT>", &values, 1))
            m_contextValues.Append(values);
    }
    m_router.LoadCachedVars(m_context->GetParam(L"PAM_MUTIPAGE_CACHEVAR", 1));
    return 1;
}

void CMPageHandler::GetStandardValues(COXObject& values) {
    values.Append(m_contextValues);
    values.Append(m_router.GetCachedVars());
}

// Empty text means that the metadata client is absent or does not know the act instance.
CString CMPageHandler::BuildCellContext(int actInstId, COXObject* args) {
    IComClientObject* metadata = GetClientObject();
    ISysActInst* actInst = metadata ? metadata->GetSysActInst(actInstId) : nullptr;
    return actInst ? BuildCurrentContext(args, actInst) : CString();
}

// The action captures the bare tabs pointer, so tabs must live for as long as the action can be
// invoked. The same holds for the actions added by AddTabActions.
void CMPageHandler::AddActivateAction(IMPageTabs* tabs) {
    SetAction(0, L"CallActiveMPageTabPage", [tabs](const wchar_t* xml) {
        return WithContext(
            xml, [&](ISysActInstContext& c) { tabs->ActivateTabPage(c.GetIntParam(L"PAM_TABPAGEID", 1)); });
    });
}

void CMPageHandler::AddSaveTabValuesAction() {
    SetAction(0, L"CallSaveMPageTabValues", [](const wchar_t*) { return CString(); });
}

void CMPageHandler::AddTabActions(IMPageTabs* tabs) {
    AddActivateAction(tabs);
    // This action and the label action address a tab by its index, while activation goes by tab
    // page id; the two numbers are not interchangeable.
    SetAction(1, L"CallShowMPageTabPage", [tabs](const wchar_t* xml) {
        return WithContext(xml, [&](ISysActInstContext& c) {
            tabs->ShowTab(c.GetIntParam(L"PAM_TABPAGEINDEX", 1), c.GetIntParam(L"PAM_SHOWORHIDE", 1) != 0);
        });
    });
    SetAction(2, L"CallSetMPageTabLabel", [tabs](const wchar_t* xml) {
        return WithContext(xml, [&](ISysActInstContext& c) {
            tabs->SetTabLabel(c.GetIntParam(L"PAM_TABPAGEINDEX", 1), c.GetParam(L"PAM_TABPAGELABEL", 1));
        });
    });
    SetAction(3, L"CallHandleMultiActInsIDs", [this](const wchar_t* xml) {
        return WithContext(xml, [&](ISysActInstContext& c) { HandleMultiActInsIDs(c); });
    });
    // Collects key and value pairs by method, 0 from element text and 1 from a query record, then
    // merges them into the context values. Any other method leaves pairs empty and changes
    // nothing.
    SetAction(4, L"CallSetContextPresetValue", [this](const wchar_t* xml) {
        return WithContext(xml, [&](ISysActInstContext& c) {
            COXObject pairs;
            int method = c.GetIntParam(L"PAM_SETCTXVALMETHOD", 1);
            if (method == 0) {
                CString text = c.GetParam(L"PAM_PRESETVALUES", 1);
                if (!text.IsEmpty())
                    COXStringHelper::ParseProperty(L"<ROOT>" + text + L"</ROOT>", &pairs, 1);
            } else if (method == 1) {
                ISQLClient* client = GetSQLClient();
                CString sql = c.GetParam(L"PAM_VALUESQL", 1);
                // Leaves before the merge loop, so the context values stay as they were.
                if (!client || sql.IsEmpty())
                    return;
                // Macros stand as values and are bound.
                CStringArray values;
                COXObject args;
                c.CopyArgs(&args);
                // Must run before the query: it rewrites sql and fills the values bound to it. The
                // action's own arguments and the context values held so far are both handed in as
                // sources.
                COXStringHelper::ReplaceSQLParam(sql, values, &args, CString(), &m_contextValues);
                if (!client->ReadQueryRecord(sql, values, &pairs, c.GetIntParam(L"PAM_SQLEXEPOS", 1),
                                             nullptr))
                    return;
            }
            POSITION pos = pairs.GetStartPosition();
            while (pos) {
                CString key, value;
                pairs.GetNextAssoc(pos, key, value);
                if (!key.IsEmpty())
                    m_contextValues.SetAt(key, value);
            }
        });
    });
    SetAction(5, L"CallSetStatusBarPaneText", [tabs](const wchar_t* xml) {
        return WithContext(xml, [&](ISysActInstContext& c) {
            CString text = c.GetParam(L"PAM_STATUSBARPANETEXT", 1);
            // Replacement is asked for by the caller; without an application object it runs with
            // no runtime parameters. An empty text skips it but is still passed to the pane.
            if (!text.IsEmpty() && c.GetIntParam(L"PAM_NEEDREPLACETEXT", 1)) {
                IOXWinApp* app = GetAppInterface();
                COXStringHelper::ReplaceParam(text, app ? app->GetAppRunTimeParams() : nullptr, CString());
            }
            tabs->SetStatusBarPaneText(c.GetIntParam(L"PAM_STATUSBARPANEID", 1), text);
        });
    });
}

// The parsed elements serve twice: they help to pick which act list applies, and they are then
// handed to the acts that run.
CString CMPageHandler::HandleMultiActInsIDs(ISysActInstContext& context) {
    COXObject values;
    ParseElements(context.GetParam(L"PAM_ACTINSPARAMS", 1), values);
    HandleActInstIDs(PickCaseActList(context, &values), &values);
    return CString();
}

// Joins the parameter values, not the keys, of every act instance in ids into one text and lets
// the offer source fill in values for it. The caller's values are appended afterwards; without a
// source or metadata they are all that is returned.
COXObject CMPageHandler::OfferedValues(const CString& ids, COXObject* values) {
    COXObject offered;
    IComClientObject* metadata = GetClientObject();
    if (m_offerSource && metadata) {
        CStringArray texts;
        COXStringHelper::Split(ids, L",", texts);
        CString params;
        for (INT_PTR i = 0; i < texts.GetSize(); ++i) {
            // Trimming allows lists such as "12, 15"; an id with no act instance adds nothing.
            ISysActInst* actInst = metadata->GetSysActInst(COXStringHelper::ParseINT(texts[i].Trim()));
            if (!actInst)
                continue;
            COXObject bag;
            actInst->GetParams(&bag);
            POSITION pos = bag.GetStartPosition();
            while (pos) {
                CString key, value;
                bag.GetNextAssoc(pos, key, value);
                params += value;
            }
        }
        m_offerSource(params, offered);
    }
    offered.Append(values);
    return offered;
}

BOOL CMPageHandler::HandleToolBarActInstIDs(const CString& ids, COXObject* values) {
    if (ids.IsEmpty())
        return FALSE;
    COXObject offered = OfferedValues(ids, values);
    // An empty set is passed as null rather than as an empty object.
    return HandleActInstIDs(ids, offered.IsEmpty() ? nullptr : &offered);
}

CString CMPageHandler::ToolBarContextCallback(COXObject* values, int actInstId, uintptr_t cookie) {
    // The callback is static and finds its handler through the cookie. If that is not a
    // CMPageHandler, the base builder does the work without offered values.
    auto* handler = dynamic_cast<CMPageHandler*>(FromCookie(cookie));
    if (!handler)
        return BuildContextCallback(values, actInstId, cookie);
    COXObject offered = handler->OfferedValues(COXStringHelper::toString(actInstId), values);
    return BuildContextCallback(&offered, actInstId, cookie);
}

// Answers whether this window settled the query, not whether the condition held. False leaves
// bHandled unset.
bool CMPageHandler::AnswerDealer(DEALERMSGCONTEXT* query, HWND self,
                                 const std::vector<DealerCandidate>& candidates, int tabIndex) {
    if (!query || query->bHandled || !query->pDealer || !query->pMsg)
        return false;
    CString mark = COXStringHelper::toString(static_cast<int>(reinterpret_cast<intptr_t>(self)));
    CString visited;
    if (query->mapMarks.Lookup(mark, visited) && COXStringHelper::ParseINT(visited) >= 1)
        return false;
    // Marked before the remaining checks, so a window that declines below is not examined again
    // when the same query comes back to it.
    query->mapMarks.SetAt(mark, L"1");
    IComClientObject* metadata = GetClientObject();
    if (!metadata || !metadata->GetSysActInst(query->pMsg->nSrcActInstID))
        return false;
    ISysActDealer* dealer = query->pDealer;
    if (dealer->GetActMsgID() != query->pMsg->nMsgID)
        return false;
    HWND target = nullptr;
    // The page's own act instance is tried before its candidates; among those, the first with a
    // matching positive id and a window wins.
    if (GetActInst() && GetActInstID() == dealer->GetDstActInsID()) {
        target = self;
    } else {
        for (const DealerCandidate& candidate : candidates) {
            if (candidate.actInsId > 0 && candidate.actInsId == dealer->GetDstActInsID() &&
                candidate.window) {
                target = candidate.window;
                break;
            }
        }
    }
    if (!target)
        return false;
    CString condition = dealer->GetProp(L"IFEXPRESSION");
    CString index = COXStringHelper::toString(tabIndex);
    // The tab index goes in before the general replacement: with tab 2, "@MPAGE_TABINDEX@=2"
    // becomes "2=2".
    condition.Replace(L"@MPAGE_TABINDEX@", index);
    COXObject cached;
    // The context's cached variables are read only when the router holds none; otherwise cached
    // stays empty.
    if (m_router.GetCachedVars().IsEmpty() && m_context)
        m_context->GetMPageCachedVar(&cached, 1);
    COXStringHelper::ReplaceParam(condition, &m_router.GetCachedVars(), CString(), query->pMsg->pValues,
                                  &cached);
    // An empty condition counts as met. The target then goes out with the cookie that leads the
    // builder back to this handler.
    if (condition.IsEmpty() || metadata->CheckExpression(condition, 1)) {
        query->hWnd = target;
        query->nCookie = GetCookie();
        query->pfnBuilder = &COXHandlerBase::BuildContextCallback;
    } else {
        // The replaced condition is reported in place of a window, and the query still counts as
        // handled, so callers must not take true to mean that a target was set.
        query->strCondition = condition;
    }
    query->bHandled = 1;
    return true;
}

}  // namespace MultTabPage
