#include "ImportText.h"

#include "CodePage.h"
#include "LooplineError.h"
#include "OrnPrefs.h"
#include "StringUtils.h"
#include "Timecode.h"

#include <QFile>
#include <QLocale>
#include <QStringDecoder>
#include <QVarLengthArray>
#include <algorithm>
#include <array>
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
const QString UserDelayPrefix = "USER DELAY:";
const QString PlugInsPrefix = "PLUG-INS:";
const QString StatePrefix = "STATE: ";
const QString ClipHeaderPrefix = "CHANNEL \tEVENT";
const QString SessionNamePrefix = "SESSION NAME:\t";
const QString SampleRatePrefix = "SAMPLE RATE:\t";
const QString StartTimecodePrefix = "SESSION START TIMECODE:\t";
const QString TimecodeFormatPrefix = "TIMECODE FORMAT:\t";

bool IsBlank(QStringView line) {
    return TrimControl(line).isEmpty();
}

// Lines as views into the decoded text: no copy per line. A line may hold a whole (huge)
// binary blob; splitting is linear.
QList<QStringView> SplitLines(const QString& text) {
    QList<QStringView> out;
    out.reserve(text.size() / 64 + 16);
    qsizetype start = 0;
    const qsizetype n = text.size();
    const char16_t* p = reinterpret_cast<const char16_t*>(text.constData());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (c == u'\r' || c == u'\n') {
            out.append(QStringView(text).mid(start, i - start));
            if (c == u'\r' && i + 1 < n && p[i + 1] == u'\n') ++i;
            start = i + 1;
        }
    }
    if (start < n) out.append(QStringView(text).mid(start));
    return out;
}

bool StartsSection(QStringView line) {
    for (const QString* h : {&PluginsHeading, &FilesHeading, &OnlineClipsHeading, &OfflineClipsHeading,
                             &TrackListingHeading, &MarkersHeading})
        if (line.startsWith(*h)) return true;
    return false;
}

// Only the next track or a section ends a track block; blank lines may sit inside one
// (in a comment, a clip name, between the channels of a multi-channel track).
bool EndsTrackBlock(QStringView line) {
    return line.startsWith(TrackNamePrefix) || StartsSection(line);
}

// The lines of a track block that follow its comment.
bool StartsTrackField(QStringView line) {
    return line.startsWith(UserDelayPrefix) || line.startsWith(StatePrefix) ||
           line.startsWith(PlugInsPrefix) || line.startsWith(ClipHeaderPrefix) || EndsTrackBlock(line);
}

// Pro Tools saves the export in an 8-bit code page or, from 2023.3, UTF-8. The legacy code pages
// practically never form valid multi-byte UTF-8, so such text (or a byte-order mark) is read as
// UTF-8 whatever the preference; UTF-8 that does not decode
// falls back to a legacy code page rather than to replacement characters.
QString DecodeSessionText(const QByteArray& bytes, int codePage) {
    // A file saved again as UTF-16 announces itself with a byte-order mark.
    if (bytes.startsWith("\xFF\xFE"))
        return QStringDecoder(QStringConverter::Utf16LE).decode(QByteArrayView(bytes).sliced(2));
    if (bytes.startsWith("\xFE\xFF"))
        return QStringDecoder(QStringConverter::Utf16BE).decode(QByteArrayView(bytes).sliced(2));
    if (bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(bytes.constData() + 3, bytes.size() - 3);
    if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; }))
        return QString::fromLatin1(bytes);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) return text;
    if (codePage == CodePageUTF8)
        codePage = Prefs().TextEncodingWindows.Value() ? CodePageWindows1252 : CodePageMacRoman;
    return DecodeCodePage(bytes, codePage);
}

// "01:00:00:00.00" -> "01:00:00:00": subframes are below what the cues need.
void CutSubframes(QString& tc) {
    if (const qsizetype dot = tc.indexOf(u'.'); dot >= 0) tc.truncate(dot);
}

QStringView WithoutSubframes(QStringView tc) {
    const qsizetype dot = tc.indexOf(u'.');
    return dot < 0 ? tc : tc.left(dot);
}

// The row's tab-separated columns, as views into it.
QVarLengthArray<QStringView, 10> Columns(QStringView row) {
    QVarLengthArray<QStringView, 10> cols;
    qsizetype start = 0;
    for (qsizetype i = 0; i < row.size(); ++i)
        if (row[i] == u'\t') {
            cols.append(row.mid(start, i - start));
            start = i + 1;
        }
    cols.append(row.mid(start));
    return cols;
}

// Keeps the entries for which keep (which may change them) answers true, in their order.
template <class T, class F> void KeepIf(QList<T>& list, F keep) {
    qsizetype kept = 0;
    for (qsizetype i = 0; i < list.size(); ++i)
        if (keep(list[i])) {
            if (kept != i) list[kept] = std::move(list[i]);
            ++kept;
        }
    list.resize(kept);
}

bool StartsMarkerRow(QStringView line) {
    const qsizetype tab = line.indexOf(u'\t');
    if (tab < 0) return false;
    const QStringView first = TrimControl(line.left(tab));
    return std::all_of(first.begin(), first.end(), [](QChar c) { return c.isDigit(); });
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

bool KeepTrackName(QStringView name, bool onlyADR) {
    if (!onlyADR) return true;
    const qsizetype open = name.indexOf(u'[');
    const qsizetype close = name.indexOf(u']');
    if (open >= 0 && close >= 0 && open < close) return true;
    const QString upper = name.toString().toUpper();
    return upper == u"[PRODINFO]" || upper == u"=PRODINFO=" || upper == u"=SCENENOS=";
}
} // namespace

TClipColumns ClipColumns(QStringView headerLine) {
    TClipColumns c;
    const QVarLengthArray<QStringView, 10> titles = Columns(headerLine);
    c.Tabs = titles.size() - 1;
    // A title not found keeps the column of the classic layout.
    for (int i = 0; i < int(titles.size()); ++i) {
        const QStringView t = TrimControl(titles[i]);
        for (auto [title, column] : {std::pair{u"CHANNEL", &c.Channel}, std::pair{u"CLIP NAME", &c.Name},
                                     std::pair{u"START TIME", &c.Start}, std::pair{u"END TIME", &c.End},
                                     std::pair{u"DURATION", &c.Duration},
                                     std::pair{u"TIMESTAMP", &c.TimeStamp}, std::pair{u"STATE", &c.State}})
            if (t == title) *column = i;
    }
    if (c.State == c.TimeStamp) c.State = -1;
    return c;
}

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
    problems.clear();
    failureReason.clear();
    sourceTimeFormat.clear();
    const TPrefs& prefs = Prefs();
    text = DecodeSessionText(bytes, TextImportCodePage());
    CollectLines(SplitLines(text), prefs.OnlyLoadADRTracks.Value());
    uint8_t result = 2;
    if (lines.size() > 9 && ReadHeader()) {
        ReadMarkers();
        ReadTracks(prefs.LoadMutedClips.Value());
        const TTimeFormat format = TimeFormat();
        result = CheckTimeFormat(format);
        if (result == 1) {
            if (format == TTimeFormat::Timecode)
                DropSubframes();
            else
                ConvertTimes({format, sampleRate, ExactRate(frameRate), ExactRate(feetFramesRate)});
            FoldFades();
        } else {
            tracks.clear();
            markers.clear();
            problems.clear();
        }
    } else if (failureReason.isEmpty()) {
        failureReason = RefusalReason(bytes);
    }
    lines.clear();
    lineNumbers.clear();
    joinedRows.clear();
    text.clear();
    return result;
}

void TOrnTEXT::CollectLines(const QList<QStringView>& raw, bool onlyADR) {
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
        const QStringView line = raw[i];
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
                // The kept block runs to the next track or section. A row broken across lines
                // (line breaks, empty lines too, in a clip name) is put back together after the
                // column header.
                keep(i++);
                qsizetype headerTabs = -1;
                while (i < n && !EndsTrackBlock(raw[i])) {
                    if (headerTabs >= 0 && !IsBlank(raw[i])) {
                        const int first = i;
                        QStringView row = raw[i++];
                        qsizetype tabs = row.count(u'\t');
                        if (tabs < headerTabs) {
                            QString joined = row.toString();
                            // A line that would give the row more columns than the header (a
                            // truncated row's successor) does not belong to it.
                            while (tabs < headerTabs && i < n && !EndsTrackBlock(raw[i])) {
                                const qsizetype more = raw[i].count(u'\t');
                                if (tabs + more > headerTabs) break;
                                tabs += more;
                                joined += raw[i++];
                            }
                            joinedRows.append(joined);
                            row = joinedRows.last(); // its characters stay where they are
                        }
                        lines.append(row);
                        lineNumbers.append(first + 1);
                        continue;
                    }
                    if (raw[i].startsWith(ClipHeaderPrefix)) headerTabs = raw[i].count(u'\t');
                    keep(i++);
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
        if (std::none_of(lines.begin(), lines.end(), [&](QStringView l) { return l.startsWith(h.prefix); }))
            return QString("not a Pro Tools session-info export: no %1 line").arg(QLatin1String(h.name));
    return QString("only %1 lines, too few for a Pro Tools session-info export").arg(lines.size());
}

bool TOrnTEXT::ReadHeader() {
    int found = 0;
    QString sampleRateText;
    int sampleRateLine = 0, formatLine = 0;
    bool haveName = false, haveRate = false, haveStart = false, haveFormat = false;
    for (int i = 0; i < lines.size() && found < 4; ++i) {
        const QStringView l = lines[i];
        if (!haveName && l.startsWith(SessionNamePrefix)) {
            sessionName = l.mid(SessionNamePrefix.size()).left(1000).toString();
            haveName = true;
            ++found;
        } else if (!haveRate && l.startsWith(SampleRatePrefix)) {
            sampleRateText = l.mid(SampleRatePrefix.size()).left(20).toString();
            sampleRateLine = lineNumbers[i];
            haveRate = true;
            ++found;
        } else if (!haveStart && l.startsWith(StartTimecodePrefix)) {
            startTimecode = WithoutSubframes(l.mid(StartTimecodePrefix.size()).left(20)).toString();
            haveStart = true;
            ++found;
        } else if (!haveFormat && l.startsWith(TimecodeFormatPrefix)) {
            timecodeFormat = l.mid(TimecodeFormatPrefix.size()).left(20).toString();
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
    int referenceCol = 2, unitsCol = 3, nameCol = 4, commentsCol = 5;
    const int titleLine = markerListingLine + 1;
    if (markerListingLine > 0 && titleLine < lines.size() && lines[titleLine].startsWith(u'#')) {
        const QList<QStringView> titles = lines[titleLine].split(u'\t');
        for (int c = 0; c < titles.size(); ++c) {
            const QStringView t = TrimControl(titles[c]);
            if (t == u"NAME")
                nameCol = c;
            else if (t == u"COMMENTS")
                commentsCol = c;
            else if (t == u"TIME REFERENCE")
                referenceCol = c;
            else if (t == u"UNITS")
                unitsCol = c;
        }
    }
    const int n = int(lines.size());
    for (int i = markerListingLine + 2; i < n && !lines[i].isEmpty();) {
        // A line break inside a name or comment splits the row: lines that do not start
        // a row (a number, or the blank first column of a comment continuation) belong to it.
        const int rowStart = i;
        QString row = lines[i++].toString();
        while (markerListingLine > 0 && i < n && !lines[i].isEmpty() && !StartsMarkerRow(lines[i])) {
            row += u' ';
            row += lines[i++];
        }
        const QStringList cols = row.split(u'\t');
        if (cols.size() <= 5) continue;
        const QString number = TrimControl(cols[0]);
        const QString location = TrimControl(cols[1]);
        // COMMENTS is the last column: tabs in a comment split it, the rest of the row belongs to it.
        const QString comments =
            commentsCol < cols.size() ? TrimControl(cols.mid(commentsCol).join(u'\t')) : QString();
        // Pro Tools writes further lines of a multi-line comment as rows without number or location.
        if (number.isEmpty() && location.isEmpty() && !markers.isEmpty()) {
            if (!comments.isEmpty()) markers.last().Comments += u' ' + comments;
            continue;
        }
        TTextMarkerData m;
        m.Number = StrToInt16Def(number, 0);
        m.Location = location;
        m.Reference = TrimControl(cols.value(referenceCol));
        m.Units = TrimControl(cols.value(unitsCol));
        m.Row = rowStart;
        m.Name = TrimControl(cols.value(nameCol));
        m.Comments = comments;
        markers.append(m);
    }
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
        track.Name = lines[i].mid(TrackNamePrefix.size()).left(1000).toString();
        ++i;
        // A block without a clip header still ends at the next track.
        while (i < n && !lines[i].startsWith(TrackNamePrefix) && !lines[i].startsWith(MarkersHeading)) {
            const QStringView l = lines[i];
            if (l.startsWith(ClipHeaderPrefix)) {
                const TClipColumns columns = ClipColumns(l);
                ++i;
                while (i < n && !IsBlank(lines[i]) && !lines[i].startsWith(TrackNamePrefix) &&
                       !lines[i].startsWith(MarkersHeading)) {
                    ReadClipRow(track, i, columns, loadMuted);
                    ++i;
                }
                break;
            }
            ++i;
            if (l.startsWith(CommentsPrefix)) {
                // A comment's line breaks (empty lines too) run on to the block's next field.
                QString comment = l.mid(CommentsPrefix.size()).toString();
                while (i < n && !StartsTrackField(lines[i])) {
                    comment += u'\n';
                    comment += lines[i++];
                }
                track.Comments = comment.left(1000);
            } else if (l.startsWith(StatePrefix)) {
                track.Visible = !l.contains(u"Hidden");
                track.Active = !l.contains(u"Inactive");
            }
        }
        tracks.append(std::move(track));
    }
}

TTimeFormat TOrnTEXT::TimeFormat() const {
    for (const TTextTrackData& t : tracks)
        for (const TTextClipData& c : t.Clips)
            for (const QString* v : {&c.StartTC, &c.EndTC, &c.DurationTC})
                if (const TTimeFormat f = TimeFormatOf(*v); f != TTimeFormat::Timecode) return f;
    for (const TTextMarkerData& m : markers)
        if (const TTimeFormat f = TimeFormatOf(m.Location); f != TTimeFormat::Timecode) return f;
    return TTimeFormat::Timecode;
}

uint8_t TOrnTEXT::CheckTimeFormat(TTimeFormat format) {
    if (const QString refusal = TimeFormatRefusal(format); !refusal.isEmpty()) {
        failureReason = QString("the times in this export are in %1; export the session info again with "
                                "the time format Timecode or Samples")
                            .arg(refusal);
        return 2;
    }
    if (format != TTimeFormat::FeetFrames) return 1;
    if (feetFramesRate <= 0 && host) {
        double asked = 0;
        switch (host->AskFeetFramesRate(fileName, asked)) {
        case TLoadHost::TAnswer::Cancelled:
            return 0;
        case TLoadHost::TAnswer::Given:
            feetFramesRate = asked;
            break;
        case TLoadHost::TAnswer::NotAsked:
            break;
        }
    }
    if (!ParseFeetFramesRate(FeetFramesRateText(feetFramesRate))) {
        failureReason = QString("the times in this export are in Feet+Frames, which need the session's "
                                "Feet+Frames rate (23.976, 24 or 25); the export does not carry it and "
                                "none was given");
        return 2;
    }
    return 1;
}

void TOrnTEXT::DropSubframes() {
    for (TTextTrackData& t : tracks)
        for (TTextClipData& c : t.Clips)
            for (QString* v : {&c.StartTC, &c.EndTC, &c.DurationTC})
                CutSubframes(*v);
    for (TTextMarkerData& m : markers)
        CutSubframes(m.Location);
}

void TOrnTEXT::AddProblem(int32_t row, const QString& trackName, const QString& what) {
    const bool known = row >= 0 && row < lines.size();
    problems.append(
        {known ? lineNumbers[row] : 0, trackName, what, known ? lines[row].toString() : QString()});
}

// Positions become timecode labels after the session start, lengths labels of their own; a
// time that is not of the export's format leaves its clip or marker out, named in a problem line.
void TOrnTEXT::ConvertTimes(const TSourceTiming& timing) {
    const QString formatName = TimeFormatName(timing.Format);
    sourceTimeFormat = timing.Format == TTimeFormat::FeetFrames
                           ? QString("%1 at %2 fps").arg(formatName, FeetFramesRateText(feetFramesRate))
                           : formatName;
    const int64_t start = TextToFrames(startTimecode, dropFrame, frameRate);
    QStringList late; // of the clip or marker being converted
    // The label of a converted time; false (and a problem line) when there is none.
    auto convert = [&](QString& value, bool position, const char* what, const QString& track, int32_t row,
                       const std::optional<TConvertedTime>& given = std::nullopt) {
        const std::optional<TConvertedTime> t = given ? given : ConvertSourceTime(value, timing);
        const int64_t frames = t ? t->Frames + (position ? start : 0) : 0;
        if (!t || frames > INT32_MAX) {
            AddProblem(row, track,
                       QString("the %1 \"%2\" is not a %3 time that can be placed: not read")
                           .arg(QLatin1String(what), PrintableText(value), formatName));
            return false;
        }
        const QString label = FramesToText(int32_t(frames), dropFrame, frameRate);
        if (position && t->MayBeOneFrameLate)
            late << QString("the %1 %2 (read as %3)").arg(QLatin1String(what), value, label);
        value = label;
        return true;
    };
    // One line for a clip or marker with a time that may mean the frame before.
    auto reportLate = [&](const QString& track, int32_t row) {
        if (!late.isEmpty())
            AddProblem(row, track,
                       QString("a frame begins inside the cut millisecond of %1: it may be one frame late")
                           .arg(late.join(QStringLiteral(" and "))));
        late.clear();
    };
    for (TTextTrackData& t : tracks)
        KeepIf(t.Clips, [&](TTextClipData& c) {
            const bool placed = convert(c.StartTC, true, "start", t.Name, c.Row) &&
                                convert(c.EndTC, true, "end", t.Name, c.Row) &&
                                convert(c.DurationTC, false, "duration", t.Name, c.Row);
            reportLate(t.Name, c.Row);
            return placed;
        });
    const QString markersTrack = QStringLiteral("MARKERS TRACK");
    KeepIf(markers, [&](TTextMarkerData& m) {
        // The time reference in samples places a marker exactly whatever the export's format.
        std::optional<TConvertedTime> byReference;
        if (m.Units == u"Samples")
            if (const auto f = SamplesToFrames(m.Reference, timing.SampleRate, timing.FrameRate))
                byReference = TConvertedTime{*f, false};
        const bool placed = convert(m.Location, true, "location", markersTrack, m.Row, byReference);
        reportLate(markersTrack, m.Row);
        return placed;
    });
}

void TOrnTEXT::ReadClipRow(TTextTrackData& track, int32_t row, const TClipColumns& columns, bool loadMuted) {
    const QVarLengthArray<QStringView, 10> cols = Columns(lines[row]);
    const QStringView channel = TrimControl(cols[columns.Channel < cols.size() ? columns.Channel : 0]);
    if (cols.size() != columns.Tabs + 1) {
        // Read by its header the row would put one column's value under another's title.
        if (channel == u"1")
            AddProblem(row, track.Name,
                       QString("the row has %1 columns where the track's column titles have %2: not read")
                           .arg(cols.size())
                           .arg(columns.Tabs + 1));
        return;
    }
    if (channel != u"1") return;
    const auto column = [&](int c) {
        return c >= 0 && c < cols.size() ? TrimControl(cols[c]) : QStringView();
    };
    TTextClipData c;
    c.Unmuted = columns.State < 0 || columns.State >= cols.size() || column(columns.State) == u"Unmuted";
    if (!c.Unmuted && !loadMuted) return;
    c.Name = column(columns.Name).toString();
    c.StartTC = column(columns.Start).toString();
    c.EndTC = column(columns.End).toString();
    c.DurationTC = column(columns.Duration).toString();
    c.TimeStamp = column(columns.TimeStamp).toString();
    c.Row = row;
    if (c.Name == u"(cross fade)")
        c.Kind = ckCrossFade;
    else if (c.Name == u"(fade in)")
        c.Kind = ckFadeIn;
    else if (c.Name == u"(fade out)")
        c.Kind = ckFadeOut;
    track.Clips.append(std::move(c));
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
