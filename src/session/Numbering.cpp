// Cue numbers, reason texts, the cue and track orders, and the totals.
#include "OrnPrefs.h"
#include "PTSession.h"
#include "Timecode.h"

#include <algorithm>
#include <vector>

QString CuePrefix(const TSessionData& info, const QString& tag) {
    const TPrefs& prefs = Prefs();
    const QString sep = prefs.SeparatorCharacter.Value();
    const QString custom = prefs.CuePrefix.Value();
    auto part = [&](const QString& s) { return s.isEmpty() ? QString() : s + sep; };
    switch (prefs.CueNumbering.Value()) {
    case OrnSimpleNumbering:
        return part(tag) + custom;
    case OrnEpisodeNumbering:
        return part(info.Episode) + part(tag) + custom;
    case OrnReelNumbering:
        return part(info.Reel) + part(tag) + custom;
    case OrnReelCutVersionNumbering:
        return part(info.Reel) + part(info.Cut) + part(info.Version) + part(tag) + custom;
    default:
        return {};
    }
}

QString TPTSessionData::CuePrefix(const QString& tag) const {
    return ::CuePrefix(Info, tag);
}

namespace {
// The cue's number as "%3.3d" writes it (at least three digits), without printf for the usual case.
QString CueDigits(int32_t v) {
    if (v < 0 || v > 999) return QString::asprintf("%3.3d", v);
    const QChar digits[3] = {QChar(u'0' + v / 100), QChar(u'0' + v / 10 % 10), QChar(u'0' + v % 10)};
    return QString(digits, 3);
}
} // namespace

void TPTSessionData::NumberTrackCues(int32_t track) {
    TTrackData& t = TrackAt(track);
    if (t.IsMarkerTrack) return;
    const QString prefix =
        (!t.IsADRTrack && Prefs().UseTrackNameAsBackup.Value()) ? CuePrefix(t.Character) : CuePrefix(t.Tag);
    int32_t n = 0;
    int32_t x = 1;
    const qsizetype count = t.Clips.size();
    for (qsizetype i = 0; i < count; ++i) {
        TClipData& c = t.Clips[i];
        c.Tag = t.Tag;
        if (!c.CustomCue.isEmpty()) {
            c.CueNumber = prefix + c.CustomCue;
        } else if (!c.Extra) {
            c.CueNumber = prefix + CueDigits(t.CueSeed + n);
            if (!c.AltChar.isNull()) c.CueNumber += c.AltChar;
            if (i + 1 < count && t.Clips[i + 1].AltChar.isNull()) ++n;
            x = 1;
        } else {
            c.CueNumber = prefix + CueDigits(t.CueSeed + n) + u'x' + QString::number(x);
            ++x;
        }
    }
}

void TPTSessionData::NumberAllCues() {
    for (int32_t i = 0; i < Tracks.size(); ++i)
        NumberTrackCues(i);
    if (OnUpdateCueNumbers) OnUpdateCueNumbers();
}

void TPTSessionData::BuildReasonTexts() {
    for (auto& t : Tracks) {
        if (!t.Included) continue;
        for (auto& c : t.Clips) {
            QString text = c.CustomReason;
            for (int r = 1; r <= ReasonCount; ++r) {
                if (!c.Reasons[r]) continue;
                if (!text.isEmpty()) text += ", ";
                text += GetReasonText(r);
            }
            c.ReasonText = text;
        }
    }
}

namespace {
// The cue order as a key: by the "Cue Sorting" mode's value, then start timecode digits, then the
// alternate letter (none first). Computing it once per cue instead of once per comparison keeps
// the sort of a merged 100,000-cue list fast.
struct TCueKey {
    int64_t primary;
    uint32_t tc;
    char16_t alt;
    int32_t index;
};

int64_t PrimaryKey(const TClipData& c, int mode) {
    switch (mode) {
    case AscendingPriority:
        return c.Priority == 0 ? 10 : c.Priority;
    case DescendingPriority:
        return -int64_t(c.Priority);
    case AscendingScene:
        return TimecodeDigits(c.Scene);
    default:
        return 0;
    }
}

template <class Clips> std::vector<int32_t> SortedOrder(const Clips& clips, int mode) {
    std::vector<TCueKey> keys;
    keys.reserve(size_t(clips.size()));
    for (qsizetype i = 0; i < clips.size(); ++i)
        keys.push_back({PrimaryKey(clips[i], mode), TimecodeDigits(clips[i].StartTC),
                        clips[i].AltChar.unicode(), int32_t(i)});
    std::stable_sort(keys.begin(), keys.end(), [](const TCueKey& a, const TCueKey& b) {
        if (a.primary != b.primary) return a.primary < b.primary;
        if (a.tc != b.tc) return a.tc < b.tc;
        return a.alt < b.alt;
    });
    std::vector<int32_t> order;
    order.reserve(keys.size());
    for (const TCueKey& k : keys)
        order.push_back(k.index);
    return order;
}

void SortByKey(QList<TClipData>& clips, int mode) {
    const std::vector<int32_t> order = SortedOrder(clips, mode);
    QList<TClipData> sorted;
    sorted.reserve(clips.size());
    for (const int32_t i : order)
        sorted.append(std::move(clips[i]));
    clips = std::move(sorted);
}
} // namespace

// Stable sorts, so equal cues keep their order on every platform.
void SortClips(QList<TTrackData>& tracks, int32_t entry) {
    SortByKey(tracks[entry].Clips, Prefs().CueSorting.Value());
}

void SortClips(QList<TExportTrack>& tracks, int32_t entry) {
    TClipRefs& clips = tracks[entry].Clips;
    clips.Reorder(SortedOrder(clips, Prefs().CueSorting.Value()));
}

void SortClipsByTC(QList<TTrackData>& tracks, int32_t entry) {
    SortByKey(tracks[entry].Clips, AscendingTC);
}

void TPTSessionData::SortedTracks() {
    TrackOrder.clear();
    for (int32_t i = 0; i < Tracks.size(); ++i)
        TrackOrder.append(i);
    const int mode = Prefs().TrackSort.Value();
    if (mode == TrackNoSort) return;
    std::stable_sort(TrackOrder.begin(), TrackOrder.end(), [&](int32_t l, int32_t r) {
        const TTrackData& a = Tracks[l];
        const TTrackData& b = Tracks[r];
        switch (mode) {
        case TrackNameCharacter:
            return a.Name < b.Name;
        case ActorName:
            return a.Actor < b.Actor;
        case ShortCode:
            return a.Tag < b.Tag;
        case CueCountAsc:
            return a.Clips.size() < b.Clips.size();
        case CueCountDesc:
            return a.Clips.size() > b.Clips.size();
        default:
            return false;
        }
    });
}

namespace {
template <class Track> int32_t Minutes(const Track& track) {
    const int32_t perCue = track.ETA != 0 ? track.ETA : Prefs().CueEstimate.Value() + 1;
    int32_t total = 0;
    for (const TClipData& c : track.Clips)
        total += c.ETA > 0 ? c.ETA : perCue;
    return total;
}
} // namespace

int32_t TPTSessionData::TrackMinutes(const TTrackData& track) const {
    return Minutes(track);
}
int32_t TPTSessionData::TrackMinutes(const TExportTrack& track) const {
    return Minutes(track);
}

bool TPTSessionData::CountsTowardTotals(const TTrackData& t) const {
    return t.Included && !t.IsMarkerTrack && !t.IsScenesTrack;
}

namespace {
template <class List, class Pred, class Value> int32_t Sum(const List& tracks, Pred counted, Value value) {
    int32_t total = 0;
    for (const auto& t : tracks)
        if (counted(t)) total += value(t);
    return total;
}
} // namespace

int32_t TPTSessionData::TotalCueCount() const {
    return Sum(
        Tracks, [this](auto& t) { return CountsTowardTotals(t); },
        [](auto& t) { return int32_t(t.Clips.size()); });
}
int32_t TPTSessionData::TotalAddCount() const {
    return Sum(
        Tracks, [this](auto& t) { return CountsTowardTotals(t); },
        [](auto& t) { return int32_t(t.AddCount); });
}
int32_t TPTSessionData::TotalTBWCount() const {
    return Sum(
        Tracks, [this](auto& t) { return CountsTowardTotals(t); },
        [](auto& t) { return int32_t(t.TBWCount); });
}
int32_t TPTSessionData::TotalFlagCount() const {
    return Sum(
        Tracks, [this](auto& t) { return CountsTowardTotals(t); },
        [](auto& t) { return int32_t(t.FlagsCount); });
}
int32_t TPTSessionData::TotalMinutes() const {
    return Sum(
        Tracks, [this](auto& t) { return CountsTowardTotals(t); },
        [this](auto& t) { return TrackMinutes(t); });
}

namespace {
const auto Every = [](const TExportTrack&) { return true; };
}

int32_t TPTSessionData::ExportCueCount() const {
    return Sum(ExportTracks, Every, [](auto& t) { return int32_t(t.Clips.size()); });
}
int32_t TPTSessionData::ExportAddCount() const {
    return Sum(ExportTracks, Every, [](auto& t) { return int32_t(t.AddCount); });
}
int32_t TPTSessionData::ExportTBWCount() const {
    return Sum(ExportTracks, Every, [](auto& t) { return int32_t(t.TBWCount); });
}
int32_t TPTSessionData::ExportMinutes() const {
    return Sum(ExportTracks, Every, [this](auto& t) { return TrackMinutes(t); });
}
