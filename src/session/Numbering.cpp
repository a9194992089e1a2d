// Cue numbers, reason texts, the cue and track orders, and the totals.
#include "OrnPrefs.h"
#include "PTSession.h"
#include "Timecode.h"

#include <QSet>

#include <algorithm>
#include <climits>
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

QString TPTSessionData::TrackCuePrefix(int32_t track) const {
    const TTrackData& t = TrackAt(track);
    return (!t.IsADRTrack && Prefs().UseTrackNameAsBackup.Value()) ? CuePrefix(t.Character)
                                                                   : CuePrefix(t.Tag);
}

namespace {
// The numbers of a track in sequence, without the prefix: seed, seed + 1, ...; alternates take
// their letter, extra cues the number of the next regular cue with x1, x2; a hand-set number
// stays and does not count.
class TSequence {
  public:
    explicit TSequence(const TTrackData& track) : track(track) {}
    // The number of clip i; called for every clip in list order.
    QString Next(qsizetype i) {
        const TClipData& c = track.Clips[i];
        if (!c.CustomCue.isEmpty()) return c.CustomCue;
        if (c.Extra) return CueDigits(track.CueSeed + n) + u'x' + QString::number(x++);
        QString body = CueDigits(track.CueSeed + n);
        if (!c.AltChar.isNull()) body += c.AltChar;
        if (i + 1 < track.Clips.size() && track.Clips[i + 1].AltChar.isNull()) ++n;
        x = 1;
        return body;
    }

  private:
    const TTrackData& track;
    int32_t n = 0; // the running number offset
    int32_t x = 1; // the extra counter
};
} // namespace

void TPTSessionData::NumberTrackCues(int32_t track) {
    TTrackData& t = TrackAt(track);
    if (t.IsMarkerTrack) return;
    const QString prefix = TrackCuePrefix(track);
    TSequence sequence(t);
    const qsizetype count = t.Clips.size();
    for (qsizetype i = 0; i < count; ++i) {
        TClipData& c = t.Clips[i];
        c.Tag = t.Tag;
        c.CueNumber = prefix + (c.KeptCue.isEmpty() ? sequence.Next(i) : c.KeptCue);
    }
}

void TPTSessionData::NumberAllCues() {
    for (int32_t i = 0; i < Tracks.size(); ++i)
        NumberTrackCues(i);
    if (OnUpdateCueNumbers) OnUpdateCueNumbers();
}

namespace {
// A cue number's order among the numbers of its track: its leading whole number, then the rest
// as text (012 < 012A < 012AA < 012B < 013). A number without leading digits sorts by its text
// after every numbered one.
struct TNumberKey {
    bool numbered = false;
    int64_t number = 0;
    QString rest;

    explicit TNumberKey(const QString& body) {
        qsizetype digits = 0;
        while (digits < body.size() && digits < 18 && body[digits].isDigit() && body[digits].unicode() < 128)
            ++digits;
        numbered = digits > 0;
        for (qsizetype i = 0; i < digits; ++i)
            number = number * 10 + (body[i].unicode() - u'0');
        rest = body.mid(digits);
    }
    bool operator<(const TNumberKey& o) const {
        if (numbered != o.numbered) return numbered;
        if (number != o.number) return number < o.number;
        return rest < o.rest;
    }
};

bool IsLetter(QChar c) {
    return c >= u'A' && c <= u'Z';
}

// Numbers the cues of a track that has a counterpart in the earlier version.
class TKeptTrackNumbering {
  public:
    TKeptTrackNumbering(const TTrackData& track, const TKeptNumbers& kept) : track(track) {
        for (const QString& u : kept.Used)
            Take(u);
        for (const QString& r : track.RetiredCues)
            Take(r);
        const qsizetype n = track.Clips.size();
        bodies.resize(n);
        for (qsizetype i = 0; i < n; ++i) {
            const TClipData& c = track.Clips[i];
            bodies[i] = !c.CustomCue.isEmpty() ? c.CustomCue
                        : i < kept.Kept.size() ? kept.Kept[i]
                                               : QString();
            if (!bodies[i].isEmpty()) Take(bodies[i]);
        }
        // A new cue takes its number from the kept numbers around it; hand-set numbers stand
        // outside the sequence and are passed over. The next kept number, for each clip (n: none):
        const auto inSequence = [&](qsizetype i) {
            return !bodies[i].isEmpty() && track.Clips[i].CustomCue.isEmpty();
        };
        QList<qsizetype> next(n);
        qsizetype following = n;
        for (qsizetype i = n - 1; i >= 0; --i) {
            next[i] = following;
            if (inSequence(i)) following = i;
        }
        qsizetype previous = -1; // the last cue before i with a number in sequence
        for (qsizetype i = 0; i < n; ++i) {
            if (bodies[i].isEmpty()) {
                const QString* before = previous >= 0 ? &bodies[previous] : nullptr;
                const QString* after = next[i] < n ? &bodies[next[i]] : nullptr;
                bodies[i] = NewNumber(before, after, !track.Clips[i].AltChar.isNull());
                Take(bodies[i]);
            }
            if (track.Clips[i].CustomCue.isEmpty()) previous = i;
        }
    }

    QStringList bodies;

  private:
    void Take(const QString& body) {
        taken.insert(body);
        const TNumberKey key(body);
        if (key.numbered) top = std::max(top, key.number);
    }

    // The next whole number above every number the track has had.
    QString NextWhole() {
        top = std::max<int64_t>(top + 1, track.CueSeed);
        return CueDigits(int32_t(std::min<int64_t>(top, INT32_MAX)));
    }

    // A number for a new cue between the numbers of the cues around it (either may be missing).
    QString NewNumber(const QString* before, const QString* after, bool alternate) {
        if (after && !TNumberKey(*after).numbered) after = nullptr;
        if (!before && !after) return NextWhole();
        if (!after && !alternate) return NextWhole();
        QString base;
        if (before) {
            base = *before;
        } else {
            // Before the first numbered cue: the whole number below it, if no cue had it.
            base = CueDigits(int32_t(std::max<int64_t>(TNumberKey(*after).number - 1, 0)));
            if (!taken.contains(base) && TNumberKey(base) < TNumberKey(*after)) return base;
        }
        // Letters after the number before: its next letters when it ends in one (012A -> 012B),
        // then one more letter (012 -> 012A .. 012Z, 012Z -> 012ZA ..). A letter that would not
        // sort before the number after is passed over, unless the two around were not in order.
        const bool ordered = !after || !before || TNumberKey(*before) < TNumberKey(*after);
        auto fits = [&](const QString& c) {
            return !taken.contains(c) && (!after || !ordered || TNumberKey(c) < TNumberKey(*after));
        };
        if (!base.isEmpty() && IsLetter(base.back()))
            for (char16_t l = base.back().unicode() + 1; l <= u'Z'; ++l)
                if (const QString c = base.left(base.size() - 1) + QChar(l); fits(c)) return c;
        for (int depth = 0; depth < 8; ++depth) {
            for (char16_t l = u'A'; l <= u'Z'; ++l)
                if (const QString c = base + QChar(l); fits(c)) return c;
            base += u'Z';
        }
        return NextWhole(); // hundreds of cues between two: out of order, but never a number used before
    }

    const TTrackData& track;
    QSet<QString> taken; // every number given, kept or retired
    int64_t top = 0;
};

// The numbers in their order, each once.
QStringList SortedNumbers(QSet<QString> numbers) {
    QStringList list(numbers.begin(), numbers.end());
    std::sort(list.begin(), list.end(), [](const QString& a, const QString& b) {
        const TNumberKey ka(a), kb(b);
        if (ka < kb) return true;
        if (kb < ka) return false;
        return a < b;
    });
    return list;
}
} // namespace

void TPTSessionData::KeepCueNumbers(const QList<TKeptNumbers>& kept, const QString& from) {
    for (int32_t t = 0; t < Tracks.size(); ++t) {
        TTrackData& track = Tracks[t];
        if (track.IsMarkerTrack) continue;
        const TKeptNumbers none;
        const TKeptNumbers& k = t < kept.size() ? kept[t] : none;
        if (!k.Matched) {
            // A track the earlier version did not have: numbered as it would be anyway.
            TSequence sequence(track);
            for (qsizetype i = 0; i < track.Clips.size(); ++i)
                track.Clips[i].KeptCue = sequence.Next(i);
            continue;
        }
        const TKeptTrackNumbering numbering(track, k);
        QSet<QString> retired(k.Used.begin(), k.Used.end());
        for (const QString& r : track.RetiredCues)
            retired.insert(r);
        for (qsizetype i = 0; i < track.Clips.size(); ++i) {
            track.Clips[i].KeptCue = numbering.bodies[i];
            retired.remove(numbering.bodies[i]);
        }
        track.RetiredCues = SortedNumbers(retired);
    }
    Info.NumbersKeptFrom = from;
    NumberAllCues();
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
