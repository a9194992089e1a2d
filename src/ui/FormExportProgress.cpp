/*
 * Draws a borderless, always-on-top tool window that reports the steps of a load or export as
 * centred lines of text, with a busy bar that appears only on request. Callers add lines one at a
 * time with AddMessage or replace them all with SetMessages, and Messages reads the lines back.
 * ShowCentred sizes the window, places it over its owner and raises it. The window is deleted when
 * closed.
 */
#include "FormExportProgress.h"

#include "Widgets.h"

#include <QProgressBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

Texportprogressform::Texportprogressform(QWidget* owner, const QString& title)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    // Frameless: the title is not shown, but assistive tools read it as the window's name.
    NameWindow(this, "exportprogressform", title);
    setAttribute(Qt::WA_DeleteOnClose);
    setStyleSheet(QStringLiteral("background: #3F3F3F; color: #F5F5F5;"));
    messages = new QTextEdit(this);
    messages->setObjectName(QStringLiteral("messages"));
    messages->setAccessibleName(QStringLiteral("Steps"));
    messages->setReadOnly(true);
    messages->setFrameStyle(QFrame::NoFrame);
    messages->setLineWrapMode(QTextEdit::WidgetWidth);
    messages->setWordWrapMode(QTextOption::WordWrap);
    SetFontPoints(messages, 12.5);
    indicator = new QProgressBar(this);
    indicator->setObjectName(QStringLiteral("indicator"));
    indicator->setAccessibleName(QStringLiteral("Working"));
    // A range of 0 to 0 makes the bar run an endless busy animation instead of showing a
    // percentage. The bar stays hidden until ShowIndicator.
    indicator->setRange(0, 0); // busy
    indicator->setTextVisible(false);
    indicator->setMaximumSize(40, 12);
    indicator->hide();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(messages, 1);
    layout->addWidget(indicator, 0, Qt::AlignLeft | Qt::AlignBottom);
}

void Texportprogressform::AddMessage(const QString& text) {
    messages->append(text);
    // append adds a new paragraph at the end, so a cursor moved to End sits in that paragraph, and
    // only the line just added is centred.
    QTextCursor c(messages->document());
    c.movePosition(QTextCursor::End);
    QTextBlockFormat centred = c.blockFormat();
    centred.setAlignment(Qt::AlignHCenter);
    c.setBlockFormat(centred);
}

void Texportprogressform::SetMessages(const QStringList& lines) {
    messages->clear();
    for (const QString& l : lines)
        AddMessage(l);
}

QStringList Texportprogressform::Messages() const {
    // The paragraphs come back separated by newlines. Empty parts are skipped, so a blank message
    // is not returned.
    return messages->toPlainText().split(u'\n', Qt::SkipEmptyParts);
}

void Texportprogressform::ShowIndicator() {
    indicator->show();
}

void Texportprogressform::ShowCentred(int width, int height) {
    resize(width, height);
    if (QWidget* owner = parentWidget()) {
        const QRect g = owner->frameGeometry();
        // The owner's frame centre minus half this window's size gives its top-left. For example,
        // a centre of (500,400) and a size of 300×100 put the top-left at (350,350). With no owner
        // the window keeps the position it already has.
        move(g.center() - QPoint(width / 2, height / 2));
    }
    show();
    raise();
}
