#pragma once
// The windows of the application, created in start-up order.

#include "OrnUtils.h"

#include <memory>

class TOrnPTData;
class TMainForm;
class TScenesForm;
class TControlForm;
class TCuesForm;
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
};

// The main window first, then the secondary windows it shows; no version request yet.
// platform: the Pro Tools services (the system's when null).
TAppWindows CreateAppWindows(TOrnPTData& data, std::unique_ptr<IRemotePlatform> platform = nullptr);
