#include "EditHistory.h"

#include "StringUtils.h"

#include <QAction>

namespace {
class TSwapCommand : public QUndoCommand {
  public:
    TSwapCommand(const QString& text, std::function<void(bool, bool)> apply, std::function<bool()> unchanged)
        : QUndoCommand(text), apply(std::move(apply)), unchanged(std::move(unchanged)) {}
    void redo() override {
        apply(true, first);
        // An edit the setter ignored leaves nothing to undo; the stack drops it.
        if (first && unchanged && unchanged()) setObsolete(true);
        first = false;
    }
    void undo() override { apply(false, false); }

  private:
    std::function<void(bool, bool)> apply;
    std::function<bool()> unchanged;
    bool first = true;
};
} // namespace

TEditHistory::TEditHistory(TPTSessionData& model, QObject* parent) : QObject(parent), model(model) {
    // The edited indicator follows the stack: back at the opened state means unmodified.
    connect(&stack, &QUndoStack::indexChanged, this,
            [this] { this->model.SetModified(!stack.isClean() || unrecorded); });
}

std::pair<QAction*, QAction*> TEditHistory::AddUndoActions(QWidget* mainWindow) {
    QAction* undo = stack.createUndoAction(mainWindow, QStringLiteral("&Undo"));
    undo->setObjectName(QStringLiteral("actnEditUndo"));
    undo->setShortcuts(QKeySequence::Undo);
    QAction* redo = stack.createRedoAction(mainWindow, QStringLiteral("&Redo"));
    redo->setObjectName(QStringLiteral("actnEditRedo"));
    redo->setShortcuts(QKeySequence::Redo);
    for (QAction* a : {undo, redo}) {
        a->setShortcutContext(Qt::ApplicationShortcut);
        a->setMenuRole(QAction::NoRole);
    }
    mainWindow->addActions({undo, redo});
    return {undo, redo};
}

void TEditHistory::Reset() {
    unrecorded = false;
    stack.clear();
    stack.setClean();
}

void TEditHistory::NoteUnrecordedEdit() {
    unrecorded = true;
    model.SetModified(true);
}

void TEditHistory::MarkUnsaved() {
    stack.clear();
    stack.resetClean();
    model.SetModified(true);
}

void TEditHistory::Push(const QString& text, std::function<void(bool, bool)> apply,
                        std::function<bool()> unchanged) {
    stack.push(new TSwapCommand(text, std::move(apply), std::move(unchanged)));
}

// The old value is read before the edit; redo sets value, undo sets old again.
template <class Value, class Setter>
void TEditHistory::PushClip(const QString& text, int32_t t, int32_t c, const Value& old, const Value& value,
                            Setter setter) {
    if (old == value) return;
    Push(text, [=, this](bool redo, bool first) {
        (model.*setter)(t, c, redo ? value : old);
        if (!first) Q_EMIT ClipChanged(t, c);
    });
}

void TEditHistory::SetClipName(int32_t t, int32_t c, const QString& value) {
    PushClip(tr("Edit Text"), t, c, model.Name(t, c), value, &TPTSessionData::SetClipName);
}

void TEditHistory::SetClipNote(int32_t t, int32_t c, const QString& value) {
    PushClip(tr("Edit Note"), t, c, model.Note(t, c), value, &TPTSessionData::SetClipNote);
}

void TEditHistory::SetClipFlag(int32_t t, int32_t c, const QString& value) {
    PushClip(tr("Edit Flag"), t, c, model.Flag(t, c), value, &TPTSessionData::SetClipFlag);
}

void TEditHistory::SetClipPriority(int32_t t, int32_t c, int16_t value) {
    PushClip(tr("Edit Priority"), t, c, model.Priority(t, c), value, &TPTSessionData::SetClipPriority);
}

void TEditHistory::SetClipAdd(int32_t t, int32_t c, bool value) {
    PushClip(value ? tr("Tick ADD") : tr("Untick ADD"), t, c, model.Add(t, c), value,
             &TPTSessionData::SetClipAdd);
}

void TEditHistory::SetClipTBW(int32_t t, int32_t c, bool value) {
    PushClip(value ? tr("Tick TBW") : tr("Untick TBW"), t, c, model.TBW(t, c), value,
             &TPTSessionData::SetClipTBW);
}

void TEditHistory::PushTrack(const QString& text, int32_t t, const QString& old, const QString& value,
                             TTrackSetter userForm, TTrackSetter cuesForm) {
    if (old == value) return;
    // The user's edit goes through the form it was made in. Undo and redo go through the
    // cue-window form, whose event names the track for the main grid, and then tell the
    // cue window, as the main-window events carry no track.
    Push(text, [=, this](bool redo, bool first) {
        const QString v = redo ? value : old;
        if (first) {
            (model.*userForm)(t, v);
            return;
        }
        (model.*cuesForm)(t, v);
        Q_EMIT TrackChanged(t);
    });
}

void TEditHistory::SetCuesTrackCharacter(int32_t t, const QString& text) {
    PushTrack(tr("Edit Character"), t, model.Character(t), text, &TPTSessionData::SetCuesTrackCharacter,
              &TPTSessionData::SetCuesTrackCharacter);
}

void TEditHistory::SetCuesTrackActor(int32_t t, const QString& text) {
    PushTrack(tr("Edit Actor"), t, model.Actor(t), text, &TPTSessionData::SetCuesTrackActor,
              &TPTSessionData::SetCuesTrackActor);
}

void TEditHistory::SetCuesTrackTag(int32_t t, const QString& text) {
    PushTrack(tr("Edit ADR Tag"), t, model.Tag(t), TrimControl(text), &TPTSessionData::SetCuesTrackTag,
              &TPTSessionData::SetCuesTrackTag);
}

void TEditHistory::SetTrackCharacter(int32_t t, const QString& text) {
    PushTrack(tr("Edit Character"), t, model.Character(t), text, &TPTSessionData::SetTrackCharacter,
              &TPTSessionData::SetCuesTrackCharacter);
}

void TEditHistory::SetTrackActor(int32_t t, const QString& text) {
    PushTrack(tr("Edit Actor"), t, model.Actor(t), text, &TPTSessionData::SetTrackActor,
              &TPTSessionData::SetCuesTrackActor);
}

void TEditHistory::SetTrackTag(int32_t t, const QString& text) {
    PushTrack(tr("Edit ADR Tag"), t, model.Tag(t), TrimControl(text), &TPTSessionData::SetTrackTag,
              &TPTSessionData::SetCuesTrackTag);
}

void TEditHistory::SetTrackETA(int32_t t, const QString& text) {
    const int16_t old = model.ETA(t);
    Push(
        tr("Edit ETA"),
        [=, this](bool redo, bool first) {
            model.SetTrackETA(t, redo ? text : QString::number(old));
            if (!first) Q_EMIT TrackChanged(t);
        },
        [=, this] { return model.ETA(t) == old; });
}

void TEditHistory::ChangeNumbering(const QString& text, const std::function<void()>& change) {
    const TNumberingState before = model.NumberingState();
    change();
    const TNumberingState after = model.NumberingState();
    Push(text, [=, this](bool redo, bool first) {
        if (!first) model.SetNumberingState(redo ? after : before);
        Q_EMIT SessionChanged();
    });
}
