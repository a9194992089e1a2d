#pragma once
// The session backup: the whole model as one JSON document, and the way back.

#include "PTSession.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

// What a backup is written from: the model's header and lists, and the reason names of the
// preferences. Qt's lists share their data until one side changes, so taking one is cheap, and
// it stays as it was while the model is edited: another thread may write it.
struct TBackupSnapshot {
    TSessionData Info;
    QList<TSceneData> Scenes;
    QList<TTrackData> Tracks;
    QList<TErrorLine> Problems;
    QList<TMarkerData> Markers;
    std::array<QString, ReasonCount + 1> ReasonNames; // 1..20, the preferences "ADRReason1".. as they were
    TChangeList Changes;
};
// On the thread that owns the model and the preferences.
TBackupSnapshot BackupSnapshot(const TPTSessionData& session);

// The document for the current model, in its exact text form.
QByteArray JSONBackupText(const TPTSessionData& session, const std::function<void()>& letEventsRun = {});
// The same for a snapshot; any thread.
QByteArray JSONBackupText(const TBackupSnapshot& snapshot, const std::function<void()>& letEventsRun = {});

// Writes the backup to path, replacing it atomically; then the model counts as saved.
// A file that cannot be written, or a session without a usable frame rate (its backup could
// not be reopened), throws ELooplineError naming the file.
void WriteJSONBackup(TPTSessionData& session, const QString& path,
                     const std::function<void()>& letEventsRun = {});
// The same for a snapshot, leaving the model alone; any thread.
void WriteJSONBackup(const TBackupSnapshot& snapshot, const QString& path,
                     const std::function<void()>& letEventsRun = {});

// Rebuilds the model from a backup file. Returns 1 when the backup held a session ("Session
// Info"); it counts as loaded as it was saved ("Loaded"), or, in a backup without that member,
// when it also held a track. Returns 2 when it held none (the model is then empty or partial
// and not loaded). A file that cannot be read, that the JSON parser
// rejects or that holds an unusable header value throws ELooplineError naming the file and the
// cause; the model is left as it was in that case.
uint8_t RestoreJSONBackup(TPTSessionData& session, const QString& path);

// The same from a document already in memory; fileName only names it in messages.
uint8_t RestoreJSONBackupData(TPTSessionData& session, const QByteArray& data, const QString& fileName);

// The "Session Name" of a backup's "Session Info", read without restoring it; empty when the
// text holds none or breaks off before it.
QString BackupSessionName(const QByteArray& data);
