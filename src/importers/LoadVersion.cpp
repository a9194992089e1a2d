/*
 * Loads a second version of a session for comparison. It first copies the preference reason names
 * and default supervisor into the model. A ".json" backup is restored inside a TReasonNamesKept
 * scope, which snapshots reason names 1 to ReasonCount and writes changed ones back when the scope
 * ends. Any other file goes through LoadFile.
 */
#include "LoadVersion.h"

#include "BkpRestoreJSON.h"
#include "OrnPrefs.h"

#include <array>

namespace {
// Puts the reason names back as they were when it ends.
class TReasonNamesKept {
  public:
    TReasonNamesKept() {
        for (int n = 1; n <= ReasonCount; ++n)
            names[n] = Prefs().ADRReason(n).Value();
    }
    ~TReasonNamesKept() {
        // Only names that differ from the snapshot are written back, so unchanged preferences are
        // not set again.
        for (int n = 1; n <= ReasonCount; ++n)
            if (Prefs().ADRReason(n).Value() != names[n]) Prefs().ADRReason(n).SetValue(names[n]);
    }
    TReasonNamesKept(const TReasonNamesKept&) = delete;
    TReasonNamesKept& operator=(const TReasonNamesKept&) = delete;

  private:
    // Index 0 is unused, so the array is indexed directly by reason number.
    std::array<QString, ReasonCount + 1> names;
};
} // namespace

uint8_t LoadVersion(TPTSessionData& session, const QString& path, TLoadHost* host, QString* failureReason,
                    const TLoadOptions& options) {
    const TPrefs& prefs = Prefs();
    for (int n = 1; n <= ReasonCount; ++n)
        session.SetReasonText(n, prefs.ADRReason(n).Value());
    session.Info.DefaultSupervisor = prefs.DefaultSupervisor.Value();
    const QString ext = FileExtension(path);
    uint8_t result;
    if (ext == u".json") {
        const TReasonNamesKept kept;
        result = RestoreJSONBackup(session, path);
        if (result != 1 && failureReason) *failureReason = QStringLiteral("the backup holds no session");
    } else {
        result = LoadFile(session, path, ext, host, failureReason, options);
    }
    // Cues are numbered only after a full load, never after a cancel or failure.
    if (result == 1) session.NumberAllCues();
    return result;
}
