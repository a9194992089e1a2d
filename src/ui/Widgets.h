#pragma once
// Small helpers every window uses to name its controls for tests and assistive tools.

#include <QAbstractButton>
#include <QFont>
#include <QString>
#include <QWidget>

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

// Font sizes are given in the points of the windows' design, which are logical pixels on every platform
// (as window and column sizes are).
inline void SetFontPoints(QWidget* widget, qreal points) {
    QFont f = widget->font();
    f.setPixelSize(qRound(points));
    widget->setFont(f);
}
