/*
 * Checks that SortClips orders one track's clips by the mode held in the global CueSorting
 * preference, with each mode's tie-breaks, and that SortClipsByTC orders by timecode whatever that
 * preference says. The test installs throw-away preferences in a temporary INI file, builds seven
 * clips through Clip, sorts a fresh copy of the track for each mode and compares the clip names
 * that Order joins with blanks.
 */
#include "OrnPrefs.h"
#include "PTSession.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
TClipData Clip(const QString& name, int16_t priority, const QString& start, const QString& scene,
               QChar alt = {}) {
    TClipData c;
    c.Name = name;
    c.Priority = priority;
    c.StartTC = start;
    c.Scene = scene;
    c.AltChar = alt;
    return c;
}

std::string Order(const QList<TTrackData>& tracks) {
    QStringList r;
    for (const auto& c : tracks[0].Clips)
        r << c.Name;
    return r.join(' ').toStdString();
}
} // namespace

TEST(SortClips, EveryModeWithItsTieBreaks) {
    QTemporaryDir tmp;
    // SortClips reads Prefs().CueSorting, so a container must be installed before any call; the
    // INI file lives in tmp, which outlives every sort below.
    SetPrefs(std::make_unique<TPrefs>(std::make_unique<TSettingsStore>(tmp.path() + "/p.ini")));
    TTrackData t;
    t.Clips = {
        Clip("a", 0, "01:00:05:00", "12A"),     Clip("b", 3, "01:00:01:00", "2"),
        Clip("c", 12, "01:00:03:00", "1-2"),    Clip("d", 3, "01:00:01:00", "3", u'B'),
        Clip("e", 3, "01:00:01:00", "3", u'A'), Clip("f", 0, "00:59:00:00", "12"),
        Clip("g", 3, "01:00:01:00", "4"), // equal to b under every key: keeps its place after b
    };
    // In ascending priority the 3s come first (b g e d), then the 0s as 10 (f before a by
    // timecode), then 12 (c); within each tie the order matches the timecode mode, where an empty
    // AltChar precedes 'A' and 'A' precedes 'B'.
    const std::pair<int, std::string> cases[] = {
        {AscendingTC, "f b g e d c a"},
        {AscendingPriority, "b g e d f a c"},  // 0 counts as 10, after 3 and before 12
        {DescendingPriority, "c b g e d f a"}, // 0 stays 0: last
        {AscendingScene, "b e d g f c a"},     // 12A, 12 and 1-2 all read 12
    };
    for (const auto& [mode, expected] : cases) {
        Prefs().CueSorting.SetValue(mode);
        // Each mode sorts its own copy of t, so one mode's result never becomes the next mode's
        // input order.
        QList<TTrackData> tracks{t};
        SortClips(tracks, 0);
        EXPECT_EQ(Order(tracks), expected) << "mode " << mode;
    }
    Prefs().CueSorting.SetValue(DescendingPriority); // timecode order ignores the preference
    QList<TTrackData> tracks{t};
    SortClipsByTC(tracks, 0);
    EXPECT_EQ(Order(tracks), "f b g e d c a");
}
