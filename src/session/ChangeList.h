#pragma once
// What changed between two versions of a session, grouped by character: what `diff` prints, the
// change-list window shows and an export writes when the numbers of an earlier version are kept.
// Plain records; the comparison that makes them is in src/conform.

#include <QList>
#include <QString>
#include <cstdint>

enum class TCueChangeKind : uint8_t { Moved, Changed, Added, Removed };
enum class TTrackChangeKind : uint8_t { Renamed, ActorChanged, TagChanged, Added, Removed };

// One field of a matched cue that differs, with its value in each version (as the reports show it).
struct TFieldChange {
    QString Field; // "text", "note", "priority", "ADD", "TBW", "flag", "reasons", "length", "actor", ...
    QString OldValue;
    QString NewValue;
    // Both versions set this annotation, differently: the newer one's stands.
    bool Conflict = false;
    bool operator==(const TFieldChange&) const = default;
};

struct TCueChange {
    TCueChangeKind Kind = TCueChangeKind::Changed;
    QString CueNumber;    // on the newer version's paperwork; the older one's for a removed cue
    QString OldCueNumber; // the older version's number (empty for an added cue)
    QString OldStartTC, OldEndTC;
    QString NewStartTC, NewEndTC;
    QString Text;             // the line: the newer one's, the older one's for a removed cue
    int32_t OffsetFrames = 0; // new start - old start, in frames of the newer version
    QString OffsetTC;         // the same as a signed timecode ("+00:00:01:00"), empty when 0
    QList<TFieldChange> Fields;
    int32_t OldClip = -1; // clip index in the older version's track, -1 for an added cue
    int32_t NewClip = -1; // clip index in the newer version's track, -1 for a removed cue
    bool operator==(const TCueChange&) const = default;
};

struct TTrackChange {
    TTrackChangeKind Kind = TTrackChangeKind::Renamed;
    QString OldValue;
    QString NewValue;
    bool Conflict = false; // both versions corrected the field, differently: the newer one's stands
    bool operator==(const TTrackChange&) const = default;
};

// One character: a track of the newer version and the track of the older one it matches.
struct TCharacterChanges {
    QString Character; // the newer version's; the older one's for a removed track
    QString Actor;
    int32_t OldTrack = -1; // track index in the older version, -1 for an added track
    int32_t NewTrack = -1; // track index in the newer version, -1 for a removed track
    int32_t Unchanged = 0; // matched cues without any change
    QList<TTrackChange> TrackChanges;
    QList<TCueChange> Cues; // by time
    bool operator==(const TCharacterChanges&) const = default;
};

struct TChangeList {
    QString OldVersion; // the versions compared, as named to the comparison
    QString NewVersion;
    QList<TCharacterChanges> Characters; // the newer version's track order, then removed tracks
    bool operator==(const TChangeList&) const = default;
};
