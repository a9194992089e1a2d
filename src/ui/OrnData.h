#pragma once
// The application data module: owns the one session model for the whole run.

#include "PTSession.h"

#include <QString>
#include <memory>

class TEditHistory;
class TPtslLink;

class TOrnPTData {
  public:
    // Creates the model and gives it the reason names and the default supervisor.
    TOrnPTData();
    ~TOrnPTData();
    TOrnPTData(const TOrnPTData&) = delete;
    TOrnPTData& operator=(const TOrnPTData&) = delete;

    QString AppVersion;
    bool MultiSession = false;
    std::unique_ptr<TPTSessionData> Session;
    // Undo and redo of the edits made in the track grid and the cue window.
    std::unique_ptr<TEditHistory> History;
    // The scripting-server link to the running Pro Tools, shared by every window.
    std::unique_ptr<TPtslLink> ProToolsLink;
};

// Caption of the main window for a version text ("Loopline" alone when it is empty).
QString MainCaption(const QString& appVersion);
