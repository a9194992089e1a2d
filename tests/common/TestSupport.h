#pragma once
// Shared by the test executables: preferences in a throw-away INI file, temp folders.

#include "OrnPrefs.h"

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
// Every file below folder, relative to it, sorted.
QStringList FilesBelow(const QString& folder);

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
