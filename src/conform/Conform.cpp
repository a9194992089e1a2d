#include "Conform.h"

#include "Timecode.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

QString Folded(const QString& text) {
    return text.simplified().toCaseFolded();
}

// Tracks that carry cues to compare: not the markers track.
bool Compared(const TTrackData& t) {
    return !t.IsMarkerTrack && !t.IsScenesTrack && !t.IsProdInfoTrack;
}

// ---- similarity ----

QStringList Words(const QString& folded) {
    QStringList words;
    QString word;
    for (const QChar c : folded) {
        if (c.isLetterOrNumber()) {
            word += c;
        } else if (!word.isEmpty()) {
            words.append(word);
            word.clear();
        }
    }
    if (!word.isEmpty()) words.append(word);
    std::sort(words.begin(), words.end());
    return words;
}

// How many texts two sorted lists have in common, each counted as often as both have it.
qsizetype CommonCount(const QStringList& a, const QStringList& b) {
    qsizetype common = 0;
    for (qsizetype i = 0, j = 0; i < a.size() && j < b.size();) {
        if (a[i] == b[j]) {
            ++common, ++i, ++j;
        } else if (a[i] < b[j]) {
            ++i;
        } else {
            ++j;
        }
    }
    return common;
}

// 2 x words in common / words of both, in thousandths.
int32_t WordSimilarity(const QString& a, const QString& b) {
    const QStringList wa = Words(a), wb = Words(b);
    if (wa.isEmpty() && wb.isEmpty()) return 0;
    return int32_t(2000 * CommonCount(wa, wb) / (wa.size() + wb.size()));
}

// 1 - edit distance / longer length, in thousandths.
int32_t CharacterSimilarity(const QString& a, const QString& b) {
    const qsizetype la = a.size(), lb = b.size(), longer = std::max(la, lb);
    if (longer == 0) return 1000;
    std::vector<qsizetype> row(size_t(lb) + 1);
    for (qsizetype j = 0; j <= lb; ++j)
        row[size_t(j)] = j;
    for (qsizetype i = 1; i <= la; ++i) {
        qsizetype diagonal = row[0];
        row[0] = i;
        for (qsizetype j = 1; j <= lb; ++j) {
            const qsizetype up = row[size_t(j)];
            row[size_t(j)] = std::min({up + 1, row[size_t(j - 1)] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = up;
        }
    }
    return int32_t(1000 - 1000 * row[size_t(lb)] / longer);
}

int32_t FoldedSimilarity(const QString& a, const QString& b) {
    const int32_t words = WordSimilarity(a, b);
    if (words >= SimilarText) return std::max(words, CharacterSimilarity(a, b));
    // The edit distance is at least the difference in length: no need to count it then.
    const qsizetype shorter = std::min(a.size(), b.size()), longer = std::max(a.size(), b.size());
    if (longer > 0 && 1000 * shorter / longer < SimilarText) return words;
    return std::max(words, CharacterSimilarity(a, b));
}

// ---- matching ----

// A cue as the matching sees it.
struct TCue {
    int32_t clip = -1;
    int32_t start = 0, end = 0; // frames; end at least one frame after start
    int32_t length = 0;         // frames from start to the end as given (0 without an end)
    QString text;               // folded
    QString custom;             // the hand-set number, null for none
};

struct TCuePair {
    int32_t oldClip, newClip;
};

struct TTrackMatch {
    int32_t oldTrack = -1, newTrack = -1;
    QList<TCuePair> cues;
    QList<TCue> olds, news; // by clip index
};

struct TMatching {
    QList<TTrackMatch> tracks; // matched pairs in the newer's track order
    QList<int32_t> newOnly;    // tracks only in the newer version
    QList<int32_t> oldOnly;    // tracks only in the older version
};

// Frames of timecodes of both versions: counted at one rate (the newer's), so offsets compare.
struct TClock {
    bool dropFrame;
    double rate;
    int32_t Frames(const QString& tc) const { return TextToFrames(tc, dropFrame, rate); }
};

QList<TCue> Cues(const TTrackData& t, const TClock& clock) {
    QList<TCue> cues;
    cues.reserve(t.Clips.size());
    for (int32_t i = 0; i < t.Clips.size(); ++i) {
        const TClipData& c = t.Clips[i];
        const int32_t start = clock.Frames(c.StartTC);
        const int32_t end = c.EndTC.isEmpty() ? start : clock.Frames(c.EndTC);
        cues.append({i, start, std::max(end, start + 1), end - start, Folded(c.Name),
                     c.CustomCue.isEmpty() ? QString() : c.CustomCue});
    }
    return cues;
}

// Pairs the k-th of each key's old cues with the k-th of its new cues, in clip order (a null key
// pairs nothing).
template <class Key>
void MatchByKey(const QList<TCue>& olds, const QList<TCue>& news, QList<bool>& oldDone, QList<bool>& newDone,
                QList<TCuePair>& pairs, Key key) {
    QHash<QString, QList<int32_t>> waiting; // key -> old cues, in order
    for (int32_t i = 0; i < olds.size(); ++i)
        if (!oldDone[i])
            if (const QString k = key(olds[i]); !k.isNull()) waiting[k].append(i);
    for (int32_t j = 0; j < news.size(); ++j) {
        if (newDone[j]) continue;
        const QString k = key(news[j]);
        if (k.isNull()) continue;
        auto it = waiting.find(k);
        if (it == waiting.end() || it->isEmpty()) continue;
        const int32_t i = it->takeFirst();
        oldDone[i] = newDone[j] = true;
        pairs.append({olds[i].clip, news[j].clip});
    }
}

// Identical lines: the order-keeping pairing with the least total distance of starts. With as
// many on both sides they pair in time order; otherwise the longer side drops the cues that fit
// worst (the later ones on a tie), which is the same whichever version is the older one.
void MatchInOrder(const QList<const TCue*>& a, const QList<const TCue*>& b, QList<std::pair<int, int>>& out) {
    const bool swap = a.size() < b.size();
    const QList<const TCue*>& x = swap ? b : a; // the longer
    const QList<const TCue*>& y = swap ? a : b;
    const qsizetype m = x.size(), k = y.size(), skips = m - k;
    auto take = [&](qsizetype i, qsizetype j) {
        out.append(swap ? std::pair(int(j), int(i)) : std::pair(int(i), int(j)));
    };
    if (skips == 0) {
        for (qsizetype i = 0; i < m; ++i)
            take(i, i);
        return;
    }
    if (k == 0) return;
    // cost[i][s]: x[0..i) used with s of them skipped, y[0..i-s) matched.
    constexpr qsizetype MaxCells = qsizetype(1) << 22;
    if ((m + 1) * (skips + 1) > MaxCells) {
        // Too many to weigh: drop the last ones.
        for (qsizetype i = 0; i < k; ++i)
            take(i, i);
        return;
    }
    const int64_t none = INT64_MAX / 4;
    std::vector<int64_t> cost(size_t((m + 1) * (skips + 1)), none);
    std::vector<uint8_t> skipped(cost.size(), 0);
    auto at = [&](qsizetype i, qsizetype s) { return size_t(i * (skips + 1) + s); };
    cost[at(0, 0)] = 0;
    for (qsizetype i = 1; i <= m; ++i)
        for (qsizetype s = 0; s <= skips && s <= i; ++s) {
            const qsizetype j = i - s; // y's matched so far
            if (j > k) continue;
            int64_t best = none;
            uint8_t skip = 0;
            if (j >= 1 && cost[at(i - 1, s)] < none)
                best = cost[at(i - 1, s)] + std::abs(int64_t(x[i - 1]->start) - y[j - 1]->start);
            if (s >= 1 && cost[at(i - 1, s - 1)] <= best) { // on a tie this later cue is the one left out
                best = cost[at(i - 1, s - 1)];
                skip = 1;
            }
            cost[at(i, s)] = best;
            skipped[at(i, s)] = skip;
        }
    for (qsizetype i = m, s = skips; i > 0; --i) {
        if (skipped[at(i, s)]) {
            --s;
        } else {
            take(i - 1, i - s - 1);
        }
    }
}

void MatchSameText(const QList<TCue>& olds, const QList<TCue>& news, QList<bool>& oldDone,
                   QList<bool>& newDone, QList<TCuePair>& pairs) {
    QHash<QString, QList<const TCue*>> oldByText, newByText;
    QStringList texts; // in the order first met, for a result that does not depend on hashing
    for (int32_t i = 0; i < olds.size(); ++i)
        if (!oldDone[i]) oldByText[olds[i].text].append(&olds[i]);
    for (int32_t j = 0; j < news.size(); ++j)
        if (!newDone[j]) {
            QList<const TCue*>& list = newByText[news[j].text];
            if (list.isEmpty()) texts.append(news[j].text);
            list.append(&news[j]);
        }
    const auto byStart = [](const TCue* p, const TCue* q) {
        return p->start != q->start ? p->start < q->start : p->clip < q->clip;
    };
    for (const QString& text : texts) {
        auto it = oldByText.find(text);
        if (it == oldByText.end()) continue;
        QList<const TCue*> a = *it, b = newByText[text];
        std::sort(a.begin(), a.end(), byStart);
        std::sort(b.begin(), b.end(), byStart);
        QList<std::pair<int, int>> matched;
        MatchInOrder(a, b, matched);
        for (const auto& [i, j] : matched) {
            oldDone[a[i] - olds.constData()] = newDone[b[j] - news.constData()] = true;
            pairs.append({a[i]->clip, b[j]->clip});
        }
    }
}

void MatchSimilar(const QList<TCue>& olds, const QList<TCue>& news, QList<bool>& oldDone,
                  QList<bool>& newDone, QList<TCuePair>& pairs) {
    QList<const TCue*> b;
    int32_t longest = 0;
    for (int32_t j = 0; j < news.size(); ++j)
        if (!newDone[j]) {
            b.append(&news[j]);
            longest = std::max(longest, news[j].end - news[j].start);
        }
    if (b.isEmpty()) return;
    std::sort(b.begin(), b.end(), [](const TCue* p, const TCue* q) { return p->start < q->start; });
    struct TCandidate {
        int32_t similarity, distance, low, high;
        int32_t i, j; // into olds, news
    };
    QList<TCandidate> candidates;
    for (int32_t i = 0; i < olds.size(); ++i) {
        if (oldDone[i]) continue;
        const TCue& a = olds[i];
        // The new cues starting late enough to reach a, up to the first starting after its end.
        auto first = std::lower_bound(b.begin(), b.end(), int64_t(a.start) - longest,
                                      [](const TCue* p, int64_t s) { return p->start < s; });
        for (auto it = first; it != b.end() && (*it)->start < a.end; ++it) {
            const TCue& n = **it;
            if (n.end <= a.start) continue;
            const int32_t similarity = FoldedSimilarity(a.text, n.text);
            if (similarity < SimilarText) continue;
            candidates.append({similarity, std::abs(n.start - a.start), std::min(a.start, n.start),
                               std::max(a.start, n.start), i, int32_t(&n - news.constData())});
        }
    }
    std::sort(candidates.begin(), candidates.end(), [&](const TCandidate& p, const TCandidate& q) {
        if (p.similarity != q.similarity) return p.similarity > q.similarity;
        if (p.distance != q.distance) return p.distance < q.distance;
        if (p.low != q.low) return p.low < q.low;
        if (p.high != q.high) return p.high < q.high;
        if (p.i != q.i) return p.i < q.i;
        return p.j < q.j;
    });
    for (const TCandidate& c : candidates) {
        if (oldDone[c.i] || newDone[c.j]) continue;
        oldDone[c.i] = newDone[c.j] = true;
        pairs.append({olds[c.i].clip, news[c.j].clip});
    }
}

QList<TCuePair> MatchCues(const QList<TCue>& olds, const QList<TCue>& news) {
    QList<bool> oldDone(olds.size(), false), newDone(news.size(), false);
    QList<TCuePair> pairs;
    MatchByKey(olds, news, oldDone, newDone, pairs, [](const TCue& c) { return c.custom; });
    MatchSameText(olds, news, oldDone, newDone, pairs);
    MatchSimilar(olds, news, oldDone, newDone, pairs);
    return pairs;
}

// The lines of a track, folded, sorted: for finding a renamed character.
QStringList TrackTexts(const TTrackData& t) {
    QStringList texts;
    texts.reserve(t.Clips.size());
    for (const TClipData& c : t.Clips)
        texts.append(Folded(c.Name));
    std::sort(texts.begin(), texts.end());
    return texts;
}

TMatching Match(const TPTSessionData& older, const TPTSessionData& newer) {
    const TClock clock{newer.Info.DropFrame, newer.Info.FrameRate};
    QList<int32_t> oldTracks, newTracks;
    for (int32_t t = 0; t < older.Tracks.size(); ++t)
        if (Compared(older.Tracks[t])) oldTracks.append(t);
    for (int32_t t = 0; t < newer.Tracks.size(); ++t)
        if (Compared(newer.Tracks[t])) newTracks.append(t);
    QHash<int32_t, int32_t> newToOld;
    QSet<int32_t> oldTaken;

    // The same key on both sides: the k-th old track of a key with the k-th new one.
    const auto byKey = [&](auto key) {
        QHash<QString, QList<int32_t>> waiting;
        for (const int32_t t : oldTracks)
            if (!oldTaken.contains(t))
                if (const QString k = key(older.Tracks[t]); !k.isEmpty()) waiting[k].append(t);
        for (const int32_t t : newTracks) {
            if (newToOld.contains(t)) continue;
            const QString k = key(newer.Tracks[t]);
            auto it = waiting.find(k);
            if (k.isEmpty() || it == waiting.end() || it->isEmpty()) continue;
            const int32_t o = it->takeFirst();
            newToOld.insert(t, o);
            oldTaken.insert(o);
        }
    };
    byKey([](const TTrackData& t) { return Folded(t.Character); });
    byKey([](const TTrackData& t) { return t.IsADRTrack ? Folded(t.Tag) : QString(); });

    // A renamed character with a new tag: the track with the most lines in common.
    struct TCandidate {
        qsizetype common;
        int32_t low, high, o, n;
    };
    QList<TCandidate> candidates;
    QHash<int32_t, QStringList> oldTexts;
    for (const int32_t o : oldTracks)
        if (!oldTaken.contains(o)) oldTexts.insert(o, TrackTexts(older.Tracks[o]));
    for (const int32_t n : newTracks) {
        if (newToOld.contains(n) || oldTexts.isEmpty()) continue;
        const QStringList texts = TrackTexts(newer.Tracks[n]);
        for (auto it = oldTexts.cbegin(); it != oldTexts.cend(); ++it) {
            const qsizetype common = CommonCount(*it, texts);
            const qsizetype smaller = std::min(it->size(), texts.size());
            if (common > 0 && 2 * common >= smaller)
                candidates.append({common, std::min(it.key(), n), std::max(it.key(), n), it.key(), n});
        }
    }
    std::sort(candidates.begin(), candidates.end(), [](const TCandidate& p, const TCandidate& q) {
        if (p.common != q.common) return p.common > q.common;
        if (p.low != q.low) return p.low < q.low;
        if (p.high != q.high) return p.high < q.high;
        return p.o < q.o;
    });
    for (const TCandidate& c : candidates) {
        if (oldTaken.contains(c.o) || newToOld.contains(c.n)) continue;
        newToOld.insert(c.n, c.o);
        oldTaken.insert(c.o);
    }

    TMatching m;
    for (const int32_t n : newTracks) {
        const auto it = newToOld.constFind(n);
        if (it == newToOld.constEnd()) {
            m.newOnly.append(n);
            continue;
        }
        TTrackMatch tm{*it, n, {}, Cues(older.Tracks[*it], clock), Cues(newer.Tracks[n], clock)};
        tm.cues = MatchCues(tm.olds, tm.news);
        m.tracks.append(std::move(tm));
    }
    for (const int32_t o : oldTracks)
        if (!oldTaken.contains(o)) m.oldOnly.append(o);
    return m;
}

// ---- comparing ----

QString YesNo(bool b) {
    return b ? QStringLiteral("yes") : QStringLiteral("no");
}

bool HasReasons(const TClipData& c) {
    return !c.CustomReason.isEmpty() ||
           std::any_of(c.Reasons.begin() + 1, c.Reasons.end(), [](bool r) { return r; });
}

// The reasons as the reports write them (custom reason first).
QString ReasonsText(const TPTSessionData& names, const TClipData& c) {
    QString text = c.CustomReason;
    for (int r = 1; r <= ReasonCount; ++r) {
        if (!c.Reasons[r]) continue;
        if (!text.isEmpty()) text += QStringLiteral(", ");
        text += names.GetReasonText(r);
    }
    return text;
}

// The supplementary lines as offsets from the cue's start, so a cue moved with them is unchanged.
QList<int32_t> SupplementaryOffsets(const TClipData& c, const TClock& clock) {
    QList<int32_t> offsets;
    const int32_t start = clock.Frames(c.StartTC);
    for (const QString& s : c.SuppCues)
        if (!s.isEmpty()) offsets.append(clock.Frames(s) - start);
    return offsets;
}

QString SignedTC(int32_t frames, const TClock& clock) {
    if (frames == 0) return {};
    return (frames < 0 ? u'-' : u'+') + FramesToText(std::abs(frames), clock.dropFrame, clock.rate);
}

QString LengthText(int32_t frames, const TClock& clock) {
    return (frames < 0 ? QStringLiteral("-") : QString()) +
           FramesToText(std::abs(frames), clock.dropFrame, clock.rate);
}

struct TComparer {
    const TPTSessionData& older;
    const TPTSessionData& newer;
    TClock clock;
    bool conflicts; // mark annotations both versions set, differently (after carrying them over)

    // Texts that differ once blanks (or the outer ones) are folded; equal texts cost no copy.
    static bool Differ(const QString& a, const QString& b) {
        return a != b && a.simplified() != b.simplified();
    }
    static bool DifferTrimmed(const QString& a, const QString& b) {
        return a != b && a.trimmed() != b.trimmed();
    }

    void Fields(const TTrackData& ot, const TCue& ca, const TClipData& a, const TTrackData& nt,
                const TCue& cb, const TClipData& b, QList<TFieldChange>& out) const {
        const auto field = [&](const char* name, const QString& o, const QString& n, bool oldSet,
                               bool newSet) {
            out.append({QString::fromLatin1(name), o, n, conflicts && oldSet && newSet});
        };
        if (Differ(a.Name, b.Name)) field("text", a.Name.simplified(), b.Name.simplified(), false, false);
        if (DifferTrimmed(a.Note, b.Note))
            field("note", a.Note.trimmed(), b.Note.trimmed(), !a.Note.trimmed().isEmpty(),
                  !b.Note.trimmed().isEmpty());
        if (a.Priority != b.Priority)
            field("priority", QString::number(a.Priority), QString::number(b.Priority), a.Priority != 0,
                  b.Priority != 0);
        if (a.Add != b.Add) field("ADD", YesNo(a.Add), YesNo(b.Add), false, false);
        if (a.TBW != b.TBW) field("TBW", YesNo(a.TBW), YesNo(b.TBW), false, false);
        if (DifferTrimmed(a.Flag, b.Flag))
            field("flag", a.Flag.trimmed(), b.Flag.trimmed(), !a.Flag.trimmed().isEmpty(),
                  !b.Flag.trimmed().isEmpty());
        if (a.Reasons != b.Reasons || a.CustomReason != b.CustomReason)
            field("reasons", ReasonsText(newer, a), ReasonsText(newer, b), HasReasons(a), HasReasons(b));
        if (ca.length != cb.length)
            field("length", LengthText(ca.length, clock), LengthText(cb.length, clock), false, false);
        // A clip's actor follows its track's; only a clip of its own (a merged duplicate) tells.
        if (a.Actor != b.Actor && !(a.Actor == ot.Actor && b.Actor == nt.Actor))
            field("actor", a.Actor, b.Actor, false, false);
        if ((!a.SuppCues.isEmpty() || !b.SuppCues.isEmpty()) &&
            SupplementaryOffsets(a, clock) != SupplementaryOffsets(b, clock))
            field("supplementary lines", a.SuppCues.join(u", "), b.SuppCues.join(u", "), false, false);
        if (a.CustomCue != b.CustomCue) field("hand-set number", a.CustomCue, b.CustomCue, false, false);
    }

    TCueChange Pair(const TTrackData& ot, const TCue& ca, const TTrackData& nt, const TCue& cb) const {
        const int32_t oc = ca.clip, nc = cb.clip;
        const TClipData& a = ot.Clips[oc];
        const TClipData& b = nt.Clips[nc];
        TCueChange c;
        c.CueNumber = b.CueNumber;
        c.OldCueNumber = a.CueNumber;
        c.OldStartTC = a.StartTC, c.OldEndTC = a.EndTC;
        c.NewStartTC = b.StartTC, c.NewEndTC = b.EndTC;
        c.Text = b.Name.simplified();
        c.OffsetFrames = cb.start - ca.start;
        c.OffsetTC = SignedTC(c.OffsetFrames, clock);
        Fields(ot, ca, a, nt, cb, b, c.Fields);
        c.Kind = c.Fields.isEmpty() ? TCueChangeKind::Moved : TCueChangeKind::Changed;
        c.OldClip = oc, c.NewClip = nc;
        return c;
    }

    static TCueChange Added(const TClipData& b, int32_t nc) {
        TCueChange c;
        c.Kind = TCueChangeKind::Added;
        c.CueNumber = b.CueNumber;
        c.NewStartTC = b.StartTC, c.NewEndTC = b.EndTC;
        c.Text = b.Name.simplified();
        c.NewClip = nc;
        return c;
    }

    static TCueChange Removed(const TClipData& a, int32_t oc) {
        TCueChange c;
        c.Kind = TCueChangeKind::Removed;
        c.CueNumber = c.OldCueNumber = a.CueNumber;
        c.OldStartTC = a.StartTC, c.OldEndTC = a.EndTC;
        c.Text = a.Name.simplified();
        c.OldClip = oc;
        return c;
    }

    // Cues by time: the newer's start, the older's for a removed cue.
    static void SortByTime(QList<TCueChange>& cues, const QList<TCue>& olds, const QList<TCue>& news) {
        struct TKey {
            int32_t time, clip;
            bool removed;
        };
        QList<std::pair<TKey, qsizetype>> keys;
        keys.reserve(cues.size());
        for (qsizetype i = 0; i < cues.size(); ++i) {
            const TCueChange& c = cues[i];
            const bool removed = c.Kind == TCueChangeKind::Removed;
            keys.append({{removed ? olds[c.OldClip].start : news[c.NewClip].start,
                          removed ? c.OldClip : c.NewClip, removed},
                         i});
        }
        std::sort(keys.begin(), keys.end(), [](const auto& p, const auto& q) {
            if (p.first.time != q.first.time) return p.first.time < q.first.time;
            if (p.first.removed != q.first.removed) return p.first.removed;
            return p.first.clip < q.first.clip;
        });
        QList<TCueChange> sorted;
        sorted.reserve(cues.size());
        for (const auto& k : keys)
            sorted.append(std::move(cues[k.second]));
        cues = std::move(sorted);
    }

    // Whether a track's field was corrected in Loopline: it differs from what its name's markup gives.
    static TTrackData FromName(const TTrackData& t) {
        TTrackData parsed;
        InitTrackFromName(parsed, t.Name);
        return parsed;
    }

    // A correction made in Loopline on the older version that the newer one does not keep (it
    // renamed the field itself) is a conflict.
    void TrackChanges(const TTrackData& ot, const TTrackData& nt, QList<TTrackChange>& out) const {
        const TTrackData op = FromName(ot);
        if (ot.Character != nt.Character)
            out.append({TTrackChangeKind::Renamed, ot.Character, nt.Character,
                        conflicts && ot.Character != op.Character});
        if (ot.Actor != nt.Actor)
            out.append(
                {TTrackChangeKind::ActorChanged, ot.Actor, nt.Actor, conflicts && ot.Actor != op.Actor});
        if (ot.Tag != nt.Tag) out.append({TTrackChangeKind::TagChanged, ot.Tag, nt.Tag, false});
    }

    TChangeList Compare(const TMatching& m) const {
        TChangeList list;
        QHash<int32_t, const TTrackMatch*> byNew;
        for (const TTrackMatch& tm : m.tracks)
            byNew.insert(tm.newTrack, &tm);
        for (int32_t n = 0; n < newer.Tracks.size(); ++n) {
            const TTrackData& nt = newer.Tracks[n];
            if (!Compared(nt)) continue;
            TCharacterChanges group;
            group.Character = nt.Character;
            group.Actor = nt.Actor;
            group.NewTrack = n;
            const TTrackMatch* tm = byNew.value(n);
            if (!tm) {
                group.TrackChanges.append({TTrackChangeKind::Added, QString(), nt.Character, false});
                for (int32_t c = 0; c < nt.Clips.size(); ++c)
                    group.Cues.append(Added(nt.Clips[c], c));
                list.Characters.append(group);
                continue;
            }
            const TTrackData& ot = older.Tracks[tm->oldTrack];
            group.OldTrack = tm->oldTrack;
            TrackChanges(ot, nt, group.TrackChanges);
            QList<bool> oldPaired(ot.Clips.size(), false), newPaired(nt.Clips.size(), false);
            for (const TCuePair& p : tm->cues) {
                oldPaired[p.oldClip] = newPaired[p.newClip] = true;
                TCueChange c = Pair(ot, tm->olds[p.oldClip], nt, tm->news[p.newClip]);
                if (c.Fields.isEmpty() && c.OffsetFrames == 0)
                    ++group.Unchanged;
                else
                    group.Cues.append(std::move(c));
            }
            for (int32_t c = 0; c < nt.Clips.size(); ++c)
                if (!newPaired[c]) group.Cues.append(Added(nt.Clips[c], c));
            for (int32_t c = 0; c < ot.Clips.size(); ++c)
                if (!oldPaired[c]) group.Cues.append(Removed(ot.Clips[c], c));
            SortByTime(group.Cues, tm->olds, tm->news);
            list.Characters.append(group);
        }
        for (const int32_t o : m.oldOnly) {
            const TTrackData& ot = older.Tracks[o];
            TCharacterChanges group;
            group.Character = ot.Character;
            group.Actor = ot.Actor;
            group.OldTrack = o;
            group.TrackChanges.append({TTrackChangeKind::Removed, ot.Character, QString(), false});
            for (int32_t c = 0; c < ot.Clips.size(); ++c)
                group.Cues.append(Removed(ot.Clips[c], c));
            list.Characters.append(group);
        }
        return list;
    }
};

TChangeList CompareMatched(const TPTSessionData& older, const TPTSessionData& newer, const TMatching& m,
                           bool conflicts) {
    const TComparer comparer{older, newer, {newer.Info.DropFrame, newer.Info.FrameRate}, conflicts};
    return comparer.Compare(m);
}

// ---- numbering ----

// The number a cue of the older version has, without its track's prefix.
QString NumberBody(const TClipData& c, const QString& prefix) {
    if (!c.KeptCue.isEmpty()) return c.KeptCue;
    return c.CueNumber.startsWith(prefix) ? c.CueNumber.mid(prefix.size()) : c.CueNumber;
}

void NumberAgainst(TPTSessionData& newer, const TPTSessionData& older, const TMatching& m,
                   const QString& from) {
    QList<TKeptNumbers> kept(newer.Tracks.size());
    for (const TTrackMatch& tm : m.tracks) {
        const TTrackData& ot = older.Tracks[tm.oldTrack];
        const QString prefix = older.TrackCuePrefix(tm.oldTrack);
        TKeptNumbers& k = kept[tm.newTrack];
        k.Matched = true;
        k.Kept.resize(newer.Tracks[tm.newTrack].Clips.size());
        for (const TClipData& c : ot.Clips)
            k.Used.append(NumberBody(c, prefix));
        k.Used += ot.RetiredCues;
        for (const TCuePair& p : tm.cues)
            k.Kept[p.newClip] = k.Used[p.oldClip];
    }
    newer.KeepCueNumbers(kept, from);
}

// ---- carrying annotations over ----

template <class Value> bool Carry(Value& to, const Value& from, const Value& unset) {
    if (to != unset || from == unset) return false;
    to = from;
    return true;
}

void CarryOver(TPTSessionData& newer, const TPTSessionData& older, const TMatching& m) {
    for (const TTrackMatch& tm : m.tracks) {
        const TTrackData& ot = older.Tracks[tm.oldTrack];
        TTrackData& nt = newer.Tracks[tm.newTrack];
        // Character and actor corrected in Loopline, where the newer name gives what the older did.
        const TTrackData op = TComparer::FromName(ot), np = TComparer::FromName(nt);
        if (ot.Character != op.Character && nt.Character == np.Character && op.Character == np.Character) {
            nt.Character = ot.Character;
            for (TClipData& c : nt.Clips)
                c.Character = ot.Character;
        }
        if (ot.Actor != op.Actor && nt.Actor == np.Actor && op.Actor == np.Actor) {
            nt.Actor = ot.Actor;
            for (TClipData& c : nt.Clips)
                c.Actor = ot.Actor;
        }
        bool counted = false;
        for (const TCuePair& p : tm.cues) {
            const TClipData& a = ot.Clips[p.oldClip];
            TClipData& b = nt.Clips[p.newClip];
            Carry(b.Priority, a.Priority, int16_t(0));
            Carry(b.Note, a.Note, QString());
            counted |= Carry(b.Add, a.Add, false);
            counted |= Carry(b.TBW, a.TBW, false);
            counted |= Carry(b.Flag, a.Flag, QString());
            if (!HasReasons(b) && HasReasons(a)) {
                b.Reasons = a.Reasons;
                b.CustomReason = a.CustomReason;
            }
        }
        if (!counted) continue;
        // As an edit of the field counts them.
        nt.AddCount = nt.TBWCount = nt.FlagsCount = 0;
        for (const TClipData& c : nt.Clips) {
            nt.AddCount += c.Add;
            nt.TBWCount += c.TBW;
            nt.FlagsCount += !c.Flag.isEmpty();
        }
    }
    newer.FindClashes();
}

} // namespace

int32_t TextSimilarity(const QString& a, const QString& b) {
    return FoldedSimilarity(Folded(a), Folded(b));
}

TChangeList CompareSessions(const TPTSessionData& older, const TPTSessionData& newer) {
    TChangeList list = CompareMatched(older, newer, Match(older, newer), false);
    list.OldVersion = older.Info.FileName;
    list.NewVersion = newer.Info.FileName;
    return list;
}

TChangeList DiffSessions(const TPTSessionData& older, const TPTSessionData& newer) {
    const TMatching m = Match(older, newer);
    // The numbers on a copy: the clip lists are shared until numbering writes them.
    TPTSessionData numbered;
    numbered.Info = newer.Info;
    numbered.Tracks = newer.Tracks;
    numbered.ReasonTexts = newer.ReasonTexts;
    NumberAgainst(numbered, older, m, older.Info.FileName);
    TChangeList list = CompareMatched(older, numbered, m, false);
    list.OldVersion = older.Info.FileName;
    list.NewVersion = newer.Info.FileName;
    return list;
}

TChangeList KeepNumbersFrom(TPTSessionData& newer, const TPTSessionData& older, const QString& olderPath) {
    const TMatching m = Match(older, newer);
    CarryOver(newer, older, m);
    NumberAgainst(newer, older, m, olderPath);
    TChangeList list = CompareMatched(older, newer, m, true);
    list.OldVersion = QFileInfo(olderPath).fileName();
    list.NewVersion = newer.Info.FileName;
    newer.Changes = list;
    newer.SetModified(true);
    return list;
}
