#include "AtomicFile.h"

#include <QSaveFile>

#include <cerrno>
#include <system_error>

TAtomicFileWriter::TAtomicFileWriter(const QString& path) : file(std::make_unique<QSaveFile>(path)) {}

// QSaveFile's destructor removes the temporary file of a write that was not committed.
TAtomicFileWriter::~TAtomicFileWriter() = default;

bool TAtomicFileWriter::Fail(int error, QString& reason) {
    // Qt reports a failed or short write as "Unknown error"; the error number of the failed
    // call holds the reason.
    reason =
        error != 0 ? QString::fromStdString(std::generic_category().message(error)) : file->errorString();
    return false;
}

bool TAtomicFileWriter::Open(QString& reason) {
    // Unbuffered: a buffered write that the disk cuts short at the final flush is committed
    // as if complete.
    if (file->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return true;
    reason = file->errorString();
    return false;
}

bool TAtomicFileWriter::Write(const QByteArray& bytes, QString& reason) {
    errno = 0;
    return file->write(bytes) == bytes.size() || Fail(errno, reason);
}

bool TAtomicFileWriter::Commit(QString& reason) {
    errno = 0;
    return file->commit() || Fail(errno, reason);
}

bool SaveFileAtomically(const QString& path, const QByteArray& bytes, QString& reason) {
    TAtomicFileWriter file(path);
    return file.Open(reason) && file.Write(bytes, reason) && file.Commit(reason);
}
