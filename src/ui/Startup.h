#pragma once
// The windows of the application, created in start-up order.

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
