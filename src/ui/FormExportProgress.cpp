#include "FormExportProgress.h"

#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTextBlock>
#include <QVBoxLayout>

Texportprogressform::Texportprogressform(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("exportprogressform"));
    setAttribute(Qt::WA_DeleteOnClose);
    setStyleSheet(QStringLiteral("background: #3F3F3F; color: #F5F5F5;"));
    messages = new QPlainTextEdit(this);
    messages->setObjectName(QStringLiteral("messages"));
    messages->setAccessibleName(QStringLiteral("messages"));
    messages->setReadOnly(true);
    messages->setFrameStyle(QFrame::NoFrame);
    messages->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    QFont f = messages->font();
    f.setPointSizeF(12.5);
    messages->setFont(f);
    indicator = new QProgressBar(this);
    indicator->setObjectName(QStringLiteral("indicator"));
    indicator->setAccessibleName(QStringLiteral("indicator"));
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
    messages->appendPlainText(text);
    // Centred lines, as the list of a step-by-step run reads best.
    QTextCursor c = messages->textCursor();
    c.select(QTextCursor::Document);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    c.mergeBlockFormat(centred);
}

void Texportprogressform::SetMessages(const QStringList& lines) {
    messages->clear();
    for (const QString& l : lines)
        AddMessage(l);
}

QStringList Texportprogressform::Messages() const {
    return messages->toPlainText().split(u'\n', Qt::SkipEmptyParts);
}

void Texportprogressform::ShowIndicator() {
    indicator->show();
}

void Texportprogressform::ShowCentred(int width, int height) {
    resize(width, height);
    if (QWidget* owner = parentWidget()) {
        const QRect g = owner->frameGeometry();
        move(g.center() - QPoint(width / 2, height / 2));
    }
    show();
    raise();
}
