#pragma once
#include <QStringList>

// Each command takes its arguments from the command name on and returns the exit status.
int RunInspect(const QStringList& args);
int RunPtxBlocks(const QStringList& args);
