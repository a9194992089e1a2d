#pragma once
// Small helpers every window uses to name its controls for tests and assistive tools, and to keep
// them usable from the keyboard.

#include <QAbstractButton>
#include <QFont>
#include <QString>
#include <QTableView>
#include <QWidget>

class QAbstractItemView;
class QLabel;
class QPlainTextEdit;

// Sets the control's objectName and its accessible name (its visible text or caption).
template <class W> W* Named(W* widget, const char* name, const QString& accessibleName = {}) {
    widget->setObjectName(QString::fromLatin1(name));
    QString accessible = accessibleName;
    if (accessible.isEmpty()) {
        if constexpr (std::is_base_of_v<QAbstractButton, W>) accessible = widget->text();
    }
    widget->setAccessibleName(accessible.isEmpty() ? QString::fromLatin1(name) : accessible.remove(u'&'));
    return widget;
}

// A caption. Given a field, it is the field's label (its buddy): assistive tools read the field as
// labelled by it, and a mnemonic in the text takes the focus to the field.
QLabel* Caption(const QString& text, QWidget* field = nullptr, QWidget* parent = nullptr);

// A label that shows a value: assistive tools read the value it shows now (its accessible name is
// left to follow the text) and the caption as its description.
QLabel* ValueLabel(QLabel* label, const char* name, const QString& caption);

// Names a window: its objectName, its title, and the title as the name assistive tools read (they
// follow the title when it changes). A plain widget window reads as a window, not as a filler.
void NameWindow(QWidget* window, const char* name, const QString& title);

// Tab walks the window's controls in the order of its layout (rows of a grid layout as they were
// added), through nested layouts, containers and every page of a tab widget.
void SetTabOrderByLayout(QWidget* window);

// Tab leaves a grid or list for the next control; the arrow keys move between its cells.
void TabLeavesView(QAbstractItemView* view);

// The text of a plain-text edit as typed: toPlainText() turns a non-breaking space into a plain one.
QString TypedText(const QPlainTextEdit* edit);

// A grid that Tab leaves, and that scrolls a cell into view when its editor opens (F2, typing).
class TGridView : public QTableView {
  public:
    explicit TGridView(QWidget* parent = nullptr);

  protected:
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
};

// Font sizes are given in the points of the windows' design, which are logical pixels on every platform
// (as window and column sizes are).
inline void SetFontPoints(QWidget* widget, qreal points) {
    QFont f = widget->font();
    f.setPixelSize(qRound(points));
    widget->setFont(f);
}
