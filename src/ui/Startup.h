#pragma once
// The windows of the application, created in start-up order.

#include "OrnUtils.h"

#include <QObject>
#include <memory>

class TOrnPTData;
class TMainForm;
class TScenesForm;
class TControlForm;
class TCuesForm;
class TImportExcelForm;
class Tpreferencesform;

struct TAppWindows {
    // Declared first so it outlives the windows that use it.
    std::unique_ptr<IRemotePlatform> Platform;
    std::unique_ptr<TMainForm> Main;
    // Owned by the main window.
    Tpreferencesform* Preferences = nullptr;
    TScenesForm* Scenes = nullptr;
    TControlForm* Control = nullptr;
    TCuesForm* Cues = nullptr;
    TImportExcelForm* ImportExcel = nullptr;
};

// The main window first, then the secondary windows it shows; no version request yet.
// platform: the Pro Tools services (the system's when null).
TAppWindows CreateAppWindows(TOrnPTData& data, std::unique_ptr<IRemotePlatform> platform = nullptr);

// Files opened from the Finder reach the application as file-open events; they open in the main window
// once the event has been handled. Install on the QApplication.
class TFileOpenHandler : public QObject {
  public:
    explicit TFileOpenHandler(TMainForm& main) : main(main) {}
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    TMainForm& main;
};
