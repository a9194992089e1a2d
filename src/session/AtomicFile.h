#pragma once
// Atomic replacement of a file, for every file the program writes.

#include <QByteArray>
#include <QString>

#include <memory>

class QSaveFile;

// Replaces the file at path with bytes: a temporary file beside it is written and renamed over
// it, so readers see the old file or the whole new one. On failure the old file and no
// temporary file remain, and reason gets the operating system's reason ("No space left on
// device", "File too large", "Permission denied").
bool SaveFileAtomically(const QString& path, const QByteArray& bytes, QString& reason);

// The same for a file written in pieces, so a large file is never held whole: Open, Write as
// often as needed, Commit. Without a successful Commit the old file stays and the temporary
// file is removed.
class TAtomicFileWriter {
  public:
    explicit TAtomicFileWriter(const QString& path);
    ~TAtomicFileWriter();
    TAtomicFileWriter(const TAtomicFileWriter&) = delete;
    TAtomicFileWriter& operator=(const TAtomicFileWriter&) = delete;

    bool Open(QString& reason);
    bool Write(const QByteArray& bytes, QString& reason);
    bool Commit(QString& reason);

  private:
    bool Fail(int error, QString& reason);
    std::unique_ptr<QSaveFile> file;
};
