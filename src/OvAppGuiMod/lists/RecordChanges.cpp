/*
 * Keeps one process-wide list of listeners and passes each published change to them in turn,
 * skipping the publisher. A separate counter tells whether code runs while at least one
 * UserRowChoice object lives. Neither is locked, so all calls belong on one thread.
 */
#include "OvAppGuiMod/lists/RecordChanges.h"

#include <algorithm>

namespace GridListCtrl {

namespace {

std::vector<IRecordChangeListener*>& Listeners() {
    static std::vector<IRecordChangeListener*> listeners;
    return listeners;
}

}  // namespace

IRecordChangeListener::~IRecordChangeListener() {
    StopListeningRecordChanges(this);
}

bool RecordChange::Names(int recordId) const {
    return std::find(recordIds.begin(), recordIds.end(), recordId) != recordIds.end();
}

void ListenRecordChanges(IRecordChangeListener* listener) {
    std::vector<IRecordChangeListener*>& listeners = Listeners();
    if (listener && std::find(listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back(listener);
}

void StopListeningRecordChanges(IRecordChangeListener* listener) {
    std::vector<IRecordChangeListener*>& listeners = Listeners();
    listeners.erase(std::remove(listeners.begin(), listeners.end(), listener), listeners.end());
}

void PublishRecordChange(const RecordChange& change, const IRecordChangeListener* source) {
    // Only a Database change may come without a resource id; for the other kinds an id below 1
    // drops the change silently.
    if (change.resId < 1 && change.kind != RecordChange::Kind::Database)
        return;
    // A listener may stop (its window closed by what another one ran) while the change is told.
    const std::vector<IRecordChangeListener*> told = Listeners();
    for (IRecordChangeListener* listener : told) {
        // The live list is read again for each listener, since the copy may still hold a pointer
        // whose object is gone.
        const std::vector<IRecordChangeListener*>& now = Listeners();
        if (listener != source && std::find(now.begin(), now.end(), listener) != now.end())
            listener->OnRecordsChanged(change);
    }
}

namespace {
// A count rather than a flag: with nested choices the answer stays true until the outermost one
// ends.
int g_userRowChoices = 0;
}

UserRowChoice::UserRowChoice() {
    ++g_userRowChoices;
}

UserRowChoice::~UserRowChoice() {
    --g_userRowChoices;
}

bool IsUserRowChoice() {
    return g_userRowChoices > 0;
}

}  // namespace GridListCtrl
