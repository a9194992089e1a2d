// loopline-cli on .ptx sessions: inspect through the normal pipeline, and ptx-blocks.
#include "common/TestSupport.h"
#include "importers/PtxWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gmock/gmock.h>

using ::testing::HasSubstr;

namespace {
const QString RegionTest = QString(LOOPLINE_TEST_DATA) + "/third_party/ptx/RegionTest.ptx";

struct TRun {
    int status = -1;
    std::string out, err;
};

class CliPtx : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    // Each run uses a settings file inside dir.
    TRun Run(const QStringList& args) {
        const TCliRun r = RunCli(args, dir.filePath("settings.ini"));
        return {r.Exit, r.Out.toStdString(), r.Err.toStdString()};
    }
};

TEST_F(CliPtx, InspectReadsARealSession) {
    // With that preference at 0, all four tracks are expected, including the three Audio tracks.
    const TRun r = Run({"inspect", RegionTest, "--json", "--quiet", "--pref", "Only Load ADR tracks=0"});
    ASSERT_EQ(r.status, 0) << r.err;
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
    EXPECT_EQ(o["Result"].toInt(), 1);
    EXPECT_EQ(o["Info"]["SampleRate"].toInt(), 44100);
    EXPECT_EQ(o["Info"]["TCFormat"].toString(), "30 Frame");
    QStringList names;
    for (const QJsonValue& t : o["Tracks"].toArray())
        names << t["Name"].toString();
    EXPECT_EQ(names, QStringList({"Track_Name", "Audio 1", "Audio 2", "Audio 3"}));
    // The first clip of the track at index 3, Audio 3.
    const QJsonObject clip = o["Tracks"].toArray().at(3)["Clips"].toArray().at(0).toObject();
    EXPECT_EQ(clip["Name"].toString(), "region_name_region-03");
    EXPECT_EQ(clip["FadeOutTC"].toString(), "00:00:06:17");
}

TEST_F(CliPtx, InspectPrintsWhyADamagedSessionIsRefused) {
    QByteArray file = ReadFileBytes(RegionTest);
    // ptx-blocks lists block 0x1054 at offset 5201 with size 825, ending at 6026. Cutting at 5300
    // leaves it short by 726 bytes, so the reader names that block and offset.
    const QString path = WriteFile(dir.path(), "Cut.ptx", file.left(5300)); // inside the playlists
    const TRun r = Run({"inspect", path, "--quiet"});
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.err, HasSubstr(path.toStdString()));
    EXPECT_THAT(r.err, HasSubstr("block 0x1054 at offset 5201 is cut off"));
    // A refused session writes nothing to stdout.
    EXPECT_TRUE(r.out.empty());
}

TEST_F(CliPtx, PtxBlocksListsTheChain) {
    const TRun r = Run({"ptx-blocks", RegionTest});
    ASSERT_EQ(r.status, 0) << r.err;
    // Each block is one line: offset, size and id, right-aligned, with a name added for ids it
    // knows.
    EXPECT_THAT(r.out, HasSubstr("        20           4  0x87f2\n"));
    EXPECT_THAT(r.out, HasSubstr("      4266          69  0x204d  timecode\n"));
    EXPECT_THAT(r.out, HasSubstr("      5201         825  0x1054  playlists\n"));
    EXPECT_THAT(r.out, HasSubstr("126 block(s); the chain ends at offset 40720 of 40720\n"));
    EXPECT_TRUE(r.err.empty());
}

TEST_F(CliPtx, PtxBlocksShowsWhereAChainBreaks) {
    // A synthetic session whose tracks block claims more bytes than the file has.
    using namespace PtxWriter;
    TSession s;
    // The header's 1000 is the claimed size, as the expected message shows. Only ten zero bytes
    // follow it.
    s.Extra = U8(0x5A) + U16(1) + U32(1000) + U16(0x1015) + QByteArray(10, 0);
    const QString path = WriteFile(dir.path(), "Broken.ptx", s.File());
    const TRun r = Run({"ptx-blocks", path});
    // The blocks before the break are still listed on stdout, while status 2 and the reason go to
    // stderr.
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.out, HasSubstr("0x1054  playlists\n"));
    EXPECT_THAT(r.err, HasSubstr(path.toStdString()));
    EXPECT_THAT(r.err, HasSubstr("block 0x1015 at offset"));
    EXPECT_THAT(r.err, HasSubstr("is cut off: its size 1000 runs past the end of the data"));
}

TEST_F(CliPtx, PtxBlocksRefusesOtherFiles) {
    // Text with a .ptx extension is refused for its signature. A missing file exits 2 and names
    // it. No file argument is a usage error, 64.
    const QString path = WriteFile(dir.path(), "Notes.ptx", "just text, not a session at all");
    TRun r = Run({"ptx-blocks", path});
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.err, HasSubstr("signature"));
    r = Run({"ptx-blocks", dir.filePath("missing.ptx")});
    EXPECT_EQ(r.status, 2);
    EXPECT_THAT(r.err, HasSubstr("missing.ptx"));
    r = Run({"ptx-blocks"});
    EXPECT_EQ(r.status, 64);
}
} // namespace
