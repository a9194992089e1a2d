#pragma once
#include <QString>

// Zips every file below folder (entry names relative to it, "/" separators, deflate) into
// zipPath. A zip at zipPath is never put into itself; it is replaced only once the new one is complete.
void ZipFolder(const QString& folder, const QString& zipPath);
