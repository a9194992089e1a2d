// libFuzzer target: restoring a backup. Whatever the input, a restored model written out and
// restored again must write the same text: the backup is stable after one round.
#include "BkpRestoreJSON.h"
#include "LooplineError.h"
#include "OrnPrefs.h"
#include "PTSession.h"

#include <QHash>
#include <cstdio>
#include <cstdlib>

namespace {
class TMemoryStore : public IPrefsStore {
public:
    QVariant Value(const QString& key) const override { return values.value(key); }
    void SetValue(const QString& key, const QVariant& value) override { values.insert(key, value); }

private:
    QHash<QString, QVariant> values;
};
} // namespace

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
