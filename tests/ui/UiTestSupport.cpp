/*
 * Builds a two-track session with JOHN and MARY, numbers its cues and marks it unmodified, then
 * creates the history, control and cues windows on it; TearDown destroys them in reverse order of
 * creation.
 */
#include "UiTestSupport.h"

void TWindowsFixture::SetUp() {
    TTrackData john = MakeTrack("JOHN", "", 3);
    TTrackData mary = MakeTrack("MARY", "MA", 2);
    for (TTrackData* t : {&john, &mary})
        for (int i = 0; i < t->Clips.size(); ++i) {
            // Each clip's end timecode comes from its index, so clip 2 ends at 01:00:02:12, and
            // each clip takes its track's character.
            t->Clips[i].EndTC = QString::asprintf("01:00:%02d:12", i);
            t->Clips[i].Character = t->Character;
        }
    model.AddTrack(john);
    model.AddTrack(mary);
    model.NumberAllCues();
    model.SetModified(false);
    history = std::make_unique<TEditHistory>(model);
    remote = std::make_unique<TControlForm>(model, platform);
    cues = std::make_unique<TCuesForm>(model, *history, host, *remote);
    remote->SetWindows(nullptr, cues.get());
}

void TWindowsFixture::TearDown() {
    // The cues window was built with references to the history and the control window, so it goes
    // first.
    cues.reset();
    remote.reset();
    history.reset();
}
