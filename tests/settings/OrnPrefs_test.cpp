/*
 * Tests the preference container TPrefs over its store: every key with its kind, default and
 * range, the container holding exactly that set, clamping of ranges on read but not on write,
 * immediate writes to the INI file, round-trips of every kind, defaults for missing or unreadable
 * values, hand-written INI files, run-only overrides and the global container. Table lists each
 * item with a key, kind, default and range, plus read and write closures on its field, so each
 * test can loop over all items alike. Each test of the Preferences fixture gets a fresh temporary
 * INI file; NewPrefs opens further containers on that same file, and OnDisk reads the file's raw
 * text to see what was actually written.
 */
#include "OrnPrefs.h"

#include <QFile>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

// Lets gtest print QString and QVariant values in failure messages instead of raw bytes.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QVariant& v, std::ostream* os) {
    *os << v.toString().toStdString();
}

namespace {

// Selects the test value and range handling for an item in the tests below.
enum class TKind { Bool, Int, IntRange, FloatRange, String };

// One item as the preference table gives it, and how to reach the container's field.
struct TItemRow {
    // The exact store key, which must match the item's Identifier.
    QString key;
    TKind kind;
    QVariant def;
    // Used only for IntRange and FloatRange items; the inclusive limits to which a read value is
    // clamped.
    double min = 0, max = 0;
    const TPrefItem* item = nullptr;
    // Both closures capture the item by reference, so a row is usable only while the TPrefs it
    // came from exists.
    std::function<QVariant()> read;
    std::function<void(const QVariant&)> write;
};

// Each overload builds the row for one item type, reading through Value and writing through
// SetValue after converting the QVariant to that type.
TItemRow Row(const TBoolPref& p, const char* key, bool def) {
    return {key,
            TKind::Bool,
            def,
            0,
            0,
            &p,
            [&p] { return QVariant(p.Value()); },
            [&p](const QVariant& v) { p.SetValue(v.toBool()); }};
}
TItemRow Row(const TIntPref& p, const char* key, int def) {
    return {key,
            TKind::Int,
            def,
            0,
            0,
            &p,
            [&p] { return QVariant(p.Value()); },
            [&p](const QVariant& v) { p.SetValue(v.toInt()); }};
}
TItemRow Row(const TIntRangePref& p, const char* key, int def, int min, int max) {
    return {key,
            TKind::IntRange,
            def,
            double(min),
            double(max),
            &p,
            [&p] { return QVariant(p.Value()); },
            [&p](const QVariant& v) { p.SetValue(v.toInt()); }};
}
TItemRow Row(const TFloatRangePref& p, const char* key, double def, double min, double max) {
    return {key,
            TKind::FloatRange,
            def,
            min,
            max,
            &p,
            [&p] { return QVariant(p.Value()); },
            [&p](const QVariant& v) { p.SetValue(v.toDouble()); }};
}
TItemRow Row(const TStringPref& p, const char* key) {
    return {key,
            TKind::String,
            QString(),
            0,
            0,
            &p,
            [&p] { return QVariant(p.Value()); },
            [&p](const QVariant& v) { p.SetValue(v.toString()); }};
}

// The whole preference table: field, key, kind, default and range.
std::vector<TItemRow> Table(const TPrefs& p) {
    // Sixty-two named items come first; with the twenty ADR reasons below the table has 82 rows.
    // Keys are the store names, which can differ from the field names, such as CueNumbering stored
    // as "Cue Generation".
    std::vector<TItemRow> rows = {
        Row(p.LoadMarkers, "Load Marker Track", true),
        Row(p.OnlyLoadADRTracks, "Only Load ADR tracks", false),
        Row(p.LoadMutedClips, "Load Muted Clips", true),
        Row(p.MergeDUPTracks, "Merge DUP Tracks", true),
        Row(p.TextEncodingMac, "Text Encoding Mac", true),
        Row(p.TextEncodingWindows, "Text Encoding Windows", false),
        Row(p.TextEncodingUTF8, "Text Encoding UTF8", false),
        Row(p.TextEncodingSystem, "Text Encoding System", false),
        Row(p.ExportMusicExcelFile, "Export Music Excel File", true),
        Row(p.ExportMasterPDF, "Export Master PDF", true),
        Row(p.ExportActorPDF, "Export Actor PDF", true),
        Row(p.ExportDetailedPDF, "Export Detailed PDF", true),
        Row(p.ExportEngineerPDF, "Export Engineer PDF", true),
        Row(p.CueSorting, "Cue Sorting", 0, 0, 3),
        Row(p.CueNumbering, "Cue Generation", 0, 0, 3),
        Row(p.CueEstimate, "Cue Estimate", 4, 0, 14),
        Row(p.MergeExceltrack, "Merge Excel track", false),
        Row(p.HideColumnTitles, "Hide Column Titles", false),
        Row(p.HideSectionTrackName, "Hide Section Track Name", false),
        Row(p.HideSectionTrackComments, "Hide Section Track Comments", false),
        Row(p.RemoveCommonSuffixes, "Remove Common Suffixes", false),
        Row(p.PDFPaperSize, "PDF Paper Size", 0, 0, 1),
        Row(p.ShowOutTC, "Show Out TC", false),
        Row(p.UseTrackNameAsBackup, "Use Track Name as backup", true),
        Row(p.SeparatorCharacter, "Separator Character"),
        Row(p.DefaultSupervisor, "Default Supervisor"),
        Row(p.ExportMIDIFiles, "Export MIDI Files", true),
        Row(p.MIDIStreamersNoteFrameLength, "MIDI Streamers Note Frame Length", 3, 0, 14),
        Row(p.MIDIStreamersNote, "MIDI Streamers Note", 107, 1, 127),
        Row(p.MIDIStreamersNoteAdvance, "MIDI Streamers Note Advance", 2.0, 1.0, 5.0),
        Row(p.GenerateMIDIMarkers, "Generate MIDI Markers", true),
        Row(p.GenerateMIDIStreamers, "Generate MIDI Streamers", true),
        Row(p.GenerateMIDICountOff, "Generate MIDI Count Off", false),
        Row(p.GenerateMIDITextCues, "Generate MIDI Text Cues", false),
        Row(p.MIDICountOffNote, "MIDI Count Off Note", 72, 1, 127),
        Row(p.MIDICountOffBeepCount, "MIDI Count Off Beep Count", 2, 0, 3),
        Row(p.MIDICountOffFrameSpacing, "MIDI Count Off Frame Spacing", 16, 8, 30),
        Row(p.LoadEmptyTracks, "Load Empty Tracks", true),
        Row(p.ExportJSONFile, "Export JSON File", true),
        Row(p.MIDIStreamersVelocity, "MIDI Streamers Velocity", 80, 1, 127),
        Row(p.GenerateMIDIStreamersSYSEX, "Generate MIDI Streamers SYSEX", true),
        Row(p.ZipSession, "Zip Session", true),
        Row(p.ExportADRTextFiles, "Export ADR Text Files", true),
        Row(p.ExportMusicTextFiles, "Export Music Text Files", true),
        Row(p.ExportADRExcelFile, "Export ADR Excel File", true),
        Row(p.ExportSortedMusicExcelFile, "Export Sorted Music Excel File", true),
        Row(p.ShowSceneInclips, "Show Scene info in detailed PDF clips", true),
        Row(p.TrackSort, "Track Sort", 0, 0, 5),
        Row(p.BrandingText, "Branding Text"),
        Row(p.BrandingImage, "Branding Image"),
        Row(p.TextExportFileEncoding, "Text Encoding Saved Files", 0, 0, 1),
        Row(p.MIDIStreamerColour, "MIDI Streamer Colour", 7, 0, 7),
        Row(p.PDFFontSize, "PDF Font Size", 0, 0, 2),
        Row(p.CuePrefix, "Cue Prefix"),
        Row(p.BrandingImageHeight, "Branding Image Height", 0),
        Row(p.BrandingImageWidth, "Branding Image Width", 0),
        Row(p.PDFEmbedFonts, "PDF Embed Fonts", false),
        Row(p.ExportTrackEDLFile, "Export track EDL file", false),
        Row(p.PDFTextAlignment, "PDF Text Alignment", 0, 0, 1),
        Row(p.ExportIndividualExcelADR, "Export Individual ADR Excel Files", true),
        Row(p.ProToolsSelectedTracksOnly, "Pro Tools Selected Tracks Only", false),
        Row(p.FeetFramesRate, "Feet+Frames Rate"),
    };
    const TStringPref* reasons[] = {
        &p.prefsADRReason1,  &p.prefsADRReason2,  &p.prefsADRReason3,  &p.prefsADRReason4,
        &p.prefsADRReason5,  &p.prefsADRReason6,  &p.prefsADRReason7,  &p.prefsADRReason8,
        &p.prefsADRReason9,  &p.prefsADRReason10, &p.prefsADRReason11, &p.prefsADRReason12,
        &p.prefsADRReason13, &p.prefsADRReason14, &p.prefsADRReason15, &p.prefsADRReason16,
        &p.prefsADRReason17, &p.prefsADRReason18, &p.prefsADRReason19, &p.prefsADRReason20};
    // The reason keys have no blank between "ADRReason" and the number, from 1 to 20.
    for (int n = 0; n < 20; ++n)
        rows.push_back(Row(*reasons[n], QByteArray("ADRReason" + QByteArray::number(n + 1)).constData()));
    return rows;
}

// The typed value of one key as a container reads it.
QVariant ReadKey(const TPrefs& p, const QString& key) {
    // The table is rebuilt on every call, so this works for any container, including one opened
    // just for the lookup; an unknown key records a failure and gives an invalid QVariant.
    for (const TItemRow& r : Table(p))
        if (r.key == key) return r.read();
    ADD_FAILURE() << "no item " << key.toStdString();
    return {};
}

// Each test owns its own temporary folder and INI file, so nothing written in one test is seen by
// another.
class Preferences : public testing::Test {
  protected:
    QTemporaryDir dir;
    std::unique_ptr<TPrefs> prefs;

    void SetUp() override {
        QStandardPaths::setTestModeEnabled(true); // never the user's own store
        ASSERT_TRUE(dir.isValid());
        // The container under test; further containers from NewPrefs share its INI file.
        prefs = NewPrefs();
    }
    QString IniPath() const { return dir.filePath("p.ini"); }
    std::unique_ptr<TPrefs> NewPrefs() const {
        return std::make_unique<TPrefs>(std::make_unique<TSettingsStore>(IniPath()));
    }
    // What the INI file on disk holds for a key, read without QSettings' shared cache.
    QString OnDisk(const QString& key) const {
        // QSettings writes spaces in INI keys as %20, so the key is encoded that way before
        // matching the "key=" line start; a missing file and a missing key give distinct marker
        // texts.
        QFile f(IniPath());
        if (!f.open(QIODevice::ReadOnly)) return "<no file>";
        const QByteArray encodedKey = QByteArray(key.toUtf8()).replace(" ", "%20") + "=";
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith(encodedKey)) return QString::fromUtf8(line.mid(encodedKey.size())).trimmed();
        return "<absent>";
    }
};

TEST_F(Preferences, EveryKeyReadsItsDefaultFromAFreshStore) {
    // 62 named items plus 20 reasons; Find must return the very object the field is, and a read of
    // a default must leave the store with no value for the key.
    const auto rows = Table(*prefs);
    EXPECT_EQ(rows.size(), 82u);
    for (const TItemRow& r : rows) {
        SCOPED_TRACE(r.key.toStdString());
        EXPECT_EQ(r.item->Identifier(), r.key);
        EXPECT_EQ(prefs->Find(r.key), r.item);
        EXPECT_EQ(r.read(), r.def);
        EXPECT_FALSE(prefs->Store().Value(r.key).isValid()); // reading never writes
    }
    // The examples of a fresh user.
    EXPECT_EQ(prefs->CueEstimate.Value(), 4);
    EXPECT_EQ(prefs->MIDICountOffBeepCount.Value(), 2);
    EXPECT_EQ(prefs->MIDIStreamersNoteFrameLength.Value(), 3);
    EXPECT_EQ(prefs->MIDIStreamerColour.Value(), 7);
    EXPECT_TRUE(prefs->TextEncodingMac.Value());
    EXPECT_FALSE(prefs->TextEncodingWindows.Value() || prefs->TextEncodingUTF8.Value() ||
                 prefs->TextEncodingSystem.Value());
}

TEST_F(Preferences, TheContainerHoldsExactlyTheTable) {
    // The set comparison together with the two size checks shows there is no duplicate key, no
    // item missing from the table and no item beyond it.
    const auto rows = Table(*prefs);
    QSet<QString> tableKeys;
    for (const TItemRow& r : rows)
        tableKeys.insert(r.key);
    EXPECT_EQ(tableKeys.size(), qsizetype(rows.size())); // no key twice
    QSet<QString> itemKeys;
    for (const TPrefItem* item : prefs->Items())
        itemKeys.insert(item->Identifier());
    EXPECT_EQ(prefs->Items().size(), qsizetype(rows.size()));
    EXPECT_EQ(itemKeys, tableKeys);
    // Keys are exact: other spellings are other keys.
    EXPECT_EQ(prefs->Find("load marker track"), nullptr);
    EXPECT_EQ(prefs->Find("Only Load ADR Tracks"), nullptr);
    EXPECT_EQ(prefs->Find("ADR Reason1"), nullptr);
    for (int n = 1; n <= 20; ++n)
        EXPECT_EQ(prefs->ADRReason(n).Identifier(), QString("ADRReason%1").arg(n));
}

TEST_F(Preferences, RangesClampOnReadButNotOnWrite) {
    for (const TItemRow& r : Table(*prefs)) {
        if (r.kind != TKind::IntRange && r.kind != TKind::FloatRange) continue;
        SCOPED_TRACE(r.key.toStdString());
        // Each range is probed one step beyond each end, far beyond it and on it; 0.25 is the step
        // for floats, so for Note Advance (1 to 5) writing 0.75 reads back 1.0.
        const double step = r.kind == TKind::IntRange ? 1 : 0.25;
        struct Case {
            double stored, read;
        } cases[] = {
            {r.min - step, r.min}, {r.max + step, r.max}, {r.min - 1000, r.min},
            {r.max + 1000, r.max}, {r.min, r.min},        {r.max, r.max},
        };
        for (const Case& c : cases) {
            r.write(c.stored);
            EXPECT_DOUBLE_EQ(r.read().toDouble(), c.read) << "stored " << c.stored;
            // The store keeps what was written; a second container on the file sees the same.
            EXPECT_DOUBLE_EQ(prefs->Store().Value(r.key).toDouble(), c.stored);
            auto other = NewPrefs();
            EXPECT_DOUBLE_EQ(other->Store().Value(r.key).toDouble(), c.stored);
            EXPECT_DOUBLE_EQ(ReadKey(*other, r.key).toDouble(), c.read);
        }
    }
}

TEST_F(Preferences, OutOfRangeExamples) {
    struct Row {
        const char* key;
        QVariant stored;
        double read;
    } rows[] = {
        {"Cue Sorting", 9, 3},
        {"Cue Sorting", -1, 0},
        {"MIDI Count Off Frame Spacing", 4, 8},
        {"MIDI Streamers Note Advance", 7.5, 5.0},
        {"MIDI Streamers Note Advance", 0.5, 1.0},
        {"MIDI Streamers Note Advance", 2.5, 2.5},
        {"Cue Estimate", 15, 14},
        {"MIDI Streamers Note", 0, 1},
        {"MIDI Streamers Note", 128, 127},
        {"MIDI Streamer Colour", 8, 7},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.key);
        // Written straight into the file, as an older or hand-edited store would hold it.
        {
            // The QSettings object is destroyed at the end of the block, which writes the file
            // before the fresh container opens it.
            QSettings ini(IniPath(), QSettings::IniFormat);
            ini.setValue(r.key, r.stored);
        }
        auto fresh = NewPrefs();
        EXPECT_DOUBLE_EQ(ReadKey(*fresh, r.key).toDouble(), r.read);
    }
}

TEST_F(Preferences, WritesAreStoredAtOnce) {
    // Opened before the writes, so the checks show that a container already open sees later writes
    // made through another one.
    auto second = NewPrefs();
    prefs->CueSorting.SetValue(2);
    prefs->LoadMarkers.SetValue(false);
    prefs->SeparatorCharacter.SetValue("-");
    prefs->MIDIStreamersNoteAdvance.SetValue(3.5);
    prefs->BrandingImageWidth.SetValue(640);

    // A second container on the same file sees each write at once...
    EXPECT_EQ(second->CueSorting.Value(), 2);
    EXPECT_FALSE(second->LoadMarkers.Value());
    EXPECT_EQ(second->SeparatorCharacter.Value(), "-");
    EXPECT_DOUBLE_EQ(second->MIDIStreamersNoteAdvance.Value(), 3.5);
    EXPECT_EQ(second->BrandingImageWidth.Value(), 640);
    // ...and the file on disk already holds it: nothing waits for a later save.
    EXPECT_EQ(OnDisk("Cue Sorting"), "2");
    EXPECT_EQ(OnDisk("Load Marker Track"), "false");
    EXPECT_EQ(OnDisk("Separator Character"), "-");
    EXPECT_EQ(OnDisk("Branding Image Width"), "640");

    // Writes go the other way too.
    second->CueSorting.SetValue(1);
    EXPECT_EQ(prefs->CueSorting.Value(), 1);
}

TEST_F(Preferences, ValuesReadBackAsWritten) {
    for (const TItemRow& r : Table(*prefs)) {
        SCOPED_TRACE(r.key.toStdString());
        QVariant value;
        // Each kind gets a value different from its default and within range, so the round trip
        // cannot pass by reading a default: the negated bool, a negative int, the range maximum,
        // 4.75 inside 1 to 5, and text with a comma, quotes, a semicolon, a newline, an equals
        // sign and brackets.
        switch (r.kind) {
        case TKind::Bool:
            value = !r.def.toBool();
            break;
        case TKind::Int:
            value = -12345;
            break;
        case TKind::IntRange:
            value = int(r.max);
            break;
        case TKind::FloatRange:
            value = 4.75;
            break;
        case TKind::String:
            value = QString::fromUtf8("Zoë, \"Ann\"; line 1\nline 2 = [x]");
            break;
        }
        r.write(value);
        EXPECT_EQ(r.read(), value);
        // A new container reading the same file must also give the exact value and type back.
        EXPECT_EQ(ReadKey(*NewPrefs(), r.key), value);
    }
}

TEST_F(Preferences, MissingAndUnreadableValuesGiveTheDefault) {
    // The one real write must survive next to the unreadable values below.
    prefs->CueEstimate.SetValue(9);
    EXPECT_EQ(prefs->CueSorting.Value(), 0); // never written
    EXPECT_TRUE(prefs->LoadMutedClips.Value());
    EXPECT_EQ(prefs->MIDIStreamersNote.Value(), 107);
    {
        QSettings ini(IniPath(), QSettings::IniFormat);
        // Texts that do not convert to the item's type read as its default, and a key that is no
        // item is ignored.
        ini.setValue("Load Marker Track", "banana");
        ini.setValue("Track Sort", "abc");
        ini.setValue("MIDI Streamers Note Advance", "fast");
        ini.setValue("Branding Image Height", "");
        ini.setValue("Unrelated Key", 5);
    }
    auto fresh = NewPrefs();
    EXPECT_TRUE(fresh->LoadMarkers.Value());
    EXPECT_EQ(fresh->TrackSort.Value(), 0);
    EXPECT_DOUBLE_EQ(fresh->MIDIStreamersNoteAdvance.Value(), 2.0);
    EXPECT_EQ(fresh->BrandingImageHeight.Value(), 0);
    EXPECT_EQ(fresh->CueEstimate.Value(), 9);
}

// An INI file written by hand (the command line's --settings) keeps texts with commas.
TEST_F(Preferences, HandWrittenIniTexts) {
    {
        QFile f(IniPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Keys use %20 for blanks as QSettings writes them; the unquoted comma and the quoted
        // "Lee, Sam" must both read as a single text.
        f.write("[General]\n"
                "Branding%20Text=Studio A, London\n"
                "Default%20Supervisor=\"Lee, Sam\"\n"
                "Cue%20Prefix=V\n"
                "Cue%20Sorting=2\n"
                "Load%20Marker%20Track=false\n"
                "MIDI%20Streamers%20Note%20Advance=2.5\n");
    }
    auto p = NewPrefs();
    EXPECT_EQ(p->BrandingText.Value(), "Studio A, London");
    EXPECT_EQ(p->DefaultSupervisor.Value(), "Lee, Sam");
    EXPECT_EQ(p->CuePrefix.Value(), "V");
    EXPECT_EQ(p->CueSorting.Value(), 2);
    EXPECT_FALSE(p->LoadMarkers.Value());
    EXPECT_DOUBLE_EQ(p->MIDIStreamersNoteAdvance.Value(), 2.5);
}

TEST_F(Preferences, BuiltInReasonNames) {
    const char* names[] = {"Clarity",     "Noise",      "Additional", "Script Change",   "Overlap",
                           "Performance", "Continuity", "Low Level",  "Off-mic",         "Distortion",
                           "Machinery",   "Temp",       "Requested",  "Accent",          "Sound Edit",
                           "Mute",        "Alternate",  "Profanity",  "Airline Version", "TV Version"};
    // Reasons are numbered 1 to 20; numbers outside that range give an empty name.
    for (int n = 1; n <= 20; ++n)
        EXPECT_EQ(DefaultReasonName(n), names[n - 1]) << n;
    EXPECT_EQ(DefaultReasonName(0), "");
    EXPECT_EQ(DefaultReasonName(21), "");
}

TEST_F(Preferences, OverridesLastForTheRunOnly) {
    prefs->CueSorting.SetValue(1);
    // The overlay wraps a settings store on the same file, and its overrides answer reads before
    // the wrapped store does.
    auto overlay = std::make_unique<TOverlayStore>(std::make_unique<TSettingsStore>(IniPath()));
    overlay->Override("Cue Sorting", 3);
    overlay->Override("Separator Character", "_");
    TPrefs run(std::move(overlay));
    EXPECT_EQ(run.CueSorting.Value(), 3);
    EXPECT_EQ(run.SeparatorCharacter.Value(), "_");
    EXPECT_EQ(run.CueEstimate.Value(), 4); // not overridden: the store's value
    // The overrides never reach the store.
    EXPECT_EQ(prefs->CueSorting.Value(), 1);
    // The override of Cue Sorting to 3 left the written 1 on disk, and the overridden separator
    // was never written at all.
    EXPECT_EQ(OnDisk("Cue Sorting"), "1");
    EXPECT_EQ(OnDisk("Separator Character"), "<absent>");
}

TEST_F(Preferences, GlobalContainer) {
    auto p = NewPrefs();
    TPrefs* raw = p.get();
    // SetPrefs takes ownership, and Prefs() must return the same object rather than a copy.
    SetPrefs(std::move(p));
    EXPECT_EQ(&Prefs(), raw);
    Prefs().TrackSort.SetValue(4);
    // The global container and the fixture's container share one file, so a write through one is
    // read through the other.
    EXPECT_EQ(prefs->TrackSort.Value(), 4);
    // Clearing the global container here keeps it from outliving this test.
    SetPrefs(nullptr);
}

} // namespace
