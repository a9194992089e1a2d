#pragma once
// Standard MIDI Files (format 1) per character for the recording room: cue markers,
// streamer notes and sysex, count-off beeps and text cues, timed from the session start.

#include "PTSession.h"

#include <QByteArray>
#include <QString>

// Writes the MIDI folder of an export into exportFolder: the session-info text once and,
// for every entry of ExportTracks, its .mid file and the grouped copy. Errors propagate
// as ELooplineError.
void WriteMidiFiles(TPTSessionData& session, const QString& exportFolder);

// The bytes of the .mid file of ExportTracks entry `entry`, with the current preferences.
QByteArray MidiFileBytes(const TPTSessionData& session, int32_t entry);

// The bytes of "MIDI SESSION INFO.txt".
QByteArray MidiSessionInfoBytes(const TPTSessionData& session);
