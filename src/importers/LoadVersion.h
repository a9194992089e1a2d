#pragma once
#include "LoadFile.h"

// Opens another version of a session, to compare the open one with: a backup (".json") is
// restored, any other file loaded as Open loads it, then its cues are numbered. The model takes
// the reason names and default supervisor of the preferences first; the preferences stay as they
// were (restoring a backup writes its reason names into them). Returns the loader's result
// (0 cancelled, 1 loaded, 2 unreadable, 3 unknown format); for 2, failureReason gets the reason
// when there is one. Errors propagate as ELooplineError.
uint8_t LoadVersion(TPTSessionData& session, const QString& path, TLoadHost* host = nullptr,
                    QString* failureReason = nullptr, const TLoadOptions& options = {});
