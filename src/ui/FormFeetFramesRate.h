#pragma once
// The question a session-info text in Feet+Frames needs answered: the session's Feet+Frames rate,
// a Pro Tools session setting the export does not carry.

#include <QDialog>
#include <QString>
#include <optional>

class QButtonGroup;
class QPushButton;

class TFeetFramesRateForm : public QDialog {
  public:
    // rate: the one offered first (the last one given), or none.
    TFeetFramesRateForm(QWidget* owner, const QString& fileName, std::optional<double> rate);
    // The rate chosen; none until one is.
    std::optional<double> Rate() const;

  private:
    QButtonGroup* rates;
    QPushButton* okbutton;
};

// Asks modally, offering the preference "Feet+Frames Rate" first; the rate chosen is stored there.
// None when the user cancels.
std::optional<double> AskFeetFramesRate(QWidget* owner, const QString& fileName);
