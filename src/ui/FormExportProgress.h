#pragma once
// The small progress window of loads and exports: a list of steps and a busy indicator.

#include <QWidget>

class QTextEdit;
class QProgressBar;

class Texportprogressform : public QWidget {
    Q_OBJECT
  public:
    // Centred on the owner, borderless and above it; freed when closed. title: what it shows the
    // progress of ("Loading", "Exporting").
    Texportprogressform(QWidget* owner, const QString& title);

    void AddMessage(const QString& text);
    void SetMessages(const QStringList& lines);
    QStringList Messages() const;
    void ShowIndicator();
    // Shows the window centred on its owner at the given size.
    void ShowCentred(int width, int height);

  private:
    QTextEdit* messages;
    QProgressBar* indicator;
};
