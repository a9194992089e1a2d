// The style sheet's state indicators (ticks, selections, the focus frame) against what surrounds them:
// at least 3:1, as WCAG 2.1 asks of interface parts.
#include "Style.h"
#include "UiRules.h"

#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>
#include <map>

namespace {

using TRules = std::map<QString, std::map<QString, QString>>;

// selector -> property -> value, each selector of a group on its own.
TRules ParseSheet(const QString& sheet) {
    TRules rules;
    static const QRegularExpression rule(QStringLiteral(R"(([^{}]+)\{([^}]*)\})"));
    for (const QRegularExpressionMatch& m : rule.globalMatch(sheet)) {
        for (const QString& selector : m.captured(1).split(u',')) {
            for (const QString& declaration : m.captured(2).split(u';')) {
                const qsizetype colon = declaration.indexOf(u':');
                if (colon < 0) continue;
                rules[selector.simplified()][declaration.left(colon).trimmed()] =
                    declaration.mid(colon + 1).trimmed();
            }
        }
    }
    return rules;
}

class StyleSheet : public testing::Test {
  protected:
    // The colour a selector gives a property: from the property itself or a shorthand of it, else
    // from the selector without its last state (":checked" shows on top of the plain indicator).
    QColor Colour(QString selector, const QString& property) {
        static const QRegularExpression hex(QStringLiteral("#[0-9A-Fa-f]{6}"));
        while (true) {
            const auto rule = rules.find(selector);
            if (rule != rules.end()) {
                // "border-bottom-color", then the shorthands "border-bottom" and "border".
                const QStringList parts = property.split(u'-');
                for (qsizetype n = parts.size(); n > 0; --n) {
                    const auto value = rule->second.find(parts.mid(0, n).join(u'-'));
                    if (value == rule->second.end()) continue;
                    const QRegularExpressionMatch m = hex.match(value->second);
                    if (m.hasMatch()) return QColor(m.captured());
                }
            }
            const qsizetype state = selector.lastIndexOf(u':');
            if (state <= 0 || selector[state - 1] == u':') break;
            selector.truncate(state);
        }
        ADD_FAILURE() << "no " << property.toStdString() << " for " << selector.toStdString();
        return {};
    }
    // The colour of a mark image: its most opaque pixel.
    static QColor MarkColour(const QString& path) {
        const QImage image(path);
        EXPECT_FALSE(image.isNull()) << path.toStdString();
        QColor best(Qt::transparent);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).alpha() > best.alpha()) best = image.pixelColor(x, y);
        EXPECT_EQ(best.alpha(), 255) << path.toStdString();
        best.setAlpha(255);
        return best;
    }

    TRules rules = ParseSheet(WindowStyleSheet());
};

TEST_F(StyleSheet, EveryStateIndicatorStandsOutByThreeToOne) {
    const QString window = "TMainForm";
    const struct {
        QString indicator, property, ground, groundProperty;
    } pairs[] = {
        // Check boxes and radio buttons on the window: the box, its checked fill, both against the unchecked
        // box.
        {"QCheckBox::indicator", "border-color", window, "background"},
        {"QCheckBox::indicator:checked", "background", window, "background"},
        {"QCheckBox::indicator:checked", "background", "QCheckBox::indicator", "background"},
        {"QRadioButton::indicator", "border-color", window, "background"},
        {"QRadioButton::indicator:checked", "background", window, "background"},
        {"QRadioButton::indicator:checked", "background", "QRadioButton::indicator", "background"},
        // Check boxes in grids and lists.
        {"QAbstractItemView::indicator", "border-color", "QTableView", "background"},
        {"QAbstractItemView::indicator:checked", "background", "QTableView", "background"},
        {"QAbstractItemView::indicator:checked", "background", "QAbstractItemView::indicator", "background"},
        // Selected cells and list entries.
        {"QTableView", "selection-background-color", "QTableView", "background"},
        {"QListView", "selection-background-color", "QListView", "background"},
        {"QComboBox QAbstractItemView", "selection-background-color", "QComboBox QAbstractItemView",
         "background"},
        // The entry of the menu bar or a menu that Return would choose.
        {"QMenuBar::item:selected", "background", "QMenuBar", "background"},
        {"QMenu::item:selected", "background", "QMenu", "background"},
        // The selected tab's underline against the tab and against an unselected tab's.
        {"QTabBar::tab:selected", "border-bottom-color", "QTabBar::tab:selected", "background"},
        {"QTabBar::tab:selected", "border-bottom-color", "QTabBar::tab", "border-bottom-color"},
        // The focus frame against the control it frames and the ground around it.
        {"QTabBar::tab:focus", "border-color", window, "background"},
        {"QCheckBox::indicator:focus", "border-color", window, "background"},
        {"QRadioButton::indicator:focus", "border-color", window, "background"},
        {"QPushButton:focus", "border-color", "QPushButton", "background"},
        {"QPushButton:focus", "border-color", window, "background"},
        {"QLineEdit:focus", "border-color", "QLineEdit", "border-color"},
        {"QLineEdit:focus", "border-color", window, "background"},
        {"QComboBox:focus", "border-color", "QComboBox", "border-color"},
        {"QSpinBox:focus", "border-color", "QSpinBox", "border-color"},
        {"QDoubleSpinBox:focus", "border-color", "QDoubleSpinBox", "border-color"},
        {"QTimeEdit:focus", "border-color", "QTimeEdit", "border-color"},
        {"QPlainTextEdit:focus", "border-color", "QPlainTextEdit", "border-color"},
        {"QTableView:focus", "border-color", window, "background"},
        {"QListView:focus", "border-color", window, "background"},
    };
    QSet<QString> checked;
    for (const auto& p : pairs) {
        const QColor a = Colour(p.indicator, p.property), b = Colour(p.ground, p.groundProperty);
        EXPECT_GE(ContrastRatio(a, b), 3.0)
            << p.indicator.toStdString() << " " << a.name().toStdString() << " on " << p.ground.toStdString()
            << " " << b.name().toStdString();
        checked << p.indicator;
    }
    // A state rule added later gets a line above.
    for (const auto& [selector, properties] : rules) {
        const bool state = selector.contains(":checked") || selector.contains(":selected") ||
                           selector.contains(":focus") || selector.contains("::indicator");
        if (state && !selector.contains(":disabled"))
            EXPECT_TRUE(checked.contains(selector)) << selector.toStdString() << " has no contrast check";
    }
    // Selected text is read on the selection colour.
    EXPECT_GE(ContrastRatio(Colour("QTableView", "selection-color"),
                            Colour("QTableView", "selection-background-color")),
              4.5);
}

TEST_F(StyleSheet, TickAndDotAreDrawnDarkOnTheCheckedFill) {
    const struct {
        QString image, selector;
    } marks[] = {
        {":/ui/check.png", "QCheckBox::indicator:checked"},
        {":/ui/check@2x.png", "QCheckBox::indicator:checked"},
        {":/ui/check.png", "QAbstractItemView::indicator:checked"},
        {":/ui/radio.png", "QRadioButton::indicator:checked"},
        {":/ui/radio@2x.png", "QRadioButton::indicator:checked"},
    };
    for (const auto& m : marks) {
        EXPECT_TRUE(rules[m.selector]["image"].contains(QString(m.image).remove("@2x")))
            << m.selector.toStdString();
        EXPECT_GE(ContrastRatio(MarkColour(m.image), Colour(m.selector, "background")), 3.0)
            << m.image.toStdString();
    }
}

} // namespace
