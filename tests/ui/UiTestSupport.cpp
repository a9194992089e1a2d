#include "UiTestSupport.h"

namespace {
class TQtEnvironment : public testing::Environment {
  public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "ui_tests";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override { app.reset(); }

  private:
    std::unique_ptr<QApplication> app;
};
const auto* const qtEnvironment = testing::AddGlobalTestEnvironment(new TQtEnvironment);
} // namespace

void TWindowsFixture::SetUp() {
    TTrackData john = MakeTrack("JOHN", "", 3);
    TTrackData mary = MakeTrack("MARY", "MA", 2);
    for (TTrackData* t : {&john, &mary})
        for (int i = 0; i < t->Clips.size(); ++i) {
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
    cues.reset();
    remote.reset();
    history.reset();
}
