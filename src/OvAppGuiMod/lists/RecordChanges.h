// Records changed by one window of the process, heard by the other windows that show them: a
// record deleted in one record page's grid, or saved from a card, a grid or the record's fields,
// reaches the record lists of the same sheet (which read their rows again, a search keeping its
// filter) and the read views and record fields showing that record (emptied when it was deleted,
// read again when it changed). Without it a second page on the same sheet kept showing a record
// that was gone or its old values.
//
// Thread safety: GUI thread only; windows publish and listen there.
#pragma once

#include <vector>

namespace GridListCtrl {

struct RecordChange {
    // Fields: the sheet's fields were added, changed, moved or removed; its record lists and
    // record fields take their columns again. Database: the application database was connected
    // anew (maybe another one): every list reads its rows again, every tree its nodes, and a record
    // shown is dropped (resId and the ids are not used). ReadAgain: a list of the sheet read its
    // rows again from the database (its timer, 刷新 or the end of a run), where other clients may
    // have changed or deleted records; a read view of the sheet reads its record again and shows
    // it when it changed (the ids are not used; the lists do nothing). Unread: a row of the sheet
    // was chosen in a list whose acts could not run or read (the communication server did not
    // answer): the read views and record fields of the sheet show no record but say it cannot be
    // read now, so none shows a record other than the one chosen (the ids: the one chosen).
    enum class Kind { Changed, Deleted, Fields, Database, ReadAgain, Unread };
    Kind kind = Kind::Changed;
    // The resource template (a sheet's id) and its position, as the windows name them.
    int resId = 0;
    int resPosition = 0;
    // The records; empty for records not known by id (a new one).
    std::vector<int> recordIds;

    bool Names(int recordId) const;
};

class IRecordChangeListener {
public:
    virtual ~IRecordChangeListener();
    virtual void OnRecordsChanged(const RecordChange& change) = 0;
};

// A listener hears every change published after it starts listening, until it stops (at the
// latest in its destructor); one that stops while a change is told is not told it any more.
void ListenRecordChanges(IRecordChangeListener* listener);
void StopListeningRecordChanges(IRecordChangeListener* listener);
// Tells every listener but source (null: all), in the order they started listening.
void PublishRecordChange(const RecordChange& change, const IRecordChangeListener* source);

// Held while the acts of a row the user chose (a click, keys, a delete) run, not those of a list
// that read its rows again: a window following the list asks before it drops what was typed.
class UserRowChoice {
public:
    UserRowChoice();
    ~UserRowChoice();
    UserRowChoice(const UserRowChoice&) = delete;
    UserRowChoice& operator=(const UserRowChoice&) = delete;
};
bool IsUserRowChoice();

}  // namespace GridListCtrl
