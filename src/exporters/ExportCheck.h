#pragma once
// The pre-export checker: what would go wrong in the recording room (clashing cue numbers,
// reports overwriting each other, cues without text or streamer), found on the prepared
// export lists before anything is written. It reads the export switches as the export does:
// an error is what the export cannot write as asked; a warning is paperwork it writes but a
// supervisor should look at.

#include "ExportLists.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>

enum class TCheckSeverity { Error, Warning };

struct TCheckFinding {
    TCheckSeverity Severity = TCheckSeverity::Warning;
    QString Code; // one of CheckCodes()
    QString Character;
    QString Actor;
    QString CueNumber; // empty for a finding about a whole character or the session
    QString StartTC;
    QString Text;       // one plain sentence
    int32_t Track = -1; // index into the session's Tracks, -1 for a finding about the session
    int32_t Clip = -1;  // index into that track's Clips, -1 for a finding about the whole character
};

struct TCheckCode {
    const char* Code;
    TCheckSeverity Severity;
    const char* Meaning; // a short phrase for the summary
};

// Every code the checker gives, errors first, in the order of the summaries.
const QList<TCheckCode>& CheckCodes();

// Checks ExportTracks as the last PrepareExportLists (or PrepareExportTracks) left it. Findings
// about the session come first, then grouped by character in export order, errors first within
// a character, then in the track's clip order.
QList<TCheckFinding> CheckExportLists(const TPTSessionData& session);

// Prepares ExportTracks with the filter, as an export does, and checks it.
QList<TCheckFinding> CheckSession(TPTSessionData& session, const TExportFilter& filter);

int32_t CheckErrorCount(const QList<TCheckFinding>& findings);

// "N error(s), M warning(s)".
QString CheckSummaryText(const QList<TCheckFinding>& findings);

// The number of findings of each code that has any, in the order of CheckCodes.
struct TCheckCount {
    QString Code;
    TCheckSeverity Severity;
    int32_t Count;
};
QList<TCheckCount> CheckCounts(const QList<TCheckFinding>& findings);

// The findings whose code is one of codes.
QList<TCheckFinding> FindingsWithCodes(const QList<TCheckFinding>& findings, const QStringList& codes);

// "error" or "warning".
QString SeverityText(TCheckSeverity severity);

// The text with every control character and every half of a broken UTF-16 pair written as
// <U+XXXX>, so that a message shows what it is about.
QString VisibleText(const QString& text);
