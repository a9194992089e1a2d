#pragma once
// One CMX 3600 style edit decision list per character of the export.

#include "PTSession.h"

#include <QString>

struct TCueInfo {
    QString Reel;
    QString SourceIn;
    QString SourceOut;
    QString RecordIn;
    QString RecordOut;
};

class TEDLExport {
  public:
    explicit TEDLExport(TPTSessionData& session) : session(session) {}

    // EDL/<character>.edl for every entry of ExportTracks, copied into its grouped folder.
    void WriteEDLFiles(const QString& exportFolder);

    static TCueInfo CueInfo(const TClipData& cue);
    // The whole text of entry `entry`'s list.
    QString EDLText(int32_t entry) const;

  private:
    TPTSessionData& session;
};
