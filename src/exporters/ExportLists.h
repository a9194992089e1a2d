#pragma once
// The data every writer of an export shares: the filter, the eight export lists on the
// session, and the rules that name report folders and files.

#include "PTSession.h"

#include <QString>
#include <cstdint>
#include <utility>

struct TExportFilter {
    int32_t MinPriority = 0; // above 0: a cue passes when its priority is at least this
    bool UseRangeStart = false;
    QString RangeStartTC; // a cue passes when it starts no earlier
    bool UseRangeEnd = false;
    QString RangeEndTC; // a cue passes when it ends no later
};

// Reason texts, cue numbers and track order, then the eight export lists from scratch.
void PrepareExportLists(TPTSessionData& session, const TExportFilter& filter);

// The cues (not markers) of the included tracks that the filter's minimum priority alone leaves out.
int32_t CuesLeftOutByPriority(const TPTSessionData& session, const TExportFilter& filter);

// What the checker reads of an export, built as PrepareExportLists builds it: reason texts, cue
// numbers, track order and ExportTracks. The other seven lists are emptied.
void PrepareExportTracks(TPTSessionData& session, const TExportFilter& filter);

// The index in session.Tracks of the track whose clips an export entry holds (the first one's, for
// a merged entry); -1 for an entry without clips.
int32_t SourceTrack(const TPTSessionData& session, const TExportTrack& entry);

// Title, then "EP_", "REEL_", "CUT_", "VER_" parts for the fields that are set; always ends with a blank.
QString ProductionPrefix(const TPTSessionData& session);

// A composed name made safe as one file or folder name inside its parent.
QString ReportFileName(const QString& name);

// The longest file or folder name the export makes, in bytes of UTF-8: the 255 of the file
// systems of macOS and Linux, less the 7 of the temporary name (name + ".XXXXXX") that an
// atomic write and the zip writer put beside the file.
constexpr qsizetype MaxReportNameBytes = 248;

// A name's length as the file systems count it: its UTF-8 bytes, or those of its decomposed
// form (which macOS keeps) when that is longer.
qsizetype ReportNameBytes(const QString& name);

// One part of a composed report name. Variable parts (title, actor, character) may be
// shortened to fit; fixed parts never are.
struct TNamePart {
    QString Text;
    bool Variable = true;
    const char* What = ""; // "title", "actor name", ...: how a finding names the part
};

struct TFittedName {
    struct TCut {
        const char* What; // of the part
        qsizetype Bytes;  // its length before it was cut
    };
    QString Name;
    QList<TCut> CutParts; // the parts that were shortened; empty when none
};

// The parts cleaned and joined into a name that leaves `room` bytes for what a writer appends
// (its suffix) within MaxReportNameBytes. When it would not, the variable parts are cut at
// character boundaries, the longest first, and "~" and 8 hexadecimal digits of a hash of the
// whole cleaned name are appended, so two long names never become equal and the same name is
// always shortened alike.
TFittedName FitReportName(const QList<TNamePart>& parts, qsizetype room);

// The cleaned production prefix of the files of the section folders, the backup and the zip,
// shortened so that the longest of their names fits; ends with a blank.
TFittedName ReportPrefix(const TPTSessionData& session);
// The cleaned prefix + actor + " (" + character + ")" of ExportTracks entry `entry`: the name of
// its folder under "GROUPED BY CHARACTER" and the start of its per-character files, shortened
// so that the longest of them fits.
TFittedName CharacterReportName(const TPTSessionData& session, int32_t entry);
// The name of the session's export folder (empty for an empty session name).
TFittedName ExportFolderName(const TPTSessionData& session);

// The entries whose per-character reports would get the name of an earlier entry's (the file
// systems of macOS ignore letter case and Unicode normalisation), each with the first entry
// of that name: (later entry, earlier entry).
QList<std::pair<int32_t, int32_t>> ReportNameClashes(const TPTSessionData& session);

// The session's folder inside the chosen folder (the chosen folder itself for an empty session name).
QString ExportFolderPath(const TPTSessionData& session, const QString& chosenFolder);

// Creates folder/section and returns folder/section/ReportPrefix; the writer appends its report name.
QString SectionReportPath(const TPTSessionData& session, const QString& folder, const QString& section);

// Creates directory and returns the per-character file of ExportTracks entry `entry` in it.
QString TrackReportPath(const TPTSessionData& session, const QString& directory, const QString& suffix,
                        int32_t entry);

// Creates the entry's folder under "GROUPED BY CHARACTER" and returns its file there.
QString GroupedReportPath(const TPTSessionData& session, const QString& folder, const QString& suffix,
                          int32_t entry);
