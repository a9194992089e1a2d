#pragma once
// Standard MIDI Files (format 1) per character for the recording room: cue markers,
// streamer notes and sysex, count-off beeps and text cues, timed from the session start.

#include "PTSession.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Writes the MIDI folder of an export into exportFolder: the session-info text once and,
// for every entry of ExportTracks, its .mid file and the grouped copy. Errors propagate
// as ELooplineError.
void WriteMidiFiles(TPTSessionData& session, const QString& exportFolder);

// Whether the MIDI preferences enable one of the files' tracks, so that WriteMidiFiles writes files.
bool MidiTracksOn();

// The bytes of the .mid file of ExportTracks entry `entry`, with the current preferences.
QByteArray MidiFileBytes(const TPTSessionData& session, int32_t entry);

// Whether a cue's MIDI file gives it its streamer and its count-off.
struct TMidiCueTiming {
    bool Streamer = false;
    bool CountOff = false;
    // When not: the cue (index in the entry) whose streamer or count-off is still running,
    // -1 when it is the session start that is too close.
    int32_t StreamerBlockedBy = -1;
    int32_t CountOffBlockedBy = -1;
    // The start times of the cue's supplementary lines that get no streamer of their own: all of
    // them when the cue has none, else those too close to the streamer before.
    QStringList DroppedSuppCues;
};

struct TMidiCueTimings {
    bool StreamerTrack = false; // the files have a streamer track
    bool CountOffTrack = false; // and a count-off track
    QList<TMidiCueTiming> Cues; // per cue of the entry, in list order
};

// The streamer and count-off decisions the writer makes for ExportTracks entry `entry`, with
// the current preferences.
TMidiCueTimings MidiCueTimings(const TPTSessionData& session, int32_t entry);

// The bytes of "MIDI SESSION INFO.txt".
QByteArray MidiSessionInfoBytes(const TPTSessionData& session);
