#pragma once
// The scenes window: the scenes the loader took from the session's scenes track.

#include <QWidget>

class TPTSessionData;
class QLabel;
class QTableWidget;

class TScenesForm : public QWidget {
    Q_OBJECT
  public:
    TScenesForm(TPTSessionData& session, QWidget* owner);
    // Re-reads the scene list from the model.
    void RefreshScenes();

  private:
    TPTSessionData& session;
    QTableWidget* grid;
    QLabel* countLabel;
};
