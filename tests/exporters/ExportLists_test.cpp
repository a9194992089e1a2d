/*
 * Checks how the export lists and report paths are built from a session. PrepareExportLists turns
 * the included tracks into per-character entries and merged timelines, filtered by a TExportFilter
 * and ordered by the cue and track sorting preferences. The path helpers compose file names from
 * ProductionPrefix and an entry's actor and character, turn path characters into underscores and
 * create the folders they name. FitReportName shortens over-long names at character boundaries and
 * ends them with a hash, and ReportNameBytes measures the result against MaxReportNameBytes. Most
 * tests start from FillFixture and call PrepareExportLists before asking for any path.
 */
#include "ExportFixture.h"
#include "ExportLists.h"
#include "LooplineError.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {
// Gives an entry's cue numbers in clip order, so a comparison checks the order as well as the
// content.
QStringList CueNumbers(const TExportTrack& t) {
    QStringList r;
    for (const auto& c : t.Clips)
        r << c.CueNumber;
    return r;
}

QStringList Characters(const QList<TExportTrack>& list) {
    QStringList r;
    for (const auto& t : list)
        r << t.Character;
    return r;
}
} // namespace

TEST_F(TExportTest, ProductionPrefixNamesTheFieldsThatAreSet) {
    struct TCase {
        QString title, episode, reel, cut, version, expected;
    };
    // Each field that is set adds its own prefix (EP_, REEL_, CUT_, VER_) and a space. When no
    // field is set, only the trailing space remains.
    const TCase cases[] = {
        {"", "", "", "", "", " "},
        {"Night Run", "", "", "", "", "Night Run "},
        {"Night Run", "101", "", "", "", "Night Run EP_101 "},
        {"X", "1", "2", "3", "B", "X EP_1 REEL_2 CUT_3 VER_B "},
        {"X", "", "R2", "", "v1", "X REEL_R2 VER_v1 "},
    };
    for (const auto& c : cases) {
        session.Info.Title = c.title;
        session.Info.Episode = c.episode;
        session.Info.Reel = c.reel;
        session.Info.Cut = c.cut;
        session.Info.Version = c.version;
        EXPECT_EQ(ProductionPrefix(session), c.expected) << c.title.toStdString();
    }
}

TEST_F(TExportTest, ReportPathsComposeCleanAndCreateTheirFolders) {
    FillFixture(session);
    PrepareExportLists(session, {});
    // The three entries are JOHN, MR. O'NEIL and Walla. The OFF track is not included, so it gets
    // no entry.
    ASSERT_EQ(session.ExportTracks.size(), 3);

    EXPECT_EQ(SectionReportPath(session, out, "MUSIC"), out + "/MUSIC/Night Run EP_101 ");
    EXPECT_TRUE(QFileInfo(out + "/MUSIC").isDir());

    // Index 1 is MR. O'NEIL. Its apostrophe becomes an underscore in the file name.
    EXPECT_EQ(TrackReportPath(session, out + "/TEXT", ".txt", 1),
              out + "/TEXT/Night Run EP_101 Bob Roe (MR. O_NEIL) .txt");
    EXPECT_TRUE(QFileInfo(out + "/TEXT").isDir());
    // A track without character or actor still gets a name of its own.
    EXPECT_EQ(TrackReportPath(session, out + "/EDL", ".edl", 2), out + "/EDL/Night Run EP_101  () .edl");

    const QString g = out + "/GROUPED BY CHARACTER/Night Run EP_101 Jane Doe (JOHN)";
    EXPECT_EQ(GroupedReportPath(session, out, "ACTOR.pdf", 0),
              g + "/Night Run EP_101 Jane Doe (JOHN) ACTOR.pdf");
    EXPECT_TRUE(QFileInfo(g).isDir());

    // Index 3 is one past the three entries and -1 is before them. Both throw std::out_of_range
    // instead of naming a file.
    EXPECT_THROW(TrackReportPath(session, out, ".txt", 3), std::out_of_range);
    EXPECT_THROW(GroupedReportPath(session, out, ".txt", -1), std::out_of_range);
}

TEST_F(TExportTest, NamesFromTheSessionStayInsideTheFolder) {
    FillFixture(session);
    // Slashes in session values become underscores, so ".." can only appear inside a single name
    // and never as a step of the path.
    session.Info.Title = "../..";
    session.ExportTracks = {TExportTrack(session.Tracks[0])};
    session.ExportTracks[0].Actor = "/etc/";
    session.ExportTracks[0].Character = "..";
    const QString p = GroupedReportPath(session, out, ".txt", 0);
    EXPECT_EQ(p, out + "/GROUPED BY CHARACTER/.._.. EP_101 _etc_ (..)/.._.. EP_101 _etc_ (..) .txt");
    EXPECT_TRUE(QFileInfo(p).absolutePath().startsWith(QFileInfo(out).absoluteFilePath() + "/"));

    struct TCase {
        QString sessionName, expected;
    };
    // An empty session name gives the chosen folder itself. Names made only of dots, path
    // separators, colons, quotes and NUL characters all turn into underscores, and each cleaned
    // name is a single folder directly below out.
    const TCase cases[] = {
        {"", out},           // the chosen folder itself
        {".", out + "/_"},   // never the chosen folder by accident
        {"..", out + "/__"}, // never its parent
        {"a/../b", out + "/a_.._b"},
        {"1:00 Title/Ep \"A\"", out + "/1_00 Title_Ep _A_"},
        {QString("x") + QChar(0) + "y", out + "/x_y"},
    };
    for (const auto& c : cases) {
        session.Info.SessionName = c.sessionName;
        EXPECT_EQ(ExportFolderPath(session, out), c.expected) << c.sessionName.toStdString();
    }
    session.Info.SessionName = "S";
    // A trailing slash on the chosen folder adds no second separator.
    EXPECT_EQ(ExportFolderPath(session, out + "/"), out + "/S");
}

TEST_F(TExportTest, FolderThatCannotBeCreatedNamesThePath) {
    FillFixture(session);
    PrepareExportLists(session, {});
    QFile blocker(out + "/TEXT");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should go
    blocker.close();
    try {
        // TrackReportPath creates the folder it names. The plain file already at that path makes
        // this fail, and the message carries the path in native separators.
        TrackReportPath(session, out + "/TEXT", ".txt", 0);
        FAIL() << "no error";
    } catch (const ELooplineError& e) {
        EXPECT_TRUE(e.Message.contains(QDir::toNativeSeparators(out + "/TEXT"))) << e.Message.toStdString();
    }
}

// The eight lists are all cues, Add cues, TBW cues and flagged cues, each kept both per character
// and as a merged timeline.
TEST_F(TExportTest, PrepareBuildsTheEightLists) {
    FillFixture(session);
    session.Tracks[0].Clips[0].CustomReason = "too quiet";
    // The reason text puts the custom reason first and then the label of each set Reasons slot,
    // joined by ", ".
    session.Tracks[0].Clips[0].Reasons[2] = true;
    session.Tracks[2].IsScenesTrack = true; // entries never carry the scenes flag
    PrepareExportLists(session, {});

    // Included tracks with cues, in track order; cues in source order with "Cue Sorting" 0.
    EXPECT_EQ(Characters(session.ExportTracks), (QStringList{"JOHN", "MR. O'NEIL", ""}));
    // JOHN's CueSeed of 1 numbers his cues JN001 upward in clip order. The custom cue "5 A"
    // follows its tag as ON5 A. Walla has no tag, so its cue is a plain 001.
    EXPECT_EQ(CueNumbers(session.ExportTracks[0]), (QStringList{"JN001", "JN002", "JN003"}));
    EXPECT_EQ(CueNumbers(session.ExportTracks[1]), (QStringList{"ON5 A"}));
    EXPECT_FALSE(session.ExportTracks[2].IsScenesTrack);
    EXPECT_TRUE(session.ExportTracks[2].Included);
    EXPECT_EQ(session.ExportTracks[0].Clips[0].ReasonText, "too quiet, Noise");

    ASSERT_EQ(session.ExportTimeline.size(), 1);
    const TExportTrack& m = session.ExportTimeline[0];
    EXPECT_EQ(m.Name, "MERGED TRACK:");
    EXPECT_EQ(m.Comment, "THIS IS A MERGED TRACK OF MULTIPLE PRO TOOLS TRACKS");
    EXPECT_TRUE(m.Active && m.Visible && m.Included);
    EXPECT_TRUE(m.Character.isEmpty() && m.Tag.isEmpty() && m.Actor.isEmpty());
    // The merged timeline is in start order: 01:00:05:00, 01:00:07:00, 01:00:10:00, 01:00:30:00,
    // then 01:02:00:00.
    EXPECT_EQ(CueNumbers(m), (QStringList{"JN003", "ON5 A", "JN001", "001", "JN002"}));

    // Only characters that have an Add cue get an Add entry, and each entry holds only those cues.
    EXPECT_EQ(Characters(session.ExportAddTracks), (QStringList{"JOHN", "MR. O'NEIL"}));
    EXPECT_EQ(CueNumbers(session.ExportAddTracks[0]), (QStringList{"JN001"}));
    EXPECT_EQ(CueNumbers(session.ExportAddTimeline[0]), (QStringList{"ON5 A", "JN001"}));
    EXPECT_EQ(Characters(session.ExportTBWTracks), (QStringList{"JOHN"}));
    EXPECT_EQ(CueNumbers(session.ExportTBWTimeline[0]), (QStringList{"JN002"}));
    EXPECT_EQ(Characters(session.ExportFlagTracks), (QStringList{"JOHN"}));
    EXPECT_EQ(CueNumbers(session.ExportFlagTimeline[0]), (QStringList{"JN002"}));

    // A second run starts from scratch.
    PrepareExportLists(session, {});
    EXPECT_EQ(session.ExportTracks.size(), 3);
    EXPECT_EQ(session.ExportTimeline.size(), 1);
    EXPECT_EQ(session.ExportTimeline[0].Clips.size(), 5);
    // Five cues in all, not ten, so nothing carries over from the first run.
    EXPECT_EQ(session.ExportCueCount(), 5);
}

// The filter fields are read here as minimum priority, then a start switch and time, then an end
// switch and time.
TEST_F(TExportTest, FilterByPriorityAndRange) {
    // Priorities: JN001 3, JN002 0, JN003 9, ON5 A 1, 001 0.
    struct TCase {
        TExportFilter filter;
        QStringList timeline;
        QStringList characters;
    };
    // A start of 01:00:07:00 keeps ON5 A, which starts exactly then, and one frame later drops it.
    // An end of 01:00:12:05 keeps JN001, which ends exactly then, and one frame earlier drops it,
    // so the end bound is tested against a cue's end time.
    const TCase cases[] = {
        {{1, false, "", false, ""}, {"JN003", "ON5 A", "JN001"}, {"JOHN", "MR. O'NEIL"}},
        {{9, false, "", false, ""}, {"JN003"}, {"JOHN"}},
        {{0, true, "01:00:07:00", false, ""}, {"ON5 A", "JN001", "001", "JN002"}, {"JOHN", "MR. O'NEIL", ""}},
        {{0, true, "01:00:07:01", false, ""}, {"JN001", "001", "JN002"}, {"JOHN", ""}},
        {{0, false, "", true, "01:00:12:05"}, {"JN003", "ON5 A", "JN001"}, {"JOHN", "MR. O'NEIL"}},
        {{0, false, "", true, "01:00:12:04"}, {"JN003", "ON5 A"}, {"JOHN", "MR. O'NEIL"}},
        {{0, true, "01:00:06:00", true, "01:00:40:00"},
         {"ON5 A", "JN001", "001"},
         {"JOHN", "MR. O'NEIL", ""}},
        {{0, false, "", true, "00:59:59:24"}, {}, {}},
    };
    FillFixture(session);
    for (const auto& c : cases) {
        PrepareExportLists(session, c.filter);
        ASSERT_EQ(session.ExportTimeline.size(), 1); // the merged entry is always there
        EXPECT_EQ(CueNumbers(session.ExportTimeline[0]), c.timeline) << c.timeline.join(',').toStdString();
        // A character left with no cue after filtering drops out of ExportTracks.
        EXPECT_EQ(Characters(session.ExportTracks), c.characters) << c.timeline.join(',').toStdString();
    }
}

TEST_F(TExportTest, CueAndTrackSortingApply) {
    FillFixture(session);
    Prefs().CueSorting.SetValue(DescendingPriority);
    Prefs().TrackSort.SetValue(ActorName);
    PrepareExportLists(session, {});
    // Actor order puts Walla's empty actor before Bob Roe and Jane Doe. Descending priority orders
    // JOHN's cues 9, 3, 0. In the timeline, the two priority-0 cues keep their time order (001 at
    // 01:00:30:00 before JN002).
    EXPECT_EQ(Characters(session.ExportTracks), (QStringList{"", "MR. O'NEIL", "JOHN"}));
    EXPECT_EQ(CueNumbers(session.ExportTracks[2]), (QStringList{"JN003", "JN001", "JN002"}));
    EXPECT_EQ(CueNumbers(session.ExportTimeline[0]),
              (QStringList{"JN003", "JN001", "ON5 A", "001", "JN002"}));
}

// ---- report names that would be too long ----

namespace {
// Accepts a high surrogate only when a low surrogate follows, and steps over the pair. Any other
// surrogate, such as a lone low one or a high one at the end, fails, so a cut that splits a pair
// is caught.
bool ValidUtf16(const QString& s) {
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate())
            ++i;
        else if (s[i].isSurrogate())
            return false;
    }
    return true;
}
} // namespace

TEST(ReportNames, LongVariablePartsAreCutAtCharacterBoundariesWithAHash) {
    const QString e = QString::fromUtf8("\xC3\xA9");            // é: 2 bytes, 3 decomposed
    const QString eAccent = QString::fromUtf8("e\xCC\x81");     // e + combining acute
    const QString kanji = QString::fromUtf8("\xE6\x9D\xB1");    // 3 bytes
    const QString face = QString::fromUtf8("\xF0\x9F\x98\x80"); // 4 bytes, a surrogate pair
    struct TCase {
        const char* name;
        QString title, character;
        qsizetype room;
        bool cut;
    };
    // With a limit of 248, 225 T's plus the 7 bytes of " (JOHN)" plus room 16 reach it exactly.
    // One more T is one byte over and must be cut. The é case has room 0: 180 bytes would fit, but
    // 270 counted decomposed do not.
    const TCase cases[] = {
        {"short names stay as they are", "Night Run", "JOHN", 16, false},
        {"exactly at the limit", QString(248 - 16 - 7, u'T'), "JOHN", 16, false},
        {"one byte over", QString(248 - 16 - 6, u'T'), "JOHN", 16, true},
        {"a long title", QString(230, u'T'), "JOHN", 40, true},
        {"a long character", "Night Run", QString(300, u'c'), 16, true},
        {"accents counted decomposed", e.repeated(90), "JOHN", 0, true}, // 180 bytes, 270 decomposed
        {"combining marks stay with their letter", eAccent.repeated(100), "JOHN", 16, true},
        {"Japanese", "Night Run", kanji.repeated(100), 16, true},
        {"surrogate pairs stay whole", face.repeated(70), "JOHN", 16, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<TNamePart> parts{
            {c.title, true, "title"}, {" (", false}, {c.character, true, "character name"}, {")", false}};
        // Room is the number of bytes the caller keeps free after the name. The name's bytes plus
        // room must stay within MaxReportNameBytes.
        const TFittedName f = FitReportName(parts, c.room);
        const QString whole = c.title + " (" + c.character + ")";
        EXPECT_LE(ReportNameBytes(f.Name) + c.room, MaxReportNameBytes) << f.Name.toStdString();
        EXPECT_TRUE(ValidUtf16(f.Name));
        EXPECT_EQ(f.Name, FitReportName(parts, c.room).Name); // stable
        if (!c.cut) {
            EXPECT_EQ(f.Name, whole);
            EXPECT_TRUE(f.CutParts.isEmpty());
            continue;
        }
        ASSERT_FALSE(f.CutParts.isEmpty());
        // The fixed parts stay, the hash ends the name, and the kept text is a start of the part.
        EXPECT_TRUE(f.Name.contains(" (")) << f.Name.toStdString();
        const qsizetype tilde = f.Name.lastIndexOf(u'~');
        // The hash is eight lowercase hex digits after a tilde that ends the name.
        ASSERT_EQ(tilde, f.Name.size() - 9) << f.Name.toStdString();
        EXPECT_TRUE(f.Name.mid(tilde + 1).contains(QRegularExpression("^[0-9a-f]{8}$")));
        const QString keptTitle = f.Name.left(f.Name.indexOf(" ("));
        // The kept title must be a prefix of the original, so text is only dropped from the end.
        EXPECT_TRUE(c.title.startsWith(keptTitle));
        // No combining mark is left without its letter.
        EXPECT_FALSE(keptTitle.endsWith(u'e') && c.title == eAccent.repeated(100));
        // Nearly the whole budget is used.
        EXPECT_GT(ReportNameBytes(f.Name) + c.room, MaxReportNameBytes - 8) << f.Name.toStdString();
    }
}

TEST(ReportNames, TheLongestPartIsCutFirstAndTwoLongNamesStayApart) {
    const QString longCharacter = QString(300, u'c');
    // Title, a fixed space and character, with 16 bytes of room. Only the two variable parts may
    // be cut.
    auto fit = [](const QString& title, const QString& character) {
        return FitReportName({{title, true, "title"}, {" ", false}, {character, true, "character name"}}, 16);
    };
    // A short title is kept whole beside a long character, and the finding names the character.
    const TFittedName a = fit("Night Run", longCharacter + "A");
    EXPECT_TRUE(a.Name.startsWith("Night Run ccc"));
    ASSERT_EQ(a.CutParts.size(), 1);
    EXPECT_STREQ(a.CutParts[0].What, "character name");
    // Bytes is the size of the part before the cut: 300 c's plus the A.
    EXPECT_EQ(a.CutParts[0].Bytes, 301);
    // Two names that differ only past the cut get different hashes.
    const TFittedName b = fit("Night Run", longCharacter + "B");
    // Leaving out the eight hash digits, both names are the same, so only the hash keeps them
    // apart.
    EXPECT_EQ(a.Name.left(a.Name.size() - 8), b.Name.left(b.Name.size() - 8));
    EXPECT_NE(a.Name, b.Name);
    // Both long: both cut to about the same length.
    const TFittedName both = fit(QString(200, u't'), QString(200, u'c'));
    ASSERT_EQ(both.CutParts.size(), 2);
    // At 200 bytes each, neither part fits in half the budget, so both are cut and the budget is
    // shared to within one character.
    EXPECT_LE(std::abs(both.Name.count(u't') - both.Name.count(u'c')), 1);
    // Characters a file name cannot hold are cleaned before the count, as the export writes them.
    EXPECT_EQ(fit("A/B", QString("Bob\aBell")).Name, "A_B Bob_Bell");
}
