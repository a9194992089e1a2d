// libFuzzer target: restoring a backup. Whatever the input, a restored model written out and
// restored again must write the same text: the backup is stable after one round.
#include "BkpRestoreJSON.h"
#include "LooplineError.h"
#include "OrnPrefs.h"
#include "PTSession.h"
#include "Timecode.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool installed = false;
    if (!installed) {
        SetPrefs(std::make_unique<TPrefs>(std::make_unique<TMemoryStore>()));
        installed = true;
    }
    const QByteArray doc(reinterpret_cast<const char*>(data), qsizetype(size));
    TPTSessionData session;
    try {
        RestoreJSONBackupData(session, doc, "fuzz.json");
    } catch (const ELooplineError&) {
        return 0; // rejected with a message: fine
    }
    // The backup writer refuses a session without a usable frame rate.
    if (!UsableFrameRate(session.Info.FrameRate)) return 0;
    session.NumberAllCues();
    const QByteArray first = JSONBackupText(session);
    TPTSessionData again;
    RestoreJSONBackupData(again, first, "first.json"); // our own text must always parse
    const QByteArray second = JSONBackupText(again);
    if (first != second) {
        std::fprintf(stderr, "backup not stable:\n%s\n---\n%s\n", first.constData(), second.constData());
        std::abort();
    }
    return 0;
}
