#include "ImportText.h"

#include "CodePage.h"
#include "LooplineError.h"
#include "OrnPrefs.h"
#include "StringUtils.h"
#include "Timecode.h"

#include <QFile>
#include <QLocale>
#include <QStringDecoder>
#include <algorithm>
#include <climits>
#include <cmath>

namespace {
const QString PluginsHeading = "P L U G - I N S  L I S T I N G";
const QString FilesHeading = "F I L E S  I N  S E S S I O N";
const QString OnlineClipsHeading = "O N L I N E  C L I P S  I N  S E S S I O N";
const QString OfflineClipsHeading = "O F F L I N E  C L I P S  I N  S E S S I O N";
const QString TrackListingHeading = "T R A C K  L I S T I N G";
const QString MarkersHeading = "M A R K E R S  L I S T I N G";
const QString TrackNamePrefix = "TRACK NAME:\t";
const QString CommentsPrefix = "COMMENTS:\t";
const QString StatePrefix = "STATE: ";
const QString ClipHeaderPrefix = "CHANNEL \tEVENT";
const QString StandardClipHeader = "CHANNEL \tEVENT   \tCLIP NAME                     \tSTART TIME    \tEND "
                                   "TIME      \tDURATION      \tSTATE";
const QString SessionNamePrefix = "SESSION NAME:\t";
const QString SampleRatePrefix = "SAMPLE RATE:\t";
const QString StartTimecodePrefix = "SESSION START TIMECODE:\t";
const QString TimecodeFormatPrefix = "TIMECODE FORMAT:\t";

bool IsBlank(const QString& line) {
    return TrimControl(line).isEmpty();
}

// A line in the raw file may hold a whole (huge) binary blob; splitting is linear.
QStringList SplitLines(const QString& text) {
    QStringList out;
    qsizetype start = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            out.append(text.mid(start, i - start));
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n') ++i;
            start = i + 1;
        }
    }
    if (start < n) out.append(text.mid(start));
    return out;
}

bool StartsMarkerRow(const QString& line) {
    const qsizetype tab = line.indexOf(u'\t');
    if (tab < 0) return false;
    const QString first = TrimControl(line.left(tab));
    return std::all_of(first.begin(), first.end(), [](QChar c) { return c.isDigit(); });
}

// Pro Tools saves the export in an 8-bit code page; a file saved again as UTF-16 announces
// itself with a byte-order mark.
QString DecodeSessionText(const QByteArray& bytes) {
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringConverter::Utf16LE).decode(QByteArrayView(bytes).sliced(2));
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringConverter::Utf16BE).decode(QByteArrayView(bytes).sliced(2));
    return DecodeCodePage(bytes, TextImportCodePage());
}

// The first byte that no text export holds (a control character other than tab, line
// ends and form feed); -1 when there is none.
qsizetype BinaryByteAt(const QByteArray& bytes) {
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') || c == 0x7F) return i;
    }
    return -1;
}

bool KeepTrackName(const QString& name, bool onlyADR) {
    if (!onlyADR) return true;
    const qsizetype open = name.indexOf(u'[');
    const qsizetype close = name.indexOf(u']');
    if (open >= 0 && close >= 0 && open < close) return true;
    const QString upper = name.toUpper();
    return upper == u"[PRODINFO]" || upper == u"=PRODINFO=" || upper == u"=SCENENOS=";
}
} // namespace

int TextImportCodePage() {
    const TPrefs& p = Prefs();
    if (p.TextEncodingSystem.Value()) return SystemTextCodePage();
    if (p.TextEncodingMac.Value()) return CodePageMacRoman;
    if (p.TextEncodingWindows.Value()) return CodePageWindows1252;
    if (p.TextEncodingUTF8.Value()) return CodePageUTF8;
    return CodePageMacRoman;
}

uint8_t TOrnTEXT::Load(const QString& name) {
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly))
        throw ELooplineError(QString("Cannot open \"%1\": %2").arg(name, f.errorString()));
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw ELooplineError(QString("Cannot read \"%1\": %2").arg(name, f.errorString()));
    return LoadFromBytes(bytes, name);
}

uint8_t TOrnTEXT::LoadFromBytes(const QByteArray& bytes, const QString& name) {
    fileName = name;
    tracks.clear();
    markers.clear();
    lines.clear();
    lineNumbers.clear();
    const TPrefs& prefs = Prefs();
    failureReason.clear();
    CollectLines(SplitLines(DecodeSessionText(bytes)), prefs.OnlyLoadADRTracks.Value());
    uint8_t result = 2;
    if (lines.size() > 9 && ReadHeader()) {
        ReadMarkers();
        ReadTracks(prefs.LoadMutedClips.Value());
        FoldFades();
        result = 1;
    } else if (failureReason.isEmpty()) {
        failureReason = RefusalReason(bytes);
    }
    lines.clear();
    lineNumbers.clear();
    return result;
}

void TOrnTEXT::CollectLines(const QStringList& raw, bool onlyADR) {
    const int n = int(raw.size());
    auto keep = [&](int i) {
        lines.append(raw[i]);
        lineNumbers.append(i + 1);
    };
    // Keeps (or drops) lines from i up to and including the first blank line; returns the next index.
    auto throughBlank = [&](int i, bool kept) {
        for (; i < n; ++i) {
            if (kept) keep(i);
            if (IsBlank(raw[i])) return i + 1;
        }
        return n;
    };

    int i = 0;
    while (i < n) {
        const QString& line = raw[i];
        if (line.startsWith(FilesHeading) || line.startsWith(OnlineClipsHeading) ||
            line.startsWith(OfflineClipsHeading)) {
            i = throughBlank(i, false);
        } else if (line.startsWith(PluginsHeading)) {
            i = throughBlank(i, true);
        } else if (line.startsWith(TrackListingHeading)) {
            trackListingLine = int(lines.size());
            keep(i++);
            while (i < n && !raw[i].startsWith(MarkersHeading)) {
                if (!raw[i].startsWith(TrackNamePrefix)) {
                    ++i; // between blocks, or a dropped track's lines
                    continue;
                }
                ++reportedTrackCount;
                if (!KeepTrackName(raw[i].mid(TrackNamePrefix.size(), 1000), onlyADR)) {
                    ++i;
                    continue;
                }
                // The kept block runs to its first blank line. A row broken across lines
                // (a line break in a clip name) is put back together after the standard header.
                keep(i++);
                qsizetype headerTabs = -1;
                while (i < n && !raw[i].startsWith(MarkersHeading) && !raw[i].startsWith(TrackNamePrefix)) {
                    if (headerTabs >= 0 && !IsBlank(raw[i])) {
                        const int first = i;
                        QString row = raw[i++];
                        qsizetype tabs = row.count(u'\t');
                        // A truncated row must not swallow the rest of the block or the next track.
                        while (tabs < headerTabs && i < n && !IsBlank(raw[i]) &&
                               !raw[i].startsWith(TrackNamePrefix) && !raw[i].startsWith(MarkersHeading)) {
                            tabs += raw[i].count(u'\t');
                            row += raw[i++];
                        }
                        lines.append(row);
                        lineNumbers.append(first + 1);
                        continue;
                    }
                    if (raw[i].startsWith(StandardClipHeader)) headerTabs = raw[i].count(u'\t');
                    const bool blank = IsBlank(raw[i]);
                    keep(i++);
                    if (blank) break;
                }
            }
        } else if (line.startsWith(MarkersHeading)) {
            markerListingLine = int(lines.size());
            i = throughBlank(i, true);
        } else {
            keep(i++);
        }
    }
}

QString TOrnTEXT::RefusalReason(const QByteArray& bytes) const {
    if (bytes.isEmpty()) return "empty file";
    const bool utf16 = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    if (const qsizetype at = utf16 ? -1 : BinaryByteAt(bytes); at >= 0)
        return QString::asprintf("binary data, not a text export (byte 0x%02X at offset %lld)",
                                 unsigned(static_cast<unsigned char>(bytes[at])), static_cast<long long>(at));
    const struct {
        const QString& prefix;
        const char* name;
    } header[] = {{SessionNamePrefix, "SESSION NAME"},
                  {SampleRatePrefix, "SAMPLE RATE"},
                  {StartTimecodePrefix, "SESSION START TIMECODE"},
                  {TimecodeFormatPrefix, "TIMECODE FORMAT"}};
    for (const auto& h : header)
        if (std::none_of(lines.begin(), lines.end(),
                         [&](const QString& l) { return l.startsWith(h.prefix); }))
            return QString("not a Pro Tools session-info export: no %1 line").arg(QLatin1String(h.name));
    return QString("only %1 lines, too few for a Pro Tools session-info export").arg(lines.size());
}

bool TOrnTEXT::ReadHeader() {
    int found = 0;
    QString sampleRateText;
    int sampleRateLine = 0, formatLine = 0;
    bool haveName = false, haveRate = false, haveStart = false, haveFormat = false;
    for (int i = 0; i < lines.size() && found < 4; ++i) {
        const QString& l = lines[i];
        if (!haveName && l.startsWith(SessionNamePrefix)) {
            sessionName = l.mid(SessionNamePrefix.size(), 1000);
            haveName = true;
            ++found;
        } else if (!haveRate && l.startsWith(SampleRatePrefix)) {
            sampleRateText = l.mid(SampleRatePrefix.size(), 20);
            sampleRateLine = lineNumbers[i];
            haveRate = true;
            ++found;
        } else if (!haveStart && l.startsWith(StartTimecodePrefix)) {
            startTimecode = l.mid(StartTimecodePrefix.size(), 20);
            haveStart = true;
            ++found;
        } else if (!haveFormat && l.startsWith(TimecodeFormatPrefix)) {
            timecodeFormat = l.mid(TimecodeFormatPrefix.size(), 20);
            formatLine = lineNumbers[i];
            haveFormat = true;
            ++found;
        }
    }
    if (found < 4) return false;

    auto number = [this](const QString& text, int line, const char* what) {
        bool ok = false;
        const double v = QLocale::c().toDouble(text.trimmed(), &ok);
        if (!ok || !std::isfinite(v))
            throw ELooplineError(QString("\"%1\", line %2: the %3 \"%4\" is not a number")
                                     .arg(fileName)
                                     .arg(line)
                                     .arg(QString::fromLatin1(what), PrintableText(text)));
        return v;
    };
    // Header values that cannot come from a real session would size the outputs absurdly.
    auto refuse = [this](int line, const QString& what, const QString& text, const QString& range) {
        failureReason = QString("line %1: the %2 \"%3\" is not usable (%4)")
                            .arg(line)
                            .arg(what, PrintableText(TrimControl(text)), range);
        return false;
    };
    const double rate = number(sampleRateText, sampleRateLine, "sample rate");
    if (!(rate >= 1 && rate <= INT32_MAX))
        return refuse(sampleRateLine, "sample rate", sampleRateText,
                      QString("expected 1 to %1 samples per second").arg(INT32_MAX));
    sampleRate = RoundHalfEven(rate);
    dropFrame = timecodeFormat.contains(u"Drop");
    const QString frameRateText =
        timecodeFormat.left(std::max<qsizetype>(0, timecodeFormat.size() - (dropFrame ? 11 : 5)));
    frameRate = number(frameRateText, formatLine, "frame rate in the timecode format");
    if (!UsableFrameRate(frameRate))
        return refuse(formatLine, "frame rate", frameRateText,
                      QString("expected %1 to %2 frames per second").arg(MinFrameRate).arg(MaxFrameRate));
    return true;
}

void TOrnTEXT::ReadMarkers() {
    // Column positions from the title line when it names them (newer reports add track
    // columns before COMMENTS); otherwise the classic layout.
    int nameCol = 4, commentsCol = 5;
    const int titleLine = markerListingLine + 1;
    if (markerListingLine > 0 && titleLine < lines.size() && lines[titleLine].startsWith(u'#')) {
        const QStringList titles = lines[titleLine].split(u'\t');
        for (int c = 0; c < titles.size(); ++c) {
            const QString t = TrimControl(titles[c]);
            if (t == u"NAME")
                nameCol = c;
            else if (t == u"COMMENTS")
                commentsCol = c;
        }
    }
    const int n = int(lines.size());
    for (int i = markerListingLine + 2; i < n && !lines[i].isEmpty();) {
        // A line break inside a name or comment splits the row: lines that do not start
        // a row (a number, or the blank first column of a comment continuation) belong to it.
        QString row = lines[i++];
        while (markerListingLine > 0 && i < n && !lines[i].isEmpty() && !StartsMarkerRow(lines[i]))
            row += u' ' + lines[i++];
        const QStringList cols = row.split(u'\t');
        if (cols.size() <= 5) continue;
        const QString number = TrimControl(cols[0]);
        const QString location = TrimControl(cols[1]);
        const QString comments = TrimControl(cols.value(commentsCol));
        // Pro Tools writes further lines of a multi-line comment as rows without number or location.
        if (number.isEmpty() && location.isEmpty() && !markers.isEmpty()) {
            if (!comments.isEmpty()) markers.last().Comments += u' ' + comments;
            continue;
        }
        TTextMarkerData m;
        m.Number = StrToInt16Def(number, 0);
        m.Location = location;
        m.Name = TrimControl(cols.value(nameCol));
        m.Comments = comments;
        markers.append(m);
    }
    markerCount = int32_t(markers.size());
}

void TOrnTEXT::ReadTracks(bool loadMuted) {
    const int n = int(lines.size());
    int i = trackListingLine;
    while (i < n) {
        if (lines[i].startsWith(MarkersHeading)) break;
        if (!lines[i].startsWith(TrackNamePrefix)) {
            ++i;
            continue;
        }
        TTextTrackData track;
        track.Name = lines[i].mid(TrackNamePrefix.size(), 1000);
        ++i;
        bool complete = false;
        while (i < n && !complete) {
            const QString& l = lines[i];
            if (l.startsWith(ClipHeaderPrefix)) {
                const qsizetype headerTabs = l.count(u'\t');
                ++i;
                while (i < n && !IsBlank(lines[i]) && !lines[i].startsWith(TrackNamePrefix) &&
                       !lines[i].startsWith(MarkersHeading)) {
                    ReadClipRow(track, lines[i], headerTabs, loadMuted);
                    ++i;
                }
                tracks.append(track);
                complete = true;
            } else {
                if (l.startsWith(CommentsPrefix)) {
                    track.Comments = l.mid(CommentsPrefix.size(), 1000);
                } else if (l.startsWith(StatePrefix)) {
                    track.Visible = !l.contains(u"Hidden");
                    track.Active = !l.contains(u"Inactive");
                }
                ++i;
            }
        }
    }
}

void TOrnTEXT::ReadClipRow(TTextTrackData& track, const QString& row, qsizetype headerTabs, bool loadMuted) {
    if (row.count(u'\t') != headerTabs) return;
    const QStringList cols = row.split(u'\t');
    if (TrimControl(cols[0]) != u"1") return;
    TTextClipData c;
    c.Unmuted = cols.size() < 7 || TrimControl(cols[6]) == u"Unmuted";
    if (!c.Unmuted && !loadMuted) return;
    c.Name = TrimControl(cols.value(2));
    c.StartTC = TrimControl(cols.value(3));
    c.EndTC = TrimControl(cols.value(4));
    c.DurationTC = TrimControl(cols.value(5));
    if (c.Name == u"(cross fade)")
        c.Kind = ckCrossFade;
    else if (c.Name == u"(fade in)")
        c.Kind = ckFadeIn;
    else if (c.Name == u"(fade out)")
        c.Kind = ckFadeOut;
    track.Clips.append(c);
}

void TOrnTEXT::FoldFades() {
    // Walking backwards, the clip after j is the last one kept so far; building the
    // result instead of removing rows in place keeps this linear.
    for (auto& track : tracks) {
        const QList<TTextClipData>& clips = track.Clips;
        QList<TTextClipData> kept; // in reverse order
        kept.reserve(clips.size());
        for (qsizetype j = clips.size() - 1; j >= 0; --j) {
            TTextClipData c = clips[j];
            if (c.Kind == ckFadeIn) continue;
            if (c.Kind == ckClip) {
                bool changed = false;
                if (j > 0 && (clips[j - 1].Kind == ckCrossFade || clips[j - 1].Kind == ckFadeIn)) {
                    c.StartTC = clips[j - 1].StartTC;
                    c.FadeInTC = clips[j - 1].DurationTC;
                    changed = true;
                }
                if (!kept.isEmpty() && (kept.last().Kind == ckCrossFade || kept.last().Kind == ckFadeOut)) {
                    c.EndTC = kept.last().EndTC;
                    c.FadeOutTC = kept.last().DurationTC;
                    kept.removeLast();
                    changed = true;
                }
                if (changed)
                    c.DurationTC = FramesToText(TextToFrames(c.EndTC, dropFrame, frameRate) -
                                                    TextToFrames(c.StartTC, dropFrame, frameRate),
                                                dropFrame, frameRate);
            }
            kept.append(std::move(c));
        }
        std::reverse(kept.begin(), kept.end());
        track.Clips = std::move(kept);
    }
}
