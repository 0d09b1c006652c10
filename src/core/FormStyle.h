#pragma once
// The common look of every window of the main program.
//
// The look of a control follows its kind and its tag: the dynamic property
// "tag" (text) that the window design sets. A control may name its kind in the
// dynamic property "controlKind" ("Threed.SSCommand", "Threed.SSPanel",
// "Threed.SSFrame", "Threed.SSOption", "Threed.SSCheck",
// "TrueOleDBGrid50.TDBGrid", "TrueDBList50.TDBList", "TrueDBList50.TDBCombo",
// "MSComctlLib.ListView", "PictureBox", ...); without it the Qt class decides:
// QLabel label (holding a picture or controls: picture box), QLineEdit or
// plain QTextEdit text box (a QTextBrowser, a rich-text QTextEdit and a
// QLineEdit with a number validator are left alone), QPushButton command
// button, QToolButton 3-D
// command button, QGroupBox frame, plain QFrame 3-D panel, QComboBox combo,
// QListWidget list (icon mode: list view), QRadioButton option, QCheckBox
// check box, QTreeView tree, QTabWidget index tab, QTableView grid (without
// grid lines: list). Only named widgets are styled (Qt's inner widgets are not).
#include <QColor>
#include <QString>

class QWidget;

namespace FormStyle {
// Colours in 0x00BBGGRR order.
constexpr unsigned int DialogGrey = 0xE0E0E0;
constexpr unsigned int HeaderBlue = 0xE49371;
constexpr unsigned int CaptionBlue = 0xC00000;
constexpr unsigned int InputYellow = 0xC0FFFF;
constexpr unsigned int GridStripe = 0xEEF4F0;
constexpr unsigned int ListStripe = 0xDEE6F0;
constexpr unsigned int PanelGrey = 0xEEECEC;
// A 0x00BBGGRR colour as a QColor.
QColor ToQColor(unsigned int bgr);
// The control kind used by ApplyFormStyle.
QString ControlKind(const QWidget* control);
}  // namespace FormStyle

// Styles the window and every control inside it. Each setting is applied on
// its own; nothing is reported.
void ApplyFormStyle(QWidget* window);
