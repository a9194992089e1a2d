// libFuzzer target: the session-info text reader and the model built from it.
#include "FuzzOptions.h"
#include "ImportText.h"
#include "PTSession.h"
#include "Timecode.h"

#include <cstdlib>

namespace {
class TBytesReader : public TOrnTEXT {
  public:
    QByteArray Bytes;
    uint8_t Load(const QString& name) override { return LoadFromBytes(Bytes, name); }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    ApplyLoadOptions(data[0]);
    TBytesReader reader;
    reader.Bytes = QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    TPTSessionData session;
    try {
        const uint8_t result = session.LoadWith(reader, "fuzz.txt", nullptr);
        if (result == 2 && reader.LoadFailureReason().isEmpty()) std::abort(); // a refusal always says why
        if (result == 1) {
            // A loaded session must have a rate the outputs can be sized by.
            if (!UsableFrameRate(session.Info.FrameRate)) std::abort();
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
