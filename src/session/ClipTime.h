#pragma once
// A clip's time (start, end, length, fade, source time) in four bytes instead of a text: the
// label's hours, minutes, seconds and frames and whether a ';' stands before the frames, packed
// in one integer. The text comes back exactly as it was given, so whatever shows or writes it
// (windows, backup, exports) is unchanged; no rate is needed to read or write it, and a label
// the session's rate does not have stays as it was read. A text of any other shape (empty aside)
// is kept in a table shared by the whole program: no session file gives such a time, only a
// hand-edited backup can.

#include <QString>
#include <QStringBuilder>
#include <cstdint>

class TClipTime {
  public:
    TClipTime() = default;
    explicit TClipTime(const QString& text) : value(Pack(text)) {}
    TClipTime& operator=(const QString& text) {
        value = Pack(text);
        return *this;
    }

    QString Text() const;
    operator QString() const { return Text(); }
    bool isEmpty() const { return value == 0; }
    // Appends the text to `out` without making a string of its own.
    void AppendTo(QString& out) const;
    // For QStringBuilder: the text's length, and the text written at `out` (which then points past it).
    qsizetype Size() const;
    void WriteTo(QChar*& out) const;

    friend bool operator==(TClipTime a, TClipTime b) { return a.value == b.value; }
    friend bool operator==(TClipTime a, const QString& b) { return a.Text() == b; }

  private:
    static uint32_t Pack(const QString& text);
    // A label's characters; returns their count (0 for any other value).
    qsizetype Label(char16_t (&text)[12]) const;
    uint32_t value = 0; // 0: empty; see ClipTime.cpp
};
static_assert(sizeof(TClipTime) == 4);

// Lets `a % clip.StartTC % b` build its string in one piece, as with a QString.
template <> struct QConcatenable<TClipTime> {
    using type = TClipTime;
    using ConvertTo = QString;
    enum { ExactSize = true };
    static qsizetype size(const TClipTime& t) { return t.Size(); }
    static void appendTo(const TClipTime& t, QChar*& out) { t.WriteTo(out); }
};
