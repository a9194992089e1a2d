#pragma once
// The windows of the application, created in start-up order.

#include <QObject>
#include <memory>

class TOrnPTData;
class TMainForm;
class TScenesForm;
class TImportExcelForm;
class Tpreferencesform;

struct TAppWindows {
    std::unique_ptr<TMainForm> Main;
    // Owned by the main window.
    Tpreferencesform* Preferences = nullptr;
    TScenesForm* Scenes = nullptr;
    TImportExcelForm* ImportExcel = nullptr;
};

// The main window first, then the secondary windows it shows; no version request yet.
TAppWindows CreateAppWindows(TOrnPTData& data);

// Files opened from the Finder reach the application as file-open events; they open in the main window
// once the event has been handled. Install on the QApplication.
class TFileOpenHandler : public QObject {
  public:
    explicit TFileOpenHandler(TMainForm& main) : main(main) {}
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    TMainForm& main;
};
