// Clip-name and track-name markup: bracket tags, braces notes, and composing names back.
#include "PTSession.h"
#include "StringUtils.h"

const char* const UnbalancedProblemText = "unbalanced ADR Tag characters [ ] { }";

namespace {
bool IsDigit(QChar c) {
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// Removes the first {...} from text when the braces are in order; returns whether it did
// and hands back the content between them.
bool TakeBraces(QString& text, QString& inside) {
    const int open = text.indexOf(u'{');
    const int close = text.indexOf(u'}');
    if (open < 0 || close < 0 || close < open) return false;
    inside = text.mid(open + 1, close - open - 1);
    text.remove(open, close - open + 1);
    return true;
}

void ApplySceneTag(TClipData& clip, QString t) {
    QString description;
    if (TakeBraces(t, description)) clip.SceneDescription = TrimControl(description);
    clip.Scene = TrimControl(t.mid(1));
    clip.SceneTagged = true;
}

bool IsKeyword(const QString& tag) {
    for (const char16_t* k : {u"X", u"SUP", u"AP", u"APP", u"TBW", u"ADD"})
        if (tag.compare(QStringView(k), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// A text the integer reading takes, with neither default standing in for it.
bool ReadsAsInteger(const QString& text) {
    return StrToIntDef(text, 0) != 0 || StrToIntDef(text, 1) != 1;
}

// Applies the tag; false when the markup does not read it: not a tag it knows, a keyword in
// mixed letter case (read by its first letter, so Sup is a scene), or a priority, time or reason
// whose number does not read.
bool ApplyTag(TClipData& clip, const QString& tag) {
    if (tag == u"X" || tag == u"x")
        clip.Extra = true;
    else if (tag == u"SUP" || tag == u"sup")
        clip.Sup = true;
    else if (tag == u"AP" || tag == u"ap" || tag == u"APP" || tag == u"app")
        clip.AP = true;
    else if (tag == u"TBW" || tag == u"tbw")
        clip.TBW = true;
    else if (tag == u"ADD" || tag == u"add")
        clip.Add = true;
    else if (tag.size() < 2)
        return false;
    else {
        const bool read = !IsKeyword(tag);
        const QString rest = tag.mid(1);
        switch (tag[0].unicode()) {
        case u'C':
        case u'c':
            clip.CustomCue = TrimControl(rest);
            return read;
        case u'F':
        case u'f':
            clip.Flag = TrimControl(rest);
            return read;
        case u'P':
        case u'p':
            clip.Priority = StrToInt16Def(rest, 0);
            return read && ReadsAsInteger(rest);
        case u'R':
        case u'r':
            if (IsDigit(tag[1])) {
                const int n = StrToIntDef(rest, 0);
                if (n < 1 || n > ReasonCount) return false;
                clip.Reasons[n] = true;
            } else {
                clip.CustomReason = TrimControl(tag.mid(2));
            }
            return read;
        case u'S':
        case u's':
            ApplySceneTag(clip, tag);
            return read;
        case u'T':
        case u't':
            clip.ETA = StrToInt16Def(rest, 0);
            return read && ReadsAsInteger(rest);
        default:
            return false;
        }
    }
    return true;
}
} // namespace

void ParseClipMarkup(TClipData& clip) {
    const QString& name = clip.Name;
    int balance = 0;
    for (QChar c : name) {
        if (c == u'[' || c == u'{')
            ++balance;
        else if (c == u']' || c == u'}')
            --balance;
    }
    clip.Unbalanced = balance != 0;

    // Repeatedly take the first [...] out of the name. What is left before each "[" holds
    // no bracket, so scanning on from the last "]" finds the same pairs in linear time.
    QString rest;
    qsizetype pos = 0;
    while (true) {
        const qsizetype open = name.indexOf(u'[', pos);
        const qsizetype close = name.indexOf(u']', pos);
        if (open < 0 || close < 0 || close < open) {
            if (pos == 0) {
                // No tag taken: the name stays as it is and keeps sharing its characters.
                rest = name;
                break;
            }
            rest += QStringView(name).mid(pos);
            break;
        }
        if (pos == 0) rest.reserve(name.size());
        rest += QStringView(name).mid(pos, open - pos);
        const QString tag = name.mid(open + 1, close - open - 1);
        if (!ApplyTag(clip, tag)) clip.UnreadTags.append(tag);
        pos = close + 1;
    }

    QString note;
    if (TakeBraces(rest, note)) clip.Note = note;
    // An empty name keeps no buffer (and is an empty text, never a null one).
    if (rest.isEmpty()) rest = QStringLiteral("");
    clip.Name = rest;
}

void InitTrackFromName(TTrackData& track, const QString& name) {
    track = TTrackData();
    track.Name = name;
    track.DupBaseName = DupBaseName(name);

    const QString upper = name.toUpper();
    if (upper == u"[PRODINFO]" || upper == u"=PRODINFO=") {
        track.Name = "PRODUCTION INFO";
        track.Character = "PRODINFO";
        track.IsProdInfoTrack = true;
        return;
    }
    if (upper == u"=SCENENOS=") {
        track.Name = "SCENES TRACK";
        track.Character = "SCENES";
        track.IsScenesTrack = true;
        return;
    }

    QString s = name;
    if (s.startsWith(u"##")) {
        s.remove(0, 2);
        track.Name = s;
        track.Held = true;
    }

    const int open = s.indexOf(u'[');
    const int close = s.indexOf(u']');
    if (open < 0 || close < 0 || close < open) {
        track.Character = track.Name;
        track.CueSeed = 1;
        return;
    }
    track.IsADRTrack = true;
    track.Tag = TrimControl(s.mid(open + 1, close - open - 1));
    s.remove(open, close - open + 1);

    QString actor;
    if (TakeBraces(s, actor)) track.Actor = TrimControl(actor);

    TClipData scratch;
    scratch.Name = s;
    ParseClipMarkup(scratch);
    track.CueSeed = int16_t(uint16_t(uint32_t(StrToIntDef(scratch.CustomCue, 1))));
    track.ETA = std::min<int16_t>(scratch.ETA, 15);
    track.Character = TrimControl(scratch.Name);
}

QString ComposeClipTags(const TClipData& c) {
    // Appended in place: the spreadsheet reader composes this for every row of a long list.
    QString s;
    auto tag = [&s](const char* open, const QString& text) {
        s += QLatin1String(open);
        s += text;
        s += u']';
    };
    if (!c.Flag.isEmpty()) tag("[F", c.Flag);
    if (!c.Scene.isEmpty()) tag("[S", c.Scene);
    if (!c.CustomCue.isEmpty()) tag("[C", c.CustomCue);
    if (c.Priority != 0) tag("[P", QString::number(c.Priority));
    if (c.ETA != 0) tag("[T", QString::number(c.ETA));
    if (c.TBW) s += QLatin1String("[TBW]");
    if (c.Add) s += QLatin1String("[ADD]");
    if (c.Extra) s += QLatin1String("[X]");
    if (c.Sup) s += QLatin1String("[SUP]");
    if (c.AP) s += QLatin1String("[AP]");
    if (!c.CustomReason.isEmpty()) tag("[R-", c.CustomReason);
    for (int n = 1; n <= ReasonCount; ++n)
        if (c.Reasons[n]) tag("[R", QString::number(n));
    return s;
}

QString ComposeClipName(const TClipData& c) {
    QString s = c.Name;
    if (!c.Note.isEmpty()) s += u'{' + c.Note + u'}';
    s += ComposeClipTags(c);
    if (s.size() > 242) {
        s.truncate(242);
        // Never leave half of a surrogate pair: it is no character in any encoding.
        if (s.back().isHighSurrogate()) s.chop(1);
    }
    while (s.endsWith(u'.'))
        s.chop(1);
    return s;
}
