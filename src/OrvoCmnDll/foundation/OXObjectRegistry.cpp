/*
 * Keeps a lock-guarded map from positive ids to bag pointers it does not own, so a bag can be
 * reached by number or by decimal text. Register adds a pair, the lookups read it and Unregister
 * drops it. Text ids pass through ParseId, whose 0 for bad text is a value the lookups turn down
 * before taking the lock.
 */
#include "OrvoCmnDll/foundation/OXObjectRegistry.h"

#include <climits>
#include <map>
#include <mutex>

#include "OrvoCmnDll/foundation/OXObject.h"
#include "OrvoPlatform/core/Sync.h"

namespace {

struct BagTable {
    BasicLock<std::mutex> lock;
    int next GUARDED_BY(lock) = 0;
    std::map<int, COXObject*> byId GUARDED_BY(lock);
};

BagTable& Table() {
    static BagTable* table = new BagTable;  // lives to the end of the process
    return *table;
}

}  // namespace

int COXObjectRegistry::Register(COXObject* bag) {
    if (!bag)
        return 0;
    BagTable& table = Table();
    ScopedLock hold(table.lock);
    // Tested before the increment, which would overflow at INT_MAX; from then on every call gives
    // 0.
    if (table.next == INT_MAX)
        return 0;
    int id = ++table.next;
    table.byId[id] = bag;
    return id;
}

void COXObjectRegistry::Unregister(int id) {
    BagTable& table = Table();
    ScopedLock hold(table.lock);
    table.byId.erase(id);
}

COXObject* COXObjectRegistry::Find(int id) {
    if (id <= 0)
        return nullptr;
    BagTable& table = Table();
    ScopedLock hold(table.lock);
    auto it = table.byId.find(id);
    return it == table.byId.end() ? nullptr : it->second;
}

COXObject* COXObjectRegistry::Find(const wchar_t* idText) {
    return Find(ParseId(idText));
}

int COXObjectRegistry::SetValue(int id, const wchar_t* key, const wchar_t* value) {
    if (id <= 0)
        return 0;
    BagTable& table = Table();
    ScopedLock hold(table.lock);
    auto it = table.byId.find(id);
    if (it == table.byId.end())
        return 0;
    // The lock is still held here, so Unregister waits until the write is done.
    it->second->SetAt(key, value ? value : L"");
    return 1;
}

int COXObjectRegistry::ParseId(const wchar_t* idText) {
    if (!idText || !*idText)
        return 0;
    long long value = 0;
    for (const wchar_t* p = idText; *p; ++p) {
        if (*p < L'0' || *p > L'9')
            return 0;
        value = value * 10 + (*p - L'0');
        // Tested after each digit, so the next multiplication by 10 fits a long long: "2147483648"
        // gives 0, "007" gives 7.
        if (value > INT_MAX)
            return 0;
    }
    return static_cast<int>(value);
}
