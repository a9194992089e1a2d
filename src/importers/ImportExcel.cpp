/*
 * Turns a sheet from ReadSheetFile into tracks of clips, markers and problem lines. ProposeMapping
 * guesses the header row, each column's type, the frame rate and the start timecode, and
 * MappingProblem tells whether a mapping can be used. ConvertSheet walks the rows below the
 * header: it groups cues into tracks keyed by character, tag and actor, and writes the typed
 * columns into clip names as markup. TOrnEXCEL::Prepare reads the file and proposes the mapping,
 * which the host may see; Load must follow it, since it uses the sheet, mapping and failure that
 * Prepare left behind.
 */
#include "ImportExcel.h"

#include "LooplineError.h"
#include "OrnPrefs.h"
#include "PTSession.h"

#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <numeric>
#include <optional>
#include <tuple>
#include <vector>

// A position in this list is the TColumnType value used throughout. Entry 0 is the heading of the
// mapping, not a type.
const QStringList& ExcelColumnTypeNames() {
    static const QStringList names = {"Column Type", "CHARACTER", "ACTOR", "TAG",     "IN-TC",
                                      "OUT-TC",      "TEXT",      "NOTES", "CUE",     "PRIORITY",
                                      "ADD",         "TBW",       "FLAG",  "REASONS", "SCENE"};
    return names;
}

QString ColumnTypeChoices() {
    // Entry 0 is left out, giving "CHARACTER, ACTOR, …, SCENE or -".
    return ExcelColumnTypeNames().mid(1).join(", ") + " or -";
}

std::optional<TColumnType> ColumnTypeFromName(const QString& name) {
    const QString n = name.trimmed();
    // A blank name, "-" and the heading name all mean that the column has no type.
    if (n.isEmpty() || n == u"-" || n == ExcelColumnTypeNames()[0]) return ctNone;
    const qsizetype i = ExcelColumnTypeNames().indexOf(n.toUpper());
    // The lookup ignores case through toUpper, so "actor" gives TColumnType(2). An unknown name,
    // or one that only matches index 0, gives nullopt so that the caller can report it.
    if (i <= 0) return std::nullopt;
    return TColumnType(i);
}

QString ColumnTypeOption(TColumnType type) {
    // value returns an empty string for a type outside the list.
    return type == ctNone ? QString("-") : ExcelColumnTypeNames().value(type);
}

const QList<TExcelRate>& ExcelFrameRates() {
    // Each entry has a long name, a short option, the exact rate (30000/1001 for 29.97) and the
    // drop-frame flag.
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
// These are positions in ExcelFrameRates: 24, 25, 29.97 and 29.97 drop frame.
constexpr int32_t RateIndex24 = 1, RateIndex25 = 2, RateIndex2997 = 3, RateIndex2997DF = 4;

// Lower-case words of a title: "TC-In (EN)" -> "tc in en".
QString TitleWords(const QString& title) {
    QString out;
    // Each run of other characters becomes one blank, and leading runs are dropped; trimmed
    // removes a trailing blank.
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
        {"cue", ctCue},
        {"cue number", ctCue},
        {"cue no", ctCue},
        {"cue id", ctCue},
        {"cue nr", ctCue},
        {"priority", ctPriority},
        {"prio", ctPriority},
        {"add", ctAdd},
        {"added", ctAdd},
        {"added line", ctAdd},
        {"tbw", ctTBW},
        {"to be written", ctTBW},
        {"flag", ctFlag},
        {"flags", ctFlag},
        {"reason", ctReasons},
        {"reasons", ctReasons},
        {"reason s", ctReasons},
        {"adr reason", ctReasons},
        {"scene", ctScene},
        {"scene number", ctScene},
        {"scene no", ctScene},
        {"sc", ctScene},
    };
    const QString words = TitleWords(title);
    // The whole title is tried first, so "Character Code" is TAG even though "character" alone
    // would mean CHARACTER.
    if (auto it = phrases.find(words); it != phrases.end()) return *it;
    // A title with more words ("Dialogue (English)", "TC In 2"): its first word that names a type.
    for (const QString& w : words.split(u' ', Qt::SkipEmptyParts)) {
        // The single-word table is smaller than the phrase table, so short words such as "tc" or
        // "code" count only as a whole title. "TC In 2" becomes "tc in 2": "tc" misses and "in"
        // gives IN-TC.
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
    // Whitespace at both ends is skipped by index. An empty text, or one longer than 16
    // characters, is no timecode.
    qsizetype i = 0, n = text.size();
    while (i < n && text[i].isSpace())
        ++i;
    while (n > i && text[n - 1].isSpace())
        --n;
    if (n == i || n - i > 16) return std::nullopt;
    // Up to five fields are read: hours, minutes, seconds, frames and the subframes, which are
    // read but not returned.
    int32_t fields[5] = {0, 0, 0, 0, 0};
    int count = 0, digits = 0;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c >= u'0' && c <= u'9') {
            // More than eight digits in a row ends the parse, which also keeps the value within
            // int32_t.
            if (++digits > 8) return std::nullopt;
            fields[count] = fields[count] * 10 + (c - u'0');
            continue;
        }
        const bool separator = c == u':' || c == u';' || c == u'.' || c == u',';
        // One or two digits a field; only a "." brings the Pro Tools subframes after the frames.
        if (!separator || digits == 0 || digits > 2 || count == 4 || (count == 3 && c != u'.'))
            return std::nullopt;
        // count is the number of fields closed so far.
        ++count;
        digits = 0;
    }
    // Without separators, only exactly eight digits are accepted, split as HHMMSSFF: "01020304"
    // gives 1, 2, 3 and 4.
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
    // Minutes and seconds are bounded here; hours and frames depend on the rate and are judged by
    // TimecodeProblem.
    if (fields[1] > 59 || fields[2] > 59) return std::nullopt;
    return TTimecode{fields[0], fields[1], fields[2], fields[3]}; // HH:MM:SS leaves frame 0
}

namespace {
// A timecode problem after the thing it is about: "cell B4 has hour 25", "cell B4: 01:01:00;00
// does not exist in 29.97 drop frame".
QString Attached(const QString& why) {
    // A reason starting with "has" follows after a space; any other follows after a colon.
    return (why.startsWith(u"has") ? QStringLiteral(" ") : QStringLiteral(": ")) + why;
}
} // namespace

QString TimecodeProblem(const TTimecode& tc, const TExcelRate& rate) {
    // The checks run in order: hours, then frames against the rate, then drop-frame labels. An
    // empty result means the timecode is usable.
    if (tc.Hours > 23) return QString("has hour %1; a timecode's hours go from 00 to 23").arg(tc.Hours);
    // The frame limit is the rounded rate: 29.97 gives 30, allowing frames 0 to 29, and 23.976
    // gives 24.
    const int32_t framesPerSecond = RoundHalfEven(rate.FrameRate);
    if (tc.Frames >= framesPerSecond)
        return QString("has frame %1, beyond the %2 frames of %3")
            .arg(tc.Frames)
            .arg(framesPerSecond)
            .arg(rate.Name);
    // Drop-frame counting skips some labels. IsDroppedLabel tells whether this is one of them, and
    // the message then shows it in drop-frame form.
    if (rate.DropFrame && IsDroppedLabel(tc, rate.FrameRate))
        return QString("%1 does not exist in %2").arg(LabelText(tc, true), rate.Name.toLower());
    return {};
}

QString LabelText(const TTimecode& tc, bool dropFrame) {
    QString text = TimecodeToText(tc);
    // For drop frame, the last colon of the text becomes a semicolon, so "01:00:00:02" would read
    // "01:00:00;02".
    if (dropFrame) text[text.lastIndexOf(u':')] = u';';
    return text;
}

QString CellName(int32_t row, int32_t column) {
    QString letters;
    // Bijective base 26 from a zero-based column: 0 gives A, 25 gives Z, 26 gives AA and 27 gives
    // AB. The row is shown 1-based.
    for (int32_t c = column + 1; c > 0; c = (c - 1) / 26)
        letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters + QString::number(row + 1);
}

TColumnMapping ProposeMapping(const TSheet& sheet) {
    TColumnMapping m;
    // Only the first 1001 rows are searched for the header and the heading values.
    const int32_t scanned = std::min<int32_t>(int32_t(sheet.Rows.size()), 1001);

    // The header row: the first row with two titles that name a type, else the first with one.
    int32_t single = -1;
    // The search stops at the first row with two named titles; the first row with only one is
    // remembered in case no row has two.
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
            // A type goes to the first column that proposes it, and later columns with that type
            // stay untyped, so the proposal never holds duplicates.
            if (type != ctNone && !m.Types.contains(type)) m.Types[c] = type;
        }
    }

    // Rate and start: the heading Loopline's own lists write, else the data.
    int32_t rate = -1;
    QString start;
    // Heading keys are read only above the header row, or in every scanned row when there is no
    // header.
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
    // Timecodes are compared as tuples, hours first.
    auto order = [](const TTimecode& t) { return std::tuple(t.Hours, t.Minutes, t.Seconds, t.Frames); };
    // Without a header row the data starts at row 0.
    for (int32_t r = m.HeaderRow + 1; r < sheet.Rows.size(); ++r) {
        for (int32_t column : {inColumn, outColumn}) {
            if (column < 0) continue;
            const QString cell = sheet.Cell(r, column);
            const auto tc = ReadCellTimecode(cell);
            if (!tc) continue;
            maxFrame = std::max(maxFrame, tc->Frames);
            semicolon = semicolon || cell.contains(u';');
            // Hours over 23 are ignored for the earliest start, since TimecodeProblem would reject
            // them anyway.
            if (column == inColumn && tc->Hours < 24 && (!earliest || order(*tc) < order(*earliest)))
                earliest = tc;
        }
    }
    // The rate is guessed from the data only when no "Timecode Format" value named a known rate.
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
    // Without a start in the heading, the start is the hour of the earliest IN-TC: an earliest cue
    // at 01:02:03:04 gives 01:00:00:00.
    if (start.isEmpty() && earliest) start = TimecodeToText(TTimecode{earliest->Hours, 0, 0, 0});
    // When neither source gives a start, StartTC keeps the value the mapping was created with.
    if (!start.isEmpty()) m.StartTC = start;
    return m;
}

QString MappingProblem(const TColumnMapping& mapping) {
    // Each type from ctCharacter on may appear in at most one column; ctNone may repeat.
    for (int32_t t = ctCharacter; t < ExcelColumnTypeNames().size(); ++t)
        if (mapping.Types.count(TColumnType(t)) > 1)
            return QString("more than one column is %1").arg(ExcelColumnTypeNames()[t]);
    // IN-TC is the only column that must be present.
    if (!mapping.Types.contains(ctInTC)) return "no column is IN-TC";
    if (mapping.RateIndex < 0 || mapping.RateIndex >= ExcelFrameRates().size())
        return "no frame rate is chosen";
    const auto start = ReadCellTimecode(mapping.StartTC);
    // The start has to parse and then pass the checks of the chosen rate, which is why the rate
    // index is validated first.
    if (!start) return QString("the start timecode \"%1\" is not HH:MM:SS:FF").arg(mapping.StartTC);
    if (const QString why = TimecodeProblem(*start, ExcelFrameRates().at(mapping.RateIndex)); !why.isEmpty())
        return "the start timecode " + mapping.StartTC + Attached(why);
    return {};
}

namespace {
// Line breaks (a CRLF as one) and tabs become blanks.
QString OneLine(const QString& text) {
    // Text without tabs or line breaks is returned as it is.
    if (std::none_of(text.begin(), text.end(),
                     [](QChar c) { return c == u'\t' || c == u'\r' || c == u'\n'; }))
        return text;
    QString out = text;
    // A CRLF first becomes one "\n", so it turns into a single blank: "a\r\nb" gives "a b".
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (QChar& c : out)
        if (c == u'\t' || c == u'\r' || c == u'\n') c = u' ';
    return out;
}

// Markup characters in a cell would be read as markup of the track name or the note.
QString PlainCell(const QString& text) {
    // Square and curly brackets become round ones, so "[x]" reads "(x)" and cannot pass for markup
    // in the composed names.
    QString out = OneLine(text).trimmed();
    if (std::none_of(out.cbegin(), out.cend(),
                     [](QChar c) { return c == u'[' || c == u'{' || c == u']' || c == u'}'; }))
        return out;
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
// Hashes all three fields, in agreement with operator==, so TTrackKey can key a QHash.
size_t qHash(const TTrackKey& k, size_t seed = 0) {
    return qHashMulti(seed, k.character, k.tag, k.actor);
}

// The value after a label ("Episode: 101", or the label in one cell and the value in the next).
std::optional<QString> LabelledValue(const QStringList& row, qsizetype k, const QString& label) {
    // row.value gives an empty string past the end, so a label in the last cell with nothing after
    // it gives an empty value.
    const QString cell = row.value(k).trimmed();
    if (!cell.startsWith(label, Qt::CaseInsensitive)) return std::nullopt;
    QString value = cell.mid(label.size()).trimmed();
    // "Episode: 101" gives "101", and a cell holding only "Episode:" takes its value from the next
    // cell.
    if (value.isEmpty()) value = row.value(k + 1).trimmed();
    return value;
}

qsizetype FirstFilled(const QStringList& row) {
    // Returns the index of the first cell with non-blank text, or -1 for a blank row.
    for (qsizetype k = 0; k < row.size(); ++k)
        if (!row[k].trimmed().isEmpty()) return k;
    return -1;
}

// The character, tag and actor that Loopline's lists give the rows below a section head:
// "Character Name:\tBob", "Character Code:\tBB", "Actor Name:\tAl", or "Track Name:\tNarrator".
struct TSection {
    QString character, tag, actor;
};

bool ReadSectionHead(const QStringList& row, TSection& section) {
    // Only the first filled cell of the row is checked for a label.
    const qsizetype k = FirstFilled(row);
    if (k < 0) return false;
    if (const auto v = LabelledValue(row, k, QStringLiteral("Character Name:"))) {
        // A character or track name starts a new section and clears tag and actor. A code or actor
        // name only sets its own part, so it has to come after the name to last.
        section = {PlainCell(*v), {}, {}};
    } else if (const auto t = LabelledValue(row, k, QStringLiteral("Track Name:"))) {
        // The merged section of a timecode-order list names no track of its own.
        section = {*t == u"MERGED TRACK:" ? QString() : PlainCell(*t), {}, {}};
    } else if (const auto c = LabelledValue(row, k, QStringLiteral("Character Code:"))) {
        section.tag = PlainCell(*c);
    } else if (const auto a = LabelledValue(row, k, QStringLiteral("Actor Name:"))) {
        section.actor = PlainCell(*a);
    } else {
        // Any other row is not a section head and leaves the section as it was.
        return false;
    }
    return true;
}

// "Title: Night Run" and the like above the header row, as production information lines.
QStringList HeadingInfo(const TSheet& sheet, int32_t headerRow) {
    static const char* const keys[] = {"Title",    "Episode",    "Reel",  "Cut",     "Version",
                                       "Director", "Supervisor", "Notes", "Producer"};
    // seen holds the keys already taken, so the first occurrence of each key wins.
    QStringList lines, seen;
    for (int32_t r = 0; r < headerRow && r < sheet.Rows.size(); ++r) {
        const QStringList& row = sheet.Rows[r];
        for (qsizetype k = 0; k < row.size(); ++k)
            for (const char* key : keys) {
                const QString label = QString::fromLatin1(key) + u':';
                const QString cell = row[k].trimmed();
                // Labels match regardless of case, but the line uses the key as written here:
                // "EPISODE: 101" gives "Episode=101".
                if (!cell.startsWith(label, Qt::CaseInsensitive) || seen.contains(key)) continue;
                const QString value = PlainCell(cell.mid(label.size()));
                // An empty value does not take the key, so a later cell can still supply it.
                if (value.isEmpty()) continue;
                seen.append(key);
                lines.append(QString::fromLatin1(key) + u'=' + value);
            }
    }
    return lines;
}

// "Marker:12", the cue number of a marker row in Loopline's lists.
std::optional<int16_t> MarkerNumber(const QString& cue) {
    if (!cue.startsWith(u"Marker:", Qt::CaseInsensitive)) return std::nullopt;
    bool ok = false;
    // The number after the seven-character prefix is trimmed; values outside int16_t are not
    // marker numbers.
    const int n = cue.mid(7).trimmed().toInt(&ok);
    if (!ok || n < INT16_MIN || n > INT16_MAX) return std::nullopt;
    return int16_t(n);
}

// ADD and TBW cells: empty, N, No, False, 0 and - are off; any other text is on ("Y", "X").
bool IsOn(const QString& cell) {
    static const QStringList off = {"", "n", "no", "false", "0", "-"};
    // Cells are trimmed and lower-cased first, so " No " is off while "Y" or "X" is on.
    return !off.contains(cell.trimmed().toLower());
}

// The reason names of the preferences, 1 to 20 at 0 to 19.
QStringList ReasonNames() {
    QStringList names;
    for (int n = 1; n <= ReasonCount; ++n) {
        // An empty preference falls back to that reason's default name, so the list always has
        // ReasonCount entries.
        const QString own = Prefs().ADRReason(n).Value();
        names.append(own.isEmpty() ? DefaultReasonName(n) : own);
    }
    return names;
}

// A REASONS cell as Loopline's lists write it: the custom reason, then the reason names,
// separated by commas. From the end, each name (or R-number) that is a reason sets it; what
// stands before the last one that is not is the custom reason.
void ReadReasons(const QString& cell, const QStringList& names, TClipData& clip) {
    if (cell.trimmed().isEmpty()) return;
    const QString text = OneLine(cell);
    // end marks where the unread part stops; each pass takes the item after the last comma before
    // it.
    qsizetype end = text.size();
    while (end > 0) {
        const qsizetype comma = text.lastIndexOf(u',', end - 1);
        // With no comma left, comma is -1 and the item is the whole remaining text.
        const QString item = text.mid(comma + 1, end - comma - 1).trimmed();
        int n = 0;
        // An item names reason k if it matches either the preference name or the default name,
        // ignoring case.
        for (int k = 1; k <= ReasonCount && n == 0; ++k)
            if (item.compare(names[k - 1], Qt::CaseInsensitive) == 0 ||
                item.compare(DefaultReasonName(k), Qt::CaseInsensitive) == 0)
                n = k;
        // "R3" or "r3" also names reason 3. The second character must be a digit, and the number
        // must lie within 1 to ReasonCount.
        if (n == 0 && item.size() >= 2 && (item[0] == u'R' || item[0] == u'r')) {
            bool ok = false;
            const int k = item.mid(1).toInt(&ok);
            if (ok && k >= 1 && k <= ReasonCount && item[1].isDigit()) n = k;
        }
        // The first non-reason item from the end stops the scan, while empty items such as ",,"
        // are passed over. For "too fast, R2, R5", reasons 5 and 2 are set and "too fast" becomes
        // the custom reason.
        if (n == 0 && !item.isEmpty()) break;
        // Reasons is indexed from 1 to ReasonCount here.
        if (n > 0) clip.Reasons[n] = true;
        end = comma < 0 ? 0 : comma;
    }
    // When every item is a reason, end reaches 0 and the custom reason is empty.
    clip.CustomReason = PlainCell(text.left(end));
}
} // namespace

QString ComposeExcelTrackName(const QString& character, const QString& tag, const QString& actor) {
    // The brackets make it an ADR track even without a tag.
    QString name = character + " [" + tag + "]";
    // "Bob", "BB" and "Al" give "Bob [BB] {Al}". Without an actor the braces are left out, and
    // without a tag the name still reads "Bob []".
    if (!actor.isEmpty()) name += " {" + actor + "}";
    return name;
}

// Walks the rows below the header once, turning each into a marker, a clip on a track or a problem
// line, then names each track and orders its clips. The mapping must already have passed
// MappingProblem, because RateIndex is used without a check.
TExcelConversion ConvertSheet(const TSheet& sheet, const TColumnMapping& mapping,
                              const QString& fallbackCharacter, bool mergeByCharacter) {
    TExcelConversion out;
    const TExcelRate& rate = ExcelFrameRates().at(mapping.RateIndex);
    // A column index is -1 when no column has that type.
    auto column = [&](TColumnType t) { return int32_t(mapping.Types.indexOf(t)); };
    const int32_t cChar = column(ctCharacter), cActor = column(ctActor), cTag = column(ctTag),
                  cIn = column(ctInTC), cOut = column(ctOutTC), cText = column(ctText),
                  cNotes = column(ctNotes), cCue = column(ctCue), cPriority = column(ctPriority),
                  cAdd = column(ctAdd), cTBW = column(ctTBW), cFlag = column(ctFlag),
                  cReasons = column(ctReasons), cScene = column(ctScene);
    // The header's own IN-TC title, used below to skip rows that repeat the titles.
    const QString headerIn =
        mapping.HeaderRow >= 0 ? sheet.Cell(mapping.HeaderRow, cIn).trimmed() : QString();

    out.ProductionInfo = HeadingInfo(sheet, mapping.HeaderRow);
    // Cue numbers are kept without the prefix numbering puts before them again.
    TSessionData info;
    // HeadingInfo lines have the form "Key=Value"; section splits at the first "=", so the value
    // may contain more. Only Episode, Reel, Cut and Version go into info, which CuePrefix reads
    // below.
    for (const QString& line : std::as_const(out.ProductionInfo)) {
        const QString key = line.section(u'=', 0, 0), value = line.section(u'=', 1);
        if (key == u"Episode") info.Episode = value;
        if (key == u"Reel") info.Reel = value;
        if (key == u"Cut") info.Cut = value;
        if (key == u"Version") info.Version = value;
    }

    // frames is the start in frames, the sort key of the track's cues.
    struct TRowClip {
        int32_t frames;
        TExcelClipData clip; // its name without the cue number
        QString cue;
    };
    struct TTrackParts {
        QString character, tag, actor;
    };
    // trackOf maps a key to a track index. parts and clips grow alongside out.Tracks and share
    // that index.
    QHash<TTrackKey, int32_t> trackOf;
    QList<TTrackParts> parts;
    QList<QList<TRowClip>> clips;
    const QStringList reasonNames = ReasonNames();
    // The first section head of a list stands above its first title row.
    TSection section;
    // Section heads above the header row set the section that the first data rows belong to.
    for (int32_t r = 0; r < mapping.HeaderRow; ++r)
        ReadSectionHead(sheet.Rows[r], section);

    auto problem = [&](int32_t row, const QString& track, const QString& text, const QString& cell) {
        // Rows are reported 1-based, as the sheet shows them.
        out.Problems.append({row + 1, track, text, cell});
    };
    // A timecode cell read at the session's rate, or why it cannot be ("is not a timecode").
    auto readTC = [&](const QString& cell, QString& why) -> std::optional<TTimecode> {
        const auto tc = ReadCellTimecode(cell);
        if (!tc) {
            why = " is not a timecode";
            return std::nullopt;
        }
        why = TimecodeProblem(*tc, rate);
        if (why.isEmpty()) return tc;
        why = Attached(why);
        return std::nullopt;
    };

    for (int32_t r = mapping.HeaderRow + 1; r < sheet.Rows.size(); ++r) {
        const QString inCell = sheet.Cell(r, cIn).trimmed();
        const QString text = OneLine(sheet.Cell(r, cText));
        // A row with an IN-TC is never taken for a section head, even if its first cell looks like
        // one.
        if (inCell.isEmpty() && ReadSectionHead(sheet.Rows[r], section)) continue;
        QString character = PlainCell(sheet.Cell(r, cChar));
        // The character comes from its column, else from the section head, else from the fallback
        // the caller passes in.
        if (character.isEmpty()) character = section.character;
        if (character.isEmpty()) character = fallbackCharacter;
        // A mapped tag or actor column is used even when its cell is empty; only unmapped columns
        // take the section's values.
        const QString tag = cTag >= 0 ? PlainCell(sheet.Cell(r, cTag)) : section.tag;
        const QString actor = cActor >= 0 ? PlainCell(sheet.Cell(r, cActor)) : section.actor;
        // The track name is composed only when a problem needs it.
        auto trackName = [&] { return ComposeExcelTrackName(character, tag, actor); };

        if (inCell.isEmpty()) {
            // Blank rows and headings are not cues; a line of dialogue without a start is worth a word.
            if (!text.trimmed().isEmpty())
                problem(r, trackName(),
                        QString("row %1 has no IN-TC (cell %2 is empty)").arg(r + 1).arg(CellName(r, cIn)),
                        text);
            continue;
        }
        if (!headerIn.isEmpty() && inCell == headerIn) continue; // the titles repeated
        QString why;
        const auto in = readTC(inCell, why);
        // A bad IN-TC reports the row and drops it, e.g. "row 5: IN-TC cell B5 has hour 25; …".
        if (!in) {
            problem(r, trackName(), QString("row %1: IN-TC cell %2%3").arg(r + 1).arg(CellName(r, cIn), why),
                    inCell);
            continue;
        }
        const QString cue = PlainCell(sheet.Cell(r, cCue));
        const QString note = PlainCell(sheet.Cell(r, cNotes));

        // Marker rows of Loopline's lists go back to the session's markers.
        const auto markerNumber = MarkerNumber(cue);
        // A cue such as "Marker:12", or a row whose character is MARKERS TRACK, becomes a marker
        // instead of a clip. A marker without a number gets the count of markers so far plus one.
        if (markerNumber || character.compare(u"MARKERS TRACK", Qt::CaseInsensitive) == 0) {
            out.Markers.append({markerNumber.value_or(int16_t(out.Markers.size() + 1)),
                                LabelText(*in, rate.DropFrame), text.trimmed(), note});
            continue;
        }

        TExcelClipData clip;
        // Every imported clip is unmuted.
        clip.Unmuted = true;
        clip.StartTC = LabelText(*in, rate.DropFrame);
        // Frame counts are used for ordering and length, while the labels keep the text form.
        const int32_t startFrames = TimecodeToFrames(*in, rate.DropFrame, rate.FrameRate);
        int32_t endFrames = startFrames;
        // Without a usable OUT-TC the end equals the start, which gives a zero length.
        clip.EndTC = clip.StartTC;
        const QString outCell = sheet.Cell(r, cOut).trimmed();
        if (!outCell.isEmpty()) {
            if (const auto end = readTC(outCell, why)) {
                const int32_t f = TimecodeToFrames(*end, rate.DropFrame, rate.FrameRate);
                // An OUT-TC equal to the IN-TC is accepted; an earlier one is reported and
                // ignored.
                if (f >= startFrames) {
                    endFrames = f;
                    clip.EndTC = LabelText(*end, rate.DropFrame);
                } else {
                    problem(r, trackName(),
                            QString("row %1: OUT-TC cell %2 is before the IN-TC; the cue has no length")
                                .arg(r + 1)
                                .arg(CellName(r, cOut)),
                            outCell);
                }
            } else {
                problem(r, trackName(),
                        QString("row %1: OUT-TC cell %2%3; the cue has no length")
                            .arg(r + 1)
                            .arg(CellName(r, cOut), why),
                        outCell);
            }
        }
        // The length in frames is turned back into a timecode label at the same rate for the
        // duration.
        const TTimecode length = FramesToTimecode(endFrames - startFrames, rate.DropFrame, rate.FrameRate);
        clip.DurationTC = LabelText(length, rate.DropFrame);

        TClipData fields;
        const QString priority = sheet.Cell(r, cPriority).trimmed();
        if (!priority.isEmpty()) {
            bool ok = false;
            // A priority must be a whole number within int16_t; otherwise the cue keeps its
            // default priority and the row is reported.
            const int p = priority.toInt(&ok);
            if (ok && p >= INT16_MIN && p <= INT16_MAX)
                fields.Priority = int16_t(p);
            else
                problem(r, trackName(),
                        QString("row %1: PRIORITY cell %2 is not a whole number; the cue has no priority")
                            .arg(r + 1)
                            .arg(CellName(r, cPriority)),
                        priority);
        }
        fields.Add = IsOn(sheet.Cell(r, cAdd));
        fields.TBW = IsOn(sheet.Cell(r, cTBW));
        fields.Flag = PlainCell(sheet.Cell(r, cFlag));
        // Sets the reason flags and the custom reason of fields from the REASONS cell.
        ReadReasons(sheet.Cell(r, cReasons), reasonNames, fields);
        fields.Scene = PlainCell(sheet.Cell(r, cScene));
        // The typed columns as markup tags, the note and the text last, so that a bracket in
        // the text cannot hide the tags from the loader.
        clip.Name = ComposeClipTags(fields) + (note.isEmpty() ? QString() : u'{' + note + u'}') + text;

        // With merging, rows of one character share a track whatever their letter case. Otherwise
        // character, tag and actor must all match, so "Bob [BB]" and "Bob [B2]" stay apart.
        const TTrackKey key =
            mergeByCharacter ? TTrackKey{character.toCaseFolded(), {}, {}} : TTrackKey{character, tag, actor};
        auto it = trackOf.find(key);
        if (it == trackOf.end()) {
            // A new key appends a track, its parts and an empty clip list at the same index.
            it = trackOf.insert(key, int32_t(out.Tracks.size()));
            TExcelTrackData track;
            track.Active = track.Visible = true;
            out.Tracks.append(track);
            parts.append({character, tag, actor});
            clips.append(QList<TRowClip>());
        } else if (mergeByCharacter) {
            // The track takes the tag and actor of the first of its rows that have them.
            TTrackParts& p = parts[*it];
            if (p.tag.isEmpty()) p.tag = tag;
            if (p.actor.isEmpty()) p.actor = actor;
        }
        // The cue number waits in the row clip until the track's prefix is known.
        clips[*it].append({startFrames, std::move(clip), cue});
    }

    // Cues in timecode order, rows of one start in sheet order; the cue number goes in once the
    // track's tag, and so the prefix numbering puts before it, is known.
    for (qsizetype t = 0; t < out.Tracks.size(); ++t) {
        const TTrackParts& p = parts[t];
        // Names are composed only after all rows, since a merged track may have taken its tag or
        // actor from a later row.
        out.Tracks[t].Name = ComposeExcelTrackName(p.character, p.tag, p.actor);
        const QString prefix = CuePrefix(info, p.tag);
        QList<TRowClip>& list = clips[t];
        // Indices are sorted instead of clips, and stable_sort keeps sheet order for equal starts:
        // starts of 100, 50 and 100 give the order 1, 0, 2.
        std::vector<int32_t> order(size_t(list.size()));
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(),
                         [&](int32_t a, int32_t b) { return list[a].frames < list[b].frames; });
        out.Tracks[t].Clips.reserve(list.size());
        for (const int32_t i : order) {
            TRowClip& rc = list[i];
            if (!rc.cue.isEmpty()) {
                TClipData number;
                // A cue that begins with the prefix and is longer than it loses the prefix: with
                // prefix "BB", "BB12" becomes "12", while "BB" alone and "12" stay whole.
                number.CustomCue =
                    !prefix.isEmpty() && rc.cue.size() > prefix.size() && rc.cue.startsWith(prefix)
                        ? rc.cue.mid(prefix.size())
                        : rc.cue;
                // The cue tag goes in front of the clip's other tags.
                rc.clip.Name.prepend(ComposeClipTags(number));
            }
            out.Tracks[t].Clips.append(std::move(rc.clip));
        }
    }
    return out;
}

bool TOrnEXCEL::Prepare(const QString& name) {
    // The results of any earlier file are cleared, so every call starts from an empty state.
    fileName = name;
    tracks.clear();
    markers.clear();
    problems.clear();
    failure.clear();
    try {
        sheet = ReadSheetFile(name);
    } catch (const ELooplineError& e) {
        // A read failure is stored instead of thrown. Returning true leads on to Load, which
        // returns 2 while failure is set.
        failure = e.Message;
        return true;
    }
    // A sheet counts as empty when every cell is blank or whitespace, and also when it has no
    // rows.
    const bool empty = std::all_of(sheet.Rows.begin(), sheet.Rows.end(), [](const QStringList& row) {
        return std::all_of(row.begin(), row.end(),
                           [](const QString& cell) { return cell.trimmed().isEmpty(); });
    });
    if (empty) {
        failure = "the sheet is empty";
        return true;
    }
    mapping = ProposeMapping(sheet);
    // Without a host the proposed mapping stands; with one, the host's answer is returned.
    return !host || host->MapColumns(name, sheet, mapping);
}

uint8_t TOrnEXCEL::Load(const QString& name) {
    fileName = name;
    // A failure stored by Prepare, or by an earlier Load, makes this return 2 at once.
    if (!failure.isEmpty()) return 2;
    // The mapping is checked before use, which also guarantees that StartTC parses below.
    if (const QString why = MappingProblem(mapping); !why.isEmpty()) {
        failure = "the column types cannot be used: " + why;
        return 2;
    }
    sessionName = QFileInfo(name).completeBaseName();
    const TExcelRate& rate = ExcelFrameRates().at(mapping.RateIndex);
    timecodeFormat = rate.Name;
    frameRate = rate.FrameRate;
    dropFrame = rate.DropFrame;
    // A sheet always gets a sample rate of 48000.
    sampleRate = 48000;
    // MappingProblem has confirmed that StartTC parses, so the optional holds a value here.
    startTimecode = LabelText(*ReadCellTimecode(mapping.StartTC), dropFrame);
    // The file's base name is the fallback character for rows that name none, and the preference
    // decides whether rows merge by character.
    TExcelConversion converted = ConvertSheet(sheet, mapping, sessionName, Prefs().MergeExceltrack.Value());
    tracks = std::move(converted.Tracks);
    markers = std::move(converted.Markers);
    problems = std::move(converted.Problems);
    if (!converted.ProductionInfo.isEmpty()) {
        // The heading of a list becomes the session's production information, as a
        // production-information track of a Pro Tools session would.
        TExcelTrackData info;
        // The production lines become clips on a track named "[PRODINFO]", all at the start
        // timecode with the same start and end, and the track is placed first.
        info.Name = "[PRODINFO]";
        info.Active = info.Visible = true;
        for (const QString& line : std::as_const(converted.ProductionInfo)) {
            TExcelClipData clip;
            clip.Name = line;
            clip.Unmuted = true;
            clip.StartTC = clip.EndTC = startTimecode;
            clip.DurationTC = LabelText({}, dropFrame);
            info.Clips.append(clip);
        }
        tracks.prepend(info);
    }
    // The count includes the production-information track when one was added.
    reportedTrackCount = int32_t(tracks.size());
    // The sheet is dropped once converted, so Prepare has to read the file again before another
    // Load has rows to convert.
    sheet = TSheet();
    return 1;
}
