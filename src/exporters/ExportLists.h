#pragma once
// The data every writer of an export shares: the filter, the eight export lists on the
// session, and the rules that name report folders and files.

#include "PTSession.h"

#include <QString>
#include <cstdint>

struct TExportFilter {
    int32_t MinPriority = 0; // a cue passes when its priority is at least this
    bool UseRangeStart = false;
    QString RangeStartTC; // a cue passes when it starts no earlier
    bool UseRangeEnd = false;
    QString RangeEndTC; // a cue passes when it ends no later
};

// Reason texts, cue numbers and track order, then the eight export lists from scratch.
void PrepareExportLists(TPTSessionData& session, const TExportFilter& filter);

// What the checker reads of an export, built as PrepareExportLists builds it: cue numbers, track
// order and ExportTracks. The other seven lists are emptied.
void PrepareExportTracks(TPTSessionData& session, const TExportFilter& filter);

// The index in session.Tracks of the track whose clips an export entry holds (the first one's, for
// a merged entry); -1 for an entry without clips.
int32_t SourceTrack(const TPTSessionData& session, const TExportTrack& entry);

// Title, then "EP_", "REEL_", "CUT_", "VER_" parts for the fields that are set; always ends with a blank.
QString ProductionPrefix(const TPTSessionData& session);

// A composed name made safe as one file or folder name inside its parent.
QString ReportFileName(const QString& name);

// The session's folder inside the chosen folder (the chosen folder itself for an empty session name).
QString ExportFolderPath(const TPTSessionData& session, const QString& chosenFolder);

// Creates folder/section and returns folder/section/F(prefix); the writer appends its report name.
QString SectionReportPath(const TPTSessionData& session, const QString& folder, const QString& section);

// Creates directory and returns the per-character file of ExportTracks entry `entry` in it.
QString TrackReportPath(const TPTSessionData& session, const QString& directory, const QString& suffix,
                        int32_t entry);

// Creates the entry's folder under "GROUPED BY CHARACTER" and returns its file there.
QString GroupedReportPath(const TPTSessionData& session, const QString& folder, const QString& suffix,
                          int32_t entry);
