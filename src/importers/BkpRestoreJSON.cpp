#include "BkpRestoreJSON.h"

#include "AppVersion.h"
#include "AtomicFile.h"
#include "ChangeReport.h"
#include "FirstCover.h"
#include "LoadFile.h"
#include "LooplineError.h"
#include "OrnPrefs.h"
#include "Timecode.h"

#include <QFile>
#include <QFileInfo>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Streams the backup's text form: two-space indent, ": " after keys, CR LF line ends,
// empty containers as [] and {}.
class TJsonText {
  public:
    QByteArray out;
    // With a sink the text goes there in pieces as it grows: a large backup is never held whole.
    TAtomicFileWriter* sink = nullptr;
    QString sinkError; // the first failed write's reason

    void Drain() {
        if (!sink || out.isEmpty()) return;
        if (sinkError.isEmpty()) sink->Write(out, sinkError);
        out.clear();
    }

    void BeginObject(const char* key = nullptr) { Open(key, '{'); }
    void EndObject() { Close('}'); }
    void BeginArray(const char* key) { Open(key, '['); }
    void EndArray() { Close(']'); }

    void Str(const char* key, const QString& v) {
        if (sink && out.size() >= DrainSize) Drain();
        Item(key);
        const char16_t* p = reinterpret_cast<const char16_t*>(v.constData());
        const bool ascii = std::all_of(p, p + v.size(), [](char16_t c) { return c < 0x80; });
        if (ascii) {
            // Most texts are ASCII: no UTF-8 copy.
            out.append('"');
            for (qsizetype i = 0; i < v.size(); ++i)
                Escaped(char(p[i]));
            out.append('"');
        } else {
            Quote(v.toUtf8());
        }
    }
    // A clip's time, made in a buffer kept for the next one.
    void Str(const char* key, const TClipTime& v) {
        scratch.resize(0);
        v.AppendTo(scratch);
        Str(key, scratch);
    }
    void Bool(const char* key, bool v) {
        Item(key);
        out.append(v ? "true" : "false");
    }
    void Int(const char* key, qint64 v) {
        Item(key);
        char digits[24];
        const auto r = std::to_chars(digits, digits + sizeof digits, v);
        out.append(digits, r.ptr - digits);
    }
    void Null(const char* key) {
        Item(key);
        out.append("null");
    }
    // A value already built, as the writer writes its own members.
    void Value(const char* key, const nlohmann::ordered_json& v) {
        if (v.is_object()) {
            BeginObject(key);
            for (const auto& [k, member] : v.items())
                Value(k.c_str(), member);
            EndObject();
        } else if (v.is_array()) {
            BeginArray(key);
            for (const auto& element : v)
                Value(nullptr, element);
            EndArray();
        } else if (v.is_string()) {
            const auto& text = v.get_ref<const std::string&>();
            Str(key, QString::fromUtf8(text.data(), qsizetype(text.size())));
        } else if (v.is_boolean()) {
            Bool(key, v.get<bool>());
        } else if (v.is_number_integer()) {
            Int(key, v.get<int64_t>());
        } else if (v.is_number()) {
            Float(key, v.get<double>());
        } else {
            Null(key);
        }
    }
    void Float(const char* key, double v) {
        Item(key);
        // JSON has no infinities or NaN; such a value cannot have been meant. -0 is written as 0.
        out.append(std::isfinite(v) && v != 0 ? QByteArray::number(v, 'g', 15) : QByteArray("0"));
    }
    void Finish() { out.append("\r\n"); }

  private:
    QString scratch;
    static constexpr qsizetype DrainSize = 1 << 20;
    QList<int> counts; // items written so far at each open level

    void Indent() { out.append(counts.size() * 2, ' '); }

    void Item(const char* key) {
        if (!counts.isEmpty()) {
            out.append(counts.last() > 0 ? ",\r\n" : "\r\n");
            ++counts.last();
            Indent();
        }
        if (key) {
            // Keys are our own ASCII names.
            out.append('"');
            out.append(key);
            out.append("\": ");
        }
    }
    void Open(const char* key, char bracket) {
        Item(key);
        out.append(bracket);
        counts.append(0);
    }
    void Close(char bracket) {
        const int n = counts.takeLast();
        if (n > 0) {
            out.append("\r\n");
            Indent();
        }
        out.append(bracket);
    }
    void Quote(const QByteArray& utf8) {
        out.append('"');
        for (char ch : utf8)
            Escaped(ch);
        out.append('"');
    }
    void Escaped(char ch) {
        static const char hex[] = "0123456789abcdef";
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '\b':
            out.append("\\b");
            break;
        case '\f':
            out.append("\\f");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        default:
            if (c < 0x20) {
                out.append("\\u00");
                out.append(hex[c >> 4]);
                out.append(hex[c & 15]);
            } else {
                out.append(ch);
            }
        }
    }
};

QString JoinSuppCues(const QStringList& cues) {
    if (cues.isEmpty()) return {};
    QString s = cues.first();
    for (qsizetype i = 1; i < cues.size(); ++i)
        if (!cues[i].isEmpty()) s += u',' + cues[i];
    return s;
}

QString ReasonFlagsText(const TReasonFlags& reasons) {
    QString s;
    s.reserve(ReasonCount);
    for (int i = 1; i <= ReasonCount; ++i)
        s += reasons[i] ? u'T' : u'F';
    return s;
}

// What a restore cannot tell from the Part's members alone: the scene a clip's time gives it
// from the scene list, against which a clip's own scene is told apart.
struct TSceneLookup {
    const QList<TSceneData>& scenes;
    TFirstCover cover;
    explicit TSceneLookup(const QList<TSceneData>& scenes)
        : scenes(scenes), cover(
                              scenes, [](const TSceneData& s) { return s.StartTC; },
                              [](const TSceneData& s) { return s.EndTC; }) {}
    // Whether a restore gives the clip its scene and description back from the list and
    // "Scene" alone, as it does for backups without "Scene Tagged".
    bool ListGives(const TClipData& c) const {
        if (c.SceneTagged) return false;
        const int32_t k = cover.Find(c.StartTC);
        return k >= 0 ? c.Scene == scenes[k].Scene && c.SceneDescription == scenes[k].Description
                      : c.Scene.isEmpty() && c.SceneDescription.isEmpty();
    }
};

void WriteClip(TJsonText& j, const TClipData& c, const TTrackData& t, const TSceneLookup& scenes) {
    j.BeginObject();
    j.Str("Name", c.Name);
    j.Int("Channel", c.Channel);
    if (c.Unmuted) j.Bool("State", true);
    if (c.Error) j.Bool("Error", true);
    j.Str("Start", c.StartTC);
    j.Str("End", c.EndTC);
    j.Str("Dur", c.DurationTC);
    if (c.IsMarker) j.Bool("Is Marker", true);
    if (!c.Marker.isEmpty()) j.Str("Marker", c.Marker);
    // Numbering leaves marker cues alone: their "Marker:N" is saved, not made again.
    if (c.IsMarker && !c.CueNumber.isEmpty()) j.Str("Cue Number", c.CueNumber);
    if (!c.CustomCue.isEmpty()) j.Str("ADR Custom Cue", c.CustomCue);
    if (c.Extra) j.Bool("ADR Extra Cue", true);
    if (!c.Note.isEmpty()) j.Str("ADR Note", c.Note);
    if (!c.Scene.isEmpty()) j.Str("Scene", c.Scene);
    // A negative priority from the markup ([P-1]) sorts and prints as itself: kept too.
    if (c.Priority != 0) j.Int("Priority", c.Priority);
    if (c.TBW) j.Bool("TBW", true);
    if (c.Add) j.Bool("ADD", true);
    if (!c.Flag.isEmpty()) j.Str("FLAG", c.Flag);
    if (!c.CustomReason.isEmpty()) j.Str("Custom Reason", c.CustomReason);
    j.Str("Reasons", ReasonFlagsText(c.Reasons));
    const QString supp = JoinSuppCues(c.SuppCues);
    if (!supp.isEmpty()) j.Str("Supp Cues", supp);
    if (c.AltNumber != 0) j.Int("Alt Number", c.AltNumber);
    if (!c.AltChar.isNull()) j.Int("Alt Char", c.AltChar.unicode());
    if (c.ETA != 0) j.Int("ETA", c.ETA);
    // Members added after the first format: read when present, so older backups restore as
    // they always did.
    if (!c.FadeInTC.isEmpty()) j.Str("Fade In", c.FadeInTC);
    if (!c.FadeOutTC.isEmpty()) j.Str("Fade Out", c.FadeOutTC);
    if (!c.SourceStartTC.isEmpty()) j.Str("Source Start", c.SourceStartTC);
    if (!c.SourceEndTC.isEmpty()) j.Str("Source End", c.SourceEndTC);
    // A restore copies these from the track; marker cues have none, merged alternates keep
    // their own actor.
    if (c.Character != t.Character) j.Str("ADR Character", c.Character);
    if (c.Actor != t.Actor) j.Str("ADR Actor", c.Actor);
    if (!scenes.ListGives(c)) {
        j.Bool("Scene Tagged", c.SceneTagged);
        if (!c.SceneDescription.isEmpty()) j.Str("Scene Description", c.SceneDescription);
    }
    if (c.Unbalanced) j.Bool("Unbalanced", true);
    if (c.FormatError) j.Bool("Format Error", true);
    if (c.Sup) j.Bool("SUP", true);
    if (c.AP) j.Bool("AP", true);
    if (!c.UnreadTags.isEmpty()) {
        j.BeginArray("Unread Tags");
        for (const QString& tag : c.UnreadTags)
            j.Str(nullptr, tag);
        j.EndArray();
    }
    if (!c.KeptCue.isEmpty()) j.Str("Kept Cue", c.KeptCue);
    if (!c.TimeStamp.isEmpty()) j.Str("Time Stamp", c.TimeStamp);
    j.EndObject();
}

void WriteTrack(TJsonText& j, const TTrackData& t, const TSceneLookup& scenes) {
    j.BeginObject();
    j.Str("Track Name", t.Name);
    j.Str("Track Comment", t.Comment);
    j.Bool("Track State", t.Active);
    j.Bool("Track Held", t.Held);
    j.Bool("Track Visible", t.Visible);
    j.Int("DUP Count", t.DupCount);
    j.Bool("Marker Track", t.IsMarkerTrack);
    j.Bool("ADR Track", t.IsADRTrack);
    j.Str("ADR Actor", t.Actor);
    j.Str("ADR Character", t.Character);
    j.Str("ADR Tag", t.Tag);
    j.Int("ADR Cue Seed", t.CueSeed);
    j.Str("ADR Comment", t.ADRComment);
    j.Int("ADR ADD Count", t.AddCount);
    j.Int("ADR TBW Count", t.TBWCount);
    j.Int("ADR FLAGS Count", t.FlagsCount);
    j.Int("ADR ETA", t.ETA);
    j.BeginArray("Clips");
    for (const TClipData& c : t.Clips)
        WriteClip(j, c, t, scenes);
    j.EndArray();
    if (!t.DupBaseName.isEmpty()) j.Str("DUP Base Name", t.DupBaseName);
    // Numbers of earlier versions no cue has now: a later version must not give them again.
    if (!t.RetiredCues.isEmpty()) {
        j.BeginArray("Retired Cues");
        for (const QString& number : t.RetiredCues)
            j.Str(nullptr, number);
        j.EndArray();
    }
    j.EndObject();
}

// ---- reading ----

using TJson = nlohmann::ordered_json;

const TJson* Member(const TJson& obj, const char* key) {
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

QString ReadStr(const TJson& obj, const char* key) {
    const TJson* v = Member(obj, key);
    if (!v || !v->is_string()) return {};
    const auto& s = v->get_ref<const std::string&>();
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

bool ReadBool(const TJson& obj, const char* key) {
    const TJson* v = Member(obj, key);
    return v && v->is_boolean() && v->get<bool>();
}

double ReadFloat(const TJson& obj, const char* key) {
    const TJson* v = Member(obj, key);
    return v && v->is_number() ? v->get<double>() : 0.0;
}

// A number for an integer field: rounded (halves to even), then held to the field's range
// so that an absurd value cannot overflow.
template <class T> T ReadInt(const TJson& obj, const char* key) {
    const TJson* v = Member(obj, key);
    if (!v || !v->is_number()) return T(0);
    constexpr auto lo = std::numeric_limits<T>::min();
    constexpr auto hi = std::numeric_limits<T>::max();
    if (v->is_number_unsigned()) return T(std::min<uint64_t>(v->get<uint64_t>(), uint64_t(hi)));
    if (v->is_number_integer()) return T(std::clamp<int64_t>(v->get<int64_t>(), int64_t(lo), int64_t(hi)));
    const double d = std::nearbyint(v->get<double>());
    if (std::isnan(d)) return T(0);
    return T(std::clamp<double>(d, double(lo), double(hi)));
}

TReasonFlags ParseReasonFlags(const QString& s) {
    TReasonFlags r{};
    for (int i = 1; i <= ReasonCount && i <= s.size(); ++i)
        r[i] = s[i - 1] == u'T';
    return r;
}

// The rate a saved "Frame Rate" stands for. Fifteen digits cannot hold the rates of Pro Tools'
// rate codes (24000/1001 is 23.976023976023978): a value written from one of them, n/1001
// frames per second, reads back as exactly that rate again.
double SavedFrameRate(double saved) {
    if (!std::isfinite(saved) || std::abs(saved) > 1e9) return saved;
    const double exact = std::nearbyint(saved * 1001) / 1001;
    return QByteArray::number(exact, 'g', 15) == QByteArray::number(saved, 'g', 15) ? exact : saved;
}

void ReadSessionInfo(TPTSessionData& session, const TJson& o) {
    TSessionData& info = session.Info;
    info.Path = ReadStr(o, "Path");
    info.FileName = ReadStr(o, "File Name");
    info.SessionName = ReadStr(o, "Session Name");
    info.ProductionID = ReadStr(o, "Production ID");
    info.ReportedTrackCount = ReadInt<int32_t>(o, "Reported Track Count");
    info.Title = ReadStr(o, "Title");
    info.Director = ReadStr(o, "Director");
    info.Supervisor = ReadStr(o, "Supervisor");
    info.Episode = ReadStr(o, "Episode");
    info.Reel = ReadStr(o, "Reel");
    info.Cut = ReadStr(o, "Cut");
    info.Version = ReadStr(o, "Version");
    info.Note = ReadStr(o, "Note");
    info.SampleRate = ReadInt<uint32_t>(o, "Sample Rate");
    info.StartTC = ReadStr(o, "Start TC");
    info.TCFormat = ReadStr(o, "TC Format");
    info.FrameRate = SavedFrameRate(ReadFloat(o, "Frame Rate"));
    info.Timebase = ReadInt<uint16_t>(o, "Timebase");
    info.DropFrame = ReadBool(o, "Drop Frame");
    info.Producer = ReadStr(o, "Producer");
    info.TrackStateUnknown = ReadBool(o, "Track State Unknown");
    info.NumbersKeptFrom = ReadStr(o, "Numbers Kept From");
    info.SourceTimeFormat = ReadStr(o, "Source Time Format");
    for (int n = 1; n <= ReasonCount; ++n) {
        const QString text = ReadStr(o, QStringLiteral("ADR Reason %1").arg(n).toLatin1().constData());
        // Every store write is flushed to disk: skip the ones that change nothing.
        if (Prefs().ADRReason(n).Value() != text) Prefs().ADRReason(n).SetValue(text);
        session.SetReasonText(n, text);
    }
}

TClipData ReadClip(const TJson& o, const TTrackData& track) {
    TClipData c;
    c.TrackName = track.Name;
    c.Character = track.Character;
    c.Actor = track.Actor;
    c.Name = ReadStr(o, "Name");
    c.Channel = ReadInt<int16_t>(o, "Channel");
    c.Unmuted = ReadBool(o, "State");
    c.Error = ReadBool(o, "Error");
    c.StartTC = ReadStr(o, "Start");
    c.EndTC = ReadStr(o, "End");
    c.DurationTC = ReadStr(o, "Dur");
    c.IsMarker = ReadBool(o, "Is Marker");
    c.Marker = ReadStr(o, "Marker");
    c.CueNumber = ReadStr(o, "Cue Number");
    c.CustomCue = ReadStr(o, "ADR Custom Cue");
    c.Extra = ReadBool(o, "ADR Extra Cue");
    c.Note = ReadStr(o, "ADR Note");
    c.Scene = ReadStr(o, "Scene");
    c.Priority = ReadInt<int16_t>(o, "Priority");
    c.TBW = ReadBool(o, "TBW");
    c.Add = ReadBool(o, "ADD");
    c.Flag = ReadStr(o, "FLAG");
    c.CustomReason = ReadStr(o, "Custom Reason");
    c.Reasons = ParseReasonFlags(ReadStr(o, "Reasons"));
    // An empty text holds no cue (the writer never writes one).
    if (const QString supp = ReadStr(o, "Supp Cues"); !supp.isEmpty()) c.SuppCues = supp.split(u',');
    c.AltNumber = ReadInt<uint8_t>(o, "Alt Number");
    c.AltChar = QChar(ReadInt<uint16_t>(o, "Alt Char"));
    c.ETA = ReadInt<int16_t>(o, "ETA");
    c.FadeInTC = ReadStr(o, "Fade In");
    c.FadeOutTC = ReadStr(o, "Fade Out");
    c.SourceStartTC = ReadStr(o, "Source Start");
    c.SourceEndTC = ReadStr(o, "Source End");
    if (Member(o, "ADR Character")) c.Character = ReadStr(o, "ADR Character");
    if (Member(o, "ADR Actor")) c.Actor = ReadStr(o, "ADR Actor");
    if (Member(o, "Scene Tagged")) {
        c.SceneTagged = ReadBool(o, "Scene Tagged");
        c.SceneDescription = ReadStr(o, "Scene Description");
    }
    c.Unbalanced = ReadBool(o, "Unbalanced");
    c.FormatError = ReadBool(o, "Format Error");
    c.Sup = ReadBool(o, "SUP");
    c.AP = ReadBool(o, "AP");
    if (const TJson* tags = Member(o, "Unread Tags"); tags && tags->is_array())
        for (const TJson& tag : *tags)
            if (tag.is_string()) {
                const auto& s = tag.get_ref<const std::string&>();
                c.UnreadTags.append(QString::fromUtf8(s.data(), qsizetype(s.size())));
            }
    c.KeptCue = ReadStr(o, "Kept Cue");
    c.TimeStamp = ReadStr(o, "Time Stamp");
    return c;
}

// Where a restored clip's scene comes from.
enum class TSceneSource : uint8_t {
    List,  // saved without a scene: the scene list gives it one
    Saved, // saved with a scene ("Scene"), older backups: kept when the list gives another
    Exact, // saved with "Scene Tagged": scene, description and mark as they were
};

TSceneSource SceneSourceOf(const TJson& clip) {
    if (Member(clip, "Scene Tagged")) return TSceneSource::Exact;
    return Member(clip, "Scene") ? TSceneSource::Saved : TSceneSource::List;
}

// sources gets, per clip, where its scene comes from.
TTrackData ReadTrack(const TJson& o, QList<TSceneSource>& sources) {
    TTrackData t;
    t.Name = ReadStr(o, "Track Name");
    t.Comment = ReadStr(o, "Track Comment");
    t.Active = ReadBool(o, "Track State");
    t.Held = ReadBool(o, "Track Held");
    t.Visible = ReadBool(o, "Track Visible");
    t.DupCount = ReadInt<int16_t>(o, "DUP Count");
    t.IsMarkerTrack = ReadBool(o, "Marker Track");
    t.IsADRTrack = ReadBool(o, "ADR Track");
    t.Actor = ReadStr(o, "ADR Actor");
    t.Character = ReadStr(o, "ADR Character");
    t.Tag = ReadStr(o, "ADR Tag");
    t.CueSeed = ReadInt<int16_t>(o, "ADR Cue Seed");
    t.ADRComment = ReadStr(o, "ADR Comment");
    t.AddCount = ReadInt<int16_t>(o, "ADR ADD Count");
    t.TBWCount = ReadInt<int16_t>(o, "ADR TBW Count");
    t.FlagsCount = ReadInt<int16_t>(o, "ADR FLAGS Count");
    t.ETA = ReadInt<int16_t>(o, "ADR ETA");
    t.DupBaseName = ReadStr(o, "DUP Base Name");
    if (const TJson* retired = Member(o, "Retired Cues"); retired && retired->is_array())
        for (const TJson& number : *retired)
            if (number.is_string()) t.RetiredCues.append(QString::fromStdString(number.get<std::string>()));
    if (const TJson* clips = Member(o, "Clips"); clips && clips->is_array())
        for (const TJson& c : *clips)
            if (c.is_object()) {
                t.Clips.append(ReadClip(c, t));
                sources.append(SceneSourceOf(c));
            }
    return t;
}

// Scene assignment from the scenes list must not overwrite the scene a clip was saved with
// (one from its own markup, or edited by hand): those clips keep it and count as tagged.
// A clip saved without a scene takes the one the scenes list gives it; one saved with
// "Scene Tagged" comes back exactly as it was saved.
void AssignScenesKeepingSaved(TPTSessionData& session, const QList<QList<TSceneSource>>& sources) {
    struct TSaved {
        QString scene, description;
        bool tagged;
    };
    QList<QList<TSaved>> saved;
    saved.reserve(session.Tracks.size());
    for (qsizetype i = 0; i < session.Tracks.size(); ++i) {
        QList<TSaved>& track = saved.emplaceBack();
        track.reserve(session.Tracks[i].Clips.size());
        for (const TClipData& c : session.Tracks[i].Clips)
            track.append({c.Scene, c.SceneDescription, c.SceneTagged});
    }
    session.AssignScenes();
    for (qsizetype i = 0; i < session.Tracks.size(); ++i) {
        QList<TClipData>& clips = session.Tracks[i].Clips;
        for (qsizetype k = 0; k < clips.size(); ++k) {
            TClipData& c = clips[k];
            const TSaved& was = saved[i][k];
            if (sources[i][k] == TSceneSource::Exact) {
                c.Scene = was.scene;
                c.SceneDescription = was.description;
                c.SceneTagged = was.tagged;
            } else if (sources[i][k] == TSceneSource::Saved && c.Scene != was.scene) {
                c.Scene = was.scene;
                c.SceneDescription.clear();
                c.SceneTagged = true;
            }
        }
    }
}

// Line and column (1-based, columns in bytes) of a byte offset.
QString PositionText(const QByteArray& data, std::size_t byte) {
    const qsizetype end = qsizetype(std::min<std::size_t>(byte, std::size_t(data.size())));
    qsizetype line = 1, lineStart = 0;
    for (qsizetype i = 0; i < end; ++i)
        if (data[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    return QStringLiteral("line %1, column %2").arg(line).arg(end - lineStart + 1);
}

// The parser copies nested values recursively, so very deep input overflows the stack before
// any check of ours could run. A backup nests five levels; this is far beyond any.
constexpr int MaxNesting = 256;

// What the parser cannot be given: nesting deeper than MaxNesting, and a NUL byte, where it
// would stop as if the text ended there. Returns the offset of the first such byte and the
// reason, or -1.
qsizetype PreScan(const QByteArray& data, QString& why) {
    int depth = 0;
    bool inString = false;
    for (qsizetype i = 0; i < data.size(); ++i) {
        const char c = data[i];
        if (c == '\0') {
            why = QStringLiteral("unexpected byte 0x00");
            return i;
        }
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > MaxNesting) {
                why = QStringLiteral("nested deeper than %1 levels").arg(MaxNesting);
                return i;
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return -1;
}

// The byte at an offset as a user can read it: the character in quotes, or its code.
QString ByteText(const QByteArray& data, qsizetype at) {
    const auto c = static_cast<unsigned char>(data[at]);
    if (c >= 0x20 && c < 0x7F) return QStringLiteral("'%1'").arg(QChar(c));
    return QString::asprintf("byte 0x%02X", unsigned(c));
}

// The parser's diagnosis in plain words; `at` is the offset of the last byte it read.
QString ParseProblem(const std::string& what, const QByteArray& data, qsizetype at) {
    auto has = [&what](const char* s) { return what.find(s) != std::string::npos; };
    if (has("number overflow")) return QStringLiteral("number too large");
    if (has("unexpected end of input") || at >= data.size())
        return QStringLiteral("the file ends in the middle of the backup");
    if (has("control character"))
        return QStringLiteral("the control character %1 must be escaped inside a text")
            .arg(ByteText(data, at));
    if (has("missing closing quote")) return QStringLiteral("a text has no closing quote");
    if (has("ill-formed UTF-8")) return QStringLiteral("%1 is not valid UTF-8").arg(ByteText(data, at));
    if (has("backslash") || has("\\u") || has("surrogate")) return QStringLiteral("invalid escape in a text");
    if (has("invalid number")) return QStringLiteral("malformed number");
    if (has("BOM")) return QStringLiteral("damaged byte-order mark");
    if (has("expected end of input"))
        return QStringLiteral("unexpected %1 after the end of the backup").arg(ByteText(data, at));
    return QStringLiteral("unexpected %1").arg(ByteText(data, at));
}

// The parser's own DOM builder, noting where an error happened: the number-overflow error
// carries no position of its own.
struct TDomBuilder : nlohmann::detail::json_sax_dom_parser<TJson> {
    using json_sax_dom_parser::json_sax_dom_parser;
    std::size_t errorAt = 0;   // bytes read when the error happened
    std::size_t tokenSize = 0; // of the token read last

    template <class Exception>
    bool parse_error(std::size_t position, const std::string& token, const Exception& ex) {
        errorAt = position;
        tokenSize = token.size();
        throw ex;
    }
};

// Offset of the byte a parse error is about: the start of a number too large, the lead byte
// of a broken UTF-8 sequence, otherwise the last byte read.
qsizetype ErrorOffset(const TDomBuilder& b, const std::string& what, const QByteArray& data) {
    qsizetype at = qsizetype(b.errorAt) - 1;
    if (what.find("number overflow") != std::string::npos)
        at = qsizetype(b.errorAt - std::min(b.errorAt, b.tokenSize));
    if (what.find("ill-formed UTF-8") != std::string::npos)
        while (at > 0 && at <= data.size() && (at == data.size() || uint8_t(data[at]) < 0xC0) &&
               uint8_t(data[at - 1]) >= 0x80)
            --at;
    return std::clamp<qsizetype>(at, 0, data.size());
}

TJson ParseBackup(const QByteArray& data, const QString& fileName) {
    auto refuse = [&](qsizetype at, const QString& why) {
        return ELooplineError(QStringLiteral("%1: not a valid JSON backup (%2): %3")
                                  .arg(fileName, PositionText(data, std::size_t(at)), why));
    };
    QString why;
    if (const qsizetype at = PreScan(data, why); at >= 0) throw refuse(at, why);
    TJson doc;
    TDomBuilder builder(doc);
    try {
        TJson::sax_parse(data.cbegin(), data.cend(), &builder);
    } catch (const TJson::exception& e) {
        const qsizetype at = ErrorOffset(builder, e.what(), data);
        throw refuse(at, ParseProblem(e.what(), data, at));
    }
    return doc;
}

// A frame rate that cannot come from a real session would size the outputs absurdly (a MIDI
// file of hundreds of megabytes for a rate of 0): refused before the model is touched.
void CheckHeaderValues(const TJson& doc, const QString& fileName) {
    const TJson* info = doc.is_object() ? Member(doc, "Session Info") : nullptr;
    const TJson* rate = info && info->is_object() ? Member(*info, "Frame Rate") : nullptr;
    if (rate && rate->is_number() && !UsableFrameRate(rate->get<double>()))
        throw ELooplineError(
            QStringLiteral("%1: the \"Frame Rate\" %2 is not usable (expected %3 to %4 frames per second)")
                .arg(fileName, QString::fromStdString(rate->dump()))
                .arg(MinFrameRate)
                .arg(MaxFrameRate));
}

void WriteBackup(TJsonText& j, const TBackupSnapshot& s, const std::function<void()>& letEventsRun) {
    const TSessionData& info = s.Info;
    j.BeginObject();
    j.Str("Loopline Version", AppVersion());
    j.Bool("Multi Session", false);

    j.BeginObject("Session Info");
    j.Str("Path", info.Path);
    j.Str("File Name", info.FileName);
    j.Str("Session Name", info.SessionName);
    j.Str("Production ID", info.ProductionID);
    j.Int("Reported Track Count", info.ReportedTrackCount);
    j.Int("Marker Count", s.Markers.size());
    j.Int("Scene Count", s.Scenes.size());
    j.Str("Title", info.Title);
    j.Str("Director", info.Director);
    j.Str("Supervisor", info.Supervisor);
    j.Str("Episode", info.Episode);
    j.Str("Reel", info.Reel);
    j.Str("Cut", info.Cut);
    j.Str("Version", info.Version);
    j.Str("Note", info.Note);
    j.Int("Sample Rate", info.SampleRate);
    j.Str("Start TC", info.StartTC);
    j.Str("TC Format", info.TCFormat);
    j.Float("Frame Rate", info.FrameRate);
    j.Int("Timebase", info.Timebase);
    j.Bool("Drop Frame", info.DropFrame);
    for (int n = 1; n <= ReasonCount; ++n)
        j.Str(QStringLiteral("ADR Reason %1").arg(n).toLatin1().constData(), s.ReasonNames[n]);
    j.Str("Producer", info.Producer);
    j.Bool("Track State Unknown", info.TrackStateUnknown);
    // A session without tracks is still a loaded session.
    j.Bool("Loaded", info.Loaded);
    if (!info.NumbersKeptFrom.isEmpty()) j.Str("Numbers Kept From", info.NumbersKeptFrom);
    if (!info.SourceTimeFormat.isEmpty()) j.Str("Source Time Format", info.SourceTimeFormat);
    j.EndObject();

    j.BeginArray("Scenes");
    for (const TSceneData& scene : s.Scenes) {
        j.BeginObject();
        j.Str("Scene", scene.Scene);
        j.Str("Scene Description", scene.Description);
        j.Str("Scene Start", scene.StartTC);
        j.Str("Scene End", scene.EndTC);
        j.EndObject();
    }
    j.EndArray();

    if (letEventsRun) letEventsRun();
    const TSceneLookup scenes(s.Scenes);
    j.BeginArray("Tracks");
    for (const TTrackData& t : s.Tracks) {
        if (letEventsRun) letEventsRun();
        WriteTrack(j, t, scenes);
    }
    j.EndArray();

    j.BeginArray("Problems");
    for (const TErrorLine& p : s.Problems) {
        j.BeginObject();
        j.Int("Problem Line", p.LineNumber);
        j.Str("Problem Type", p.ErrorText);
        j.Str("Problem Text", p.LineText);
        j.Str("Problem Track", p.TrackName);
        j.EndObject();
    }
    j.EndArray();

    // The markers of the source, as the MIDI files and the remote control read them.
    j.BeginArray("Markers");
    for (const TMarkerData& m : s.Markers) {
        j.BeginObject();
        j.Int("Marker Number", m.Number);
        j.Str("Marker Location", m.Location);
        j.Str("Marker Name", m.Name);
        j.Str("Marker Comments", m.Comments);
        j.EndObject();
    }
    j.EndArray();

    // What changed since the version whose numbers are kept, as `diff --json` writes it.
    if (!s.Info.NumbersKeptFrom.isEmpty()) j.Value("Changes", ChangeListJson(s.Changes));
    j.EndObject();
    j.Finish();
}

} // namespace

TBackupSnapshot BackupSnapshot(const TPTSessionData& session) {
    TBackupSnapshot s{session.Info, session.Scenes, session.Tracks, session.Problems, session.Markers,
                      {},           session.Changes};
    for (int n = 1; n <= ReasonCount; ++n)
        s.ReasonNames[n] = Prefs().ADRReason(n).Value();
    return s;
}

QByteArray JSONBackupText(const TBackupSnapshot& snapshot, const std::function<void()>& letEventsRun) {
    TJsonText j;
    // A clip takes about 330 bytes: sized once instead of regrown.
    qsizetype clips = 0;
    for (const TTrackData& t : snapshot.Tracks)
        clips += t.Clips.size();
    j.out.reserve(1024 + snapshot.Tracks.size() * 512 + clips * 384);
    WriteBackup(j, snapshot, letEventsRun);
    return j.out;
}

QByteArray JSONBackupText(const TPTSessionData& session, const std::function<void()>& letEventsRun) {
    return JSONBackupText(BackupSnapshot(session), letEventsRun);
}

void WriteJSONBackup(const TBackupSnapshot& snapshot, const QString& path,
                     const std::function<void()>& letEventsRun) {
    // A backup is refused on reopening without a usable rate: better to say so now.
    if (!UsableFrameRate(snapshot.Info.FrameRate))
        throw ELooplineError(
            QStringLiteral("%1: cannot write the backup: the session has no usable frame rate (%2), so the "
                           "backup could not be opened again")
                .arg(path)
                .arg(snapshot.Info.FrameRate));
    TAtomicFileWriter file(path);
    QString why;
    if (!file.Open(why))
        throw ELooplineError(QStringLiteral("%1: cannot write the backup: %2").arg(path, why));
    TJsonText j;
    j.sink = &file;
    j.out.reserve(2 << 20);
    WriteBackup(j, snapshot, letEventsRun);
    j.Drain();
    if (!j.sinkError.isEmpty() || !file.Commit(why))
        throw ELooplineError(QStringLiteral("%1: cannot write the backup: %2")
                                 .arg(path, j.sinkError.isEmpty() ? why : j.sinkError));
}

void WriteJSONBackup(TPTSessionData& session, const QString& path,
                     const std::function<void()>& letEventsRun) {
    WriteJSONBackup(BackupSnapshot(session), path, letEventsRun);
    session.SetModified(false);
}

uint8_t RestoreJSONBackupData(TPTSessionData& session, const QByteArray& data, const QString& fileName) {
    // Parse before clearing: a damaged file must not cost the session that is open.
    const TJson doc = ParseBackup(data, fileName);
    CheckHeaderValues(doc, fileName);

    session.Clear();
    if (!doc.is_object()) return 2;

    QList<QList<TSceneSource>> sceneSources; // per track, per clip
    bool sawInfo = false;
    const TJson* loaded = nullptr; // "Loaded" of "Session Info"
    bool sawTrack = false;
    for (const auto& [key, value] : doc.items()) {
        if (key == "Session Info") {
            if (!value.is_object()) continue;
            sawInfo = true;
            ReadSessionInfo(session, value);
            loaded = Member(value, "Loaded");
        } else if (key == "Scenes") {
            if (!value.is_array()) continue;
            for (const TJson& s : value)
                if (s.is_object())
                    session.Scenes.append(TSceneData{ReadStr(s, "Scene"), ReadStr(s, "Scene Description"),
                                                     ReadStr(s, "Scene Start"), ReadStr(s, "Scene End")});
        } else if (key == "Tracks") {
            if (!value.is_array()) continue;
            for (const TJson& t : value)
                if (t.is_object()) {
                    session.AddTrack(ReadTrack(t, sceneSources.emplaceBack()));
                    sawTrack = true;
                }
        } else if (key == "Problems") {
            if (!value.is_array()) continue;
            for (const TJson& p : value)
                if (p.is_object()) {
                    TErrorLine e;
                    e.LineNumber = ReadInt<int32_t>(p, "Problem Line");
                    e.ErrorText = ReadStr(p, "Problem Type");
                    e.LineText = ReadStr(p, "Problem Text");
                    e.TrackName = ReadStr(p, "Problem Track");
                    session.Problems.append(e);
                }
        } else if (key == "Changes") {
            session.Changes = ChangeListFromJson(value);
        } else if (key == "Markers") {
            if (!value.is_array()) continue;
            for (const TJson& m : value)
                if (m.is_object())
                    session.Markers.append(
                        TMarkerData{ReadInt<int16_t>(m, "Marker Number"), ReadStr(m, "Marker Location"),
                                    ReadStr(m, "Marker Name"), ReadStr(m, "Marker Comments")});
        }
    }

    // What a load counts, counted again.
    session.Info.MarkerCount = int32_t(session.Markers.size());
    session.Info.SceneCount = int32_t(session.Scenes.size());
    // A session without tracks is restored as the empty session it is, so that every backup
    // the program writes can be reopened. It counts as loaded as it was saved; a backup from
    // before "Loaded" counts as loaded when it holds a track.
    if (sawInfo && (loaded && loaded->is_boolean() ? loaded->get<bool>() : sawTrack)) {
        session.Info.Loaded = true;
        session.FindClashes();
        AssignScenesKeepingSaved(session, sceneSources);
    }
    session.SetModified(false);
    return sawInfo ? 1 : 2;
}

uint8_t RestoreJSONBackup(TPTSessionData& session, const QString& path) {
    CheckInputFile(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ELooplineError(QStringLiteral("%1: cannot open the backup: %2").arg(path, file.errorString()));
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw ELooplineError(QStringLiteral("%1: cannot read the backup: %2").arg(path, file.errorString()));
    return RestoreJSONBackupData(session, data, path);
}

namespace {
// Follows the document only as far as "Session Info" / "Session Name".
struct TSessionNameFinder : nlohmann::json_sax<TJson> {
    QString name;
    int depth = 0;
    bool inInfo = false; // inside the top-level "Session Info" object
    std::string lastKey;

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool string(string_t& v) override {
        if (!inInfo || depth != 2 || lastKey != "Session Name") return true;
        name = QString::fromUtf8(v.data(), qsizetype(v.size()));
        return false; // found: read no further
    }
    bool start_object(std::size_t) override {
        inInfo = inInfo || (depth == 1 && lastKey == "Session Info");
        ++depth;
        return true;
    }
    bool key(string_t& k) override {
        lastKey = k;
        return true;
    }
    bool end_object() override {
        if (--depth == 1 && inInfo) return false; // "Session Info" without a name
        return true;
    }
    bool start_array(std::size_t) override {
        ++depth;
        return true;
    }
    bool end_array() override {
        --depth;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }
};
} // namespace

QString BackupSessionName(const QByteArray& data) {
    TSessionNameFinder finder;
    TJson::sax_parse(data.cbegin(), data.cend(), &finder);
    return finder.name;
}
