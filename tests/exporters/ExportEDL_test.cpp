/*
 * Checks the EDL exporter end to end by filling the shared fixture session, adjusting it where
 * needed, preparing the export lists and then writing the EDL files into the output folder. The
 * order matters because WriteEDLFiles works from the lists that PrepareExportLists has just built.
 * Each expected file is compared byte for byte, so every space, header line and newline counts.
 */
#include "CodePage.h"
#include "ExportEDL.h"
#include "ExportFixture.h"
#include "ExportLists.h"
#include "StringUtils.h"

TEST_F(TExportTest, EDLPerCharacterWithGroupedCopy) {
    FillFixture(session);
    PrepareExportLists(session, {});
    TEDLExport(session).WriteEDLFiles(out);
    // Events are numbered in the fixture's clip order rather than by timecode, so 0002 at
    // 01:02:00:00 comes before 0003 at 01:00:05:00. The file name ends in " .edl" with a blank
    // before the dot.
    const QByteArray john = "TITLE:   Night Run\n"
                            "FCM: NON DROP FRAME\n"
                            "* TC rate: 25 Frame\n"
                            "* CHARACTER: JOHN\n"
                            "* ACTOR: Jane Doe\n"
                            "0001  JN001 A     C        01:00:10:00 01:00:12:05 00:10:00:00 00:10:02:05\n"
                            "* FROM CLIP NAME:  Where were you.L\n"
                            "0002  JN002 A     C        01:02:00:00 01:02:03:00 00:00:00:00 00:00:02:00\n"
                            "* FROM CLIP NAME:  Not again\n"
                            "0003  JN003 A     C        01:00:05:00 01:00:06:12 00:00:00:00 00:00:02:00\n"
                            "* FROM CLIP NAME:  Run-02\n";
    EXPECT_EQ(ReadAll(out + "/EDL/Night Run EP_101 Jane Doe (JOHN) .edl"), john);
    // The grouped copy sits in a folder named after the file without " .edl", and its bytes are
    // the same.
    EXPECT_EQ(
        ReadAll(
            out +
            "/GROUPED BY CHARACTER/Night Run EP_101 Jane Doe (JOHN)/Night Run EP_101 Jane Doe (JOHN) .edl"),
        john);
    // Numbering restarts in every file; the blank inside the cue number stays.
    EXPECT_EQ(ReadAll(out + "/EDL/Night Run EP_101 Bob Roe (MR. O_NEIL) .edl"),
              QByteArray("TITLE:   Night Run\nFCM: NON DROP FRAME\n* TC rate: 25 Frame\n"
                         "* CHARACTER: MR. O'NEIL\n* ACTOR: Bob Roe\n"
                         "0001  ON5 A A     C        01:00:07:00 01:00:08:00 00:00:00:00 00:00:02:00\n"
                         "* FROM CLIP NAME:  Hey: you/there\n"));
    // Only three EDLs are written into this folder.
    EXPECT_EQ(QDir(out + "/EDL").entryList(QDir::Files).size(), 3);
}

TEST_F(TExportTest, EDLDropFrameReelCleaningAndLegacyText) {
    FillFixture(session);
    // The FCM line follows the DropFrame flag, while the TC rate line copies the TCFormat text as
    // it stands.
    session.Info.DropFrame = true;
    session.Info.TCFormat = "29.97 Drop Frame";
    // ':' and '/' in a custom cue become '_' in the EDL, while the letter case is kept: "5:A/b"
    // gives "ON5_A_b".
    session.Tracks[1].Clips[0].CustomCue = "5:A/b";
    session.Tracks[1].Clips[0].Name = QString::fromUtf8("Über ★");
    // Text export encoding 0 is set only to show that the EDL output does not change with it.
    Prefs().TextExportFileEncoding.SetValue(0); // EDLs ignore it
    PrepareExportLists(session, {});
    TEDLExport(session).WriteEDLFiles(out);
    // The clip name is written in the system's single-byte code page, so the byte for 'Ü' depends
    // on it (0xDC under 1252), and '★', which has no byte there, becomes '?'.
    const QByteArray u = SystemTextCodePage() == 1252 ? "\xDC" : "\x86";
    EXPECT_EQ(ReadAll(out + "/EDL/Night Run EP_101 Bob Roe (MR. O_NEIL) .edl"),
              "TITLE:   Night Run\nFCM: DROP FRAME\n* TC rate: 29.97 Drop Frame\n"
              "* CHARACTER: MR. O'NEIL\n* ACTOR: Bob Roe\n"
              "0001  ON5_A_b A     C        01:00:07:00 01:00:08:00 00:00:00:00 00:00:02:00\n"
              "* FROM CLIP NAME:  " +
                  u + "ber ?\n");
}
