// The accessors of the site-rule objects' settings, written once per class: each interface keeps
// its settings in one list macro, LIST(INT, TEXT), with one INT(Key) or TEXT(Key) per setting in
// interface order; the interface expands it with the DECLARE pair and the class with the DEFINE
// pair. A key is stored under its own spelling (the bag upper-cases it).
//
// An int setter stores "%d"; an int getter reads the text's leading decimal integer (0 when the
// key is missing, empty or not numeric). A text setter stores the text (null as empty); a text
// getter answers it. Every getter adds a missing key with empty text.
#pragma once

#define ORVO_SETTING_WIDEN_(text) L##text
#define ORVO_SETTING_KEY(Key) ORVO_SETTING_WIDEN_(#Key)

#define ORVO_DECLARE_INT_SETTING(Key)     \
    virtual void Set##Key(int value) = 0; \
    virtual int Get##Key() = 0;
#define ORVO_DECLARE_TEXT_SETTING(Key)               \
    virtual void Set##Key(const wchar_t* value) = 0; \
    virtual CString Get##Key() = 0;

// In a class derived from CComObjBag<Interface>.
#define ORVO_DEFINE_INT_SETTING(Key)                \
    void Set##Key(int value) override {             \
        this->SetInt(ORVO_SETTING_KEY(Key), value); \
    }                                               \
    int Get##Key() override {                       \
        return this->Int(ORVO_SETTING_KEY(Key));    \
    }
#define ORVO_DEFINE_TEXT_SETTING(Key)                \
    void Set##Key(const wchar_t* value) override {   \
        this->SetText(ORVO_SETTING_KEY(Key), value); \
    }                                                \
    CString Get##Key() override {                    \
        return this->Text(ORVO_SETTING_KEY(Key));    \
    }

// The keys of a list in order, for code that walks every setting: { L"Key", isInt }.
struct SpiderSettingKey {
    const wchar_t* name;
    bool isInt;
};
#define ORVO_SETTING_INT_KEY(Key) SpiderSettingKey{ORVO_SETTING_KEY(Key), true},
#define ORVO_SETTING_TEXT_KEY(Key) SpiderSettingKey{ORVO_SETTING_KEY(Key), false},
