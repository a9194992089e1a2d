#pragma once
// Atomic replacement of a file, for every file the program writes.

#include <QByteArray>
#include <QString>

// Replaces the file at path with bytes: a temporary file beside it is written and renamed over
// it, so readers see the old file or the whole new one. On failure the old file and no
// temporary file remain, and reason gets the operating system's reason ("No space left on
// device", "File too large", "Permission denied").
bool SaveFileAtomically(const QString& path, const QByteArray& bytes, QString& reason);
