#pragma once
#include "PTSession.h"

#include <memory>

// What a load takes besides the file, its host and the preferences.
struct TLoadOptions {
    // The session's Feet+Frames rate (23.976, 24 or 25) for a session-info text whose times are
    // in Feet+Frames, which does not carry it; 0: not known (the load host is asked).
    double FeetFramesRate = 0;
};

// The reader for a file extension (the text from the last point on, compared exactly);
// nullptr for an extension no reader takes.
std::unique_ptr<IImporter> CreateImporter(const QString& extension, const TLoadOptions& options = {});

// The extensions of the session files this build reads (a backup's ".json" aside).
QStringList ReadableExtensions();

// Throws ELooplineError unless path names a regular file (a folder, nothing, a device).
void CheckInputFile(const QString& path);

// Loads a session file into the model with the reader its extension selects.
// Returns 0 cancelled, 1 loaded, 2 unreadable, 3 unknown format. Errors propagate as ELooplineError,
// a folder or a missing file among them.
// When the reader refuses the file (2), failureReason gets its reason when it gives one.
uint8_t LoadFile(TPTSessionData& session, const QString& path, const QString& extension,
                 TLoadHost* host = nullptr, QString* failureReason = nullptr, const TLoadOptions& options = {});

// The extension of a path as the loader compares it: from the last point of the file name on.
QString FileExtension(const QString& path);
