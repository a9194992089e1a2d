/*
 * Builds a session-info text export as a list of lines, then joins them into one byte array. The
 * lines are a fixed header, a files section, one block per TFixtureTrack, and a markers section.
 * Each track block gets the ClipHeader and its rows, which are usually built with ClipRow.
 */
#pragma once
// Builds small session-info text exports for the reader and loader tests.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

struct TFixtureTrack {
    QString Name;
    QStringList Rows; // clip rows, see ClipRow
    // A null QString leaves the STATE line out; an empty but non-null string still writes an empty
    // line there.
    QString State = "STATE: ";
    QString Comment;
};

// A clip row of the standard seven columns.
inline QString ClipRow(const QString& name, const QString& start, const QString& end,
                       const QString& duration = "00:00:01:00", const QString& state = "Unmuted",
                       const QString& channel = "1") {
    // leftJustified pads the channel to 8 characters and the name to 30 without truncating, so a
    // longer name widens its column.
    return QString("%1\t1       \t%2\t   %3\t   %4\t   %5\t%6")
        .arg(channel.leftJustified(8), name.leftJustified(30), start, end, duration, state);
}

inline QString ClipHeader() {
    return "CHANNEL \tEVENT   \tCLIP NAME                     \tSTART TIME    \tEND TIME      \tDURATION     "
           " \tSTATE";
}

// Markers as "number\tlocation\tname\tcomments".
inline QByteArray SessionText(const QList<TFixtureTrack>& tracks, const QStringList& markers = {},
                              const QString& format = "25 Frame", const QString& eol = "\n") {
    QStringList l = {"SESSION NAME:\tFixture",
                     "SAMPLE RATE:\t48000.000000",
                     "BIT DEPTH:\t24-bit",
                     "SESSION START TIMECODE:\t09:59:50:00",
                     "TIMECODE FORMAT:\t" + format,
                     "# OF AUDIO TRACKS:\t" + QString::number(tracks.size()),
                     "# OF AUDIO CLIPS:\t0",
                     "# OF AUDIO FILES:\t0",
                     "",
                     "",
                     "F I L E S  I N  S E S S I O N",
                     "Filename\tLocation",
                     "TRACK NAME:\tnot a track",
                     "",
                     "",
                     "T R A C K  L I S T I N G"};
    for (const auto& t : tracks) {
        l << "TRACK NAME:\t" + t.Name << "COMMENTS:\t" + t.Comment << "USER DELAY:\t0 Samples";
        if (!t.State.isNull()) l << t.State;
        l << ClipHeader();
        l << t.Rows;
        l << ""
          << "";
    }
    l << "M A R K E R S  L I S T I N G"
      << "#   \tLOCATION     \tTIME REFERENCE    \tUNITS    \tNAME                             \tCOMMENTS";
    for (const QString& m : markers) {
        const QStringList f = m.split(u'\t');
        // Each marker needs at least three tab-separated fields. f.value(3) gives an empty comment
        // when the fourth field is missing, so "1\t48000\tIntro" ends in "Intro\t".
        l << QString("%1\t%2  \t0                 \tSamples  \t%3\t%4").arg(f[0], f[1], f[2], f.value(3));
    }
    l << "";
    // The eol also closes the last line, so "\r\n" gives CRLF on every line, including the final
    // empty one.
    return (l.join(eol) + eol).toUtf8();
}
