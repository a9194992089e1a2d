#pragma once
// What an export shows of itself and how it keeps the user interface alive. The GUI
// implements it with its progress window; the CLI with lines on stderr.

#include <QString>

#include <cstdint>

class TExportHost {
  public:
    virtual ~TExportHost() = default;
    // The run has started: show the progress list, lock the controls.
    virtual void BeginExport() {}
    // One line for the progress list.
    virtual void Progress(const QString& text) = 0;
    // Let waiting user-interface events run, so the progress list repaints.
    virtual void ProcessPendingEvents() {}
    // How far the current step has come: `done` of `total` things, named by `unit` ("files written").
    virtual void Count(int64_t done, int64_t total, const QString& unit) {
        (void)done, (void)total, (void)unit;
    }
    // Closing step; runs whether or not the export got through.
    virtual void EndExport(bool completed) { (void)completed; }
};

// Writers call this once per file; it reaches the host of the export in progress, if any.
void LetPendingEventsRun();
// The count of the current step, for the host of the export in progress, if any.
void ReportCount(int64_t done, int64_t total, const QString& unit);
// Before the files of ExportTracks entry `entry` of `count`, each file written with its grouped
// copy: the files written so far, then LetPendingEventsRun.
void BeforeCharacterFiles(int64_t entry, int64_t count);

// Makes a host the current one for the lifetime of the scope.
class TExportHostScope {
  public:
    explicit TExportHostScope(TExportHost* host);
    ~TExportHostScope();
    TExportHostScope(const TExportHostScope&) = delete;
    TExportHostScope& operator=(const TExportHostScope&) = delete;

  private:
    TExportHost* previous;
};
