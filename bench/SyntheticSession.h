#pragma once
// Generates large synthetic session-info text exports: tracks x clips, with duplicate
// tracks holding alternates and supplementary cues, a scenes track and production info.

#include <QByteArray>
#include <QString>

inline QString SyntheticTC(int frames) {
    const int fps = 25;
    return QString::asprintf("%02d:%02d:%02d:%02d", frames / (fps * 3600), (frames / (fps * 60)) % 60,
                             (frames / fps) % 60, frames % fps);
}

// About tracks * clipsPerTrack clip rows; every fifth track gets a ".dup1" track with
// one alternate per ten cues and one [SUP] cue per twenty. With changeEvery above 0 it is a later
// version of the same session: one cue in changeEvery of each track re-worded, moved by 12 frames,
// removed, or followed by a new line, in turn.
inline QByteArray SyntheticSessionText(int tracks, int clipsPerTrack, int scenes = 200, int changeEvery = 0) {
    const int start = 10 * 3600 * 25;
    const int step = 3 * 25; // one cue every three seconds
    const int span = clipsPerTrack * step;
    QByteArray out;
    out.reserve(qsizetype(tracks) * clipsPerTrack * 130);
    auto line = [&out](const QString& s) {
        out += s.toUtf8();
        out += '\n';
    };
    auto row = [&](int event, const QString& name, int s, int e) {
        line(QString("1       \t%1\t%2\t   %3\t   %4\t   %5\tUnmuted")
                 .arg(QString::number(event).leftJustified(8), name.leftJustified(30), SyntheticTC(s),
                      SyntheticTC(e), SyntheticTC(e - s)));
    };
    auto header = [&](const QString& name) {
        line("TRACK NAME:\t" + name);
        line("COMMENTS:\t");
        line("USER DELAY:\t0 Samples");
        line("STATE: ");
        line("CHANNEL \tEVENT   \tCLIP NAME                     \tSTART TIME    \tEND TIME      \tDURATION   "
             "   \tSTATE");
    };
    line("SESSION NAME:\tSynthetic");
    line("SAMPLE RATE:\t48000.000000");
    line("BIT DEPTH:\t24-bit");
    line("SESSION START TIMECODE:\t09:59:50:00");
    line("TIMECODE FORMAT:\t25 Frame");
    line(QString("# OF AUDIO TRACKS:\t%1").arg(tracks));
    line("");
    line("T R A C K  L I S T I N G");
    header("=PRODINFO=");
    row(1, "Title=Synthetic", start, start + 25);
    row(2, "Reel=1", start, start + 25);
    line("");
    header("=SCENENOS=");
    for (int s = 0; s < scenes; ++s)
        row(s + 1, QString("%1 {Scene %1}").arg(s + 1), start + span * s / scenes,
            start + span * (s + 1) / scenes);
    line("");
    static const char* const tags[] = {"[P2]",     "[TBW]",         "[ADD]",  "[R3]",
                                       "[F sync]", "[R-wind] [R1]", "{quiet}"};
    for (int t = 0; t < tracks; ++t) {
        const QString name = QString("Character %1 [C%1] {Actor %1}").arg(t + 1);
        header(name);
        for (int c = 0; c < clipsPerTrack; ++c) {
            const int s = start + c * step;
            const QString text = QString("Line %1 of the scene %2").arg(c + 1).arg(tags[(c + t) % 7]);
            const int change =
                changeEvery > 0 && c % changeEvery == changeEvery / 2 ? (c / changeEvery + t) % 4 : -1;
            if (change == 0)
                row(c + 1, QString("Line %1 of this scene %2").arg(c + 1).arg(tags[(c + t) % 7]), s,
                    s + 2 * 25);
            else if (change == 1)
                row(c + 1, text, s + 12, s + 12 + 2 * 25);
            else if (change != 2)
                row(c + 1, text, s, s + 2 * 25);
            if (change == 3) row(c + 1, QString("A new line after line %1").arg(c + 1), s + 55, s + 70);
        }
        line("");
        if (t % 5 == 0) {
            header(name + ".dup1");
            int event = 1;
            for (int c = 0; c < clipsPerTrack; c += 10) {
                const int s = start + c * step;
                row(event++, QString("Alt take %1").arg(c + 1), s, s + 2 * 25);
                if (c % 20 == 0) row(event++, "(breath) [SUP]", s + 10, s + 20);
            }
            line("");
        }
    }
    line("M A R K E R S  L I S T I N G");
    line("#   \tLOCATION     \tTIME REFERENCE    \tUNITS    \tNAME                             \tCOMMENTS");
    for (int m = 0; m < 50; ++m)
        line(QString("%1\t%2\t0\tSamples\tMarker %1\t").arg(m + 1).arg(SyntheticTC(start + m * span / 50)));
    line("");
    return out;
}
