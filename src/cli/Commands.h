#pragma once
#include <QStringList>

struct TCliOptions;
struct TExportFilter;
struct TCheckFinding;

// Each command takes its arguments from the command name on and returns the exit status.
int RunInspect(const QStringList& args);
int RunBackup(const QStringList& args);
int RunExport(const QStringList& args);
int RunPtxBlocks(const QStringList& args);
int RunCheck(const QStringList& args);
int RunDiff(const QStringList& args);

// The export filter of --min-priority, --range-start and --range-end.
TExportFilter FilterFromOptions(const TCliOptions& options);

// The checker's findings grouped by character, with a closing count line.
QString CheckReportText(const QList<TCheckFinding>& findings);

// The backup file name for a requested path: ".json" forced as the Backup command does.
QString BackupFilePath(const QString& path);
