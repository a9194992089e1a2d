#pragma once
// The problems window: the problems of the last import or of a restored backup.

#include <QDialog>

class TPTSessionData;
class QTableWidget;

class Terrorform : public QDialog {
    Q_OBJECT
  public:
    Terrorform(const TPTSessionData& session, QWidget* owner);
    // Rebuilds the list from the model.
    void RefreshErrors();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    const TPTSessionData& session;
    QTableWidget* list;
};
