#pragma once
// The export run: from a loaded session, the whole report folder the recording stage works from.

#include "ExportHost.h"
#include "ExportLists.h"

#include <QString>

// The status text of a finished export.
extern const char* const ExportCompletedText;

// What the switches of the run will write, from the preferences as they stand.
struct TExportSwitches {
    bool Midi;           // MIDI files (the switch, and one of the files' tracks)
    bool Json;           // the backup
    bool Pdf;            // any PDF
    bool MasterPdf;      // the summary and list PDFs
    bool CharacterFiles; // files named after a character
    bool ListFiles;      // files named with the production prefix: the section lists, backup and zip

    static TExportSwitches Read();
};

// "The reports of A (a) and of B (b) get the same file name ...", for two ExportTracks
// entries of ReportNameClashes.
QString ReportNameClashText(const TPTSessionData& session, int32_t entry, int32_t earlier);

// Creates the session's export folder inside chosenFolder, prepares the export lists with
// the filter, runs every writer whose switch is on in the fixed order, reporting each step
// to the host, and zips the folder. Returns the export folder. Two characters whose reports
// would overwrite each other end the run before a report is written. An error ends the run at its
// step and propagates after the host's closing step; files already written stay.
QString ExportSession(TPTSessionData& session, const QString& chosenFolder, const TExportFilter& filter,
                      TExportHost& host);
