#pragma once
// The change list as people read it: counts, one row per change, the text `diff` prints and the
// export writes, and its JSON form (`diff --json`, and the backup's "Changes").

#include "ChangeList.h"

#include <nlohmann/json.hpp>

#include <QList>
#include <QString>

struct TChangeCounts {
    int32_t Unchanged = 0, Moved = 0, Changed = 0, Added = 0, Removed = 0;
    int32_t TrackChanges = 0; // renamed, actor, tag, track added or removed
    int32_t Conflicts = 0;    // cue fields and track fields both versions set differently
    TChangeCounts& operator+=(const TChangeCounts& o);
    bool operator==(const TChangeCounts&) const = default;
};
TChangeCounts CountChanges(const TCharacterChanges& group);
TChangeCounts CountChanges(const TChangeList& list);
// Whether anything but unchanged cues is listed.
bool HasChanges(const TChangeList& list);

// "33 unchanged, 1 moved, 2 added, 1 conflict": the counts that are not 0, unchanged always.
QString CountsText(const TChangeCounts& counts);

QString CueChangeText(TCueChangeKind kind);     // "moved", "changed", "added", "removed"
QString TrackChangeText(TTrackChangeKind kind); // "renamed", "actor", "tag", "track added", "track removed"
// The heading of a character's changes: "Character (Actor)".
QString CharacterHeading(const TCharacterChanges& group);
// What changed in one cue: the fields, old -> new; the move; the line of an added or removed cue.
QString WhatChanged(const TCueChange& change);

// One line of the change list, as the window, the text and the PDF show it.
struct TChangeRow {
    QString Change;
    QString Character; // CharacterHeading
    QString CueNumber;
    QString OldTC; // start timecodes
    QString NewTC;
    QString What;
    bool Conflict = false;
    int32_t Track = -1; // in the newer version; -1 for a removed track
    int32_t Clip = -1;  // in the newer version; -1 for a track change or a removed cue
};
QList<TChangeRow> ChangeRows(const TCharacterChanges& group);
QList<TChangeRow> ChangeRows(const TChangeList& list);

// The text `diff` prints: a title, the totals, then per character with a change its counts and
// one line per change.
QString ChangeListText(const TChangeList& list);

nlohmann::ordered_json ChangeListJson(const TChangeList& list);
// The list back from its JSON form; members missing or of the wrong type read as empty.
TChangeList ChangeListFromJson(const nlohmann::ordered_json& json);
