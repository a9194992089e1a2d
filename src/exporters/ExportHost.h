#pragma once
// What an export shows of itself and how it keeps the user interface alive. The GUI
// implements it with its progress window; the CLI with lines on stderr.

#include <QString>

class TExportHost {
  public:
    virtual ~TExportHost() = default;
    // The run has started: show the progress list, lock the controls.
    virtual void BeginExport() {}
    // One line for the progress list.
    virtual void Progress(const QString& text) = 0;
    // Let waiting user-interface events run, so the progress list repaints.
    virtual void ProcessPendingEvents() {}
    // Closing step; runs whether or not the export got through.
    virtual void EndExport(bool completed) { (void)completed; }
};

// Writers call this once per file; it reaches the host of the export in progress, if any.
void LetPendingEventsRun();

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
