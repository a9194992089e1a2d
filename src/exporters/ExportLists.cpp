/*
 * Builds the filtered cue lists that the exporters walk, and the file and folder names of the
 * reports. PrepareExportLists fills four lists with one entry per track (every cue, ADD, TBW,
 * flagged) and four timeline lists, each holding a single merged entry of the same kinds. Each
 * entry's Clips refer into the session's own clip lists, so the session's tracks must stay
 * unchanged while the lists are in use. Report names are built from parts and cleaned of
 * characters a file name cannot hold. When the name's size plus the room kept for a suffix exceeds
 * MaxReportNameBytes, the variable parts are cut evenly and a hash mark of the whole name is
 * appended.
 */
#include "ExportLists.h"

#include "ExportFiles.h"
#include "OrnPrefs.h"
#include "StringUtils.h"
#include "Timecode.h"

#include <QCryptographicHash>
#include <QDir>
#include <QHash>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace {
enum class TCueKind { All, Add, TBW, Flag };

// This is the single entry that heads a timeline list; BuildList appends to it the passing cues of
// every track.
TExportTrack MergedTrack() {
    TExportTrack t;
    t.Name = QStringLiteral("MERGED TRACK:");
    t.Comment = QStringLiteral("THIS IS A MERGED TRACK OF MULTIPLE PRO TOOLS TRACKS");
    t.Active = true;
    t.Visible = true;
    t.Included = true;
    return t;
}

// The per-track counters let BuildList skip a track without looking at its clips; TCueKind::All
// takes the default branch.
bool TrackHasKind(const TTrackData& t, TCueKind kind) {
    switch (kind) {
    case TCueKind::Add:
        return t.AddCount > 0;
    case TCueKind::TBW:
        return t.TBWCount > 0;
    case TCueKind::Flag:
        return t.FlagsCount > 0;
    default:
        return true;
    }
}

bool CueHasKind(const TClipData& c, TCueKind kind) {
    switch (kind) {
    case TCueKind::Add:
        return c.Add;
    case TCueKind::TBW:
        return c.TBW;
    case TCueKind::Flag:
        return !c.Flag.isEmpty();
    default:
        return true;
    }
}

struct TFilterLimits {
    int32_t minPriority;
    bool useStart, useEnd;
    uint32_t start, end;
};

bool PassesPriority(const TClipData& c, const TFilterLimits& f) {
    // A minimum of 0 ("All priorities") keeps every cue, those of negative priority too.
    return f.minPriority <= 0 || c.Priority >= f.minPriority;
}

bool PassesRange(const TClipData& c, const TFilterLimits& f) {
    // Timecodes are compared as TimecodeDigits numbers: the cue's start against the range start
    // and the cue's end against the range end, so a cue must lie wholly inside the range. Each
    // bound applies only when its flag is set.
    if (f.useStart && TimecodeDigits(c.StartTC) < f.start) return false;
    if (f.useEnd && TimecodeDigits(c.EndTC) > f.end) return false;
    return true;
}

bool Passes(const TClipData& c, const TFilterLimits& f) {
    return PassesPriority(c, f) && PassesRange(c, f);
}

void BuildList(TPTSessionData& s, QList<TExportTrack>& list, TCueKind kind, bool merged,
               const TFilterLimits& f) {
    list.clear();
    // In merged mode the list holds only this entry, so list.last() below is that entry for every
    // track.
    if (merged) list.append(MergedTrack());
    // Const access: the entries point into the model's clip lists, which must not detach.
    const QList<TTrackData>& tracks = s.Tracks;
    for (const int32_t index : s.TrackOrder) {
        const TTrackData& t = tracks[index];
        if (!t.Included || t.Clips.isEmpty() || !TrackHasKind(t, kind)) continue;
        if (!merged) {
            TExportTrack e;
            static_cast<TTrackHeader&>(e) = t;
            e.Included = true;
            e.IsScenesTrack = false;
            e.IsProdInfoTrack = false;
            list.append(std::move(e));
        }
        // In per-track mode, last() is the entry just appended for this track.
        TClipRefs& clips = list.last().Clips;
        if (!merged) clips.reserve(t.Clips.size());
        for (const TClipData& c : t.Clips)
            if (CueHasKind(c, kind) && Passes(c, f)) clips.append(c);
        // A track whose cues all fail the filter leaves no entry; the merged entry stays even when
        // it is empty.
        if (!merged && clips.isEmpty()) list.removeLast();
    }
    // The merged list gathers cues track by track, so it is always sorted. Per-track lists keep
    // the track's clip order when the preference is AscendingTC.
    if (merged || Prefs().CueSorting.Value() != AscendingTC)
        for (int32_t i = 0; i < list.size(); ++i)
            SortClips(list, i);
}

const TExportTrack& Entry(const TPTSessionData& s, int32_t entry) {
    // Any index outside ExportTracks throws std::out_of_range.
    if (entry < 0 || entry >= s.ExportTracks.size())
        throw std::out_of_range("export entry index out of range");
    return s.ExportTracks[entry];
}

TFilterLimits Limits(const TExportFilter& filter) {
    // The range timecodes are converted once here rather than once per cue.
    return {filter.MinPriority, filter.UseRangeStart, filter.UseRangeEnd, TimecodeDigits(filter.RangeStartTC),
            TimecodeDigits(filter.RangeEndTC)};
}
} // namespace

// Counts the cues of included tracks that the range keeps but the priority drops. Markers are left
// out, and the cue kind is not considered.
int32_t CuesLeftOutByPriority(const TPTSessionData& session, const TExportFilter& filter) {
    const TFilterLimits f = Limits(filter);
    int32_t n = 0;
    for (const TTrackData& t : session.Tracks)
        if (t.Included)
            for (const TClipData& c : t.Clips)
                n += !c.IsMarker && PassesRange(c, f) && !PassesPriority(c, f);
    return n;
}

void PrepareExportLists(TPTSessionData& session, const TExportFilter& filter) {
    session.BuildReasonTexts();
    session.NumberAllCues();
    session.SortedTracks();
    const TFilterLimits f = Limits(filter);
    // Each list is cleared and rebuilt with the same limits.
    BuildList(session, session.ExportTracks, TCueKind::All, false, f);
    BuildList(session, session.ExportAddTracks, TCueKind::Add, false, f);
    BuildList(session, session.ExportTBWTracks, TCueKind::TBW, false, f);
    BuildList(session, session.ExportFlagTracks, TCueKind::Flag, false, f);
    BuildList(session, session.ExportTimeline, TCueKind::All, true, f);
    BuildList(session, session.ExportAddTimeline, TCueKind::Add, true, f);
    BuildList(session, session.ExportTBWTimeline, TCueKind::TBW, true, f);
    BuildList(session, session.ExportFlagTimeline, TCueKind::Flag, true, f);
}

void PrepareExportTracks(TPTSessionData& session, const TExportFilter& filter) {
    session.BuildReasonTexts();
    session.NumberAllCues();
    session.SortedTracks();
    BuildList(session, session.ExportTracks, TCueKind::All, false, Limits(filter));
    // The seven other lists are emptied, so no entries from an earlier preparation remain.
    for (auto* list : {&session.ExportAddTracks, &session.ExportTBWTracks, &session.ExportFlagTracks,
                       &session.ExportTimeline, &session.ExportAddTimeline, &session.ExportTBWTimeline,
                       &session.ExportFlagTimeline})
        list->clear();
}

int32_t SourceTrack(const TPTSessionData& session, const TExportTrack& entry) {
    // The entry's first clip is located by its address: the result is the track whose clip array
    // holds it. The result is -1 for an entry without clips or a clip that lies in no track's
    // array.
    if (entry.Clips.isEmpty()) return -1;
    const TClipData* clip = &entry.Clips[0];
    // std::less gives a total order even for pointers into unrelated arrays, where the built-in <
    // does not.
    const auto before = std::less<const TClipData*>();
    for (int32_t t = 0; t < session.Tracks.size(); ++t) {
        const QList<TClipData>& clips = session.Tracks[t].Clips;
        if (!before(clip, clips.constData()) && before(clip, clips.constData() + clips.size())) return t;
    }
    return -1;
}

QString ProductionPrefix(const TPTSessionData& session) {
    const TSessionData& i = session.Info;
    // The result always ends with a blank, and empty fields are left out. For example, title
    // "Show" and episode "3" give "Show EP_3 ". Unlike ReportPrefix, the text is neither cleaned
    // nor shortened.
    QString p = i.Title + u' ';
    if (!i.Episode.isEmpty()) p += QStringLiteral("EP_") + i.Episode + u' ';
    if (!i.Reel.isEmpty()) p += QStringLiteral("REEL_") + i.Reel + u' ';
    if (!i.Cut.isEmpty()) p += QStringLiteral("CUT_") + i.Cut + u' ';
    if (!i.Version.isEmpty()) p += QStringLiteral("VER_") + i.Version + u' ';
    return p;
}

namespace {
// The characters a file name cannot hold, each replaced by "_": those of MakeLegalFileName; a
// NUL or another control character (the zip format refuses them in entry names); half of a
// broken UTF-16 pair, which has no UTF-8 form.
QString CleanFileNameText(const QString& text) {
    QString s = MakeLegalFileName(text);
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        // A valid surrogate pair is stepped over as a whole; a lone high or low surrogate is
        // replaced. For example, "a", U+0001, "b" becomes "a_b".
        if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate())
            ++i;
        else if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.isSurrogate())
            s[i] = u'_';
    }
    return s;
}

// Room left after the production prefix for the longest list name the section folders, the
// backup and the zip get (" ADR FLAGGED LIST TIMECODE ORDER.pdf" has 36 bytes), and after a
// character's name for the longest per-character suffix (" ENGINEER.pdf" has 13).
constexpr qsizetype ListNameRoom = 40;
constexpr qsizetype CharacterSuffixRoom = 16;
constexpr qsizetype HashMarkBytes = 9; // "~" and 8 hexadecimal digits

// Where a text may be cut: the end of each character (grapheme) and the bytes up to it, each
// character counted as ReportNameBytes counts it alone, which is never less than its share.
struct TCutPoints {
    // Ends[k] is the UTF-16 index after grapheme k+1, and Bytes[k] is the byte count up to it;
    // both ascend.
    QList<qsizetype> Ends, Bytes;

    explicit TCutPoints(const QString& text) {
        QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, text);
        qsizetype start = 0, bytes = 0;
        // The condition end > 0 stops at the -1 that follows the last boundary, and it also leaves
        // empty text with no cut points.
        for (qsizetype end = f.toNextBoundary(); end > 0; end = f.toNextBoundary()) {
            bytes += ReportNameBytes(text.mid(start, end - start));
            Ends.append(end);
            Bytes.append(bytes);
            start = end;
        }
    }
    // The number of characters of the longest start of the text within `bytes`.
    qsizetype Within(qsizetype bytes) const {
        // For example, with Bytes {1, 3, 6}, Within(4) is 2 and Within(0) is 0.
        return std::upper_bound(Bytes.begin(), Bytes.end(), bytes) - Bytes.begin();
    }
    qsizetype BytesOf(qsizetype characters) const { return characters == 0 ? 0 : Bytes[characters - 1]; }
    qsizetype Total() const { return Bytes.isEmpty() ? 0 : Bytes.last(); }
};

QList<TNamePart> PrefixParts(const TSessionData& i) {
    // The title and field values are variable parts that may be shortened; the labels and blanks
    // are fixed.
    QList<TNamePart> parts{{i.Title, true, "title"}, {QStringLiteral(" "), false}};
    const struct {
        const QString& value;
        const char* label;
        const char* what;
    } fields[] = {{i.Episode, "EP_", "episode"},
                  {i.Reel, "REEL_", "reel"},
                  {i.Cut, "CUT_", "cut"},
                  {i.Version, "VER_", "version"}};
    for (const auto& f : fields)
        if (!f.value.isEmpty())
            parts << TNamePart{QString::fromLatin1(f.label), false} << TNamePart{f.value, true, f.what}
                  << TNamePart{QStringLiteral(" "), false};
    return parts;
}

QList<TNamePart> CharacterParts(const TPTSessionData& session, int32_t entry) {
    const TExportTrack& t = Entry(session, entry);
    QList<TNamePart> parts = PrefixParts(session.Info);
    // The name has the form "<prefix>Actor (Character)"; the prefix keeps its closing blank.
    parts << TNamePart{t.Actor, true, "actor name"} << TNamePart{QStringLiteral(" ("), false}
          << TNamePart{t.Character, true, "character name"} << TNamePart{QStringLiteral(")"), false};
    return parts;
}
} // namespace

QString ReportFileName(const QString& name) {
    QString s = CleanFileNameText(name);
    // "." and ".." would name the parent or the folder itself.
    if (s == u"." || s == u"..") s.fill(u'_');
    return s;
}

qsizetype ReportNameBytes(const QString& name) {
    // The size returned is the larger of the UTF-8 size of the text as given and that of its
    // decomposed form. For example, U+00E9 takes 2 bytes, but decomposed into "e" and U+0301 it
    // takes 3, so the result is 3.
    const qsizetype bytes = name.toUtf8().size();
    for (const QChar c : name)
        if (c.unicode() >= 0xC0) // only then can the decomposed form differ
            return std::max(bytes, name.normalized(QString::NormalizationForm_D).toUtf8().size());
    return bytes;
}

TFittedName FitReportName(const QList<TNamePart>& parts, qsizetype room) {
    QStringList texts;
    for (const TNamePart& p : parts)
        texts.append(CleanFileNameText(p.Text));
    const QString whole = texts.join(QString());
    // A name that fits with its room is returned unchanged, with no cut parts.
    if (ReportNameBytes(whole) + room <= MaxReportNameBytes) return {whole, {}};

    // The budget covers the variable parts only: the room, the hash mark and, in the loop below,
    // the fixed parts' bytes are taken out of it.
    qsizetype budget = MaxReportNameBytes - room - HashMarkBytes;
    QList<TCutPoints> cuts;
    qsizetype longest = 0;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        // Fixed parts get empty cut points, so they add nothing to used().
        cuts.append(TCutPoints(parts[i].Variable ? texts[i] : QString()));
        if (!parts[i].Variable) budget -= ReportNameBytes(texts[i]);
        longest = std::max(longest, cuts[i].Total());
    }
    // The largest share c such that every variable part cut to at most c bytes fits the budget:
    // short parts stay whole, the long ones are cut alike.
    auto used = [&](qsizetype c) {
        qsizetype sum = 0;
        for (const TCutPoints& p : cuts)
            sum += p.BytesOf(p.Within(c));
        return sum;
    };
    // used() never falls as c grows, so a binary search over 0..longest finds the largest share
    // that fits; mid rounds up, so low always moves. For example, with a budget of 20 and ASCII
    // parts of 30 and 8 bytes, c=12 uses 12+8=20 and c=13 uses 21, so the 8-byte part stays whole
    // and the 30-byte part keeps 12 bytes.
    qsizetype low = 0, high = longest;
    while (low < high) {
        const qsizetype mid = (low + high + 1) / 2;
        if (used(mid) <= budget)
            low = mid;
        else
            high = mid - 1;
    }
    TFittedName fitted;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (!parts[i].Variable || cuts[i].Total() <= low) {
            fitted.Name += texts[i];
            continue;
        }
        const qsizetype kept = cuts[i].Within(low);
        // The cut falls at a grapheme end, so no character is split. The part is recorded with its
        // label and full size.
        fitted.Name += texts[i].left(kept == 0 ? 0 : cuts[i].Ends[kept - 1]);
        fitted.CutParts.append({parts[i].What, ReportNameBytes(texts[i])});
    }
    // The mark is "~" and the first 8 hex digits of the SHA-1 of the uncut name, so two different
    // names cut to the same text still end differently.
    fitted.Name +=
        u'~' + QString::fromLatin1(
                   QCryptographicHash::hash(whole.toUtf8(), QCryptographicHash::Sha1).toHex().left(8));
    return fitted;
}

TFittedName ReportPrefix(const TPTSessionData& session) {
    QList<TNamePart> parts = PrefixParts(session.Info);
    parts.removeLast(); // the closing blank follows the shortened part
    TFittedName p = FitReportName(parts, ListNameRoom);
    // The blank is added back after fitting, so the hash mark follows the last field directly.
    p.Name += u' ';
    return p;
}

TFittedName CharacterReportName(const TPTSessionData& session, int32_t entry) {
    return FitReportName(CharacterParts(session, entry), CharacterSuffixRoom);
}

TFittedName ExportFolderName(const TPTSessionData& session) {
    // The folder name stands alone, so no room is kept. FitReportName does not catch "." and "..",
    // so they are replaced here.
    TFittedName f = FitReportName({{session.Info.SessionName, true, "session name"}}, 0);
    if (f.Name == u"." || f.Name == u"..") f.Name.fill(u'_');
    return f;
}

QList<std::pair<int32_t, int32_t>> ReportNameClashes(const TPTSessionData& session) {
    QList<std::pair<int32_t, int32_t>> clashes;
    QHash<QString, int32_t> byKey;
    for (int32_t i = 0; i < session.ExportTracks.size(); ++i) {
        // Names that differ only in letter case or Unicode composition get the same key. Each
        // clash pairs the later entry with the first entry that has the key.
        const QString key =
            CharacterReportName(session, i).Name.normalized(QString::NormalizationForm_C).toCaseFolded();
        const auto it = byKey.constFind(key);
        if (it == byKey.constEnd())
            byKey.insert(key, i);
        else
            clashes.append({i, *it});
    }
    return clashes;
}

QString ExportFolderPath(const TPTSessionData& session, const QString& chosenFolder) {
    const QString name = ExportFolderName(session).Name;
    const QString folder = QDir::cleanPath(chosenFolder);
    // An empty session name leaves the chosen folder itself; cleanPath drops a trailing separator.
    if (name.isEmpty()) return folder;
    return folder + u'/' + name;
}

QString SectionReportPath(const TPTSessionData& session, const QString& folder, const QString& section) {
    const QString dir = folder + u'/' + section;
    // The section folder is created as a side effect. The returned prefix path still lacks the
    // list name, for which ListNameRoom is kept.
    CreateFolder(dir);
    return dir + u'/' + ReportPrefix(session).Name;
}

namespace {
QString CharacterFileName(const TPTSessionData& session, const QString& suffix, int32_t entry) {
    const QString cleanSuffix = ReportFileName(suffix);
    // A suffix longer than the room kept for it gets a name shortened for it alone.
    const qsizetype room = std::max(CharacterSuffixRoom, 1 + ReportNameBytes(cleanSuffix));
    // For example, "ENGINEER.pdf" is 12 bytes, so the room is max(16, 13) = 16; a 20-byte suffix
    // would make it 21.
    return FitReportName(CharacterParts(session, entry), room).Name + u' ' + cleanSuffix;
}
} // namespace

QString TrackReportPath(const TPTSessionData& session, const QString& directory, const QString& suffix,
                        int32_t entry) {
    const QString name = CharacterFileName(session, suffix, entry);
    // The name is fitted first, then the directory is created before the path is returned.
    CreateFolder(directory);
    return directory + u'/' + name;
}

QString GroupedReportPath(const TPTSessionData& session, const QString& folder, const QString& suffix,
                          int32_t entry) {
    // The grouped folder takes the character's name fitted with CharacterSuffixRoom, while the
    // file inside is fitted for its own suffix.
    const QString dir =
        folder + QStringLiteral("/GROUPED BY CHARACTER/") + CharacterReportName(session, entry).Name;
    const QString name = CharacterFileName(session, suffix, entry);
    CreateFolder(dir);
    return dir + u'/' + name;
}
