// The accessor tables of the descriptors. A descriptor's interface header lists its properties
// once, as an X-macro table of (kind, name) rows in the interface's slot order; the interface
// declares its accessors from the table and the class defines them from the same table, so a
// property is written once. Kinds: Int (integers, flags, colours) and Text.
//
//   #define ORVO_SYSFOO_PROPS(X) X(Int, FooID) X(Text, FooName)
//   interface:  ORVO_SYSFOO_PROPS(ORVO_DECLARE_GETTER)    class:  ORVO_SYSFOO_PROPS(ORVO_DEFINE_GETTER)
//
// Getters only: ORVO_DECLARE_GETTER / ORVO_DEFINE_GETTER. A setter before each getter:
// ORVO_DECLARE_ACCESSORS / ORVO_DEFINE_ACCESSORS. The interface's bodies are neutral (0, empty
// text, nothing), so a test double overrides only what it needs; the class reads and writes its
// bag (CComObjBag) under the property's name.
#pragma once

#include "OrvoPlatform/core/String.h"

#define ORVO_DECLARE_GETTER(kind, name) ORVO_GETTER_DECL_##kind(name)
#define ORVO_GETTER_DECL_Int(name) \
    virtual int Get##name() {      \
        return 0;                  \
    }
#define ORVO_GETTER_DECL_Text(name) \
    virtual CString Get##name() {   \
        return CString();           \
    }

#define ORVO_DEFINE_GETTER(kind, name) ORVO_GETTER_DEF_##kind(name)
#define ORVO_GETTER_DEF_Int(name) \
    int Get##name() override {    \
        return Int(L"" #name);    \
    }
#define ORVO_GETTER_DEF_Text(name) \
    CString Get##name() override { \
        return Text(L"" #name);    \
    }

#define ORVO_DECLARE_ACCESSORS(kind, name) ORVO_ACCESSORS_DECL_##kind(name)
#define ORVO_ACCESSORS_DECL_Int(name)   \
    virtual void Set##name(int value) { \
        (void)value;                    \
    }                                   \
    virtual int Get##name() {           \
        return 0;                       \
    }
#define ORVO_ACCESSORS_DECL_Text(name)             \
    virtual void Set##name(const wchar_t* value) { \
        (void)value;                               \
    }                                              \
    virtual CString Get##name() {                  \
        return CString();                          \
    }

#define ORVO_DEFINE_ACCESSORS(kind, name) ORVO_ACCESSORS_DEF_##kind(name)
#define ORVO_ACCESSORS_DEF_Int(name)     \
    void Set##name(int value) override { \
        SetInt(L"" #name, value);        \
    }                                    \
    int Get##name() override {           \
        return Int(L"" #name);           \
    }
#define ORVO_ACCESSORS_DEF_Text(name)               \
    void Set##name(const wchar_t* value) override { \
        SetText(L"" #name, value);                  \
    }                                               \
    CString Get##name() override {                  \
        return Text(L"" #name);                     \
    }
