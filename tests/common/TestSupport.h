#pragma once
// Shared by the test executables: preferences in a throw-away INI file, temp folders, runs of
// loopline-cli.

#include "OrnPrefs.h"

#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Installs fresh preferences backed by an INI file in a temporary folder for one test.
class TTempPrefs {
  public:
    TTempPrefs();
    ~TTempPrefs();
    TPrefs& operator*() { return Prefs(); }
    TPrefs* operator->() { return &Prefs(); }
    QString IniPath() const;
    QString Dir() const { return dir.path(); }

  private:
    QTemporaryDir dir;
};

// Writes bytes to a file in dir and returns its path.
QString WriteFile(const QString& dir, const QString& name, const QByteArray& bytes);
QByteArray ReadFileBytes(const QString& path);
// Every file below folder, hidden ones too, relative to it, sorted.
QStringList FilesBelow(const QString& folder);

// loopline-cli run as a process.
struct TCliRun {
    int Exit = -1;         // -1 when the process crashed or did not finish
    bool Finished = false; // it ended before the time-out
    QString Out, Err;
};
// Runs loopline-cli with args and waits up to two minutes for it. A settingsIni that is not
// empty becomes its preferences store through LOOPLINE_SETTINGS; otherwise the environment is
// this process's own.
TCliRun RunCli(const QStringList& args, const QString& settingsIni = {});

#if defined(Q_OS_UNIX)
// Lowers the process's file-size limit while it lives, so that writes past it fail with
// "File too large" as on a full disk (the signal such a write raises is ignored meanwhile).
class TFileSizeLimit {
  public:
    explicit TFileSizeLimit(long long bytes);
    ~TFileSizeLimit();

  private:
    long long oldLimit;
    void (*oldHandler)(int);
};
#endif
