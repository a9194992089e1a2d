/*
 * Writes report files and creates their folders, turning every failure into an ELooplineError that
 * names the path. SaveReportFile and RunReportWrite look up a thread-local pointer to the
 * innermost live TSaveBatch. With a batch, the write goes to that batch's thread pool; without
 * one, it runs at once on the calling thread. A batch keeps only the first worker failure, which
 * the next queued write or Finish rethrows. Batches nest, and each one restores the previous batch
 * when it is destroyed.
 */
#include "ExportFiles.h"

#include "AtomicFile.h"
#include "CodePage.h"
#include "LooplineError.h"
#include "StringUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSemaphore>
#include <QSet>
#include <QStringEncoder>
#include <QThreadPool>

#include <cstring>
#include <filesystem>
#include <system_error>

namespace {
QString Shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}
} // namespace

void CreateFolder(const QString& path) {
    // The isDir check after create_directories reports a path that exists but is not a folder,
    // even when the error code stays clear.
    if (QFileInfo(path).isDir()) return;
    std::error_code ec;
    // Converting through UTF-16 hands non-ASCII path characters to std::filesystem without a local
    // 8-bit conversion.
    std::filesystem::create_directories(std::filesystem::path(path.toStdU16String()), ec);
    if (ec || !QFileInfo(path).isDir())
        throw ELooplineError(QStringLiteral("Cannot create the folder \"%1\": %2")
                                 .arg(Shown(path), ec ? QString::fromLocal8Bit(ec.message())
                                                      : QStringLiteral("not a folder")));
}

namespace {
void SaveNow(const QString& path, const QByteArray& bytes) {
    QString why;
    if (!SaveFileAtomically(path, bytes, why))
        throw ELooplineError(QStringLiteral("Cannot write \"%1\": %2").arg(Shown(path), why));
}
} // namespace

struct TSaveBatch::TState {
    QThreadPool pool;
    // A job takes a slot before it is started and gives it back when it finishes, so at most 32
    // writes are queued or running; a 33rd Run blocks in acquire.
    QSemaphore slots{32}; // bounds the memory held by queued files
    QMutex mutex;
    QSet<QString> inFlight;
    QString firstError;

    TState() { pool.setMaxThreadCount(8); }

    void ThrowIfFailed() {
        QMutexLocker lock(&mutex);
        if (!firstError.isEmpty()) throw ELooplineError(firstError);
    }

    void Queue(const QString& path, const QByteArray& bytes) {
        Run(path, [path, bytes] { SaveNow(path, bytes); });
    }

    // Runs work, which writes the file at path, on a worker.
    void Run(const QString& path, std::function<void()> work) {
        ThrowIfFailed();
        bool busy;
        {
            QMutexLocker lock(&mutex);
            busy = inFlight.contains(path);
        }
        // Waiting for the whole pool guarantees that the earlier write to this path has finished,
        // so the new one cannot overtake it.
        if (busy) // a later write to the same path must land last
            pool.waitForDone();
        // Checked again because the wait may have let a failed job record its error.
        ThrowIfFailed();
        slots.acquire();
        {
            QMutexLocker lock(&mutex);
            inFlight.insert(path);
        }
        // The job captures this; the destructor's waitForDone keeps the state alive until every
        // job has returned.
        pool.start([this, path, work = std::move(work)] {
            QString error;
            try {
                work();
            } catch (const ELooplineError& e) {
                error = e.Message;
            } catch (const std::exception& e) {
                error = QStringLiteral("Cannot write \"%1\": %2")
                            .arg(Shown(path), QString::fromLocal8Bit(e.what()));
            }
            {
                QMutexLocker lock(&mutex);
                inFlight.remove(path);
                // Only the first failure is kept; later ones are dropped.
                if (!error.isEmpty() && firstError.isEmpty()) firstError = error;
            }
            slots.release();
        });
    }
};

namespace {
thread_local TSaveBatch::TState* CurrentBatch = nullptr;
} // namespace

// The thread's current batch is saved in previous and replaced by this one, so nested batches on
// one thread form a stack.
TSaveBatch::TSaveBatch() : state(new TState), previous(CurrentBatch) {
    CurrentBatch = state;
}

TSaveBatch::~TSaveBatch() {
    // The previous batch is restored before draining, so no new writes reach this batch. The
    // destructor waits but does not throw; failures surface only through Finish or a later queued
    // write.
    CurrentBatch = previous;
    state->pool.waitForDone();
    delete state;
}

void TSaveBatch::Finish() {
    state->pool.waitForDone();
    // The check comes after the wait, so every job has ended before an error is thrown.
    state->ThrowIfFailed();
}

TReportFileStream::TReportFileStream(const QString& path) : path(path), file(path) {
    QString why;
    if (!file.Open(why))
        throw ELooplineError(QStringLiteral("Cannot write \"%1\": %2").arg(Shown(path), why));
}

void TReportFileStream::Write(const QByteArray& bytes) {
    QString why;
    if (!file.Write(bytes, why))
        throw ELooplineError(QStringLiteral("Cannot write \"%1\": %2").arg(Shown(path), why));
}

void TReportFileStream::Commit() {
    QString why;
    if (!file.Commit(why))
        throw ELooplineError(QStringLiteral("Cannot write \"%1\": %2").arg(Shown(path), why));
}

void SaveReportFile(const QString& path, const QByteArray& bytes) {
    if (CurrentBatch)
        CurrentBatch->Queue(path, bytes);
    else
        SaveNow(path, bytes);
}

void RunReportWrite(const QString& path, std::function<void()> work) {
    // CurrentBatch is thread-local and never set on pool threads, so a SaveReportFile call inside
    // work writes at once on the worker.
    if (CurrentBatch)
        CurrentBatch->Run(path, std::move(work));
    else
        work();
}

QByteArray EncodeLegacyText(const QString& text) {
    return EncodeCodePage(text, SystemTextCodePage());
}

QByteArray EncodeSavedText(const QString& text, int encoding) {
    // Encoding 1 gives the legacy code page; every other value, 0 included, gives UTF-8 with a
    // byte-order mark.
    if (encoding == 1) return EncodeLegacyText(text);
    // One buffer: the byte-order mark, then the text encoded straight after it.
    QStringEncoder utf8(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    // requiredSpace is an upper bound; the truncate below cuts the buffer to the bytes actually
    // written. For example, "é" becomes EF BB BF C3 A9, five bytes.
    QByteArray out(3 + utf8.requiredSpace(text.size()), Qt::Uninitialized);
    std::memcpy(out.data(), "\xEF\xBB\xBF", 3);
    char* end = utf8.appendToBuffer(out.data() + 3, text);
    out.truncate(end - out.constData());
    return out;
}
