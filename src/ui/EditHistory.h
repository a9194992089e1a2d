#pragma once
// Undo and redo of the edits made in the track grid and the cue window. Every edit is a
// command that swaps the old and the new value through the model's own setter, so undo and
// redo fire the same model events as the user's edit.

#include "PTSession.h"

#include <QObject>
#include <QUndoStack>
#include <QWidget>
#include <functional>
#include <utility>

class QAction;

class TEditHistory : public QObject {
    Q_OBJECT
  public:
    explicit TEditHistory(TPTSessionData& model, QObject* parent = nullptr);

    QUndoStack& Stack() { return stack; }
    // Undo and Redo with the standard shortcuts, owned by the main window and working in every window of
    // the application: one action per shortcut, or Qt finds two and runs neither.
    std::pair<QAction*, QAction*> AddUndoActions(QWidget* mainWindow);
    // After an open: nothing to undo, and the state counts as unmodified.
    void Reset();
    // After restoring edits that were never saved: nothing to undo, and no state counts as
    // saved, so the model stays modified until a backup is written.
    void MarkUnsaved();
    // An edit the stack does not hold (the production fields): the model stays modified, whatever
    // undo does, until the session is saved or another is opened.
    void NoteUnrecordedEdit();
    // The model was written (backup, export): unrecorded edits are saved with it.
    void NoteSaved() { unrecorded = false; }

    // Clip edits (cue window and track grid).
    void SetClipName(int32_t t, int32_t c, const QString& value);
    void SetClipNote(int32_t t, int32_t c, const QString& value);
    void SetClipFlag(int32_t t, int32_t c, const QString& value);
    void SetClipPriority(int32_t t, int32_t c, int16_t value);
    void SetClipAdd(int32_t t, int32_t c, bool value);
    void SetClipTBW(int32_t t, int32_t c, bool value);

    // Track edits in the cue-window form (fires OnCues...) and the main-window form (OnMain...).
    void SetCuesTrackCharacter(int32_t t, const QString& text);
    void SetCuesTrackActor(int32_t t, const QString& text);
    void SetCuesTrackTag(int32_t t, const QString& text);
    void SetTrackCharacter(int32_t t, const QString& text);
    void SetTrackActor(int32_t t, const QString& text);
    void SetTrackTag(int32_t t, const QString& text);
    void SetTrackETA(int32_t t, const QString& text);

    // A change of many fields at once (keeping the numbers of another version): runs change and
    // records the tracks before and after it.
    void ChangeNumbering(const QString& text, const std::function<void()>& change);

  Q_SIGNALS:
    // A clip field changed by undo or redo that no model event reports.
    void ClipChanged(int track, int clip);
    // A track field changed by undo or redo; the main-window events carry no track index.
    void TrackChanged(int track);
    // Any field of any track may have changed (ChangeNumbering, its undo and redo).
    void SessionChanged();

  private:
    // Pushes a command; apply(redo, first) sets the new (redo) or old value.
    // unchanged, when given, tells after the first apply whether the setter ignored the edit.
    void Push(const QString& text, std::function<void(bool redo, bool first)> apply,
              std::function<bool()> unchanged = {});
    template <class Value, class Setter>
    void PushClip(const QString& text, int32_t t, int32_t c, const Value& old, const Value& value,
                  Setter setter);
    using TTrackSetter = void (TPTSessionData::*)(int32_t, const QString&);
    void PushTrack(const QString& text, int32_t t, const QString& old, const QString& value,
                   TTrackSetter userForm, TTrackSetter cuesForm);

    TPTSessionData& model;
    QUndoStack stack;
    bool unrecorded = false;
};
