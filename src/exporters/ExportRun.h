#pragma once
// The export run: from a loaded session, the whole report folder the recording stage works from.

#include "ExportHost.h"
#include "ExportLists.h"

#include <QString>

// The status text of a finished export.
extern const char* const ExportCompletedText;

// Creates the session's export folder inside chosenFolder, prepares the export lists with
// the filter, runs every writer whose switch is on in the fixed order, reporting each step
// to the host, and zips the folder. Returns the export folder. An error ends the run at its
// step and propagates after the host's closing step; files already written stay.
QString ExportSession(TPTSessionData& session, const QString& chosenFolder, const TExportFilter& filter,
                      TExportHost& host);
