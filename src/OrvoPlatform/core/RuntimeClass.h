// CRuntimeClass: the class record of the class library's dynamic creation. A class declares
// DECLARE_DYNCREATE(CFoo) in its body and IMPLEMENT_DYNCREATE(CFoo, CBase) in one source file;
// RUNTIME_CLASS(CFoo) is then a pointer to its record, which lives as long as the module that
// defines the class. The application's class registry keeps such pointers by id.
#pragma once

class CObject;

struct CRuntimeClass {
    const char* m_lpszClassName = nullptr;
    CObject* (*m_pfnCreateObject)() = nullptr;

    // A new object of the class, owned by the caller; null when the record has no creation
    // function. Exceptions of the class's constructor reach the caller.
    CObject* CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }
};

#define DECLARE_DYNCREATE(class_name)       \
public:                                     \
    static CRuntimeClass class##class_name; \
    static CObject* CreateObject();

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                                    \
    CRuntimeClass class_name::class##class_name { #class_name, &class_name::CreateObject }; \
    CObject* class_name::CreateObject() {                                                   \
        return new class_name;                                                              \
    }

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)
