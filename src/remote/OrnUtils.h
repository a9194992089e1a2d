#pragma once
// Pro Tools remote control: the platform services (running-application test, AppleScript
// runner, folder choice, web page), the script frame, the encoders of typed text and the
// keystroke lines of every command. No widgets here: the windows live in the ui layer.

#include "PTSession.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class IRemotePlatform {
  public:
    virtual ~IRemotePlatform() = default;
    virtual bool IsProToolsRunning() = 0;
    // False when the script could not be compiled or run.
    virtual bool RunAppleScript(const QString& script) = 0;
    // On confirmation folder := the chosen folder and true; on cancel folder is untouched.
    virtual bool ChooseFolder(const QString& caption, QString& folder) = 0;
    virtual void OpenWebPage(const QString& address) = 0;
};

// Without the macOS script service Pro Tools never counts as running and no script runs;
// there is no folder panel below the ui layer, and web pages open through QDesktopServices.
class TPortableRemotePlatform : public IRemotePlatform {
  public:
    bool IsProToolsRunning() override { return false; }
    bool RunAppleScript(const QString&) override { return false; }
    bool ChooseFolder(const QString&, QString&) override { return false; }
    void OpenWebPage(const QString& address) override;
};

// The macOS services on Apple platforms, the portable ones elsewhere.
std::unique_ptr<IRemotePlatform> CreateSystemRemotePlatform();

// Only the exact, case-sensitive name counts ("Pro Tools Ultimate" does not).
bool IsProToolsName(const QString& localizedName);

// Text safe inside an AppleScript string literal: backslash escaped first, then the double
// quote; control and line-break characters are dropped, as a typed name cannot hold them and
// a line break would end the script line.
QString ScriptEscaped(const QString& text);
// Escaped, stripped of leading and trailing full stops and ellipses, in double quotes.
QString ScriptQuoted(const QString& text);
// Header, the command lines (each indented by three blanks), footer, joined by line feeds.
QString ScriptText(const QStringList& commandLines);

// Lines shared by several commands, without their indent.
namespace ScriptLine {
extern const QString Rename, Copy, Esc, Wait, Enter, Group, Star, Tab, Space, NextClip, PrevClip, KeypadSlash,
    KeypadEnter;
QString Type(const QString& value); // keystroke "value"
QString Send(const QString& value); // keystroke ScriptQuoted(value)
} // namespace ScriptLine

// Command lines of the remote-control window's buttons; output is the composed clip name.
QStringList GetClipLines();
QStringList GetFirstClipLines();
QStringList GetPrevClipLines();
QStringList GetNextClipLines();
QStringList SetClipLines(const QString& output);
QStringList SetClipAndGetNextLines(const QString& output);
QStringList CreateRegionGroupLines(const QString& output);
// Command lines of the operations other windows call.
QStringList LocateLines(const QString& tc);
QStringList PlayRangeLines(const QString& inTC, const QString& outTC);
QStringList RegionGroupLines(const TRegionData& region);
QStringList MarkerLines(const TMarkerData& marker);

extern const char* const NotRunningText;
extern const char* const FailedGetClipText;
extern const char* const FailedSetClipText;
extern const char* const FailedRegionGroupText;
extern const char* const FailedLocateText;
extern const char* const FailedPlayText;
extern const char* const FailedMarkerText;

// The calling order every command shares: the running test, then one script per step,
// stopping at the first failure. Status holds what the status label shows afterwards.
class TRemoteRunner {
  public:
    explicit TRemoteRunner(IRemotePlatform& platform) : platform(platform) {}
    // False, with Status "Pro Tools isn't running", when Pro Tools is not running.
    bool Begin();
    // Runs each step's script in order; false, with Status failureText, at the first failure.
    bool Run(const QList<QStringList>& steps, const char* failureText);
    QString Status;

  private:
    IRemotePlatform& platform;
};

// What the Create PT commands send for a track: one item per clip, in clip order.
QList<TRegionData> RegionsForTrack(const TPTSessionData& model, int32_t track);
QList<TMarkerData> MarkersForTrack(const TPTSessionData& model, int32_t track);
