#include "ImportExcel.h"

#include "LooplineError.h"
#include "OrnPrefs.h"
#include "PTSession.h"

#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <tuple>

const QStringList& ExcelColumnTypeNames() {
    static const QStringList names = {"Column Type", "CHARACTER", "ACTOR", "TAG",
                                      "IN-TC",       "OUT-TC",    "TEXT",  "NOTES"};
    return names;
}

std::optional<TColumnType> ColumnTypeFromName(const QString& name) {
    const QString n = name.trimmed();
    if (n.isEmpty() || n == u"-" || n == ExcelColumnTypeNames()[0]) return ctNone;
    const qsizetype i = ExcelColumnTypeNames().indexOf(n.toUpper());
    if (i <= 0) return std::nullopt;
    return TColumnType(i);
}

QString ColumnTypeOption(TColumnType type) {
    return type == ctNone ? QString("-") : ExcelColumnTypeNames().value(type);
}

const QList<TExcelRate>& ExcelFrameRates() {
    static const QList<TExcelRate> rates = {
        {"23.976 Frame", "23.976", 24000.0 / 1001.0, false},
        {"24 Frame", "24", 24, false},
        {"25 Frame", "25", 25, false},
        {"29.97 Frame", "29.97", 30000.0 / 1001.0, false},
        {"29.97 Drop Frame", "29.97df", 30000.0 / 1001.0, true},
        {"30 Frame", "30", 30, false},
        {"30 Drop Frame", "30df", 30, true},
    };
    return rates;
}

int32_t FindExcelRate(const QString& text) {
    const QString t = text.trimmed();
    const QList<TExcelRate>& rates = ExcelFrameRates();
    for (int32_t i = 0; i < rates.size(); ++i)
        if (t.compare(rates[i].Option, Qt::CaseInsensitive) == 0 ||
            t.compare(rates[i].Name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

namespace {
constexpr int32_t RateIndex24 = 1, RateIndex25 = 2, RateIndex2997 = 3, RateIndex2997DF = 4;

// Lower-case words of a title: "TC-In (EN)" -> "tc in en".
QString TitleWords(const QString& title) {
    QString out;
    for (QChar c : title.toLower()) {
        if (c.isLetterOrNumber())
            out += c;
        else if (!out.isEmpty() && !out.endsWith(u' '))
            out += u' ';
    }
    return out.trimmed();
}
} // namespace

TColumnType ProposeColumnType(const QString& title) {
    static const QHash<QString, TColumnType> phrases = {
        {"character", ctCharacter},
        {"character name", ctCharacter},
        {"track character name", ctCharacter},
        {"char", ctCharacter},
        {"role", ctCharacter},
        {"part", ctCharacter},
        {"actor", ctActor},
        {"actor name", ctActor},
        {"talent", ctActor},
        {"artist", ctActor},
        {"cast", ctActor},
        {"voice", ctActor},
        {"performer", ctActor},
        {"tag", ctTag},
        {"code", ctTag},
        {"character code", ctTag},
        {"char code", ctTag},
        {"short code", ctTag},
        {"in", ctInTC},
        {"tc in", ctInTC},
        {"in tc", ctInTC},
        {"timecode in", ctInTC},
        {"time in", ctInTC},
        {"in time", ctInTC},
        {"start", ctInTC},
        {"start time", ctInTC},
        {"start tc", ctInTC},
        {"record in", ctInTC},
        {"rec in", ctInTC},
        {"timecode", ctInTC},
        {"tc", ctInTC},
        {"out", ctOutTC},
        {"tc out", ctOutTC},
        {"out tc", ctOutTC},
        {"timecode out", ctOutTC},
        {"time out", ctOutTC},
        {"out time", ctOutTC},
        {"end", ctOutTC},
        {"end time", ctOutTC},
        {"end tc", ctOutTC},
        {"record out", ctOutTC},
        {"rec out", ctOutTC},
        {"dialogue", ctText},
        {"dialog", ctText},
        {"line", ctText},
        {"lines", ctText},
        {"text", ctText},
        {"script", ctText},
        {"original dialogue", ctText},
        {"cue text", ctText},
        {"note", ctNotes},
        {"notes", ctNotes},
        {"comment", ctNotes},
        {"comments", ctNotes},
        {"remark", ctNotes},
        {"remarks", ctNotes},
    };
    const QString words = TitleWords(title);
    if (auto it = phrases.find(words); it != phrases.end()) return *it;
    // A title with more words ("Dialogue (English)", "TC In 2"): its first word that names a type.
    for (const QString& w : words.split(u' ', Qt::SkipEmptyParts)) {
        static const QHash<QString, TColumnType> single = {
            {"character", ctCharacter}, {"role", ctCharacter}, {"actor", ctActor},
            {"talent", ctActor},        {"in", ctInTC},        {"start", ctInTC},
            {"out", ctOutTC},           {"end", ctOutTC},      {"dialogue", ctText},
            {"dialog", ctText},         {"line", ctText},      {"text", ctText},
            {"note", ctNotes},          {"notes", ctNotes},    {"comment", ctNotes},
            {"comments", ctNotes},
        };
        if (auto it = single.find(w); it != single.end()) return *it;
    }
    return ctNone;
}

std::optional<TTimecode> ReadCellTimecode(const QString& text) {
    qsizetype i = 0, n = text.size();
    while (i < n && text[i].isSpace())
        ++i;
    while (n > i && text[n - 1].isSpace())
        --n;
    if (n == i || n - i > 16) return std::nullopt;
    int32_t fields[5] = {0, 0, 0, 0, 0};
    int count = 0, digits = 0;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c >= u'0' && c <= u'9') {
            if (++digits > 8) return std::nullopt;
            fields[count] = fields[count] * 10 + (c - u'0');
            continue;
        }
        const bool separator = c == u':' || c == u';' || c == u'.' || c == u',';
        // One or two digits a field; only a "." brings the Pro Tools subframes after the frames.
        if (!separator || digits == 0 || digits > 2 || count == 4 || (count == 3 && c != u'.'))
            return std::nullopt;
        ++count;
        digits = 0;
    }
    if (count == 0) {
        if (digits != 8) return std::nullopt; // HHMMSSFF
        const int32_t v = fields[0];
        fields[0] = v / 1000000;
        fields[1] = v / 10000 % 100;
        fields[2] = v / 100 % 100;
        fields[3] = v % 100;
    } else if (digits == 0 || digits > 2 || count < 2) {
        return std::nullopt;
    }
    if (fields[1] > 59 || fields[2] > 59) return std::nullopt;
    return TTimecode{fields[0], fields[1], fields[2], fields[3]}; // HH:MM:SS leaves frame 0
}

QString CellName(int32_t row, int32_t column) {
    QString letters;
    for (int32_t c = column + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters + QString::number(row + 1);
}

TColumnMapping ProposeMapping(const TSheet& sheet) {
    TColumnMapping m;
    const int32_t scanned = std::min<int32_t>(int32_t(sheet.Rows.size()), 1001);

    // The header row: the first row with two titles that name a type, else the first with one.
    int32_t single = -1;
    for (int32_t r = 0; r < scanned && m.HeaderRow < 0; ++r) {
        int32_t named = 0;
        for (const QString& cell : sheet.Rows[r])
            named += ProposeColumnType(cell) != ctNone;
        if (named >= 2) m.HeaderRow = r;
        if (named == 1 && single < 0) single = r;
    }
    if (m.HeaderRow < 0) m.HeaderRow = single;
    m.Types = QList<TColumnType>(sheet.ColumnCount, ctNone);
    if (m.HeaderRow >= 0) {
        const QStringList& titles = sheet.Rows[m.HeaderRow];
        for (int32_t c = 0; c < titles.size(); ++c) {
            const TColumnType type = ProposeColumnType(titles[c]);
            if (type != ctNone && !m.Types.contains(type)) m.Types[c] = type;
        }
    }

    // Rate and start: the heading Loopline's own lists write, else the data.
    int32_t rate = -1;
    QString start;
    for (int32_t r = 0; r < scanned && (m.HeaderRow < 0 || r < m.HeaderRow); ++r) {
        const QString key = sheet.Cell(r, 0).trimmed();
        const QString value = sheet.Cell(r, 1).trimmed();
        if (key.startsWith(u"Timecode Format", Qt::CaseInsensitive)) rate = FindExcelRate(value);
        if (key.startsWith(u"Start Timecode", Qt::CaseInsensitive))
            if (auto tc = ReadCellTimecode(value)) start = TimecodeToText(*tc);
    }
    const int32_t inColumn = int32_t(m.Types.indexOf(ctInTC));
    const int32_t outColumn = int32_t(m.Types.indexOf(ctOutTC));
    int32_t maxFrame = -1;
    bool semicolon = false;
    std::optional<TTimecode> earliest;
    auto order = [](const TTimecode& t) { return std::tuple(t.Hours, t.Minutes, t.Seconds, t.Frames); };
    for (int32_t r = m.HeaderRow + 1; r < sheet.Rows.size(); ++r) {
        for (int32_t column : {inColumn, outColumn}) {
            if (column < 0) continue;
            const QString cell = sheet.Cell(r, column);
            const auto tc = ReadCellTimecode(cell);
            if (!tc) continue;
            maxFrame = std::max(maxFrame, tc->Frames);
            semicolon = semicolon || cell.contains(u';');
            if (column == inColumn && (!earliest || order(*tc) < order(*earliest))) earliest = tc;
        }
    }
    if (rate < 0) {
        // The highest frame number seen tells the rate apart as far as it can.
        if (semicolon || maxFrame >= 25)
            rate = semicolon ? RateIndex2997DF : RateIndex2997;
        else if (maxFrame == 24)
            rate = RateIndex25;
        else if (maxFrame >= 0)
            rate = RateIndex24;
        else
            rate = RateIndex25;
    }
    m.RateIndex = rate;
    if (start.isEmpty() && earliest) start = TimecodeToText(TTimecode{earliest->Hours, 0, 0, 0});
    if (!start.isEmpty()) m.StartTC = start;
    return m;
}

QString MappingProblem(const TColumnMapping& mapping) {
    for (int32_t t = ctCharacter; t <= ctNotes; ++t)
        if (mapping.Types.count(TColumnType(t)) > 1)
            return QString("more than one column is %1").arg(ExcelColumnTypeNames()[t]);
    if (!mapping.Types.contains(ctInTC)) return "no column is IN-TC";
    if (mapping.RateIndex < 0 || mapping.RateIndex >= ExcelFrameRates().size())
        return "no frame rate is chosen";
    if (!ReadCellTimecode(mapping.StartTC))
        return QString("the start timecode \"%1\" is not HH:MM:SS:FF").arg(mapping.StartTC);
    return {};
}

namespace {
QString OneLine(const QString& text) {
    QString out = text;
    for (QChar& c : out)
        if (c == u'\t' || c == u'\r' || c == u'\n') c = u' ';
    return out.trimmed();
}

// Markup characters in a cell would be read as markup of the track name or the note.
QString PlainCell(const QString& text) {
    QString out = OneLine(text);
    for (QChar& c : out) {
        if (c == u'[' || c == u'{') c = u'(';
        if (c == u']' || c == u'}') c = u')';
    }
    return out;
}

// What makes rows one track: character, tag and actor (or the folded character alone).
struct TTrackKey {
    QString character, tag, actor;
    bool operator==(const TTrackKey&) const = default;
};
size_t qHash(const TTrackKey& k, size_t seed = 0) {
    return qHashMulti(seed, k.character, k.tag, k.actor);
}
} // namespace

QString ComposeExcelTrackName(const QString& character, const QString& tag, const QString& actor) {
    // The brackets make it an ADR track even without a tag.
    QString name = character + " [" + tag + "]";
    if (!actor.isEmpty()) name += " {" + actor + "}";
    return name;
}

TExcelConversion ConvertSheet(const TSheet& sheet, const TColumnMapping& mapping,
                              const QString& fallbackCharacter, bool mergeByCharacter) {
    TExcelConversion out;
    const TExcelRate& rate = ExcelFrameRates().at(mapping.RateIndex);
    const int32_t framesPerSecond = RoundHalfEven(rate.FrameRate);
    auto column = [&](TColumnType t) { return int32_t(mapping.Types.indexOf(t)); };
    const int32_t cChar = column(ctCharacter), cActor = column(ctActor), cTag = column(ctTag),
                  cIn = column(ctInTC), cOut = column(ctOutTC), cText = column(ctText),
                  cNotes = column(ctNotes);
    const QString headerIn =
        mapping.HeaderRow >= 0 ? sheet.Cell(mapping.HeaderRow, cIn).trimmed() : QString();

    struct TRowClip {
        int32_t frames;
        TExcelClipData clip;
    };
    struct TTrackParts {
        QString character, tag, actor;
    };
    QHash<TTrackKey, int32_t> trackOf;
    QList<TTrackParts> parts;
    QList<QList<TRowClip>> clips;

    auto problem = [&](int32_t row, const QString& track, const QString& text, const QString& cell) {
        out.Problems.append({row + 1, track, text, cell});
    };
    // A timecode cell read at the session's rate, or a reason it cannot be.
    auto readTC = [&](const QString& cell, QString& why) -> std::optional<TTimecode> {
        const auto tc = ReadCellTimecode(cell);
        if (!tc) {
            why = "is not a timecode";
            return std::nullopt;
        }
        if (tc->Frames >= framesPerSecond) {
            why = QString("has frame %1, beyond the %2 frames of %3")
                      .arg(tc->Frames)
                      .arg(framesPerSecond)
                      .arg(rate.Name);
            return std::nullopt;
        }
        return tc;
    };

    for (int32_t r = mapping.HeaderRow + 1; r < sheet.Rows.size(); ++r) {
        const QString inCell = sheet.Cell(r, cIn).trimmed();
        const QString text = OneLine(sheet.Cell(r, cText));
        QString character = PlainCell(sheet.Cell(r, cChar));
        if (character.isEmpty()) character = fallbackCharacter;
        const QString tag = PlainCell(sheet.Cell(r, cTag));
        const QString actor = PlainCell(sheet.Cell(r, cActor));
        auto trackName = [&] { return ComposeExcelTrackName(character, tag, actor); };

        if (inCell.isEmpty()) {
            // Blank rows and headings are not cues; a line of dialogue without a start is worth a word.
            if (!text.isEmpty())
                problem(r, trackName(),
                        QString("row %1 has no IN-TC (cell %2 is empty)").arg(r + 1).arg(CellName(r, cIn)),
                        text);
            continue;
        }
        if (!headerIn.isEmpty() && inCell == headerIn) continue; // the titles repeated
        QString why;
        const auto in = readTC(inCell, why);
        if (!in) {
            problem(r, trackName(), QString("row %1: IN-TC cell %2 %3").arg(r + 1).arg(CellName(r, cIn), why),
                    inCell);
            continue;
        }

        TExcelClipData clip;
        clip.Unmuted = true;
        clip.StartTC = TimecodeToText(*in);
        const int32_t startFrames = TimecodeToFrames(*in, rate.DropFrame, rate.FrameRate);
        int32_t endFrames = startFrames;
        clip.EndTC = clip.StartTC;
        const QString outCell = sheet.Cell(r, cOut).trimmed();
        if (!outCell.isEmpty()) {
            if (const auto out = readTC(outCell, why)) {
                const int32_t f = TimecodeToFrames(*out, rate.DropFrame, rate.FrameRate);
                if (f >= startFrames) {
                    endFrames = f;
                    clip.EndTC = TimecodeToText(*out);
                } else {
                    problem(r, trackName(),
                            QString("row %1: OUT-TC cell %2 is before the IN-TC; the cue has no length")
                                .arg(r + 1)
                                .arg(CellName(r, cOut)),
                            outCell);
                }
            } else {
                problem(r, trackName(),
                        QString("row %1: OUT-TC cell %2 %3; the cue has no length")
                            .arg(r + 1)
                            .arg(CellName(r, cOut), why),
                        outCell);
            }
        }
        clip.DurationTC = FramesToText(endFrames - startFrames, rate.DropFrame, rate.FrameRate);
        TClipData composed;
        composed.Name = text;
        composed.Note = PlainCell(sheet.Cell(r, cNotes));
        clip.Name = ComposeClipName(composed);

        const TTrackKey key =
            mergeByCharacter ? TTrackKey{character.toCaseFolded(), {}, {}} : TTrackKey{character, tag, actor};
        auto it = trackOf.find(key);
        if (it == trackOf.end()) {
            it = trackOf.insert(key, int32_t(out.Tracks.size()));
            TExcelTrackData track;
            track.Name = trackName();
            track.Active = track.Visible = true;
            out.Tracks.append(track);
            parts.append({character, tag, actor});
            clips.append(QList<TRowClip>());
        } else if (mergeByCharacter) {
            // The track takes the tag and actor of the first of its rows that have them.
            TTrackParts& p = parts[*it];
            if (p.tag.isEmpty()) p.tag = tag;
            if (p.actor.isEmpty()) p.actor = actor;
            out.Tracks[*it].Name = ComposeExcelTrackName(p.character, p.tag, p.actor);
        }
        clips[*it].append({startFrames, clip});
    }

    // Cues in timecode order, rows of one start in sheet order.
    for (qsizetype t = 0; t < out.Tracks.size(); ++t) {
        QList<TRowClip>& list = clips[t];
        std::stable_sort(list.begin(), list.end(),
                         [](const TRowClip& a, const TRowClip& b) { return a.frames < b.frames; });
        for (TRowClip& rc : list)
            out.Tracks[t].Clips.append(std::move(rc.clip));
    }
    return out;
}

bool TOrnEXCEL::Prepare(const QString& name) {
    fileName = name;
    tracks.clear();
    problems.clear();
    failure.clear();
    try {
        sheet = ReadSheetFile(name);
    } catch (const ELooplineError& e) {
        failure = e.Message;
        return true;
    }
    const bool empty = std::all_of(sheet.Rows.begin(), sheet.Rows.end(), [](const QStringList& row) {
        return std::all_of(row.begin(), row.end(),
                           [](const QString& cell) { return cell.trimmed().isEmpty(); });
    });
    if (empty) {
        failure = "the sheet is empty";
        return true;
    }
    mapping = ProposeMapping(sheet);
    return !host || host->MapColumns(name, sheet, mapping);
}

uint8_t TOrnEXCEL::Load(const QString& name) {
    fileName = name;
    if (!failure.isEmpty()) return 2;
    if (const QString why = MappingProblem(mapping); !why.isEmpty()) {
        failure = "the column types cannot be used: " + why;
        return 2;
    }
    sessionName = QFileInfo(name).completeBaseName();
    const TExcelRate& rate = ExcelFrameRates().at(mapping.RateIndex);
    timecodeFormat = rate.Name;
    frameRate = rate.FrameRate;
    dropFrame = rate.DropFrame;
    sampleRate = 48000;
    startTimecode = TimecodeToText(*ReadCellTimecode(mapping.StartTC));
    TExcelConversion converted = ConvertSheet(sheet, mapping, sessionName, Prefs().MergeExceltrack.Value());
    tracks = std::move(converted.Tracks);
    problems = std::move(converted.Problems);
    reportedTrackCount = int32_t(tracks.size());
    sheet = TSheet();
    return 1;
}
