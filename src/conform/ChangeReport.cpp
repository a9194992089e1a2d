#include "ChangeReport.h"

#include <algorithm>

using json = nlohmann::ordered_json;

TChangeCounts& TChangeCounts::operator+=(const TChangeCounts& o) {
    Unchanged += o.Unchanged;
    Moved += o.Moved;
    Changed += o.Changed;
    Added += o.Added;
    Removed += o.Removed;
    TrackChanges += o.TrackChanges;
    Conflicts += o.Conflicts;
    return *this;
}

TChangeCounts CountChanges(const TCharacterChanges& group) {
    TChangeCounts n;
    n.Unchanged = group.Unchanged;
    n.TrackChanges = int32_t(group.TrackChanges.size());
    for (const TTrackChange& t : group.TrackChanges)
        n.Conflicts += t.Conflict;
    for (const TCueChange& c : group.Cues) {
        switch (c.Kind) {
        case TCueChangeKind::Moved:
            ++n.Moved;
            break;
        case TCueChangeKind::Changed:
            ++n.Changed;
            break;
        case TCueChangeKind::Added:
            ++n.Added;
            break;
        case TCueChangeKind::Removed:
            ++n.Removed;
            break;
        }
        for (const TFieldChange& f : c.Fields)
            n.Conflicts += f.Conflict;
    }
    return n;
}

TChangeCounts CountChanges(const TChangeList& list) {
    TChangeCounts n;
    for (const TCharacterChanges& g : list.Characters)
        n += CountChanges(g);
    return n;
}

bool HasChanges(const TChangeList& list) {
    return std::any_of(list.Characters.begin(), list.Characters.end(), [](const TCharacterChanges& g) {
        return !g.Cues.isEmpty() || !g.TrackChanges.isEmpty();
    });
}

QString CountsText(const TChangeCounts& n) {
    QStringList parts{QStringLiteral("%1 unchanged").arg(n.Unchanged)};
    const auto add = [&](int32_t count, const char* one, const char* many) {
        if (count > 0)
            parts.append(QStringLiteral("%1 %2").arg(count).arg(QLatin1String(count == 1 ? one : many)));
    };
    add(n.Moved, "moved", "moved");
    add(n.Changed, "changed", "changed");
    add(n.Added, "added", "added");
    add(n.Removed, "removed", "removed");
    add(n.TrackChanges, "track change", "track changes");
    add(n.Conflicts, "conflict", "conflicts");
    return parts.join(QStringLiteral(", "));
}

QString CueChangeText(TCueChangeKind kind) {
    switch (kind) {
    case TCueChangeKind::Moved:
        return QStringLiteral("moved");
    case TCueChangeKind::Changed:
        return QStringLiteral("changed");
    case TCueChangeKind::Added:
        return QStringLiteral("added");
    case TCueChangeKind::Removed:
        return QStringLiteral("removed");
    }
    return {};
}

QString TrackChangeText(TTrackChangeKind kind) {
    switch (kind) {
    case TTrackChangeKind::Renamed:
        return QStringLiteral("renamed");
    case TTrackChangeKind::ActorChanged:
        return QStringLiteral("actor");
    case TTrackChangeKind::TagChanged:
        return QStringLiteral("tag");
    case TTrackChangeKind::Added:
        return QStringLiteral("track added");
    case TTrackChangeKind::Removed:
        return QStringLiteral("track removed");
    }
    return {};
}

QString CharacterHeading(const TCharacterChanges& g) {
    const QString name = g.Character.isEmpty() ? QStringLiteral("(no character)") : g.Character;
    return g.Actor.isEmpty() ? name : name + QStringLiteral(" (") + g.Actor + u')';
}

namespace {
const QString ConflictText = QStringLiteral(" (conflict: both versions set it, the newer one stands)");

QString OffsetText(const TCueChange& c) {
    return QStringLiteral("%1%2 frame%3 (%4)")
        .arg(c.OffsetFrames > 0 ? QStringLiteral("+") : QString())
        .arg(c.OffsetFrames)
        .arg(std::abs(c.OffsetFrames) == 1 ? QString() : QStringLiteral("s"), c.OffsetTC);
}

QString Quoted(const QString& s) {
    return u'"' + s + u'"';
}

// A field's value as the list shows it: texts in quotes, numbers and yes/no as they are.
QString FieldValue(const TFieldChange& f, const QString& value) {
    static const QStringList bare = {"priority", "ADD", "TBW", "length"};
    return bare.contains(f.Field) ? value : Quoted(value);
}
} // namespace

QString WhatChanged(const TCueChange& c) {
    switch (c.Kind) {
    case TCueChangeKind::Added:
    case TCueChangeKind::Removed:
        return Quoted(c.Text);
    case TCueChangeKind::Moved:
        return OffsetText(c);
    case TCueChangeKind::Changed:
        break;
    }
    QStringList parts;
    for (const TFieldChange& f : c.Fields)
        parts.append(f.Field + QStringLiteral(": ") + FieldValue(f, f.OldValue) + QStringLiteral(" -> ") +
                     FieldValue(f, f.NewValue) + (f.Conflict ? ConflictText : QString()));
    if (c.OffsetFrames != 0) parts.append(QStringLiteral("moved ") + OffsetText(c));
    return parts.join(QStringLiteral("; "));
}

QList<TChangeRow> ChangeRows(const TCharacterChanges& g) {
    QList<TChangeRow> rows;
    const QString heading = CharacterHeading(g);
    for (const TTrackChange& t : g.TrackChanges) {
        TChangeRow r;
        r.Change = TrackChangeText(t.Kind);
        r.Character = heading;
        switch (t.Kind) {
        case TTrackChangeKind::Added:
        case TTrackChangeKind::Removed:
            r.What = QStringLiteral("%1 cue(s)").arg(g.Cues.size());
            break;
        default:
            r.What = Quoted(t.OldValue) + QStringLiteral(" -> ") + Quoted(t.NewValue) +
                     (t.Conflict ? ConflictText : QString());
        }
        r.Conflict = t.Conflict;
        r.Track = g.NewTrack;
        rows.append(r);
    }
    for (const TCueChange& c : g.Cues) {
        TChangeRow r;
        r.Change = CueChangeText(c.Kind);
        r.Character = heading;
        r.CueNumber = c.CueNumber;
        r.OldTC = c.OldStartTC;
        r.NewTC = c.NewStartTC;
        r.What = WhatChanged(c);
        r.Conflict =
            std::any_of(c.Fields.begin(), c.Fields.end(), [](const TFieldChange& f) { return f.Conflict; });
        r.Track = g.NewTrack;
        r.Clip = c.NewClip;
        rows.append(r);
    }
    return rows;
}

QList<TChangeRow> ChangeRows(const TChangeList& list) {
    QList<TChangeRow> rows;
    for (const TCharacterChanges& g : list.Characters)
        rows += ChangeRows(g);
    return rows;
}

QString ChangeListText(const TChangeList& list) {
    QString out = QStringLiteral("Changes from %1 to %2\n").arg(list.OldVersion, list.NewVersion);
    out += QStringLiteral("Total: ") + CountsText(CountChanges(list)) + u'\n';
    if (!HasChanges(list)) return out + QStringLiteral("No changes.\n");
    const QList<TChangeRow> all = ChangeRows(list);
    qsizetype cueWidth = 0;
    for (const TChangeRow& r : all)
        cueWidth = std::max(cueWidth, r.CueNumber.size());
    for (const TCharacterChanges& g : list.Characters) {
        if (g.Cues.isEmpty() && g.TrackChanges.isEmpty()) continue;
        out += u'\n' + CharacterHeading(g) + QStringLiteral(": ") + CountsText(CountChanges(g)) + u'\n';
        for (const TChangeRow& r : ChangeRows(g)) {
            // A cue's missing start (added or removed) shows as "-"; a track's change has none.
            const QString none = r.Clip >= 0 || !r.CueNumber.isEmpty() ? QStringLiteral("-") : QString();
            out += QStringLiteral("  %1 %2 %3 %4 %5\n")
                       .arg(r.Change.leftJustified(13), r.CueNumber.leftJustified(cueWidth),
                            (r.OldTC.isEmpty() ? none : r.OldTC).leftJustified(11),
                            (r.NewTC.isEmpty() ? none : r.NewTC).leftJustified(11), r.What);
        }
    }
    return out;
}

// ---- JSON ----

namespace {
std::string U8(const QString& s) {
    return s.toStdString();
}

json Index(int32_t i) {
    return i >= 0 ? json(i + 1) : json(nullptr); // counted from 1, as the track grid and --select count
}

json CountsJson(const TChangeCounts& n) {
    return json{{"Unchanged", n.Unchanged}, {"Moved", n.Moved},     {"Changed", n.Changed},
                {"Added", n.Added},         {"Removed", n.Removed}, {"TrackChanges", n.TrackChanges},
                {"Conflicts", n.Conflicts}};
}

QString Str(const json& o, const char* key) {
    const auto it = o.find(key);
    if (it == o.end() || !it->is_string()) return {};
    const auto& s = it->get_ref<const std::string&>();
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

int32_t Int(const json& o, const char* key, int32_t def = 0) {
    const auto it = o.find(key);
    if (it == o.end() || !it->is_number_integer()) return def;
    return int32_t(std::clamp<int64_t>(it->get<int64_t>(), INT32_MIN, INT32_MAX));
}

int32_t ReadIndex(const json& o, const char* key) {
    const int32_t n = Int(o, key, 0);
    return n >= 1 ? n - 1 : -1;
}

bool Bool(const json& o, const char* key) {
    const auto it = o.find(key);
    return it != o.end() && it->is_boolean() && it->get<bool>();
}

const json& Array(const json& o, const char* key) {
    static const json empty = json::array();
    const auto it = o.find(key);
    return it != o.end() && it->is_array() ? *it : empty;
}

template <class Kind> bool KindFromText(const QString& text, Kind& kind, QString (*name)(Kind), int count) {
    for (int k = 0; k < count; ++k)
        if (name(Kind(k)) == text) {
            kind = Kind(k);
            return true;
        }
    return false;
}
} // namespace

json ChangeListJson(const TChangeList& list) {
    json characters = json::array();
    for (const TCharacterChanges& g : list.Characters) {
        json tracks = json::array();
        for (const TTrackChange& t : g.TrackChanges)
            tracks.push_back(json{{"Change", U8(TrackChangeText(t.Kind))},
                                  {"Old", U8(t.OldValue)},
                                  {"New", U8(t.NewValue)},
                                  {"Conflict", t.Conflict}});
        json cues = json::array();
        for (const TCueChange& c : g.Cues) {
            json fields = json::array();
            for (const TFieldChange& f : c.Fields)
                fields.push_back(json{{"Field", U8(f.Field)},
                                      {"Old", U8(f.OldValue)},
                                      {"New", U8(f.NewValue)},
                                      {"Conflict", f.Conflict}});
            cues.push_back(json{{"Change", U8(CueChangeText(c.Kind))},
                                {"CueNumber", U8(c.CueNumber)},
                                {"OldCueNumber", U8(c.OldCueNumber)},
                                {"OldStartTC", U8(c.OldStartTC)},
                                {"OldEndTC", U8(c.OldEndTC)},
                                {"NewStartTC", U8(c.NewStartTC)},
                                {"NewEndTC", U8(c.NewEndTC)},
                                {"OffsetFrames", c.OffsetFrames},
                                {"OffsetTC", U8(c.OffsetTC)},
                                {"Text", U8(c.Text)},
                                {"Fields", fields},
                                {"OldClip", Index(c.OldClip)},
                                {"NewClip", Index(c.NewClip)}});
        }
        characters.push_back(json{{"Character", U8(g.Character)},
                                  {"Actor", U8(g.Actor)},
                                  {"OldTrack", Index(g.OldTrack)},
                                  {"NewTrack", Index(g.NewTrack)},
                                  {"Counts", CountsJson(CountChanges(g))},
                                  {"TrackChanges", tracks},
                                  {"Cues", cues}});
    }
    return json{{"Old", U8(list.OldVersion)},
                {"New", U8(list.NewVersion)},
                {"Counts", CountsJson(CountChanges(list))},
                {"Characters", characters}};
}

TChangeList ChangeListFromJson(const json& o) {
    TChangeList list;
    if (!o.is_object()) return list;
    list.OldVersion = Str(o, "Old");
    list.NewVersion = Str(o, "New");
    for (const json& gj : Array(o, "Characters")) {
        if (!gj.is_object()) continue;
        TCharacterChanges g;
        g.Character = Str(gj, "Character");
        g.Actor = Str(gj, "Actor");
        g.OldTrack = ReadIndex(gj, "OldTrack");
        g.NewTrack = ReadIndex(gj, "NewTrack");
        if (const auto counts = gj.find("Counts"); counts != gj.end() && counts->is_object())
            g.Unchanged = std::max(0, Int(*counts, "Unchanged"));
        for (const json& tj : Array(gj, "TrackChanges")) {
            TTrackChange t;
            if (!tj.is_object() || !KindFromText(Str(tj, "Change"), t.Kind, TrackChangeText, 5)) continue;
            t.OldValue = Str(tj, "Old");
            t.NewValue = Str(tj, "New");
            t.Conflict = Bool(tj, "Conflict");
            g.TrackChanges.append(t);
        }
        for (const json& cj : Array(gj, "Cues")) {
            TCueChange c;
            if (!cj.is_object() || !KindFromText(Str(cj, "Change"), c.Kind, CueChangeText, 4)) continue;
            c.CueNumber = Str(cj, "CueNumber");
            c.OldCueNumber = Str(cj, "OldCueNumber");
            c.OldStartTC = Str(cj, "OldStartTC");
            c.OldEndTC = Str(cj, "OldEndTC");
            c.NewStartTC = Str(cj, "NewStartTC");
            c.NewEndTC = Str(cj, "NewEndTC");
            c.OffsetFrames = Int(cj, "OffsetFrames");
            c.OffsetTC = Str(cj, "OffsetTC");
            c.Text = Str(cj, "Text");
            for (const json& fj : Array(cj, "Fields"))
                if (fj.is_object())
                    c.Fields.append({Str(fj, "Field"), Str(fj, "Old"), Str(fj, "New"), Bool(fj, "Conflict")});
            c.OldClip = ReadIndex(cj, "OldClip");
            c.NewClip = ReadIndex(cj, "NewClip");
            g.Cues.append(c);
        }
        list.Characters.append(g);
    }
    return list;
}
