#include "Style.h"

namespace {
// Ground #3F3F3F, fields #2E2E2E, grids #333333. Ticks and selected tabs are aquamarine #7FFFD4 (the tick
// itself is drawn dark on it), the keyboard focus is gold #FFD700, selected cells #5B9BD5 with black text.
const char* const Sheet = R"(
TMainForm, QDialog, TScenesForm, TCuesForm, TControlForm { background: #3F3F3F; }
QTabWidget > QStackedWidget > QWidget { background: #3F3F3F; }
QTabWidget::pane { border: 1px solid #5A5A5A; }
QTabBar::tab { background: #505050; color: #F5F5F5; padding: 4px 10px 2px 10px; border: 1px solid #3F3F3F;
               border-bottom: 3px solid #505050; }
QTabBar::tab:selected { background: #707070; border-bottom-color: #7FFFD4; }
QTabBar::tab:focus { border-color: #FFD700; }
QLabel, QCheckBox, QRadioButton, QGroupBox { color: #F5F5F5; }
QCheckBox:disabled, QLabel:disabled { color: #8A8A8A; }
QCheckBox::indicator, QRadioButton::indicator, QAbstractItemView::indicator {
    width: 12px; height: 12px; margin: 1px; border: 1px solid #B0B0B0; background: #2E2E2E; }
QCheckBox::indicator, QAbstractItemView::indicator { border-radius: 2px; }
QRadioButton::indicator { border-radius: 7px; }
QCheckBox::indicator:checked, QAbstractItemView::indicator:checked {
    background: #7FFFD4; border-color: #7FFFD4; image: url(:/ui/check.png); }
QRadioButton::indicator:checked { background: #7FFFD4; border-color: #7FFFD4; image: url(:/ui/radio.png); }
QCheckBox::indicator:focus, QRadioButton::indicator:focus { margin: 0px; border: 2px solid #FFD700; }
QCheckBox::indicator:disabled, QRadioButton::indicator:disabled { border-color: #6A6A6A; }
QLineEdit, QComboBox, QSpinBox, QDoubleSpinBox, QTimeEdit, QPlainTextEdit {
    background: #2E2E2E; color: #F5F5F5; border: 1px solid #5A5A5A; padding: 1px 3px; }
QLineEdit:focus, QComboBox:focus, QSpinBox:focus, QDoubleSpinBox:focus, QTimeEdit:focus,
QPlainTextEdit:focus { border-color: #FFD700; }
QLineEdit:disabled, QComboBox:disabled, QSpinBox:disabled { color: #8A8A8A; }
QComboBox QAbstractItemView { background: #2E2E2E; color: #F5F5F5; selection-background-color: #5B9BD5;
                              selection-color: #000000; }
QTableView, QListView { background: #333333; color: #F5F5F5; gridline-color: #555555; border: 1px solid #5A5A5A;
                        selection-background-color: #5B9BD5; selection-color: #000000; }
QTableView:focus, QListView:focus { border-color: #FFD700; }
QHeaderView { background: #505050; }
QHeaderView::section { background: #505050; color: #F5F5F5; border: none; border-right: 1px solid #3F3F3F;
                       padding: 2px; }
QMenuBar { background: #3F3F3F; color: #F5F5F5; }
QMenuBar::item:selected, QMenu::item:selected { background: #5B9BD5; color: #000000; }
QMenu { background: #2E2E2E; color: #F5F5F5; border: 1px solid #5A5A5A; }
QMenu::item { padding: 3px 20px; }
QMenu::item:disabled { color: #8A8A8A; }
QMenu::separator { height: 1px; background: #5A5A5A; margin: 3px 6px; }
QPushButton { background: #5A5A5A; color: #F5F5F5; border: 1px solid #6E6E6E; border-radius: 3px;
              padding: 3px 8px; }
QPushButton:focus { border: 2px solid #FFD700; padding: 2px 7px; }
QPushButton:disabled { color: #8A8A8A; background: #4A4A4A; }
QPushButton:pressed { background: #6A6A6A; }
QPushButton[stylename="buttonstylegreen"] { background: #2E7D32; }
QPushButton[stylename="buttonstylered"] { background: #B22222; }
QPushButton[stylename="buttonstyleorange"] { background: #D9822B; }
)";
} // namespace

QString WindowStyleSheet() {
    return QString::fromUtf8(Sheet);
}
