// Every window read as an assistive client reads it: the platform bridge (AT-SPI, NSAccessibility)
// serves the interfaces QAccessible gives in process, so walking those, with the windows shown, is
// what a screen reader hears.
#include "FormExportProgress.h"
#include "FormPreferences.h"
#include "UiFixture.h"
#include "Widgets.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

#include <map>

namespace {

// What a client reads of one control.
struct TReading {
    QAccessible::Role Role = QAccessible::NoRole;
    QString Name, Value;
};

struct TWalk {
    QStringList Faults;
    std::map<QString, TReading> Readings; // by objectName
};

QString Label(QWidget* w) {
    return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
}

// A caption as a name: without its mnemonic and its closing colon.
QString CaptionName(QString text) {
    text.remove(u'&');
    text = text.trimmed();
    if (text.endsWith(u':')) text.chop(1);
    return text.trimmed();
}

// The controls with a value of their own; their parts (a spin box's line edit, a combo box's list)
// are not separate controls.
bool IsField(const QWidget* w) {
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
           qobject_cast<const QTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QComboBox*>(w) ||
           (qobject_cast<const QAbstractButton*>(w) && static_cast<const QAbstractButton*>(w)->isCheckable());
}

bool InsideAControl(const QWidget* w, const QWidget* window) {
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (qobject_cast<const QAbstractItemView*>(p) || qobject_cast<const QComboBox*>(p) ||
            qobject_cast<const QAbstractSpinBox*>(p))
            return true;
    return false;
}

// The role a field must read as, and the value it holds as its widget shows it.
std::pair<QAccessible::Role, QString> Expected(const QWidget* w) {
    if (auto* e = qobject_cast<const QLineEdit*>(w)) return {QAccessible::EditableText, e->text()};
    if (auto* e = qobject_cast<const QPlainTextEdit*>(w))
        return {QAccessible::EditableText, e->toPlainText()};
    if (auto* e = qobject_cast<const QTextEdit*>(w)) return {QAccessible::EditableText, e->toPlainText()};
    if (auto* s = qobject_cast<const QAbstractSpinBox*>(w)) return {QAccessible::SpinBox, s->text()};
    if (auto* c = qobject_cast<const QComboBox*>(w)) return {QAccessible::ComboBox, c->currentText()};
    auto* b = static_cast<const QAbstractButton*>(w);
    return {qobject_cast<const QRadioButton*>(w) ? QAccessible::RadioButton : QAccessible::CheckBox,
            b->isChecked() ? QStringLiteral("checked") : QStringLiteral("unchecked")};
}

// The value as the client reads it: a text field through its text interface, a check box by its state.
QString ReadValue(QAccessibleInterface* iface) {
    switch (iface->role()) {
    case QAccessible::EditableText:
        if (QAccessibleTextInterface* text = iface->textInterface())
            return text->text(0, text->characterCount());
        return QStringLiteral("(no text interface)");
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
        return iface->state().checked ? QStringLiteral("checked") : QStringLiteral("unchecked");
    case QAccessible::StaticText:
        return iface->text(QAccessible::Name);
    default:
        return iface->text(QAccessible::Value);
    }
}

void CheckField(QWidget* w, QAccessibleInterface* iface, QWidget* window, TWalk& walk) {
    const auto [role, value] = Expected(w);
    const QString read = ReadValue(iface);
    if (iface->role() != role)
        walk.Faults
            << QStringLiteral("%1 reads as role %2, not %3").arg(Label(w)).arg(iface->role()).arg(role);
    if (read != value)
        walk.Faults << QStringLiteral("%1 reads the value \"%2\", not \"%3\"").arg(Label(w), read, value);
    if (role == QAccessible::EditableText && !iface->state().readOnly && !iface->editableTextInterface())
        walk.Faults << QStringLiteral("%1 cannot be typed in").arg(Label(w));
    // Its label as the client is told of it: a label whose buddy it is. On Unix Qt answers a combo
    // box's value as its name, and clients announce it by that label.
    QString label;
    for (const auto& [other, relation] : iface->relations(QAccessible::Label))
        if (qobject_cast<QLabel*>(other->object())) label = CaptionName(other->text(QAccessible::Name));
    const QString name =
        role == QAccessible::ComboBox && !label.isEmpty() ? label : iface->text(QAccessible::Name);
    if (name.isEmpty() || name == w->objectName())
        walk.Faults << QStringLiteral("%1 has no name").arg(Label(w));
    if (auto* b = qobject_cast<QAbstractButton*>(w); b && name != CaptionName(b->text()))
        walk.Faults << QStringLiteral("%1 reads \"%2\", not its text \"%3\"").arg(Label(w), name, b->text());
    if (!label.isEmpty() && CaptionName(name) != label)
        walk.Faults << QStringLiteral("%1 reads \"%2\", not its label \"%3\"").arg(Label(w), name, label);
    if (label.isEmpty() && !qobject_cast<QAbstractButton*>(w))
        for (QLabel* l : window->findChildren<QLabel*>())
            if (l->isVisibleTo(window) && CaptionName(l->text()) == CaptionName(w->accessibleName()))
                walk.Faults
                    << QStringLiteral("%1: the caption \"%2\" is not its label").arg(Label(w), l->text());
    walk.Readings[w->objectName()] = {iface->role(), CaptionName(name), read};
}

void CheckLabel(QLabel* l, QAccessibleInterface* iface, TWalk& walk) {
    QString shown = l->text();
    if (shown.isEmpty()) return; // an image, or a value not set yet
    if (l->buddy()) shown.remove(u'&');
    if (iface->role() != QAccessible::StaticText || iface->text(QAccessible::Name) != shown)
        walk.Faults << QStringLiteral("label %1 reads \"%2\" (role %3), not \"%4\"")
                           .arg(Label(l), iface->text(QAccessible::Name))
                           .arg(iface->role())
                           .arg(shown);
    if (!l->objectName().isEmpty())
        walk.Readings[l->objectName()] = {iface->role(), iface->text(QAccessible::Name), shown};
}

void Visit(QAccessibleInterface* iface, QWidget* window, TWalk& walk, QSet<QWidget*>& reached) {
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface* child = iface->child(i);
        if (!child) {
            walk.Faults
                << QStringLiteral("a child of %1 has no interface").arg(iface->text(QAccessible::Name));
            continue;
        }
        auto* w = qobject_cast<QWidget*>(child->object());
        if (!w) continue; // a cell, a tab, a list item: parts of the control above
        reached.insert(w);
        if (child->role() == QAccessible::Window || child->role() == QAccessible::Dialog)
            walk.Faults << QStringLiteral("%1 reads as a window").arg(Label(w));
        if (IsField(w)) {
            CheckField(w, child, window, walk);
        } else if (auto* l = qobject_cast<QLabel*>(w)) {
            CheckLabel(l, child, walk);
        } else if ((qobject_cast<QAbstractButton*>(w) && w->isEnabled()) ||
                   qobject_cast<QAbstractItemView*>(w)) {
            if (child->text(QAccessible::Name).isEmpty())
                walk.Faults << QStringLiteral("%1 has no name").arg(Label(w));
        }
        if (!IsField(w) && !qobject_cast<QAbstractItemView*>(w)) Visit(child, window, walk, reached);
    }
}

// Walks the window's accessible tree from the window down, as a client does: every field reads as
// what it is (editable text, spin box, combo box, check box) with its label's text as its name and
// its value readable, every label reads what it shows, nothing inside reads as a window, and every
// control shown is reached.
TWalk WalkWindow(QWidget* window) {
    TWalk walk;
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(window);
    if (!root) {
        walk.Faults << QStringLiteral("the window has no interface");
        return walk;
    }
    QSet<QWidget*> reached;
    Visit(root, window, walk, reached);
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->window() != window || !w->isVisibleTo(window) || InsideAControl(w, window)) continue;
        if ((IsField(w) || qobject_cast<QLabel*>(w)) && !reached.contains(w))
            walk.Faults << QStringLiteral("%1 is not reached from the window").arg(Label(w));
    }
    return walk;
}

class Accessibility : public TWindowTest {
  protected:
    void SetUp() override {
        TWindowTest::SetUp();
        Main().Dialogs.ChooseVersionFile = [](QWidget*, const QString&, const QString&) {
            return ExampleSession;
        };
        Main().OpenSessionFile(ExampleSession);
        Main().TrackGrid->setFocus();
        QTest::keyClick(Main().TrackGrid, Qt::Key_Down); // a track for the cue window
        Press(Qt::CTRL | Qt::Key_A);                     // every track, for the check
        WaitForActions();
    }
    // A shortcut as the keyboard sends it to the main window.
    void Press(QKeyCombination key) {
        Main().activateWindow();
        QApplication::setActiveWindow(&Main());
        QTest::keyClick(&Main(), key.key(), key.keyboardModifiers());
    }
    // Types a value into every empty text field, so each has one to read.
    void FillEmptyFields(QWidget* window) {
        for (QLineEdit* e : window->findChildren<QLineEdit*>())
            if (e->text().isEmpty() && e->isVisibleTo(window) && e->isEnabled() && !e->isReadOnly() &&
                !InsideAControl(e, window))
                QTest::keyClicks(e, QStringLiteral("7"));
    }
    // Walks the window and remembers what was read; each window once.
    void Walk(QWidget* window, const QString& page = {}) {
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window)) << window->objectName().toStdString();
        FillEmptyFields(window);
        const QString key = window->objectName() + (page.isEmpty() ? QString() : u'/' + page);
        walked << key;
        const TWalk walk = WalkWindow(window);
        EXPECT_EQ(walk.Faults, QStringList()) << key.toStdString();
        for (const auto& [name, reading] : walk.Readings)
            readings[window->objectName() + u'.' + name] = reading;
    }
    // A modal window: walked from the event loop while it is open, then closed with Escape.
    void WalkModal(QKeyCombination key, const std::function<void(QWidget*)>& walk) {
        bool seen = false;
        OnNextModal([&](QWidget* w) {
            seen = true;
            walk(w);
            QTest::keyClick(w, Qt::Key_Escape);
        });
        Press(key);
        EXPECT_TRUE(seen) << QKeySequence(key).toString().toStdString();
    }
    QStringList walked;
    std::map<QString, TReading> readings;
};

// Qt keeps the first interface it gives a widget: a field named while it has no parent yet must not
// be answered as a window.
TEST(AccessibleWindows, AFieldNamedBeforeItIsLaidOutReadsAsAField) {
    QWidget window;
    NameWindow(&window, "window", QStringLiteral("Window"));
    auto* edit = Named(new QLineEdit, "edit", QStringLiteral("Note"));
    auto* list = Named(new QComboBox, "list", QStringLiteral("Priority"));
    QAccessible::queryAccessibleInterface(edit); // as an event on the name change asks, when a client listens
    QAccessible::queryAccessibleInterface(list);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(Caption(QStringLiteral("Note"), edit));
    layout->addWidget(edit);
    layout->addWidget(Caption(QStringLiteral("Priority"), list));
    layout->addWidget(list);
    edit->setText(QStringLiteral("quiet"));
    list->addItem(QStringLiteral("NONE"));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&window)->role(), QAccessible::Window);
    const TWalk walk = WalkWindow(&window);
    EXPECT_EQ(walk.Faults, QStringList());
    ASSERT_EQ(walk.Readings.count("edit"), 1u);
    EXPECT_EQ(walk.Readings.at("edit").Role, QAccessible::EditableText);
    EXPECT_EQ(walk.Readings.at("edit").Name, "Note");
    EXPECT_EQ(walk.Readings.at("edit").Value, "quiet");
    ASSERT_EQ(walk.Readings.count("list"), 1u);
    EXPECT_EQ(walk.Readings.at("list").Role, QAccessible::ComboBox);
    EXPECT_EQ(walk.Readings.at("list").Name, "Priority");
}

TEST_F(Accessibility, EveryWindowReadsToAClientAsWhatItShows) {
    Walk(&Main());
    QString shownCharacter;
    const QList<std::pair<QKeyCombination, const char*>> windowsByKey = {
        {Qt::CTRL | Qt::Key_1, "CuesForm"},
        {Qt::CTRL | Qt::Key_2, "ScenesForm"},
        {Qt::CTRL | Qt::Key_3, "ControlForm"},
        {Qt::CTRL | Qt::Key_K, "checkform"},
        {QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_D), "changesform"}};
    for (const auto& [key, name] : windowsByKey) {
        Press(key);
        QWidget* window = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == name && w->isVisible()) window = w;
            return window != nullptr;
        })) << name;
        Walk(window);
        if (window == windows.Cues) shownCharacter = Session().Character(windows.Cues->ShownTrack());
    }
    WalkModal(Qt::CTRL | Qt::Key_4, [&](QWidget* w) { Walk(w); });
    WalkModal(Qt::CTRL | Qt::Key_P, [&](QWidget* w) {
        auto* tabs = w->findChild<QTabWidget*>("tabs");
        ASSERT_NE(tabs, nullptr);
        tabs->tabBar()->setFocus();
        tabs->setCurrentIndex(0);
        for (int page = 0; page < tabs->count(); ++page) {
            if (page > 0) QTest::keyClick(tabs->tabBar(), Qt::Key_Right);
            ASSERT_EQ(tabs->currentIndex(), page);
            Walk(w, tabs->tabText(page));
        }
    });
    openAnswer = WriteFile(tmp.path(), "list.csv", "Who,TC In,Line\nBob,01:00:10:00,Where were you\n");
    WalkModal(Qt::CTRL | Qt::Key_O, [&](QWidget* w) { Walk(w); });

    Texportprogressform progress(&Main(), QStringLiteral("Exporting"));
    progress.AddMessage(QStringLiteral("Writing PDF files"));
    progress.ShowIndicator();
    progress.ShowCentred(400, 200);
    Walk(&progress);

    EXPECT_EQ(walked, QStringList({"MainForm", "CuesForm", "ScenesForm", "ControlForm", "checkform",
                                   "changesform", "errorform", "preferencesform/Export",
                                   "preferencesform/Import", "preferencesform/Reasons",
                                   "preferencesform/Sorting / Numbering", "preferencesform/Filtering",
                                   "preferencesform/Text / Excel", "preferencesform/MIDI",
                                   "preferencesform/Branding", "ImportExcelForm", "exportprogressform"}));

    // The fields a screen reader lost: text fields and lists by their labels, with their values.
    const QList<std::tuple<QString, QAccessible::Role, QString>> fields = {
        {"CuesForm.characteredit", QAccessible::EditableText, "Character / Track"},
        {"CuesForm.actoredit", QAccessible::EditableText, "Actor"},
        {"CuesForm.ADRTagcodeedit", QAccessible::EditableText, "ADR Tag"},
        {"ControlForm.adrnoteedit", QAccessible::EditableText, "Note"},
        {"ControlForm.adrflagedit", QAccessible::EditableText, "Flag"},
        {"ControlForm.adrsceneedit", QAccessible::EditableText, "Scene"},
        {"ControlForm.adrcustomcuenumberedit", QAccessible::EditableText, "Custom Cue Number"},
        {"ControlForm.prioritycombobox", QAccessible::ComboBox, "Priority"},
        {"ControlForm.etaoverridecombobox", QAccessible::ComboBox, "ETA Override"},
        {"ControlForm.customreason", QAccessible::EditableText, "Custom reason (unique clip by clip reason)"},
        {"MainForm.titleedit", QAccessible::EditableText, "Title"},
    };
    for (const auto& [field, role, name] : fields) {
        SCOPED_TRACE(field.toStdString());
        ASSERT_EQ(readings.count(field), 1u);
        const TReading& r = readings[field];
        EXPECT_EQ(r.Role, role);
        EXPECT_EQ(r.Name, name);
        EXPECT_FALSE(r.Value.isEmpty());
    }
    EXPECT_EQ(readings["CuesForm.characteredit"].Value, shownCharacter);
    EXPECT_EQ(readings["ControlForm.adrnoteedit"].Value, "7");
    EXPECT_EQ(readings["ControlForm.prioritycombobox"].Value, "NONE");
}

} // namespace
