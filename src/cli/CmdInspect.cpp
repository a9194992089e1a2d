// loopline-cli inspect: the model after loading, numbering and selecting.
#include "CliCommon.h"
#include "Commands.h"
#include "TimeFormats.h"
#include "Timecode.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {
// The model as JSON, written as it is walked: a session of a million clips never exists as a
// document tree or as one string. The layout is the two-space indented form of nlohmann::json's
// dump(2), so the output is the same as a tree dumped.
class TJsonStream {
  public:
    // The buffer is reserved a little past the flush threshold, since only Str checks the
    // threshold and other values can follow once it is reached.
    explicit TJsonStream(std::FILE* file) : file(file) { buf.reserve(BufferSize + 4096); }
    // Whatever is still buffered is written on destruction; only Finish adds the last line break
    // and reports a failed write.
    ~TJsonStream() { Flush(); }

    void BeginObject() { Begin('{'); }
    void EndObject() { End('}'); }
    void BeginArray() { Begin('['); }
    void EndArray() { End(']'); }

    // Writes the separator, the quoted key and ": "; afterKey tells the next value to follow on
    // the same line, and the returned reference lets that value be chained on.
    TJsonStream& Key(std::string_view key) {
        Separator();
        buf += '"';
        buf += key;
        buf += "\": ";
        afterKey = true;
        return *this;
    }

    void Str(const QString& s) {
        Value();
        buf += '"';
        const char16_t* p = reinterpret_cast<const char16_t*>(s.constData());
        const qsizetype n = s.size();
        qsizetype i = 0;
        while (i < n && p[i] < 0x80)
            ++i;
        if (i == n) {
            for (qsizetype k = 0; k < n; ++k)
                Escaped(char(p[k]));
        } else {
            const QByteArray utf8 = s.toUtf8();
            for (const char c : utf8)
                Escaped(c);
        }
        buf += '"';
        FlushIfFull();
    }
    // A clip's time, made in a buffer kept for the next one.
    void Str(const TClipTime& t) {
        scratch.resize(0);
        t.AppendTo(scratch);
        Str(scratch);
    }
    // to_chars needs at most 20 characters for any int64_t, sign included, so 24 always suffices.
    void Int(int64_t v) {
        Value();
        char digits[24];
        const auto r = std::to_chars(digits, digits + sizeof digits, v);
        buf.append(digits, r.ptr);
    }
    void Bool(bool v) {
        Value();
        buf += v ? "true" : "false";
    }
    // nlohmann::json formats the number, so it reads exactly as a tree dump would write it.
    void Double(double v) {
        Value();
        buf += nlohmann::json(v).dump();
    }
    void Strings(const QStringList& list) {
        BeginArray();
        for (const QString& s : list)
            Str(s);
        EndArray();
    }
    // A short write marks the stream failed; the buffer is cleared either way, so later text is
    // never written twice.
    void Flush() {
        if (!buf.empty() && std::fwrite(buf.data(), 1, buf.size(), file) != buf.size()) failed = true;
        buf.clear();
    }
    // Ends the text with a line break; false when the output could not be written.
    bool Finish() {
        buf += '\n';
        Flush();
        // fflush must succeed as well, since text still held in stdio's buffer can fail only
        // there.
        return !failed && std::fflush(file) == 0;
    }

  private:
    QString scratch;
    static constexpr size_t BufferSize = 1 << 20;
    // One per open object or array; empty stays true until its first member, and decides whether
    // the next member needs a comma.
    struct TLevel {
        bool empty = true;
    };

    // The bracket is itself a value of the enclosing container, so it takes that container's
    // separator first; the level pushed after it indents its members two blanks deeper.
    void Begin(char open) {
        Value();
        buf += open;
        levels.push_back({});
    }
    // The level is popped before the line break, so the closing bracket lines up with its opening
    // line; an empty container gets no break and reads [] or {}, as dump(2) writes them.
    void End(char close) {
        const bool empty = levels.back().empty;
        levels.pop_back();
        if (!empty) NewLine();
        buf += close;
    }
    // After a key the value stays on the key's line; at the top level nothing precedes it; inside
    // a container it needs a separator.
    void Value() {
        if (afterKey)
            afterKey = false;
        else if (!levels.empty())
            Separator();
    }
    // For an object one level deep, the first member gets "\n  " and each later one ",\n  ", two
    // blanks per open level.
    void Separator() {
        TLevel& l = levels.back();
        if (!l.empty) buf += ',';
        l.empty = false;
        NewLine();
    }
    void NewLine() {
        buf += '\n';
        buf.append(2 * levels.size(), ' ');
    }
    void Escaped(char c) {
        switch (c) {
        case '"':
            buf += "\\\"";
            return;
        case '\\':
            buf += "\\\\";
            return;
        case '\b':
            buf += "\\b";
            return;
        case '\f':
            buf += "\\f";
            return;
        case '\n':
            buf += "\\n";
            return;
        case '\r':
            buf += "\\r";
            return;
        case '\t':
            buf += "\\t";
            return;
        default:
            if (uchar(c) < 0x20) {
                static const char hex[] = "0123456789abcdef";
                buf += "\\u00";
                buf += hex[uchar(c) >> 4];
                buf += hex[uchar(c) & 15];
            } else {
                buf += c;
            }
        }
    }
    // Checked only after a string, so the buffer can pass BufferSize by whatever was written since
    // the previous string.
    void FlushIfFull() {
        if (buf.size() >= BufferSize) Flush();
    }

    std::FILE* file;
    std::string buf;
    std::vector<TLevel> levels;
    // Set by Key and cleared by the value that follows it.
    bool afterKey = false;
    // Stays set once a write fails; Finish reports it.
    bool failed = false;
};

void WriteInfo(TJsonStream& j, const TSessionData& i) {
    j.BeginObject();
    j.Key("TrackStateUnknown").Bool(i.TrackStateUnknown);
    j.Key("Path").Str(i.Path);
    j.Key("FileName").Str(i.FileName);
    j.Key("SessionName").Str(i.SessionName);
    j.Key("ProductionID").Str(i.ProductionID);
    j.Key("Loaded").Bool(i.Loaded);
    j.Key("ReportedTrackCount").Int(i.ReportedTrackCount);
    j.Key("MarkerCount").Int(i.MarkerCount);
    j.Key("SceneCount").Int(i.SceneCount);
    j.Key("StartTC").Str(i.StartTC);
    j.Key("TCFormat").Str(i.TCFormat);
    j.Key("FrameRate").Double(i.FrameRate);
    j.Key("Timebase").Int(i.Timebase);
    j.Key("DropFrame").Bool(i.DropFrame);
    j.Key("SampleRate").Int(i.SampleRate);
    j.Key("Title").Str(i.Title);
    j.Key("Producer").Str(i.Producer);
    j.Key("Director").Str(i.Director);
    j.Key("Supervisor").Str(i.Supervisor);
    j.Key("DefaultSupervisor").Str(i.DefaultSupervisor);
    j.Key("Episode").Str(i.Episode);
    j.Key("Reel").Str(i.Reel);
    j.Key("Cut").Str(i.Cut);
    j.Key("Version").Str(i.Version);
    j.Key("Note").Str(i.Note);
    j.Key("TagClashCount").Int(i.TagClashCount);
    j.Key("CharacterClashCount").Int(i.CharacterClashCount);
    j.Key("NumbersKeptFrom").Str(i.NumbersKeptFrom);
    // Only for converted times, so that the output of a timecode session stays as it was.
    if (!i.SourceTimeFormat.isEmpty()) j.Key("SourceTimeFormat").Str(i.SourceTimeFormat);
    j.EndObject();
}

void WriteClip(TJsonStream& j, const TClipData& c) {
    j.BeginObject();
    j.Key("TrackName").Str(c.TrackName);
    j.Key("Channel").Int(c.Channel);
    j.Key("Unmuted").Bool(c.Unmuted);
    j.Key("StartTC").Str(c.StartTC);
    j.Key("EndTC").Str(c.EndTC);
    j.Key("DurationTC").Str(c.DurationTC);
    j.Key("FadeInTC").Str(c.FadeInTC);
    j.Key("FadeOutTC").Str(c.FadeOutTC);
    j.Key("SourceStartTC").Str(c.SourceStartTC);
    j.Key("SourceEndTC").Str(c.SourceEndTC);
    j.Key("Name").Str(c.Name);
    j.Key("Character").Str(c.Character);
    j.Key("Tag").Str(c.Tag);
    j.Key("Actor").Str(c.Actor);
    j.Key("CueNumber").Str(c.CueNumber);
    j.Key("CustomCue").Str(c.CustomCue);
    j.Key("Extra").Bool(c.Extra);
    j.Key("Note").Str(c.Note);
    j.Key("Scene").Str(c.Scene);
    j.Key("SceneDescription").Str(c.SceneDescription);
    j.Key("SceneTagged").Bool(c.SceneTagged);
    j.Key("CustomReason").Str(c.CustomReason);
    // Reasons lists the numbers 1 to ReasonCount whose flag is set: with flags 2 and 5 set it
    // holds the integers 2 and 5; index 0 is never read here.
    j.Key("Reasons").BeginArray();
    for (int n = 1; n <= ReasonCount; ++n)
        if (c.Reasons[n]) j.Int(n);
    j.EndArray();
    j.Key("ReasonText").Str(c.ReasonText);
    j.Key("Priority").Int(c.Priority);
    j.Key("Add").Bool(c.Add);
    j.Key("TBW").Bool(c.TBW);
    j.Key("Flag").Str(c.Flag);
    j.Key("FormatError").Bool(c.FormatError);
    j.Key("Unbalanced").Bool(c.Unbalanced);
    j.Key("AltNumber").Int(c.AltNumber);
    // A null AltChar is written as an empty string instead of a string holding U+0000.
    j.Key("AltChar").Str(c.AltChar.isNull() ? QString() : QString(c.AltChar));
    j.Key("ETA").Int(c.ETA);
    j.Key("IsMarker").Bool(c.IsMarker);
    j.Key("Marker").Str(c.Marker);
    j.Key("Error").Bool(c.Error);
    j.Key("SuppCues").Strings(c.SuppCues);
    j.Key("Sup").Bool(c.Sup);
    j.Key("AP").Bool(c.AP);
    j.Key("UnreadTags").Strings(c.UnreadTags);
    j.Key("KeptCue").Str(c.KeptCue);
    // TimeStamp appears only when set, so a clip without one produces no TimeStamp key.
    if (!c.TimeStamp.isEmpty()) j.Key("TimeStamp").Str(c.TimeStamp);
    j.EndObject();
}

void WriteTrack(TJsonStream& j, const TTrackData& t) {
    j.BeginObject();
    j.Key("Name").Str(t.Name);
    j.Key("DupBaseName").Str(t.DupBaseName);
    j.Key("MergedAway").Bool(t.MergedAway);
    j.Key("Actor").Str(t.Actor);
    j.Key("Character").Str(t.Character);
    j.Key("Tag").Str(t.Tag);
    j.Key("ADRComment").Str(t.ADRComment);
    j.Key("TBWCount").Int(t.TBWCount);
    j.Key("FlagsCount").Int(t.FlagsCount);
    j.Key("AddCount").Int(t.AddCount);
    j.Key("CueSeed").Int(t.CueSeed);
    j.Key("IsADRTrack").Bool(t.IsADRTrack);
    j.Key("IsMarkerTrack").Bool(t.IsMarkerTrack);
    j.Key("IsScenesTrack").Bool(t.IsScenesTrack);
    j.Key("IsProdInfoTrack").Bool(t.IsProdInfoTrack);
    j.Key("ETA").Int(t.ETA);
    j.Key("Comment").Str(t.Comment);
    j.Key("Active").Bool(t.Active);
    j.Key("Visible").Bool(t.Visible);
    j.Key("DupCount").Int(t.DupCount);
    j.Key("Held").Bool(t.Held);
    j.Key("Included").Bool(t.Included);
    j.Key("RetiredCues").Strings(t.RetiredCues);
    // Each clip is written inside its track's object as it is reached, without being gathered
    // first.
    j.Key("Clips").BeginArray();
    for (const TClipData& c : t.Clips)
        WriteClip(j, c);
    j.EndArray();
    j.EndObject();
}

// Result is the load result OpenSession returned; the Totals come from the session's own counting
// methods, each called once while writing.
void WriteSession(TJsonStream& j, const TPTSessionData& s, int result) {
    j.BeginObject();
    j.Key("Result").Int(result);
    j.Key("Info");
    WriteInfo(j, s.Info);
    j.Key("Tracks").BeginArray();
    for (const TTrackData& t : s.Tracks)
        WriteTrack(j, t);
    j.EndArray();
    j.Key("Markers").BeginArray();
    for (const TMarkerData& m : s.Markers) {
        j.BeginObject();
        j.Key("Number").Int(m.Number);
        j.Key("Location").Str(m.Location);
        j.Key("Name").Str(m.Name);
        j.Key("Comments").Str(m.Comments);
        j.EndObject();
    }
    j.EndArray();
    j.Key("Scenes").BeginArray();
    for (const TSceneData& sc : s.Scenes) {
        j.BeginObject();
        j.Key("Scene").Str(sc.Scene);
        j.Key("Description").Str(sc.Description);
        j.Key("StartTC").Str(sc.StartTC);
        j.Key("EndTC").Str(sc.EndTC);
        j.EndObject();
    }
    j.EndArray();
    j.Key("Problems").BeginArray();
    for (const TErrorLine& p : s.Problems) {
        j.BeginObject();
        j.Key("LineNumber").Int(p.LineNumber);
        j.Key("TrackName").Str(p.TrackName);
        j.Key("ErrorText").Str(p.ErrorText);
        j.Key("LineText").Str(p.LineText);
        j.EndObject();
    }
    j.EndArray();
    j.Key("TagClashes").Strings(s.TagClashes);
    j.Key("CharacterClashes").Strings(s.CharacterClashes);
    j.Key("Totals").BeginObject();
    j.Key("TotalCueCount").Int(s.TotalCueCount());
    j.Key("TotalAddCount").Int(s.TotalAddCount());
    j.Key("TotalTBWCount").Int(s.TotalTBWCount());
    j.Key("TotalFlagCount").Int(s.TotalFlagCount());
    j.Key("TotalMinutes").Int(s.TotalMinutes());
    j.EndObject();
    j.EndObject();
}

// s in a column of the given width: line breaks and tabs become blanks, a longer text is cut with
// an ellipsis; then one blank.
void AppendCell(QString& out, const QString& s, int width) {
    // A text longer than the column keeps width - 1 characters plus an ellipsis: at width 4,
    // "12345" becomes "123…" and "ab" becomes "ab  ", each followed by one blank.
    const bool cut = s.size() > width;
    const qsizetype n = cut ? width - 1 : s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = s[i];
        out += (c == u'\t' || c == u'\n' || c == u'\r') ? QChar(u' ') : c;
    }
    if (cut) out += QChar(0x2026);
    // After a cut the text already fills the column, so this loop starts at width and adds
    // nothing.
    for (qsizetype i = cut ? width : n; i < width; ++i)
        out += u' ';
    out += u' ';
}

// False gives an empty cell rather than "no", so only the tracks with the mark stand out.
QString YesNo(bool b) {
    return b ? "yes" : "";
}

// Prints as it goes, so a large session never becomes one string.
void PrintSessionTable(const TPTSessionData& s) {
    const TSessionData& i = s.Info;
    QString out;
    // Once 1 << 19 characters, about half a million, have collected they are printed and the text
    // starts over; the check runs only after clip and problem lines, the parts that grow with the
    // session.
    auto flushIfLarge = [&out] {
        if (out.size() < (1 << 19)) return;
        PrintOut(out);
        out.clear();
    };
    // The multi-argument arg fills every placeholder in one pass, so a % sequence inside a path or
    // title is never taken for a placeholder.
    out += QString("Session:    %1\nFile:       %2\nTitle:      %3\n").arg(i.SessionName, i.Path, i.Title);
    out += QString("Timecode:   %1 (%2 fps%3), start %4, %5 Hz\n")
               .arg(i.TCFormat)
               .arg(i.FrameRate)
               .arg(i.DropFrame ? ", drop frame" : "")
               .arg(i.StartTC)
               .arg(i.SampleRate);
    if (!i.SourceTimeFormat.isEmpty()) out += "Times:      " + ConvertedTimesText(i.SourceTimeFormat) + u'\n';
    out += QString("Production: supervisor %1; episode %2; reel %3; cut %4; version %5\n")
               .arg(i.Supervisor, i.Episode, i.Reel, i.Cut, i.Version);
    out += QString("Tracks:     %1 loaded (%2 reported), %3 ADR; markers %4; scenes %5\n\n")
               .arg(s.TrackCount())
               .arg(i.ReportedTrackCount)
               .arg(s.ADRTrackCount())
               .arg(s.MarkerListCount())
               .arg(s.SceneListCount());

    // Column titles and widths; every track row below uses the same widths in the same order.
    const std::pair<const char*, int> header[] = {
        {"#", 4},   {"Track", 28}, {"Character", 20}, {"Tag", 8},  {"Actor", 18}, {"Cues", 5},
        {"ADD", 4}, {"TBW", 4},    {"Flag", 4},       {"Dups", 4}, {"Held", 4},   {"Incl", 4}};
    for (const auto& [title, width] : header)
        AppendCell(out, QString::fromLatin1(title), width);
    out += u'\n';
    for (int t = 0; t < s.TrackCount(); ++t) {
        const TTrackData& tr = s.Tracks[t];
        AppendCell(out, QString::number(t + 1), 4);
        AppendCell(out, tr.Name, 28);
        AppendCell(out, tr.Character, 20);
        AppendCell(out, tr.Tag, 8);
        AppendCell(out, tr.Actor, 18);
        // Cues is the number of clips on the track.
        AppendCell(out, QString::number(tr.Clips.size()), 5);
        AppendCell(out, QString::number(tr.AddCount), 4);
        AppendCell(out, QString::number(tr.TBWCount), 4);
        AppendCell(out, QString::number(tr.FlagsCount), 4);
        AppendCell(out, QString::number(tr.DupCount), 4);
        AppendCell(out, YesNo(tr.Held), 4);
        AppendCell(out, YesNo(tr.Included), 4);
        out += u'\n';
    }
    out += u'\n';
    for (int t = 0; t < s.TrackCount(); ++t) {
        const TTrackData& tr = s.Tracks[t];
        // Tracks without clips get no section, but the numbers stay those of the track table.
        if (tr.Clips.isEmpty()) continue;
        out += QString("%1. %2\n").arg(t + 1).arg(tr.Name);
        for (const auto& c : tr.Clips) {
            out += QLatin1String("    ");
            AppendCell(out, c.CueNumber, 14);
            AppendCell(out, c.StartTC, 11);
            AppendCell(out, c.EndTC, 11);
            AppendCell(out, c.Scene, 6);
            AppendCell(out, c.Name.trimmed(), 44);
            QString marks;
            if (c.Add) marks += "ADD ";
            if (c.TBW) marks += "TBW ";
            if (!c.Flag.isEmpty()) marks += "F:" + c.Flag + " ";
            if (c.Priority) marks += "P" + QString::number(c.Priority) + " ";
            if (!c.SuppCues.isEmpty()) marks += "SUP:" + c.SuppCues.join(',') + " ";
            // Only the marks that are set appear, each followed by a blank that trimmed removes at
            // the end: ADD with priority 2 gives "ADD P2".
            out += marks.trimmed();
            out += u'\n';
            flushIfLarge();
        }
    }
    if (!s.Scenes.isEmpty()) {
        out += "\nScenes\n";
        for (const auto& sc : s.Scenes) {
            out += QLatin1String("    ");
            AppendCell(out, sc.Scene, 10);
            AppendCell(out, sc.StartTC, 11);
            AppendCell(out, sc.EndTC, 11);
            out += sc.Description + u'\n';
        }
    }
    if (!s.Problems.isEmpty()) {
        out += QString("\n%1 problem(s)\n").arg(s.Problems.size());
        for (const auto& p : s.Problems) {
            out += QLatin1String("    ");
            AppendCell(out, QString::number(p.LineNumber), 5);
            AppendCell(out, p.TrackName, 24);
            AppendCell(out, p.ErrorText, 40);
            out += p.LineText + u'\n';
            flushIfLarge();
        }
    }
    // One Clashes line covers both lists when either has entries; an empty list then prints as
    // nothing after its label.
    if (!s.TagClashes.isEmpty() || !s.CharacterClashes.isEmpty())
        out += QString("\nClashes: tags %1; characters %2\n")
                   .arg(s.TagClashes.join(", "), s.CharacterClashes.join(", "));
    out += QString("\nTotals (included tracks): %1 cues, %2 ADD, %3 TBW, %4 flagged, %5 (hh:mm) estimated\n")
               .arg(s.TotalCueCount())
               .arg(s.TotalAddCount())
               .arg(s.TotalTBWCount())
               .arg(s.TotalFlagCount())
               .arg(FormatHoursMinutes(s.TotalMinutes()));
    // Prints the remainder, which for a small session is the whole table.
    PrintOut(out);
}
} // namespace

int RunInspect(const QStringList& args) {
    const TCliOptions options = ParseCommandLine(args, {}, {"json"});
    InstallPrefs(options);
    TPTSessionData session;
    int status = ExitDone;
    // The load result is kept for the JSON's Result field; status, not the result, decides whether
    // to go on.
    const uint8_t result = OpenSession(session, options, status);
    if (status != ExitDone) return status;
    // Runs after loading and before either output; the JSON writes each clip's ReasonText.
    session.BuildReasonTexts();
    if (options.Has("json")) {
        // The JSON goes to stdout through the stream, not through PrintOut like the table.
        TJsonStream j(stdout);
        WriteSession(j, session, result);
        // Finish reports a failed write or flush; strerror(errno) then describes the failing C
        // library call, and the exit status is 1.
        if (!j.Finish()) {
            PrintError("cannot write the output: " + QString::fromLocal8Bit(std::strerror(errno)));
            return ExitWriteFailed;
        }
    } else
        PrintSessionTable(session);
    return ExitDone;
}
