/*
 * Keeps (builder, cookie) pairs under integer ids in one process-wide table, which registration,
 * lookup and removal each reach through Table() and use under its mutex. A lookup copies the pair
 * out, so its caller runs the builder with the lock already released.
 */
#include "OrvoCmnDll/foundation/OXActCtxBuilders.h"

#include <map>
#include <mutex>
#include <utility>

#include "OrvoPlatform/core/Sync.h"

namespace {

struct BuilderTable {
    BasicLock<std::mutex> lock;
    int next GUARDED_BY(lock) = 0;
    std::map<int, std::pair<ACTCTXBUILDER, uintptr_t>> byId GUARDED_BY(lock);
};

BuilderTable& Table() {
    static BuilderTable* table = new BuilderTable;  // lives to the end of the process
    return *table;
}

}  // namespace

int RegisterActCtxBuilder(ACTCTXBUILDER builder, uintptr_t cookie) {
    if (!builder)
        return 0;
    BuilderTable& table = Table();
    ScopedLock hold(table.lock);
    for (const auto& [id, entry] : table.byId) {
        if (entry.first == builder && entry.second == cookie)
            return id;
    }
    // The counter only grows and removal leaves it alone, so a stale id never reaches a later
    // pair: register, remove, register gives 1, then 2.
    int id = ++table.next;
    table.byId[id] = {builder, cookie};
    return id;
}

bool LookupActCtxBuilder(int id, ACTCTXBUILDER& builder, uintptr_t& cookie) {
    BuilderTable& table = Table();
    ScopedLock hold(table.lock);
    auto it = table.byId.find(id);
    if (it == table.byId.end())
        return false;
    builder = it->second.first;
    cookie = it->second.second;
    return true;
}

void RemoveActCtxBuilder(int id) {
    BuilderTable& table = Table();
    ScopedLock hold(table.lock);
    table.byId.erase(id);
}
