// The frame of an action run on an act context (class 1020) made by the application object and
// loaded from the action's document. Header-only: the action objects of other modules reach the
// context through the application object and do not link this module.
#pragma once

#include <exception>
#include <functional>
#include "OrvoAppLib/IOXWinApp.h"
#include "OrvoCmnDll/foundation/OXAppServices.h"
#include "OrvoCmnDll/markup/OXXMLReturnError.h"
#include "OrvoPlatform/core/Exceptions.h"
#include "OvComClient/metadata/ISysActInstContext.h"

// The text of the exception being handled; call only inside a catch block.
inline CString CurrentExceptionText() {
    try {
        throw;
    } catch (const CException& error) {
        return error.GetErrorMessage();
    } catch (const std::exception& error) {
        return CString::FromUtf8(error.what());
    } catch (...) {
        return L"unknown error";
    }
}

// The body of an action: reads the context, answers the action's text.
using ActContextBody = std::function<CString(ISysActInstContext& context)>;

// Empty text when the context cannot be made or read (body not run); otherwise the body's
// answer, or the error document (code 0) with the text of an exception it raised. The context is
// released on every path.
inline CString RunActContextFrame(const wchar_t* paramsXml, const ActContextBody& body) {
    IOXWinApp* app = GetAppInterface();
    CObject* object = nullptr;
    try {
        object = app ? app->CreateRuntimeObj(1020) : nullptr;
    } catch (...) {
        return COXXMLReturnError(0, CurrentExceptionText()).GetDoc();
    }
    auto* context = dynamic_cast<ISysActInstContext*>(object);
    if (!context) {
        delete object;
        return CString();
    }
    CString answer;
    try {
        if (context->InitFromXML(paramsXml ? paramsXml : L""))
            answer = body(*context);
    } catch (...) {
        answer = COXXMLReturnError(0, CurrentExceptionText()).GetDoc();
    }
    context->Release();
    return answer;
}
