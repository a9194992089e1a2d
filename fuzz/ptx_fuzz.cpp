// libFuzzer target: the .ptx reader and the model built from it.
// An input is a session with its blocks unscrambled (ptx_seeds writes such files): the
// target scrambles it the way Pro Tools does before the reader sees it, so the fuzzer's
// mutations and comparisons work on the bytes the reader actually parses. The scrambling
// seed (byte 19) does not change what the reader sees, so its bits pick the load options.
#include "FuzzOptions.h"
#include "ImportPTX.h"
#include "PTSession.h"

namespace {
class TBytesReader : public TOrnPTX {
  public:
    QByteArray Bytes;
    uint8_t Load(const QString& name) override { return LoadFromBytes(Bytes, name); }
};

QByteArray Scramble(const uint8_t* data, size_t size) {
    QByteArray file(reinterpret_cast<const char*>(data), qsizetype(size));
    if (file.size() >= 20) {
        const uint8_t step = uint8_t(uint8_t(file[19]) * 93);
        for (qsizetype i = 20; i < file.size(); ++i)
            file[i] = char(uint8_t(file[i]) ^ uint8_t(((i >> 12) & 0xFF) * step));
    }
    return file;
}

// Every answer, indexes one past each end included: none may read outside the tables.
void AskEverything(TOrnPTX& r) {
    size_t sink = 0;
    auto use = [&sink](const QString& s) { sink += size_t(s.size()); };
    use(r.GetSessionName() + r.GetStartTimecode() + r.GetTimecodeFormat());
    sink += size_t(r.GetSampleRate() + r.GetFrameRate() + r.GetDropFrame() + r.GetReportedTrackCount());
    for (int t = -1; t <= r.GetTrackCount(); ++t) {
        use(r.GetTrackName(t) + r.GetTrackComments(t));
        for (int c = -1; c <= r.GetClipCount(t); ++c) {
            sink += r.GetClipKind(t, c) + r.GetClipUnmuted(t, c);
            use(r.GetClipName(t, c) + r.GetClipStart(t, c) + r.GetClipEnd(t, c) + r.GetClipDuration(t, c) +
                r.GetClipFadeIn(t, c) + r.GetClipFadeOut(t, c) + r.GetClipSourceStart(t, c) +
                r.GetClipSourceEnd(t, c));
        }
    }
    for (int m = -1; m <= r.GetMarkerCount(); ++m) {
        sink += size_t(r.GetMarkerNumber(m));
        use(r.GetMarkerTimecode(m) + r.GetMarkerName(m) + r.GetMarkerComments(m));
    }
    if (sink == size_t(-1)) std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ApplyLoadOptions(size > 19 ? data[19] : 0);
    const QByteArray file = Scramble(data, size);

    TOrnPTX direct;
    if (direct.LoadFromBytes(file, "fuzz.ptx") == 1)
        AskEverything(direct);
    else if (direct.FailureReason().isEmpty())
        std::abort(); // a refusal always says why

    TBytesReader reader;
    reader.Bytes = file;
    TPTSessionData session;
    try {
        if (session.LoadWith(reader, "fuzz.ptx", nullptr) == 1) {
            session.NumberAllCues();
            session.SelectAll();
            session.BuildReasonTexts();
            (void)session.TotalMinutes();
        }
    } catch (const std::exception&) {
        // Errors the loader reports to the user are not crashes.
    }
    return 0;
}
