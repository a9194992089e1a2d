#pragma once
// A platform that records scripts instead of running them, for the remote-control tests.

#include "OrnUtils.h"

#include <functional>

class TRecordingPlatform : public IRemotePlatform {
  public:
    bool running = true;
    int failAt = 0;                            // the run that fails, 1-based; 0 none
    std::function<void(const QString&)> onRun; // what Pro Tools would do (e.g. fill the clipboard)
    QStringList scripts;
    bool IsProToolsRunning() override { return running; }
    bool RunAppleScript(const QString& script) override {
        scripts.append(script);
        if (onRun) onRun(script);
        return int(scripts.size()) != failAt;
    }
    bool ChooseFolder(const QString&, QString&) override { return false; }
    void OpenWebPage(const QString&) override {}
};
