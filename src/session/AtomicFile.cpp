#include "AtomicFile.h"

#include <QSaveFile>

#include <cerrno>
#include <system_error>

bool SaveFileAtomically(const QString& path, const QByteArray& bytes, QString& reason) {
    QSaveFile file(path); // its destructor removes the temporary file of a failed write
    // Qt reports a failed or short write as "Unknown error"; the error number of the failed
    // call holds the reason.
    auto fail = [&](int error) {
        reason =
            error != 0 ? QString::fromStdString(std::generic_category().message(error)) : file.errorString();
        return false;
    };
    // Unbuffered: a buffered write that the disk cuts short at the final flush is committed
    // as if complete.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        reason = file.errorString();
        return false;
    }
    errno = 0;
    if (file.write(bytes) != bytes.size()) return fail(errno);
    errno = 0;
    if (!file.commit()) return fail(errno);
    return true;
}
