#pragma once
// A grid cell edited by a drop-down list of fixed texts.

#include <QComboBox>
#include <QStringList>
#include <QStyledItemDelegate>

class TChoiceDelegate : public QStyledItemDelegate {
  public:
    // commitOnChoice: a choice is committed and the list closed at once, without Return.
    TChoiceDelegate(const QStringList& choices, const QString& editorName, const QString& accessibleName,
                    bool commitOnChoice, QObject* parent)
        : QStyledItemDelegate(parent), choices(choices), editorName(editorName),
          accessibleName(accessibleName), commitOnChoice(commitOnChoice) {}

    // "" and the numbers 1 .. last.
    static QStringList EmptyAndNumbers(int last) {
        QStringList list{QString()};
        for (int i = 1; i <= last; ++i)
            list.append(QString::number(i));
        return list;
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* box = new QComboBox(parent);
        box->setObjectName(editorName);
        box->setAccessibleName(accessibleName);
        box->addItems(choices);
        if (commitOnChoice) {
            auto* self = const_cast<TChoiceDelegate*>(this);
            connect(box, &QComboBox::activated, self, [self, box] {
                Q_EMIT self->commitData(box);
                Q_EMIT self->closeEditor(box);
            });
        }
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        auto* box = static_cast<QComboBox*>(editor);
        const int i = box->findText(index.data(Qt::EditRole).toString());
        box->setCurrentIndex(i < 0 ? 0 : i);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        model->setData(index, static_cast<QComboBox*>(editor)->currentText(), Qt::EditRole);
    }

  private:
    QStringList choices;
    QString editorName, accessibleName;
    bool commitOnChoice;
};
