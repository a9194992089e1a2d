// Cue numbers, reason texts, the cue and track orders, and the totals.
#include "OrnPrefs.h"
#include "PTSession.h"
#include "Timecode.h"

#include <algorithm>

QString TPTSessionData::CuePrefix(const QString& tag) const {
    const TPrefs& prefs = Prefs();
    const QString sep = prefs.SeparatorCharacter.Value();
    const QString custom = prefs.CuePrefix.Value();
    auto part = [&](const QString& s) { return s.isEmpty() ? QString() : s + sep; };
    switch (prefs.CueNumbering.Value()) {
    case OrnSimpleNumbering:
        return part(tag) + custom;
    case OrnEpisodeNumbering:
        return part(Info.Episode) + part(tag) + custom;
    case OrnReelNumbering:
        return part(Info.Reel) + part(tag) + custom;
    case OrnReelCutVersionNumbering:
        return part(Info.Reel) + part(Info.Cut) + part(Info.Version) + part(tag) + custom;
    default:
        return {};
    }
}

void TPTSessionData::NumberTrackCues(int32_t track) {
    TTrackData& t = TrackAt(track);
    if (t.IsMarkerTrack)
        return;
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
            c.CueNumber = prefix + QString::asprintf("%3.3d", t.CueSeed + n);
            if (!c.AltChar.isNull())
                c.CueNumber += c.AltChar;
            if (i + 1 < count && t.Clips[i + 1].AltChar.isNull())
                ++n;
            x = 1;
        } else {
            c.CueNumber = prefix + QString::asprintf("%3.3dx%d", t.CueSeed + n, x);
            ++x;
        }
    }
}

void TPTSessionData::NumberAllCues() {
    for (int32_t i = 0; i < Tracks.size(); ++i)
        NumberTrackCues(i);
    if (OnUpdateCueNumbers)
        OnUpdateCueNumbers();
}

void TPTSessionData::BuildReasonTexts() {
    for (auto& t : Tracks) {
        if (!t.Included)
            continue;
        for (auto& c : t.Clips) {
            QString text = c.CustomReason;
            for (int r = 1; r <= ReasonCount; ++r) {
                if (!c.Reasons[r])
                    continue;
                if (!text.isEmpty())
                    text += ", ";
                text += GetReasonText(r);
            }
            c.ReasonText = text;
        }
    }
}

namespace {
int Sign(int64_t v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

int CompareTC(const TClipData& a, const TClipData& b) {
    return Sign(int64_t(TimecodeDigits(a.StartTC)) - int64_t(TimecodeDigits(b.StartTC)));
}

int CompareAlt(const TClipData& a, const TClipData& b) { return int(a.AltChar.unicode()) - int(b.AltChar.unicode()); }

int CompareCues(const TClipData& a, const TClipData& b, int mode) {
    int r = 0;
    switch (mode) {
    case AscendingPriority: {
        const int pa = a.Priority == 0 ? 10 : a.Priority;
        const int pb = b.Priority == 0 ? 10 : b.Priority;
        r = pa - pb;
        break;
    }
    case DescendingPriority:
        r = int(b.Priority) - int(a.Priority);
        break;
    case AscendingScene:
        r = Sign(int64_t(TimecodeDigits(a.Scene)) - int64_t(TimecodeDigits(b.Scene)));
        break;
    default:
        break;
    }
    if (r == 0)
        r = CompareTC(a, b);
    if (r == 0)
        r = CompareAlt(a, b);
    return r;
}
} // namespace

// Stable sorts, so equal cues keep their order on every platform.
void SortClips(QList<TTrackData>& tracks, int32_t entry) {
    const int mode = Prefs().CueSorting.Value();
    auto& clips = tracks[entry].Clips;
    std::stable_sort(clips.begin(), clips.end(),
                     [mode](const TClipData& a, const TClipData& b) { return CompareCues(a, b, mode) < 0; });
}

void SortClipsByTC(QList<TTrackData>& tracks, int32_t entry) {
    auto& clips = tracks[entry].Clips;
    std::stable_sort(clips.begin(), clips.end(), [](const TClipData& a, const TClipData& b) {
        int r = CompareTC(a, b);
        return (r != 0 ? r : CompareAlt(a, b)) < 0;
    });
}

void TPTSessionData::SortedTracks() {
    TrackOrder.clear();
    for (int32_t i = 0; i < Tracks.size(); ++i)
        TrackOrder.append(i);
    const int mode = Prefs().TrackSort.Value();
    if (mode == TrackNoSort)
        return;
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

int32_t TPTSessionData::TrackMinutes(const TTrackData& track) const {
    const int32_t perCue = track.ETA != 0 ? track.ETA : Prefs().CueEstimate.Value() + 1;
    int32_t total = 0;
    for (const auto& c : track.Clips)
        total += c.ETA > 0 ? c.ETA : perCue;
    return total;
}

bool TPTSessionData::CountsTowardTotals(const TTrackData& t) const {
    return t.Included && !t.IsMarkerTrack && !t.IsScenesTrack;
}

namespace {
template <class List, class Pred, class Value>
int32_t Sum(const List& tracks, Pred counted, Value value) {
    int32_t total = 0;
    for (const auto& t : tracks)
        if (counted(t))
            total += value(t);
    return total;
}
} // namespace

int32_t TPTSessionData::TotalCueCount() const {
    return Sum(Tracks, [this](auto& t) { return CountsTowardTotals(t); }, [](auto& t) { return int32_t(t.Clips.size()); });
}
int32_t TPTSessionData::TotalAddCount() const {
    return Sum(Tracks, [this](auto& t) { return CountsTowardTotals(t); }, [](auto& t) { return int32_t(t.AddCount); });
}
int32_t TPTSessionData::TotalTBWCount() const {
    return Sum(Tracks, [this](auto& t) { return CountsTowardTotals(t); }, [](auto& t) { return int32_t(t.TBWCount); });
}
int32_t TPTSessionData::TotalFlagCount() const {
    return Sum(Tracks, [this](auto& t) { return CountsTowardTotals(t); }, [](auto& t) { return int32_t(t.FlagsCount); });
}
int32_t TPTSessionData::TotalMinutes() const {
    return Sum(Tracks, [this](auto& t) { return CountsTowardTotals(t); }, [this](auto& t) { return TrackMinutes(t); });
}

namespace {
const auto Every = [](const TTrackData&) { return true; };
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
