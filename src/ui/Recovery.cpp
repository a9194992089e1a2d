#include "Recovery.h"

#include "LooplineError.h"
#include "PTSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUuid>

#include <algorithm>

QString RecoveryFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/Recovery");
}

namespace {
std::unique_ptr<QLockFile> LockFor(const QString& path) {
    auto lock = std::make_unique<QLockFile>(path + QStringLiteral(".lock"));
    // Stale only when the process that took it is gone, however long a window stays open.
    lock->setStaleLockTime(0);
    return lock;
}
} // namespace

std::vector<TLeftRecovery> LeftRecoveries(const QString& folder) {
    std::vector<TLeftRecovery> left;
    for (const QFileInfo& info : QDir(folder).entryInfoList({QStringLiteral("*.json")}, QDir::Files)) {
        auto lock = LockFor(info.filePath());
        if (!lock->tryLock(0)) continue; // a running window's own
        QFile f(info.filePath());
        QString name;
        // The name comes first in the file: no need to read a large one whole.
        if (f.open(QIODevice::ReadOnly)) name = BackupSessionName(f.read(1 << 20));
        if (name.isEmpty()) name = QStringLiteral("an untitled session");
        left.push_back({{info.filePath(), std::move(lock)}, name, info.lastModified()});
    }
    std::sort(left.begin(), left.end(),
              [](const TLeftRecovery& a, const TLeftRecovery& b) { return a.Time > b.Time; });
    return left;
}

QString RecoveryQuestion(const TLeftRecovery& left) {
    return QStringLiteral("Loopline did not close normally. Restore the unsaved edits of %1 (%2)?")
        .arg(left.SessionName, left.Time.toString(QStringLiteral("dd-MMM-yyyy hh:mm")));
}

TRecoveryKeeper::TRecoveryKeeper(TPTSessionData& session, const QString& folder, QObject* parent)
    : QObject(parent), session(session), folder(folder) {
    worker.setMaxThreadCount(1);
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, this, &TRecoveryKeeper::Write);
}

TRecoveryKeeper::~TRecoveryKeeper() {
    worker.waitForDone();
    RemoveFile();
}

void TRecoveryKeeper::NoteChange() {
    ++changes;
    wanted = true;
    Schedule();
}

void TRecoveryKeeper::Discard() {
    timer.stop();
    wanted = false;
    // A write in progress removes the file when it ends.
    if (!writing) RemoveFile();
}

void TRecoveryKeeper::Hold(bool value) {
    held = value;
    if (!held && wanted && changes != written) Schedule();
}

void TRecoveryKeeper::Adopt(TRecoveryFile left) {
    if (left.Path == file.Path) return;
    WaitForWrite();
    RemoveFile();
    file = std::move(left);
    NoteChange();
}

void TRecoveryKeeper::WaitForWrite() {
    worker.waitForDone();
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void TRecoveryKeeper::Schedule() {
    // After a write in progress, Finished schedules the next one.
    if (writing || held || timer.isActive()) return;
    const qint64 wait = sinceWrite.isValid() ? std::max<qint64>(0, interval - sinceWrite.elapsed()) : 0;
    timer.start(int(wait));
}

void TRecoveryKeeper::Write() {
    if (held) return; // Hold(false) schedules it again
    if (!wanted || !session.Modified) {
        RemoveFile();
        return;
    }
    if (changes == written) return;
    if (file.Path.isEmpty()) {
        const QString path = QDir(folder).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) +
                                                   QStringLiteral(".json"));
        auto lock = LockFor(path);
        if (!QDir().mkpath(folder) || !lock->tryLock(0)) {
            // Tried again after the interval, as a write that fails.
            sinceWrite.start();
            Q_EMIT Written(path, QStringLiteral("%1: cannot create the recovery file").arg(path));
            Schedule();
            return;
        }
        file = {path, std::move(lock)};
    }
    writing = true;
    sinceWrite.start();
    // The snapshot shares the model's lists: taking it costs next to nothing, and edits made
    // while it is written copy what they change instead of changing what is being written.
    worker.start([this, snapshot = BackupSnapshot(session), path = file.Path, change = changes] {
        QString message;
        try {
            WriteJSONBackup(snapshot, path);
        } catch (const ELooplineError& e) {
            message = e.Message;
        } catch (const std::exception& e) {
            message = QString::fromLocal8Bit(e.what());
        }
        QMetaObject::invokeMethod(
            this, [this, change, message] { Finished(change, message); }, Qt::QueuedConnection);
    });
}

void TRecoveryKeeper::Finished(quint64 change, const QString& message) {
    writing = false;
    if (message.isEmpty()) written = std::max(written, change);
    Q_EMIT Written(file.Path, message);
    if (!wanted || !session.Modified)
        RemoveFile(); // saved or given up while it was written
    else if (changes != written)
        Schedule(); // a failed write is tried again after the interval too
}

void TRecoveryKeeper::RemoveFile() {
    if (!file.Path.isEmpty()) QFile::remove(file.Path);
}
