// The script classes and their binding: holders in Lua user data, class tables, constructors and
// the method invokers by shape.
#include "OvComClient/services/LuaClasses.h"

#include <cstddef>
#include <memory>
#include <new>

#include "OrvoCmnDll/foundation/OXStringHelper.h"
#include "OrvoCmnDll/markup/OXMarkup.h"
#include "OrvoCmnDll/markup/OXXMLReader.h"
#include "OrvoCmnDll/markup/OXXMLResult.h"
#include "OvComClient/services/ScriptBinding.h"

namespace lua_tinker {

// ---- The classes.

CLuaRecordSet::~CLuaRecordSet() {
    RemoveAll();
}

int CLuaRecordSet::FromXML(const wchar_t* xml) {
    // The old records go before the text is looked at, so null, empty or unparsable text still
    // empties the set, ends its lease and returns 1.
    RemoveAll();
    COXMarkup document;
    if (!xml || !*xml || !document.SetDoc(xml))
        return 1;
    COXXMLReader reader(&document, L"RECORD", 1);
    for (; !reader.End(); reader.MoveNext()) {
        auto record = std::make_unique<CLuaObject>();
        reader.FillToPropertys(record.get());
        // Add may throw while the array grows. The unique_ptr keeps the record until Add has
        // returned and is released only then, so the record is neither leaked nor owned twice.
        Add(record.get());
        record.release();
    }
    return 1;
}

CString CLuaRecordSet::ToXML() {
    CArray<COXObject*, COXObject*> rows;
    for (INT_PTR i = 0; i < GetSize(); ++i)
        rows.Add(ElementAt(i));
    COXXMLResult result;
    result.FillWithProps(rows, L"RECORD", 1);
    return result.TakeDoc();
}

int CLuaRecordSet::AddRecord(const wchar_t* xml) {
    auto record = std::make_unique<CLuaObject>();
    // The result is ignored: malformed text still appends a record, just one without pairs, and
    // the caller gets a valid index.
    record->COXObject::FromXML(xml);
    int index = static_cast<int>(Add(record.get()));
    record.release();
    return index;
}

void CLuaRecordSet::RemoveAll() {
    // The set holds the only shared_ptr, so this reset expires the weak_ptr in every borrowed
    // holder before the first record is deleted.
    m_lease.reset();
    for (INT_PTR i = 0; i < GetSize(); ++i) {
        try {
            delete ElementAt(i);
        } catch (...) {
            // The other records are still deleted.
        }
    }
    // The qualifier is needed: this class hides the base method, and a plain RemoveAll() would
    // call itself without end.
    CArray::RemoveAll();
}

CLuaObject* CLuaRecordSet::GetAt(int index) {
    return CArray::GetAt(index);
}

std::weak_ptr<const void> CLuaRecordSet::Lease() {
    // All loans share one lease until RemoveAll resets it. Adding records does not end it, since
    // the array stores pointers and growing it moves no record. The char is only something to own;
    // its value is not read.
    if (!m_lease)
        m_lease = std::make_shared<const char>('\0');
    return m_lease;
}

void CLuaStringArray::Split(const wchar_t* text, const wchar_t* separator) {
    COXStringHelper::Split(CString(text ? text : L""), CString(separator ? separator : L""), *this);
}

CString CLuaStringArray::Union(const wchar_t* separator) {
    return COXStringHelper::Union(CString(separator ? separator : L""), *this);
}

CString CLuaStringArray::GetAt(int index) {
    return index >= 0 && index < GetSize() ? CStringArray::GetAt(index) : CString();
}

// ---- Holders in user data.

// The user data of every script object: the holder in place, linked into the state's list of
// live objects.
struct ScriptBox {
    ScriptBox* prev;
    ScriptBox* next;
    user* holder;  // null once destroyed
    // The same object the holder points to, kept without its type. Self casts it back once
    // ObjectIn has matched the class.
    void* object;
    ptr2user<CLuaObject>* borrowed;  // the holder when it is a borrowed record, else null
    alignas(ptr2user<CLuaObject>) unsigned char storage[sizeof(ptr2user<CLuaObject>)];
};
// The storage is sized for the borrowing holder, a pointer plus a lease. These checks keep the
// owning holders, built in the same bytes, from outgrowing it.
static_assert(sizeof(val2user<CLuaObject>) <= sizeof(ptr2user<CLuaObject>));
static_assert(sizeof(val2user<CLuaRecordSet>) == sizeof(val2user<CLuaObject>));
static_assert(sizeof(val2user<CLuaStringArray>) == sizeof(val2user<CLuaObject>));

namespace {

ScriptBox* NewBox(lua_State* L) {
    // Lua hands out uninitialised memory, so the fields are cleared at once. The box has no
    // metatable yet; if a later step fails, the collector frees the bytes without calling Destroy.
    auto* box = static_cast<ScriptBox*>(lua_newuserdata(L, sizeof(ScriptBox)));
    box->prev = box->next = nullptr;
    box->holder = nullptr;
    box->object = nullptr;
    box->borrowed = nullptr;
    return box;
}

void Attach(ScriptHostState& host, ScriptBox* box, user* holder, void* object) {
    box->holder = holder;
    box->object = object;
    // The box goes in at the head. With A in the list, attaching B gives B.next = A, A.prev = B
    // and liveBoxes = B.
    box->next = host.liveBoxes;
    if (host.liveBoxes)
        host.liveBoxes->prev = box;
    host.liveBoxes = box;
}

// Takes an attached box only. For a box that was never linked, prev is null and the list head
// would be overwritten.
void DestroyBox(ScriptHostState& host, ScriptBox* box) {
    if (box->prev)
        box->prev->next = box->next;
    else
        host.liveBoxes = box->next;
    if (box->next)
        box->next->prev = box->prev;
    box->prev = box->next = nullptr;
    user* holder = box->holder;
    // The fields are cleared before the destructor runs, so from here on LiveBoxAt treats the box
    // as dead.
    box->holder = nullptr;
    box->object = nullptr;
    box->borrowed = nullptr;
    // Only the destructor is called, because the bytes belong to Lua. An owning holder deletes its
    // object here; a borrowing one just drops its lease.
    holder->~user();
}

template <class T>
bool MakeOwned(ScriptHostState& host, ScriptBox* box, const CLuaObject* copyOf) noexcept {
    // No C++ exception may cross Lua's C frames, so a failure becomes false and the caller raises
    // the Lua error after this function has unwound.
    try {
        val2user<T>* holder;
        if constexpr (std::is_same_v<T, CLuaObject>)
            holder =
                copyOf ? new (box->storage) val2user<T>(new T(copyOf)) : new (box->storage) val2user<T>();
        else
            holder = new (box->storage) val2user<T>();
        // Linking comes last: if construction throws, the box stays out of the list with a null
        // holder.
        Attach(host, box, holder, holder->m_p);
        return true;
    } catch (...) {
        return false;
    }
}

// The box at the index when it holds a live object, else null.
ScriptBox* LiveBoxAt(lua_State* L, int index) {
    // Type and size only show that the bytes can be read as a ScriptBox. The class is checked by
    // ObjectIn.
    if (lua_type(L, index) != LUA_TUSERDATA || lua_objlen(L, index) != sizeof(ScriptBox))
        return nullptr;
    auto* box = static_cast<ScriptBox*>(lua_touserdata(L, index));
    return box->holder ? box : nullptr;
}

constexpr char kRecordGoneMessage[] =
    "the record from GetAt is gone: its record set was emptied, refilled or freed.";

// The object at the index when it is a live object of the class whose table is upvalue 1; else
// null and why (a borrowed record whose set no longer holds it, or no object of the class).
void* ObjectIn(lua_State* L, int index, const char*& why) {
    why = kNoClassMessage;
    ScriptBox* box = LiveBoxAt(L, index);
    if (!box || !lua_getmetatable(L, index))
        return nullptr;
    // The class table is both the metatable of its objects and upvalue 1 of its methods, so
    // identity proves the class. A COXRecord method called on a COXRecordSet stops here.
    bool same = lua_rawequal(L, -1, lua_upvalueindex(1));
    lua_pop(L, 1);
    if (!same)
        return nullptr;
    if (box->borrowed && !box->borrowed->IsLent()) {
        why = kRecordGoneMessage;
        return nullptr;
    }
    return box->object;
}

template <class T>
T* Self(ScriptCall& call) {
    const char* why = nullptr;
    // The cast from void* is unchecked, so T must be the class whose table was bound as upvalue 1.
    auto* self = static_cast<T*>(ObjectIn(call.State(), 1, why));
    if (!self)
        throw ScriptRaise{why};
    return self;
}

// ---- Metamethods and constructors (plain C API: nothing to unwind).

int MetaGet(lua_State* L) {
    if (!lua_getmetatable(L, 1))
        return 0;
    lua_pushvalue(L, 2);
    // The raw read looks in the class table alone and does not touch that table's own metatable,
    // which holds __call.
    lua_rawget(L, -2);
    if (!lua_isnil(L, -1))
        return 1;
    lua_pushfstring(L, "can't find '%s' class variable. (forgot registering class variable ?)",
                    lua_tostring(L, 2));
    return lua_error(L);
}

// A name the class table lacks is stored into it; a name it holds stays as it is.
int MetaSet(lua_State* L) {
    if (!lua_getmetatable(L, 1))
        return 0;
    lua_pushvalue(L, 2);
    lua_rawget(L, -2);
    if (!lua_isnil(L, -1))
        return 0;
    lua_pop(L, 1);
    // The value lands in the class table, so all objects of the class share it. After a.x = 5, b.x
    // reads 5 too, and a later a.x = 6 changes nothing.
    lua_pushvalue(L, 2);
    lua_pushvalue(L, 3);
    lua_rawset(L, -3);
    return 0;
}

int Destroy(lua_State* L) {
    // A box already emptied by DestroyScriptObjects, or by an earlier call, has a null holder and
    // is skipped, so the holder is not destroyed twice.
    ScriptBox* box = LiveBoxAt(L, 1);
    if (!box)
        return 0;
    DestroyBox(*HostOf(L), box);
    lua_pushnil(L);
    lua_setmetatable(L, 1);
    return 0;
}

template <class T>
int Construct(lua_State* L) {
    ScriptBox* box = NewBox(L);
    if (!MakeOwned<T>(*HostOf(L), box, nullptr))
        return RaisePlatformFailure(L);
    // Upvalue 1 is the class table. Setting it as metatable is what gives the object its methods
    // and its __gc.
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_setmetatable(L, -2);
    return 1;
}

// COXRecordPtr(record): an owned copy of a record.
int ConstructRecordCopy(lua_State* L) {
    const char* why = nullptr;
    // This is a plain global function, so the source is argument 1. Under __call, argument 1 would
    // be the class table. A borrowed record is accepted, and the copy carries no lease.
    auto* source = static_cast<CLuaObject*>(ObjectIn(L, 1, why));
    if (!source) {
        lua_pushstring(L, why);
        return lua_error(L);
    }
    ScriptBox* box = NewBox(L);
    if (!MakeOwned<CLuaObject>(*HostOf(L), box, source))
        return RaisePlatformFailure(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_setmetatable(L, -2);
    return 1;
}

// ---- Method invokers, one per shape.

template <class T, int (T::*M)(const wchar_t*)>
void TextInIntOut(ScriptCall& call) {
    // Argument 1 is the object, so method arguments start at 2. Self comes first, so a wrong or
    // expired object is reported before the arguments are read.
    T* self = Self<T>(call);
    call.Return((self->*M)(call.LooseText(2)));
}
template <class T, CString (T::*M)()>
void NothingInTextOut(ScriptCall& call) {
    call.Return((Self<T>(call)->*M)());
}
template <class T, int (T::*M)()>
void NothingInIntOut(ScriptCall& call) {
    call.Return((Self<T>(call)->*M)());
}
template <class T, CString (T::*M)(const wchar_t*)>
void TextInTextOut(ScriptCall& call) {
    T* self = Self<T>(call);
    call.Return((self->*M)(call.LooseText(2)));
}
template <class T, void (T::*M)(const wchar_t*, const wchar_t*)>
void TwoTextsInNothingOut(ScriptCall& call) {
    T* self = Self<T>(call);
    (self->*M)(call.LooseText(2), call.LooseText(3));
}
template <class T, void (T::*M)()>
void NothingInNothingOut(ScriptCall& call) {
    (Self<T>(call)->*M)();
}
template <class T, CLuaObject* (T::*M)(int)>
void IntInRecordOut(ScriptCall& call) {
    T* self = Self<T>(call);
    CLuaObject* record = (self->*M)(call.LooseInt(2));
    // The lease is requested after GetAt, so an index out of range throws before any loan starts.
    call.ReturnRecord(record, self->Lease());
}
template <class T, CString (T::*M)(int)>
void IntInTextOut(ScriptCall& call) {
    T* self = Self<T>(call);
    call.Return((self->*M)(call.LooseInt(2)));
}

// The member pointer is a template argument, which allows no base-to-derived conversion. A method
// listed below must therefore be declared in the script class itself, even if it only forwards to
// its base.
struct Method {
    const char* name;
    lua_CFunction invoke;
};

const Method kRecordMethods[] = {
    {"FromXML", Bound<TextInIntOut<CLuaObject, &CLuaObject::FromXML>>},
    {"ToXML", Bound<NothingInTextOut<CLuaObject, &CLuaObject::ToXML>>},
    {"RemoveAll", Bound<NothingInIntOut<CLuaObject, &CLuaObject::RemoveAll>>},
    {"GetValue", Bound<TextInTextOut<CLuaObject, &CLuaObject::GetValue>>},
    {"SetValue", Bound<TwoTextsInNothingOut<CLuaObject, &CLuaObject::SetValue>>},
};
const Method kRecordSetMethods[] = {
    {"FromXML", Bound<TextInIntOut<CLuaRecordSet, &CLuaRecordSet::FromXML>>},
    {"ToXML", Bound<NothingInTextOut<CLuaRecordSet, &CLuaRecordSet::ToXML>>},
    {"AddRecord", Bound<TextInIntOut<CLuaRecordSet, &CLuaRecordSet::AddRecord>>},
    {"RemoveAll", Bound<NothingInNothingOut<CLuaRecordSet, &CLuaRecordSet::RemoveAll>>},
    {"GetCount", Bound<NothingInIntOut<CLuaRecordSet, &CLuaRecordSet::GetCount>>},
    {"GetAt", Bound<IntInRecordOut<CLuaRecordSet, &CLuaRecordSet::GetAt>>},
};
const Method kStringArrayMethods[] = {
    {"Split", Bound<TwoTextsInNothingOut<CLuaStringArray, &CLuaStringArray::Split>>},
    {"Union", Bound<TextInTextOut<CLuaStringArray, &CLuaStringArray::Union>>},
    {"RemoveAll", Bound<NothingInNothingOut<CLuaStringArray, &CLuaStringArray::RemoveAll>>},
    {"GetCount", Bound<NothingInIntOut<CLuaStringArray, &CLuaStringArray::GetCount>>},
    {"GetAt", Bound<IntInTextOut<CLuaStringArray, &CLuaStringArray::GetAt>>},
    {"Add", Bound<TextInIntOut<CLuaStringArray, &CLuaStringArray::Add>>},
};

// Makes the class table, stores it as the global of its name and leaves it on the stack.
template <size_t N>
void RegisterClass(lua_State* L, const char* name, lua_CFunction constructor, const Method (&methods)[N]) {
    // Room for the methods plus __name, __index, __newindex and __gc: COXRecord has 5 methods, so
    // 9 entries.
    lua_createtable(L, 0, static_cast<int>(N) + 4);
    int table = lua_gettop(L);
    lua_pushstring(L, name);
    lua_setfield(L, table, "__name");
    lua_pushcfunction(L, MetaGet);
    lua_setfield(L, table, "__index");
    lua_pushcfunction(L, MetaSet);
    lua_setfield(L, table, "__newindex");
    lua_pushcfunction(L, Destroy);
    lua_setfield(L, table, "__gc");
    for (const Method& method : methods) {
        // Each closure carries the class table as upvalue 1, which ObjectIn compares with the
        // object's metatable.
        lua_pushvalue(L, table);
        lua_pushcclosure(L, method.invoke, 1);
        lua_setfield(L, table, method.name);
    }
    // __call sits in a second table, the metatable of the class table, so the class can be called
    // but its objects cannot.
    lua_createtable(L, 0, 1);
    lua_pushvalue(L, table);
    lua_pushcclosure(L, constructor, 1);
    lua_setfield(L, -2, "__call");
    lua_setmetatable(L, table);
    // lua_setglobal pops its value, so a copy is pushed and the original stays for the caller.
    lua_pushvalue(L, table);
    lua_setglobal(L, name);
}

}  // namespace

void RegisterScriptClasses(lua_State* L) {
    ScriptHostState& host = *HostOf(L);
    RegisterClass(L, "COXRecord", Construct<CLuaObject>, kRecordMethods);
    lua_pushvalue(L, -1);
    lua_pushcclosure(L, ConstructRecordCopy, 1);
    lua_setglobal(L, "COXRecordPtr");
    // luaL_ref pops the class table and keeps it in the registry, so PushBorrowedRecord still
    // finds it if a script reassigns the global COXRecord. This must run before the first record
    // is lent.
    host.recordClassRef = luaL_ref(L, LUA_REGISTRYINDEX);
    RegisterClass(L, "COXRecordSet", Construct<CLuaRecordSet>, kRecordSetMethods);
    lua_pop(L, 1);
    RegisterClass(L, "COXStringArray", Construct<CLuaStringArray>, kStringArrayMethods);
    lua_pop(L, 1);
}

void PushBorrowedRecord(lua_State* L, CLuaObject* record, const std::weak_ptr<const void>& lease) {
    ScriptBox* box = NewBox(L);
    auto* holder = new (box->storage) ptr2user<CLuaObject>(record, lease);
    // Kept with its own type because the base class user has no IsLent, which ObjectIn asks on
    // each use.
    box->borrowed = holder;
    Attach(*HostOf(L), box, holder, record);
    lua_rawgeti(L, LUA_REGISTRYINDEX, HostOf(L)->recordClassRef);
    lua_setmetatable(L, -2);
}

void DestroyScriptObjects(ScriptHostState& host) {
    // DestroyBox unlinks the head each time, so the loop ends. The order does not matter: a
    // borrowed holder does not touch its record when destroyed, even if the set went first.
    while (host.liveBoxes)
        DestroyBox(host, host.liveBoxes);
}

}  // namespace lua_tinker
