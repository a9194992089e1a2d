// libFuzzer target: the session-info text reader and the model built from it.
#include "ImportText.h"
#include "OrnPrefs.h"
#include "PTSession.h"

#include <QHash>

namespace {
class TMemoryStore : public IPrefsStore {
public:
    QVariant Value(const QString& key) const override { return values.value(key); }
    void SetValue(const QString& key, const QVariant& value) override { values.insert(key, value); }

private:
    QHash<QString, QVariant> values;
};

// The input's first byte picks the load options, so the fuzzer reaches the muted,
// ADR-only and encoding paths too.
void ApplyOptions(uint8_t bits) {
    static bool installed = false;
    if (!installed) {
        SetPrefs(std::make_unique<TPrefs>(std::make_unique<TMemoryStore>()));
        installed = true;
    }
    TPrefs& p = Prefs();
    p.OnlyLoadADRTracks.SetValue(bits & 1);
    p.LoadMutedClips.SetValue(bits & 2);
    p.LoadEmptyTracks.SetValue(bits & 4);
    p.MergeDUPTracks.SetValue(!(bits & 8));
    p.TextEncodingMac.SetValue(!(bits & 16));
    p.TextEncodingUTF8.SetValue(bits & 16);
}

class TBytesReader : public TOrnTEXT {
public:
    QByteArray Bytes;
    uint8_t Load(const QString& name) override { return LoadFromBytes(Bytes, name); }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    ApplyOptions(data[0]);
    TBytesReader reader;
    reader.Bytes = QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    TPTSessionData session;
    try {
        if (session.LoadWith(reader, "fuzz.txt", nullptr) == 1) {
            session.NumberAllCues();
            session.SelectAll();
            session.BuildReasonTexts();
            session.SortedTracks();
            for (int t = 0; t < session.TrackCount(); ++t)
                SortClips(session.Tracks, t);
            (void)session.TotalMinutes();
        }
    } catch (const std::exception&) {
        // Conversion errors are reported to the user; they are not crashes.
    }
    return 0;
}
