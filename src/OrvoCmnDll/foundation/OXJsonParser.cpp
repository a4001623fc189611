/*
 * Wraps a bare pointer to a jsoncpp value together with a flag telling whether this reader must
 * delete it. Parse makes an owner, GetChild wraps a node found in the tree in a reader that does
 * not own it, and the typed getters share the same two lookups, by name or by index, before
 * jsoncpp converts the value. Both assignments check for a source that points into the tree this
 * reader owns, because releasing that tree first would destroy the value being assigned.
 */
#include "OrvoCmnDll/foundation/OXJsonParser.h"

#include <json/json.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace {

// True when target is root or lies anywhere below it.
bool Contains(const Json::Value& root, const Json::Value* target) {
    // Nodes are compared by address, so an equal value elsewhere does not match. The search may
    // visit the whole tree, which makes assigning to an owner slower for large documents.
    if (&root == target)
        return true;
    if (!root.isArray() && !root.isObject())
        return false;
    for (const Json::Value& child : root)
        if (Contains(child, target))
            return true;
    return false;
}

// The extra element holds the terminator. The length comes from the string object, so text with an
// embedded NUL is copied whole, though a C-string reader stops at the first one.
char* CopyText(const std::string& text) {
    char* copy = new char[text.size() + 1];
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    return copy;
}

LONGLONG Truncate(double value) {
    constexpr double kLimit = 9223372036854775808.0;  // 2^63
    if (std::isnan(value))
        return 0;
    // Equality counts as too large because 2^63 is one above the maximum, whereas -2^63 is itself
    // a valid LONGLONG, hence the strict comparison for the lower limit.
    if (value >= kLimit)
        return std::numeric_limits<LONGLONG>::max();
    if (value < -kLimit)
        return std::numeric_limits<LONGLONG>::min();
    return static_cast<LONGLONG>(value);
}

}  // namespace

COXJsonParser::COXJsonParser() : m_pValue(nullptr), m_bReady(false), m_bOwner(false) {}

COXJsonParser::COXJsonParser(const COXJsonParser& other)
    : m_pValue(other.m_pValue), m_bReady(other.m_bReady), m_bOwner(false) {}

COXJsonParser& COXJsonParser::operator=(const COXJsonParser& other) {
    if (this == &other)
        return *this;
    if (m_bOwner && other.m_pValue && Contains(*m_pValue, other.m_pValue)) {
        // The value would die with the document released below: keep a copy of it instead.
        auto copy = std::make_unique<Json::Value>(*other.m_pValue);
        // The copy has to be complete before this call deletes the tree it was read from. If
        // copying throws, this reader still has its old document.
        Release();
        m_pValue = copy.release();
        m_bReady = true;
        m_bOwner = true;
        return *this;
    }
    // Also clears m_bOwner, which is what leaves this reader a mere view after the two assignments
    // below.
    Release();
    m_pValue = other.m_pValue;
    m_bReady = other.m_bReady;
    return *this;
}

COXJsonParser::COXJsonParser(COXJsonParser&& other) noexcept
    : m_pValue(other.m_pValue), m_bReady(other.m_bReady), m_bOwner(other.m_bOwner) {
    other.m_pValue = nullptr;
    other.m_bReady = false;
    other.m_bOwner = false;
}

COXJsonParser& COXJsonParser::operator=(COXJsonParser&& other) noexcept {
    if (this == &other)
        return *this;
    // Another owner has a separate tree, so only a source that does not own its value is searched
    // for.
    if (m_bOwner && !other.m_bOwner && other.m_pValue && Contains(*m_pValue, other.m_pValue)) {
        // A view of this document: make that value the whole document. Swapping moves without
        // allocating; the rest of the old tree goes with rest.
        Json::Value rest;
        // Detaches the value first, so the second swap cannot put a tree inside itself. With
        // {"a":{"b":1}} and a view of a, the document becomes {"b":1} and rest ends up with
        // {"a":null}, which is freed at the end of the block.
        rest.swap(*other.m_pValue);
        m_pValue->swap(rest);
    } else {
        Release();
        m_pValue = other.m_pValue;
        m_bReady = other.m_bReady;
        m_bOwner = other.m_bOwner;
    }
    other.m_pValue = nullptr;
    other.m_bReady = false;
    other.m_bOwner = false;
    return *this;
}

COXJsonParser::~COXJsonParser() {
    Release();
}

void COXJsonParser::Release() {
    if (m_bOwner)
        delete m_pValue;
    m_pValue = nullptr;
    m_bReady = false;
    m_bOwner = false;
}

bool COXJsonParser::Parse(const char* text) {
    if (!text || m_bReady)
        return false;
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    // The tree stays in a local pointer until parsing succeeds, so each failing return frees it
    // and leaves the members alone.
    auto root = std::make_unique<Json::Value>();
    std::string errors;
    try {
        if (!reader->parse(text, text + std::strlen(text), root.get(), &errors))
            return false;
    } catch (const Json::Exception&) {
        return false;  // nesting deeper than the reader's stack limit
    }
    m_pValue = root.release();
    m_bReady = true;
    m_bOwner = true;
    return true;
}

Json::Value* COXJsonParser::GetChildByName(std::string& name) {
    if (name.empty() || !m_pValue)
        return nullptr;
    // jsoncpp's writable member access throws on other kinds of value.
    if (!m_pValue->isObject() && !m_pValue->isNull())
        return nullptr;
    return &(*m_pValue)[name];
}

Json::Value* COXJsonParser::GetChildByIndex(int index) {
    if (index < 0 || !m_pValue || !m_pValue->isArray())
        return nullptr;
    // The cast to the unsigned index type relies on the negative check above; otherwise -1 would
    // turn into a huge index.
    if (static_cast<Json::ArrayIndex>(index) >= m_pValue->size())
        return nullptr;
    return &(*m_pValue)[static_cast<Json::ArrayIndex>(index)];
}

Json::Value* COXJsonParser::Member(const char* name) {
    // Constructing a std::string from a null pointer is undefined, so null is turned away first.
    if (!name)
        return nullptr;
    std::string key(name);
    return GetChildByName(key);
}

COXJsonParser COXJsonParser::GetReadOnlyReader(Json::Value* value) {
    COXJsonParser reader;
    if (value) {
        reader.m_pValue = value;
        reader.m_bReady = true;
    }
    return reader;
}

COXJsonParser COXJsonParser::GetChild(const char* name) {
    return GetReadOnlyReader(Member(name));
}

COXJsonParser COXJsonParser::GetChild(int index) {
    return GetReadOnlyReader(GetChildByIndex(index));
}

char* COXJsonParser::GetString(const char* name) {
    Json::Value* value = Member(name);
    // A member missing from an object has just been added as null, and jsoncpp renders null as
    // empty text. The caller then gets an empty array to free, not a null pointer.
    return value ? CopyText(value->asString()) : nullptr;
}

char* COXJsonParser::GetString(int index) {
    Json::Value* value = GetChildByIndex(index);
    return value ? CopyText(value->asString()) : nullptr;
}

bool COXJsonParser::GetBool(const char* name) {
    Json::Value* value = Member(name);
    return value ? value->asBool() : false;
}

bool COXJsonParser::GetBool(int index) {
    Json::Value* value = GetChildByIndex(index);
    return value ? value->asBool() : false;
}

int COXJsonParser::GetInt(const char* name) {
    Json::Value* value = Member(name);
    return value ? value->asInt() : 0;
}

int COXJsonParser::GetInt(int index) {
    Json::Value* value = GetChildByIndex(index);
    return value ? value->asInt() : 0;
}

unsigned int COXJsonParser::GetUint(const char* name) {
    Json::Value* value = Member(name);
    return value ? value->asUInt() : 0;
}

unsigned int COXJsonParser::GetUint(int index) {
    Json::Value* value = GetChildByIndex(index);
    return value ? value->asUInt() : 0;
}

LONGLONG COXJsonParser::GetUint64(const char* name) {
    Json::Value* value = Member(name);
    // Going through double keeps whole numbers exact up to 2^53; 9007199254740993 is read as
    // 9007199254740992.
    return value ? Truncate(value->asDouble()) : 0;
}

LONGLONG COXJsonParser::GetUint64(int index) {
    Json::Value* value = GetChildByIndex(index);
    return value ? Truncate(value->asDouble()) : 0;
}
