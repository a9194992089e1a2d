#pragma once
// The change-list report of a session numbered against an earlier version: what changed since
// the paperwork of that version, so the stage and the actors see what to record again. A text
// list and a "CHANGE LIST" PDF for the whole session, and a PDF per exported character with a
// change, drawn with the cue sheets' fonts, header and footer.

#include "ExportPDF.h"

// The session's change list with the numbers and names its tracks carry now.
TChangeList CurrentChangeList(const TPTSessionData& session);

class TChangesExport {
  public:
    explicit TChangesExport(const TPTSessionData& session) : session(session) {}

    // Writes every file of the report into the export folder (after PrepareExportLists).
    void WriteChangeList(const QString& folder);

    // One PDF: the groups given, each from a new page ("CHANGE LIST" pages numbered through);
    // `character`, for the report of one character, names it in the document title.
    QByteArray RenderChangeList(const QList<TCharacterChanges>& groups, const QString& heading,
                                const TTrackHeader* character = nullptr) const;

  private:
    const TPTSessionData& session;
};
