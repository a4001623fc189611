#include "OvAppGuiMod/lists/RecordChanges.h"

#include <algorithm>
#include <utility>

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
    if (change.resId < 1 && change.kind != RecordChange::Kind::Database)
        return;
    // A listener may stop (its window closed by what another one ran) while the change is told.
    const std::vector<IRecordChangeListener*> told = Listeners();
    for (IRecordChangeListener* listener : told) {
        const std::vector<IRecordChangeListener*>& now = Listeners();
        if (listener != source && std::find(now.begin(), now.end(), listener) != now.end())
            listener->OnRecordsChanged(change);
    }
}

namespace {
int g_userRowChoices = 0;
std::function<bool(std::function<void()>)> g_turnEnd;
unsigned g_turn = 1;
bool g_turnEndAsked = false;
}  // namespace

void SetChangeTurnEnd(std::function<bool(std::function<void()>)> runAfter) {
    g_turnEnd = std::move(runAfter);
    g_turnEndAsked = false;
    ++g_turn;
}

unsigned CurrentChangeTurn() {
    if (!g_turnEnd)
        return 0;
    if (!g_turnEndAsked) {
        const unsigned turn = g_turn;
        g_turnEndAsked = g_turnEnd([turn] {
            if (g_turn == turn) {
                ++g_turn;
                g_turnEndAsked = false;
            }
        });
        if (!g_turnEndAsked)
            return 0;
    }
    return g_turn;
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
