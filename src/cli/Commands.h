#pragma once
#include <QStringList>

// Each command takes its arguments from the command name on and returns the exit status.
int RunInspect(const QStringList& args);
int RunBackup(const QStringList& args);
int RunExport(const QStringList& args);
int RunPtxBlocks(const QStringList& args);

// The backup file name for a requested path: ".json" forced as the Backup command does.
QString BackupFilePath(const QString& path);
