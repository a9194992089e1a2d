#pragma once
// What every loopline-cli command shares: options, preferences, opening the session.

#include "PTSession.h"

#include <QString>
#include <QStringList>
#include <map>
#include <optional>

enum TExitStatus {
    ExitDone = 0,
    ExitWriteFailed = 1,
    ExitUnreadable = 2,
    ExitUnknownFormat = 3,
    ExitCancelled = 4,
    ExitCheckFailed = 5,
    ExitVersionsDiffer = 6,
    ExitUsage = 64,
};

// Thrown for a bad command line; main prints it with the usage hint and exits 64.
struct EUsage {
    QString Message;
};

struct TCliOptions {
    QString Command;
    QString File;      // the first of Files
    QStringList Files; // the files named, in order
    QString Select = "all";
    QString SettingsPath;
    QList<std::pair<QString, QString>> Prefs;
    QStringList Columns;
    bool Quiet = false;
    // Command options by name (without the leading dashes); flags map to "".
    std::map<QString, QString> Extra;

    bool Has(const QString& name) const { return Extra.count(name) > 0; }
    QString Value(const QString& name) const {
        auto it = Extra.find(name);
        return it == Extra.end() ? QString() : it->second;
    }
};

// Parses "COMMAND FILE [options]" (with files > 1, that many FILEs). valueOptions and
// flagOptions name the command's own options; anything else unknown is a usage error.
TCliOptions ParseCommandLine(const QStringList& args, const QStringList& valueOptions,
                             const QStringList& flagOptions, int files = 1);

// Installs the preferences store chosen by --settings / LOOPLINE_SETTINGS with the --pref overrides.
void InstallPrefs(const TCliOptions& options);

// Loads (or restores) the file, numbers all cues and applies --select, as the GUI's Open
// does. Returns the load result (0..3); on failure prints the reason and sets exitStatus.
uint8_t OpenSession(TPTSessionData& session, const TCliOptions& options, int& exitStatus);

// Opens an earlier version of the session to compare with or number against (the preferences
// stay as they were). Returns false after printing the reason and setting exitStatus.
bool OpenOtherVersion(TPTSessionData& session, const QString& path, const TCliOptions& options,
                      int& exitStatus);

// With --keep-numbers OLD: numbers the session against OLD and carries its annotations over.
// Returns false after printing the reason and setting exitStatus.
bool KeepNumbersOption(TPTSessionData& session, const TCliOptions& options, int& exitStatus);

// A step of long work: the text of the updating line when stderr is a terminal, else a line of its own.
void ShowStep(const QString& line);

// Prints "loopline-cli: <message>" to stderr.
void PrintError(const QString& message);
void PrintOut(const QString& text);
