#include "OrvoCmnDll/foundation/OXRowSpares.h"

#include <typeinfo>
#include <vector>

namespace {

constexpr size_t kMaxRows = 32;
// Characters of room, keys and values together, above which a row is not kept.
constexpr size_t kMaxRowRoom = 2048;

struct Spares {
    std::vector<COXObject*> rows;
    ~Spares() {
        for (COXObject* row : rows)
            delete row;
    }
};

// Trivially destroyed, so that a set emptied while the thread ends finds them gone.
thread_local Spares* t_spares = nullptr;
thread_local bool t_ended = false;

struct SparesOwner {
    ~SparesOwner() {
        delete t_spares;
        t_spares = nullptr;
        t_ended = true;
    }
};

Spares* ThreadSpares() {
    if (!t_spares && !t_ended) {
        thread_local SparesOwner owner;
        t_spares = new Spares;
        t_spares->rows.reserve(kMaxRows);
    }
    return t_spares;
}

bool Small(const COXObject& row) {
    size_t room = 0;
    row.ForEach([&room](const CString& key, const CString& value) {
        room += key.str().capacity() + value.str().capacity();
    });
    return room <= kMaxRowRoom;
}

}  // namespace

namespace OXRowSpares {

std::unique_ptr<COXObject> Take() {
    Spares* spares = t_spares;
    if (!spares || spares->rows.empty())
        return nullptr;
    std::unique_ptr<COXObject> row(spares->rows.back());
    spares->rows.pop_back();
    return row;
}

void Give(COXObject* row) {
    if (!row)
        return;
    std::unique_ptr<COXObject> owned(row);
    if (typeid(*row) != typeid(COXObject))
        return;
    Spares* spares = ThreadSpares();
    if (!spares || spares->rows.size() >= kMaxRows || !Small(*row))
        return;
    spares->rows.push_back(owned.release());
}

}  // namespace OXRowSpares
