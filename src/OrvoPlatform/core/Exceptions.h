// The exception hierarchy that stands for the class library's exceptions. They are thrown and
// caught by value (catch (const CException & e)); what() gives the English text.
#pragma once

#include <stdexcept>
#include <string>

#include "OrvoPlatform/core/String.h"
#include "OrvoPlatform/core/WinTypes.h"

class CException : public std::runtime_error {
public:
    explicit CException(const CString& message);
    ~CException() override;

    // The message as wide text.
    CString GetErrorMessage() const { return m_message; }

private:
    CString m_message;
};

// An argument outside what the operation accepts (a bad index among them).
class CInvalidArgException : public CException {
public:
    explicit CInvalidArgException(const CString& message = L"Invalid argument.");
    ~CInvalidArgException() override;
};

// A file operation that failed; the cause tells why.
class CFileException : public CException {
public:
    enum Cause {
        none = 0,
        genericException,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        removeCurrentDir,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile,
    };

    CFileException(Cause cause, const CString& fileName, int osError = 0);
    ~CFileException() override;

    // The cause for an errno value.
    static Cause CauseFromErrno(int error);

    Cause m_cause;
    CString m_strFileName;
    int m_lOsError;
};

// A network request that failed, with its error code and text.
class CInternetException : public CException {
public:
    CInternetException(DWORD error, const CString& text);
    ~CInternetException() override;

    DWORD m_dwError;
};
