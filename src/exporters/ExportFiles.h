#pragma once
// File helpers of the writers: folders, atomic file replacement and the text encodings
// of written files. Failures throw ELooplineError naming the path.

#include "AtomicFile.h"

#include <QByteArray>
#include <QString>

#include <functional>

// Creates the folder and any missing parent; an existing folder is fine.
void CreateFolder(const QString& path);

// Replaces the file at path with bytes atomically: readers see the old file or the whole new one.
// Inside a TSaveBatch on this thread the write is queued; otherwise it is done at once.
void SaveReportFile(const QString& path, const QByteArray& bytes);

// Runs work, which produces and saves the file at path (through SaveReportFile), on a worker
// of this thread's TSaveBatch, for reports whose making is as slow as their writing; at once
// outside a batch. Its failure is the batch's, as for SaveReportFile.
void RunReportWrite(const QString& path, std::function<void()> work);

// While it lives, SaveReportFile calls of this thread write on worker threads, so that the
// disk flushes of the hundreds of files of an export overlap. Writes to one path keep their
// order. A failed write makes the next SaveReportFile and Finish throw its error.
class TSaveBatch {
  public:
    TSaveBatch();
    ~TSaveBatch(); // waits for the queued writes
    TSaveBatch(const TSaveBatch&) = delete;
    TSaveBatch& operator=(const TSaveBatch&) = delete;

    // Waits for every queued write; throws the first failure.
    void Finish();

    struct TState;

  private:
    TState* state;
    TState* previous;
};

// A report file written in pieces and replaced atomically by Commit, for lists too large to
// hold whole. Without Commit the old file stays.
class TReportFileStream {
  public:
    explicit TReportFileStream(const QString& path);

    void Write(const QByteArray& bytes);
    void Commit();

  private:
    QString path;
    TAtomicFileWriter file;
};

// The text in the system's legacy 8-bit code page; a character it lacks becomes "?".
QByteArray EncodeLegacyText(const QString& text);

// The text as the "Text Encoding Saved Files" setting asks: 0 UTF-8 with a byte-order mark,
// 1 the system's legacy code page.
QByteArray EncodeSavedText(const QString& text, int encoding);
