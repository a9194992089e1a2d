// The preferences window: loading at creation, saving on every close, numbering and reasons.
#include "FormPreferences.h"
#include "OrnPrefs.h"
#include "UiFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTimeEdit>

namespace {
class TPreferencesTest : public TWindowTest {
  protected:
    Tpreferencesform& Form() { return *windows.Preferences; }
    void ShowTab(const QString& text) {
        QTabBar* bar = Form().tabs->tabBar();
        for (int i = 0; i < bar->count(); ++i)
            if (bar->tabText(i) == text) QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
        ASSERT_EQ(bar->tabText(bar->currentIndex()), text);
    }
    // Clicks a check box or radio button on its indicator.
    static void Tick(QAbstractButton* b) {
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
    }
    // Opens the window from the main window's Prefs button and runs `body` while it is shown.
    void WithPreferences(const std::function<void()>& body) {
        OnNextModal([&](QWidget* w) {
            ASSERT_EQ(w, &Form());
            body();
        });
        QTest::mouseClick(Main().PrefsButton, Qt::LeftButton);
        EXPECT_FALSE(Form().isVisible());
    }
};

TEST_F(TPreferencesTest, FirstStartShowsTheDefaults) {
    EXPECT_TRUE(Form().macromanradio->isChecked());
    EXPECT_FALSE(Form().systemradio->isChecked());
    EXPECT_EQ(Form().midicountoffbeepcountcombo->currentText(), QString("3"));
    EXPECT_EQ(Form().midistreamersnoteframelengthcombo->currentText(), QString("4 Frames"));
    EXPECT_EQ(Form().midistreamerscolourcombo->currentText(), QString("White"));
    EXPECT_EQ(Form().midistreamersnoteadvanceedit->value(), 2.0);
    EXPECT_TRUE(Form().exportjsoncheckbox->isChecked());
    EXPECT_FALSE(Form().exportedlscheckbox->isChecked());
    EXPECT_EQ(Form().StartTimeEdit->time(), QTime(0, 0, 0));
    EXPECT_FALSE(Form().StartTimeCheckBox->isChecked());
    EXPECT_EQ(Form().size(), QSize(700, 540));
    EXPECT_EQ(Form().windowTitle(), QString("Preferences"));
    QStringList tabs;
    for (int i = 0; i < Form().tabs->count(); ++i)
        tabs << Form().tabs->tabText(i);
    EXPECT_EQ(tabs, QStringList({"Export", "Import", "Reasons", "Sorting / Numbering", "Filtering",
                                 "Text / Excel", "MIDI", "Branding"}));
}

TEST_F(TPreferencesTest, OkAndEscapeBothSave) {
    WithPreferences([&] {
        ShowTab("Export");
        Tick(Form().exportedlscheckbox);
        ShowTab("Import");
        Tick(Form().utf8radio);
        ShowTab("MIDI");
        Form().midicountoffnoteedit->selectAll();
        QTest::keyClicks(Form().midicountoffnoteedit, "100");
        QTest::mouseClick(Form().okbutton, Qt::LeftButton);
    });
    const TPrefs& p = Prefs();
    EXPECT_TRUE(p.ExportTrackEDLFile.Value());
    EXPECT_TRUE(p.TextEncodingUTF8.Value());
    EXPECT_FALSE(p.TextEncodingMac.Value());
    EXPECT_EQ(p.MIDICountOffNote.Value(), 100);

    WithPreferences([&] {
        ShowTab("Branding");
        QTest::keyClicks(Form().brandingtextmemo, "Studio X");
        ShowTab("Text / Excel");
        Tick(Form().hidecolumntitlescheckbox);
        QTest::keyClick(&Form(), Qt::Key_Escape);
    });
    EXPECT_EQ(p.BrandingText.Value(), QString("Studio X"));
    EXPECT_TRUE(p.HideColumnTitles.Value());
}

TEST_F(TPreferencesTest, CreationLoadsTheStoredValues) {
    const TPrefs& p = Prefs();
    p.TextEncodingWindows.SetValue(true);
    p.TextEncodingMac.SetValue(false);
    p.MIDICountOffBeepCount.SetValue(0);
    p.MIDIStreamersNoteAdvance.SetValue(3.5);
    p.CueNumbering.SetValue(3);
    p.SeparatorCharacter.SetValue("_");
    p.CuePrefix.SetValue("X");
    p.ADRReason(20).SetValue("Network");
    p.TrackSort.SetValue(9); // out of range: arrives clamped
    p.GenerateMIDIStreamers.SetValue(false);
    Tpreferencesform form(Session(), &Main());
    EXPECT_TRUE(form.windows1252radio->isChecked());
    EXPECT_FALSE(form.macromanradio->isChecked());
    EXPECT_EQ(form.midicountoffbeepcountcombo->currentText(), QString("1"));
    EXPECT_DOUBLE_EQ(form.midistreamersnoteadvanceedit->value(), 3.5);
    EXPECT_EQ(form.ADRReasonEdits[19]->text(), QString("Network"));
    EXPECT_EQ(form.ADRReasonEdits[19]->objectName(), QString("ADRReason20Edit"));
    EXPECT_EQ(form.tracksortcombobox->currentIndex(), 5);
    EXPECT_EQ(form.examplelabel->text(), QString("Reel_5_Cut_1_Version_3_CharID_X001"));
    EXPECT_FALSE(form.NumberingEdited);
    EXPECT_FALSE(form.ReasonsEdited);
    // The streamer note controls are greyed out with their switch, and still saved.
    EXPECT_FALSE(form.midistreamernoteedit->isEnabled());
    EXPECT_FALSE(form.midistreamersnoteframelengthcombo->isEnabled());
    form.midistreamernoteedit->setValue(99);
    form.SavePreferences();
    EXPECT_EQ(p.MIDIStreamersNote.Value(), 99);
}

TEST_F(TPreferencesTest, ExampleFollowsTheNumberingControls) {
    WithPreferences([&] {
        ShowTab("Sorting / Numbering");
        Form().separatorcharacteredit->clear();
        QTest::keyClicks(Form().separatorcharacteredit, "_");
        QTest::keyClicks(Form().customprefixedit, "XYZAB"); // at most 4 characters
        EXPECT_EQ(Form().customprefixedit->text(), QString("XYZA"));
        EXPECT_EQ(Form().examplelabel->text(), QString("CharID_XYZA001"));
        Form().cuenumberingcombobox->setFocus();
        QTest::keyClick(Form().cuenumberingcombobox, Qt::Key_End);
        EXPECT_EQ(Form().examplelabel->text(), QString("Reel_5_Cut_1_Version_3_CharID_XYZA001"));
        QTest::mouseClick(Form().okbutton, Qt::LeftButton);
    });
    EXPECT_EQ(Prefs().SeparatorCharacter.Value(), QString("_"));
    EXPECT_EQ(Prefs().CueNumbering.Value(), 3);
}

TEST_F(TPreferencesTest, NumberingChangesRenumberTheSessionOnClose) {
    Main().OpenSessionFile(ExampleSession);
    const QString before = Session().CueNumber(1, 0);
    ASSERT_EQ(before, QString("HD001"));

    // Opening and closing without touching numbering renumbers nothing.
    Session().TrackAt(1).Clips[0].CueNumber = "untouched";
    WithPreferences([&] { QTest::mouseClick(Form().okbutton, Qt::LeftButton); });
    EXPECT_EQ(Session().CueNumber(1, 0), QString("untouched"));

    WithPreferences([&] {
        ShowTab("Sorting / Numbering");
        QTest::keyClicks(Form().separatorcharacteredit, "-");
        QTest::mouseClick(Form().okbutton, Qt::LeftButton);
    });
    EXPECT_EQ(Session().CueNumber(1, 0), QString("HD-001"));
}

TEST_F(TPreferencesTest, RestoringDefaultReasonsEmptiesThemAndTellsTheListener) {
    Prefs().ADRReason(1).SetValue("Mumbled");
    Tpreferencesform form(Session(), &Main());
    int told = 0;
    form.OnReasonsChanged = [&] { ++told; };
    form.show();
    form.tabs->setCurrentIndex(2);
    QTest::mouseClick(form.resetdefaultadrreasonsbutton, Qt::LeftButton);
    EXPECT_TRUE(form.ReasonsEdited);
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_EQ(told, 1);
    for (int n = 1; n <= 20; ++n)
        EXPECT_EQ(Prefs().ADRReason(n).Value(), QString()) << n;
    EXPECT_EQ(Session().GetReasonText(1), QString("Clarity"));
    EXPECT_EQ(Session().GetReasonText(20), QString("TV Version"));
}

TEST_F(TPreferencesTest, ReasonEditsReachTheModelOnClose) {
    WithPreferences([&] {
        ShowTab("Reasons");
        QTest::keyClicks(Form().ADRReasonEdits[2], QString(40, 'r'));
        EXPECT_EQ(Form().ADRReasonEdits[2]->text().size(), 32);
        QTest::mouseClick(Form().okbutton, Qt::LeftButton);
    });
    EXPECT_EQ(Session().GetReasonText(3), QString(32, 'r'));
    EXPECT_EQ(Prefs().ADRReason(3).Value(), QString(32, 'r'));
}

TEST_F(TPreferencesTest, FilteringControlsReachTheExportFilter) {
    WithPreferences([&] {
        ShowTab("Filtering");
        Form().prioritycombobox->setFocus();
        QTest::keyClick(Form().prioritycombobox, Qt::Key_End); // "Priority 9 only"
        Tick(Form().StartTimeCheckBox);
        Form().StartTimeEdit->setFocus();
        QTest::keyClick(Form().StartTimeEdit, Qt::Key_Home);
        QTest::keyClick(Form().StartTimeEdit, Qt::Key_Up);
        QTest::keyClick(&Form(), Qt::Key_Escape);
    });
    const TExportFilter f = Form().ExportFilter();
    EXPECT_EQ(Form().prioritycombobox->currentText(), QString("Priority 9 only"));
    EXPECT_EQ(f.MinPriority, 9);
    EXPECT_TRUE(f.UseRangeStart);
    EXPECT_EQ(f.RangeStartTC, QString("01:00:00:00"));
    EXPECT_FALSE(f.UseRangeEnd);
    EXPECT_EQ(f.RangeEndTC, QString("00:00:00:00"));
}

TEST_F(TPreferencesTest, LogoPathIsStoredAtOnceAndAMissingFileShowsNothing) {
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString path = tmp.filePath("logo.png");
    ASSERT_TRUE(image.save(path));
    Form().ChooseLogoFile = [&](QWidget*) { return path; };
    Form().show();
    Form().tabs->setCurrentIndex(7);
    QTest::mouseClick(Form().loadbrandingimagebutton, Qt::LeftButton);
    EXPECT_EQ(Prefs().BrandingImage.Value(), path);
    EXPECT_FALSE(Form().brandingimage->pixmap().isNull());
    QTest::mouseClick(Form().okbutton, Qt::LeftButton);
    EXPECT_EQ(Prefs().BrandingImageWidth.Value(), 40);
    EXPECT_EQ(Prefs().BrandingImageHeight.Value(), 20);

    QFile::remove(path);
    Tpreferencesform again(Session(), &Main());
    EXPECT_TRUE(again.brandingimage->pixmap().isNull());
    EXPECT_EQ(Prefs().BrandingImage.Value(), path);
    QTest::mouseClick(again.clearbrandingimagebutton, Qt::LeftButton);
    EXPECT_EQ(Prefs().BrandingImage.Value(), QString());
}
} // namespace
