#pragma once
// Unsaved edits kept through a crash: while the session holds edits that no backup holds, a
// recovery backup of it in the application-data folder, one file per running window. A file
// that a window left behind is offered at the next start.

#include "BkpRestoreJSON.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QTimer>

#include <memory>
#include <vector>

class TPTSessionData;

// The folder of the recovery files: "Recovery" in the platform's application-data folder.
QString RecoveryFolder();

// A recovery file and the lock that makes it one window's own: a file whose lock a running
// process holds is never another window's to offer or to write.
struct TRecoveryFile {
    QString Path;
    std::unique_ptr<QLockFile> Lock;
};

// A file left behind by a window that did not close normally, locked for this process.
struct TLeftRecovery {
    TRecoveryFile File;
    QString SessionName; // from the file, or its file name when it holds none
    QDateTime Time;      // when it was written
};

// The recovery files in folder that no running window holds, newest first.
std::vector<TLeftRecovery> LeftRecoveries(const QString& folder);

// "Loopline did not close normally. Restore the unsaved edits of SESSION (time)?"
QString RecoveryQuestion(const TLeftRecovery& left);

// Writes the recovery file of one window from a snapshot of the model, on a worker thread, at
// most once per interval and only after a change; removes it when the edits are saved or given up.
class TRecoveryKeeper : public QObject {
    Q_OBJECT
  public:
    TRecoveryKeeper(TPTSessionData& session, const QString& folder, QObject* parent = nullptr);
    // Waits for a write in progress, then removes the file: the window ends normally.
    ~TRecoveryKeeper() override;

    // The model changed: it is written soon, but no sooner than an interval after the last write.
    void NoteChange();
    // Nothing is unsaved any more (a backup was written, another session opened, the edits
    // given up): the file goes, once a write in progress has ended.
    void Discard();
    // While held (an export reads the model through pointers into its lists), nothing is written.
    void Hold(bool value);
    // After a left-behind file was restored: this window writes that file from now on.
    void Adopt(TRecoveryFile file);

    // The window's recovery file (it exists only while there are unsaved edits), or empty.
    QString Path() const { return file.Path; }
    // The shortest time between two writes; 30 s.
    void SetInterval(int ms) { interval = ms; }
    // Blocks until the write in progress, if any, has ended and been reported.
    void WaitForWrite();

  Q_SIGNALS:
    // A recovery file was written (message empty) or could not be (message says why).
    void Written(const QString& path, const QString& message);

  private:
    void Write();
    void Finished(quint64 change, const QString& message);
    void Schedule();
    void RemoveFile();

    TPTSessionData& session;
    QString folder;
    TRecoveryFile file;
    QThreadPool worker; // one thread: writes never overlap
    QTimer timer;
    QElapsedTimer sinceWrite; // invalid before the first write
    int interval = 30000;
    quint64 changes = 0; // changes noted so far
    quint64 written = 0; // the change count of the last written snapshot
    bool writing = false;
    bool held = false;
    bool wanted = false; // there are unsaved edits: the file should exist
};
