#include "ExportCheck.h"

#include "ExportMidi.h"
#include "OrnPrefs.h"
#include "PdfCanvas.h"
#include "Timecode.h"

#include <QHash>
#include <algorithm>
#include <vector>

// Finding codes. Errors: duplicate-cue-number, end-before-start, before-session-start,
// report-name-clash, unusable-file-name. Warnings: empty-text, overlapping-cues, no-streamer,
// no-count-off, long-cue-number, unprintable-character, no-actor, tag-clash, character-clash.

namespace {

// The longest per-character report suffix decides whether a name still fits.
const char* const LongestReportSuffix = "ENGINEER.pdf";
constexpr qsizetype MaxFileNameBytes = 255; // NAME_MAX of macOS and Linux file systems

// The cue sheets print a cue number of 50 or more characters at 7 points, wrapped at characters
// in a box 123.5 points wide and 26 high: three lines of about 24 bold capitals or digits. A
// count, not a measurement with the report font.
constexpr qsizetype MaxPrintableCueNumber = 72;

// The characters of a text the bundled report fonts cannot draw, each once, in order.
class TFontCoverage {
  public:
    QList<char32_t> Missing(const QString& text) {
        QList<char32_t> missing;
        for (qsizetype i = 0; i < text.size(); ++i) {
            char32_t c = text[i].unicode();
            if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                c = QChar::surrogateToUcs4(text[i], text[i + 1]);
                ++i;
            }
            if (c < 0x20 || c == 0x7F || CanDraw(c) || missing.contains(c)) continue;
            missing.append(c);
        }
        return missing;
    }

  private:
    // Asking the fonts is slow next to a table of what they answered.
    std::vector<int8_t> known = std::vector<int8_t>(0x10000, -1);
    bool CanDraw(char32_t c) {
        if (c >= 0x10000) return ReportFontsCanDraw(c);
        if (known[c] < 0) known[c] = ReportFontsCanDraw(c);
        return known[c];
    }
};

QString MissingGlyphsText(const QList<char32_t>& missing) {
    QStringList shown;
    for (qsizetype i = 0; i < missing.size() && i < 5; ++i)
        shown.append(QStringLiteral("%1 (U+%2)")
                         .arg(QString::fromUcs4(&missing[i], 1),
                              QString::number(uint(missing[i]), 16).toUpper().rightJustified(4, u'0')));
    if (missing.size() > 5) shown.append(QStringLiteral("..."));
    return shown.join(QStringLiteral(", "));
}

struct TChecker {
    const TPTSessionData& session;
    QList<int32_t> sourceTracks;                    // per ExportTracks entry
    QList<std::pair<int32_t, TCheckFinding>> found; // entry, finding

    void Add(int32_t entry, TCheckSeverity severity, const char* code, const TClipData* cue,
             const QString& text) {
        const TExportTrack& e = session.ExportTracks[entry];
        TCheckFinding f;
        f.Severity = severity;
        f.Code = QString::fromLatin1(code);
        f.Character = e.Character;
        f.Actor = e.Actor;
        f.Track = sourceTracks[entry];
        if (cue) {
            f.CueNumber = cue->CueNumber;
            f.StartTC = cue->StartTC;
            f.Clip = ClipIndex(f.Track, cue);
        }
        f.Text = text;
        found.append({entry, std::move(f)});
    }
    void Error(int32_t entry, const char* code, const TClipData* cue, const QString& text) {
        Add(entry, TCheckSeverity::Error, code, cue, text);
    }
    void Warning(int32_t entry, const char* code, const TClipData* cue, const QString& text) {
        Add(entry, TCheckSeverity::Warning, code, cue, text);
    }

    QString CueName(int32_t entry, qsizetype cue) const {
        const TExportTrack& e = session.ExportTracks[entry];
        return QStringLiteral("%1 (%2 at %3)").arg(e.Clips[cue].CueNumber, e.Character, e.Clips[cue].StartTC);
    }

    void FindSourceTracks();
    int32_t ClipIndex(int32_t track, const TClipData* clip) const; // -1 when not the track's
    void CueTimes(int32_t entry);
    void DuplicateCueNumbers();
    void ReportNames();
    void Overlaps(int32_t entry);
    void MidiTiming(int32_t entry);
    void Fonts(int32_t entry, TFontCoverage& fonts);
    void Clashes(const QStringList& keys, bool tags);
};

// The entries' clips are the model's own: the track whose clip list holds them is the source.
void TChecker::FindSourceTracks() {
    sourceTracks.clear();
    for (const TExportTrack& e : session.ExportTracks)
        sourceTracks.append(SourceTrack(session, e));
}

int32_t TChecker::ClipIndex(int32_t track, const TClipData* clip) const {
    if (track < 0) return -1;
    const QList<TClipData>& clips = session.Tracks[track].Clips;
    const auto before = std::less<const TClipData*>();
    if (before(clip, clips.constData()) || !before(clip, clips.constData() + clips.size())) return -1;
    return int32_t(clip - clips.constData());
}

void TChecker::CueTimes(int32_t entry) {
    const TExportTrack& e = session.ExportTracks[entry];
    const uint32_t sessionStart = TimecodeDigits(session.Info.StartTC);
    for (const TClipData& c : e.Clips) {
        const uint32_t start = TimecodeDigits(c.StartTC);
        if (!c.EndTC.isEmpty() && TimecodeDigits(c.EndTC) < start)
            Error(entry, "end-before-start", &c,
                  QStringLiteral("The cue ends at %1, before it starts.").arg(c.EndTC));
        if (start < sessionStart)
            Error(entry, "before-session-start", &c,
                  QStringLiteral("The cue starts before the session start %1.").arg(session.Info.StartTC));
        if (!c.IsMarker && c.Name.trimmed().isEmpty())
            Warning(entry, "empty-text", &c, QStringLiteral("The cue has no text."));
        if (c.CueNumber.size() > MaxPrintableCueNumber)
            Warning(entry, "long-cue-number", &c,
                    QStringLiteral("The cue number has %1 characters; the cue sheets cannot print more than "
                                   "about %2 even at their smallest size.")
                        .arg(c.CueNumber.size())
                        .arg(MaxPrintableCueNumber));
    }
}

void TChecker::DuplicateCueNumbers() {
    struct TNumber {
        size_t hash;
        const QString* number;
        int32_t entry;
        qsizetype cue;
    };
    std::vector<TNumber> numbers;
    for (int32_t i = 0; i < session.ExportTracks.size(); ++i) {
        const TExportTrack& e = session.ExportTracks[i];
        for (qsizetype j = 0; j < e.Clips.size(); ++j) {
            const QString& n = e.Clips[j].CueNumber;
            if (!n.isEmpty()) numbers.push_back({qHash(n), &n, i, j});
        }
    }
    // Equal numbers end up next to each other in export order; the hash spares most string compares.
    std::stable_sort(numbers.begin(), numbers.end(), [](const TNumber& a, const TNumber& b) {
        return a.hash != b.hash ? a.hash < b.hash : *a.number < *b.number;
    });
    size_t first = 0; // of the run of equal numbers
    for (size_t k = 1; k < numbers.size(); ++k) {
        const TNumber& n = numbers[k];
        if (n.hash != numbers[first].hash || *n.number != *numbers[first].number) {
            first = k;
            continue;
        }
        Error(n.entry, "duplicate-cue-number", &session.ExportTracks[n.entry].Clips[n.cue],
              QStringLiteral("Cue number %1 is also used by %2.")
                  .arg(*n.number, CueName(numbers[first].entry, numbers[first].cue)));
    }
}

bool HasLoneSurrogate(const QString& s) {
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate())
            ++i;
        else if (s[i].isSurrogate())
            return true;
    }
    return false;
}

bool HasControl(const QString& s) {
    return std::any_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

// Why the name cannot be part of a file name, or empty.
QString UnusableNameReason(const QString& what, const QString& name) {
    if (HasControl(name))
        return QStringLiteral("The %1 \"%2\" contains a control character.").arg(what, name);
    if (HasLoneSurrogate(name))
        return QStringLiteral("The %1 \"%2\" contains a broken character (a lone UTF-16 surrogate).")
            .arg(what, name);
    return {};
}

void TChecker::ReportNames() {
    const QString prefix = ProductionPrefix(session);
    // macOS file systems ignore letter case and Unicode normalisation.
    QHash<QString, int32_t> byKey;
    for (int32_t i = 0; i < session.ExportTracks.size(); ++i) {
        const TExportTrack& e = session.ExportTracks[i];
        const QString base = ReportFileName(prefix + e.Actor + QStringLiteral(" (") + e.Character + u')');
        QString reason = UnusableNameReason(QStringLiteral("character name"), e.Character);
        if (reason.isEmpty()) reason = UnusableNameReason(QStringLiteral("actor name"), e.Actor);
        const qsizetype bytes = (base + u' ' + QLatin1String(LongestReportSuffix)).toUtf8().size();
        if (reason.isEmpty() && bytes > MaxFileNameBytes)
            reason =
                QStringLiteral("The report file names of this character are %1 bytes long; a file name may "
                               "have at most %2.")
                    .arg(bytes)
                    .arg(MaxFileNameBytes);
        if (!reason.isEmpty()) Error(i, "unusable-file-name", nullptr, reason);

        const QString key = base.normalized(QString::NormalizationForm_C).toCaseFolded();
        const auto it = byKey.constFind(key);
        if (it == byKey.constEnd()) {
            byKey.insert(key, i);
            continue;
        }
        const TExportTrack& other = session.ExportTracks[*it];
        Error(i, "report-name-clash", nullptr,
              QStringLiteral("The reports of %1 (%2) and of %3 (%4) get the same file name \"%5\"; one would "
                             "overwrite the other.")
                  .arg(e.Character, e.Actor, other.Character, other.Actor, base));
    }
}

void TChecker::Overlaps(int32_t entry) {
    const TExportTrack& e = session.ExportTracks[entry];
    struct TSpan {
        uint32_t start, end;
        qsizetype cue;
    };
    QList<TSpan> spans;
    spans.reserve(e.Clips.size());
    for (qsizetype j = 0; j < e.Clips.size(); ++j) {
        const TClipData& c = e.Clips[j];
        // Alternates are other readings of the line at its place; markers have no end.
        if (!c.AltChar.isNull() || c.EndTC.isEmpty()) continue;
        const uint32_t start = TimecodeDigits(c.StartTC), end = TimecodeDigits(c.EndTC);
        if (end >= start) spans.append({start, end, j});
    }
    std::stable_sort(spans.begin(), spans.end(),
                     [](const TSpan& a, const TSpan& b) { return a.start < b.start; });
    const TSessionData& info = session.Info;
    auto frames = [&](const QString& tc) { return TextToFrames(tc, info.DropFrame, info.FrameRate); };
    // Pro Tools lists a crossfade as an overlap as long as the later clip's fade-in.
    auto crossfade = [&](const TClipData& earlier, const TClipData& later) {
        return !later.FadeInTC.isEmpty() &&
               frames(earlier.EndTC) - frames(later.StartTC) <= frames(later.FadeInTC);
    };
    const TSpan* latest = nullptr; // the span reaching furthest so far
    for (const TSpan& s : spans) {
        if (latest && s.start < latest->end && !crossfade(e.Clips[latest->cue], e.Clips[s.cue])) {
            const TClipData& other = e.Clips[latest->cue];
            Warning(entry, "overlapping-cues", &e.Clips[s.cue],
                    QStringLiteral("The cue overlaps cue %1 (%2 to %3) of the same character.")
                        .arg(other.CueNumber, other.StartTC, other.EndTC));
        }
        if (!latest || s.end > latest->end) latest = &s;
    }
}

void TChecker::MidiTiming(int32_t entry) {
    const TMidiCueTimings timing = MidiCueTimings(session, entry);
    const TExportTrack& e = session.ExportTracks[entry];
    auto because = [&](int32_t blocker, const QString& what) {
        if (blocker < 0) return QStringLiteral("it starts too close to the session start.");
        return QStringLiteral("it starts too close to the %1 of cue %2.")
            .arg(what, e.Clips[blocker].CueNumber);
    };
    // A cue at the very time of the cue that holds the track is served by that cue's streamer
    // and beeps (alternates sit at their cue's start).
    auto shares = [&](qsizetype cue, int32_t blocker) {
        return blocker >= 0 && e.Clips[blocker].StartTC == e.Clips[cue].StartTC;
    };
    const uint32_t sessionStart = TimecodeDigits(session.Info.StartTC);
    for (qsizetype j = 0; j < e.Clips.size(); ++j) {
        const TMidiCueTiming& t = timing.Cues[j];
        if (TimecodeDigits(e.Clips[j].StartTC) < sessionStart) continue; // an error already
        if (timing.StreamerTrack && !t.Streamer && !shares(j, t.StreamerBlockedBy))
            Warning(entry, "no-streamer", &e.Clips[j],
                    QStringLiteral("The MIDI file gives this cue no streamer: ") +
                        because(t.StreamerBlockedBy, QStringLiteral("streamer")));
        if (timing.CountOffTrack && !t.CountOff && !shares(j, t.CountOffBlockedBy))
            Warning(entry, "no-count-off", &e.Clips[j],
                    QStringLiteral("The MIDI file gives this cue no count-off: ") +
                        because(t.CountOffBlockedBy, QStringLiteral("count-off")));
    }
}

void TChecker::Fonts(int32_t entry, TFontCoverage& fonts) {
    const TExportTrack& e = session.ExportTracks[entry];
    const QString what = QStringLiteral(
        "%1 characters the report fonts cannot draw: %2; the PDFs show them in another font of the "
        "system, or not at all.");
    if (const auto missing = fonts.Missing(e.Character + e.Actor); !missing.isEmpty())
        Warning(entry, "unprintable-character", nullptr,
                what.arg(QStringLiteral("The character or actor name has"), MissingGlyphsText(missing)));
    for (const TClipData& c : e.Clips)
        if (const auto missing = fonts.Missing(c.Name + c.Note); !missing.isEmpty())
            Warning(entry, "unprintable-character", &c,
                    what.arg(QStringLiteral("The cue's text has"), MissingGlyphsText(missing)));
}

// The clashes the model found on loading, told on the first export entry involved, with
// every track involved.
void TChecker::Clashes(const QStringList& keys, bool tags) {
    QStringList done;
    for (const QString& clash : keys) {
        const QString key = clash.toCaseFolded();
        if (done.contains(key)) continue;
        done.append(key);
        QStringList tracks;
        int32_t firstEntry = -1;
        for (int32_t t = 0; t < session.Tracks.size(); ++t) {
            const TTrackData& track = session.Tracks[t];
            const QString& value = tags ? track.Tag : track.Character;
            if ((tags && !track.IsADRTrack) || value.toCaseFolded() != key) continue;
            tracks.append(QStringLiteral("\"%1\"").arg(track.Name));
            if (firstEntry < 0) firstEntry = int32_t(sourceTracks.indexOf(t));
        }
        if (firstEntry < 0) continue; // none of them is exported
        if (tags)
            Warning(firstEntry, "tag-clash", nullptr,
                    QStringLiteral("The tag %1 is used by more than one track: %2.")
                        .arg(clash, tracks.join(", ")));
        else
            Warning(firstEntry, "character-clash", nullptr,
                    QStringLiteral("The character %1 is on more than one track: %2.")
                        .arg(clash, tracks.join(", ")));
    }
}

} // namespace

QList<TCheckFinding> CheckExportLists(const TPTSessionData& session) {
    TChecker c{session, {}, {}};
    c.FindSourceTracks();
    const TPrefs& p = Prefs();
    // The MIDI writer refuses a session without a usable frame rate: no timing to tell then.
    const bool midi = p.ExportMIDIFiles.Value() && UsableFrameRate(session.Info.FrameRate);
    const bool pdf = p.ExportMasterPDF.Value() || p.ExportActorPDF.Value() || p.ExportDetailedPDF.Value() ||
                     p.ExportEngineerPDF.Value();
    TFontCoverage fonts;
    for (int32_t i = 0; i < session.ExportTracks.size(); ++i) {
        const TExportTrack& e = session.ExportTracks[i];
        if (e.IsADRTrack && e.Actor.trimmed().isEmpty())
            c.Warning(i, "no-actor", nullptr, QStringLiteral("The ADR track has no actor."));
        c.CueTimes(i);
        c.Overlaps(i);
        if (midi) c.MidiTiming(i);
        if (pdf) c.Fonts(i, fonts);
    }
    c.DuplicateCueNumbers();
    c.ReportNames();
    c.Clashes(session.TagClashes, true);
    c.Clashes(session.CharacterClashes, false);

    std::stable_sort(c.found.begin(), c.found.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first < b.first;
        if (a.second.Severity != b.second.Severity) return a.second.Severity < b.second.Severity;
        return a.second.Clip < b.second.Clip;
    });
    QList<TCheckFinding> findings;
    findings.reserve(c.found.size());
    for (auto& f : c.found)
        findings.append(std::move(f.second));
    return findings;
}

QList<TCheckFinding> CheckSession(TPTSessionData& session, const TExportFilter& filter) {
    PrepareExportTracks(session, filter);
    return CheckExportLists(session);
}

int32_t CheckErrorCount(const QList<TCheckFinding>& findings) {
    return int32_t(std::count_if(findings.begin(), findings.end(),
                                 [](const TCheckFinding& f) { return f.Severity == TCheckSeverity::Error; }));
}

QString CheckSummaryText(const QList<TCheckFinding>& findings) {
    const int32_t errors = CheckErrorCount(findings);
    return QStringLiteral("%1 error(s), %2 warning(s)").arg(errors).arg(findings.size() - errors);
}

QString SeverityText(TCheckSeverity severity) {
    return severity == TCheckSeverity::Error ? QStringLiteral("error") : QStringLiteral("warning");
}
