#include "Widgets.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextDocument>

namespace {
const char* const PlainWindowProperty = "loopline_plainwindow";

// A window made from a plain QWidget would read as "filler" (a client area); the windows NameWindow
// marks read as windows. Only those: Qt caches the first answer for a widget, so an answer given to
// a control asked while it was still parentless (a field named before it is laid out) would make it
// read as an empty window for good.
QAccessibleInterface* PlainWindowAccessible(const QString&, QObject* object) {
    if (!object || !object->isWidgetType() || !object->property(PlainWindowProperty).toBool()) return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
}
} // namespace

QLabel* Caption(const QString& text, QWidget* field, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setBuddy(field);
    return label;
}

QLabel* ValueLabel(QLabel* label, const char* name, const QString& caption) {
    label->setObjectName(QString::fromLatin1(name));
    label->setAccessibleName(QString());
    label->setAccessibleDescription(caption);
    return label;
}

void NameWindow(QWidget* window, const char* name, const QString& title) {
    // A dialog reads as a dialog already.
    if (!qobject_cast<QDialog*>(window)) window->setProperty(PlainWindowProperty, true);
    QAccessible::installFactory(PlainWindowAccessible); // once: a second install is ignored
    window->setObjectName(QString::fromLatin1(name));
    window->setWindowTitle(title);
    window->setAccessibleName(QString());
}

namespace {
void CollectTabStops(const QLayout* layout, QList<QWidget*>& stops) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (const QLayout* inner = item->layout()) {
            CollectTabStops(inner, stops);
            continue;
        }
        QWidget* w = item->widget();
        if (!w) continue;
        if (w->focusPolicy() & Qt::TabFocus) stops.append(w);
        if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
            for (int page = 0; page < tabs->count(); ++page)
                if (const QLayout* pageLayout = tabs->widget(page)->layout())
                    CollectTabStops(pageLayout, stops);
        } else if (!(w->focusPolicy() & Qt::TabFocus) && w->layout()) {
            CollectTabStops(w->layout(), stops); // a container, such as a group box or a button bar
        }
    }
}
} // namespace

void SetTabOrderByLayout(QWidget* window) {
    QList<QWidget*> stops;
    if (window->layout()) CollectTabStops(window->layout(), stops);
    for (qsizetype i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(stops[i - 1], stops[i]);
}

void TabLeavesView(QAbstractItemView* view) {
    view->setTabKeyNavigation(false);
}

QString TypedText(const QPlainTextEdit* edit) {
    QString text = edit->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.replace(QChar::LineSeparator, u'\n');
    return text;
}

TGridView::TGridView(QWidget* parent) : QTableView(parent) {
    TabLeavesView(this);
}

bool TGridView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    if (!QTableView::edit(index, trigger, event)) return false;
    // The editor sits on the cell; a cell scrolled out of sight would hide it.
    scrollTo(index);
    return true;
}
