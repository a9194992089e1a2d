#pragma once
// The session backup: the whole model as one JSON document, and the way back.

#include "PTSession.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>

// The document for the current model, in its exact text form.
QByteArray JSONBackupText(const TPTSessionData& session, const std::function<void()>& letEventsRun = {});

// Writes the backup to path, replacing it atomically; then the model counts as saved.
// A file that cannot be written, or a session without a usable frame rate (its backup could
// not be reopened), throws ELooplineError naming the file.
void WriteJSONBackup(TPTSessionData& session, const QString& path,
                     const std::function<void()>& letEventsRun = {});

// Rebuilds the model from a backup file. Returns 1 when the backup held a session ("Session
// Info"); it counts as loaded when it also held a track. Returns 2 when it held none (the model
// is then empty or partial and not loaded). A file that cannot be read, that the JSON parser
// rejects or that holds an unusable header value throws ELooplineError naming the file and the
// cause; the model is left as it was in that case.
uint8_t RestoreJSONBackup(TPTSessionData& session, const QString& path);

// The same from a document already in memory; fileName only names it in messages.
uint8_t RestoreJSONBackupData(TPTSessionData& session, const QByteArray& data, const QString& fileName);
