#pragma once
// The pre-export checker: what would go wrong in the recording room (clashing cue numbers,
// reports overwriting each other, cues without text or streamer), found on the prepared
// export lists before anything is written.

#include "ExportLists.h"

#include <QList>
#include <QString>
#include <cstdint>

enum class TCheckSeverity { Error, Warning };

struct TCheckFinding {
    TCheckSeverity Severity = TCheckSeverity::Warning;
    QString Code; // e.g. "duplicate-cue-number"; the list of codes is in ExportCheck.cpp
    QString Character;
    QString Actor;
    QString CueNumber; // empty for a finding about a whole character
    QString StartTC;
    QString Text;       // one plain sentence
    int32_t Track = -1; // index into the session's Tracks, -1 when not known
    int32_t Clip = -1;  // index into that track's Clips, -1 for a finding about the whole character
};

// Checks ExportTracks as the last PrepareExportLists (or PrepareExportTracks) left it. Findings come grouped
// by character in export order, errors first within a character, then in the track's clip order.
QList<TCheckFinding> CheckExportLists(const TPTSessionData& session);

// Prepares ExportTracks with the filter, as an export does, and checks it.
QList<TCheckFinding> CheckSession(TPTSessionData& session, const TExportFilter& filter);

int32_t CheckErrorCount(const QList<TCheckFinding>& findings);

// "N error(s), M warning(s)".
QString CheckSummaryText(const QList<TCheckFinding>& findings);

// "error" or "warning".
QString SeverityText(TCheckSeverity severity);
