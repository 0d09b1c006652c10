#include "presentations/WizardWidgets.h"

#include "imaging/ColorConversions.h"
#include "presentations/Projects.h"
#include "presentations/WizardDialogs.h"
#include "presentations/WizardLogic.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QToolButton>
#include <QVBoxLayout>

ColorField::ColorField(QWidget* parent)
    : QLineEdit(parent)
{
    setReadOnly(true);
    setBackColor(0xFFFFFF);
}

void ColorField::setBackColor(qint32 color)
{
    m_back = color;
    const QColor c = OleToQColor(color);
    setStyleSheet(QStringLiteral("QLineEdit { background-color: %1; }").arg(c.name()));
}

void ColorField::setColorValue(const QString& colorValue)
{
    setBackColor(colorValue.isEmpty() ? 0xFFFFFF : ColorFromHex(QString(colorValue)));
    tag = colorValue;
    if (colorValue.isEmpty())
        setText(QStringLiteral("No color"));
}

void ColorField::resetColorValue(const QString& colorValue)
{
    setBackColor(ColorFromHex(QString(colorValue)));
    tag.clear();
    setText(QStringLiteral("No Color"));
}

void ColorField::takePickedColor(qint32 color, bool clearText)
{
    if (clearText)
        setText(QString());
    setBackColor(color);
    tag = ColorToHtml(color);
}

FontFormatField::FontFormatField(QWidget* parent)
    : QLineEdit(parent)
{
    setReadOnly(true);
}

void FontFormatField::setFormat(const QString& stored)
{
    tag = stored;
    setText(Wizard::FontFormatDescription(stored));
    setCursorPosition(0);
}

UpDown::UpDown(QLineEdit* buddy, int lower, int upper, QWidget* parent)
    : QWidget(parent)
    , m_buddy(buddy)
    , m_lower(lower)
    , m_upper(upper)
{
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    auto* up = new QToolButton(this);
    up->setArrowType(Qt::UpArrow);
    up->setFixedSize(16, 11);
    auto* down = new QToolButton(this);
    down->setArrowType(Qt::DownArrow);
    down->setFixedSize(16, 11);
    lay->addWidget(up);
    lay->addWidget(down);
    connect(up, &QToolButton::clicked, this, [this] { step(1); });
    connect(down, &QToolButton::clicked, this, [this] { step(-1); });
}

void UpDown::step(int delta)
{
    bool ok = false;
    int value = m_buddy->text().trimmed().toInt(&ok);
    if (!ok)
        value = delta > 0 ? m_lower - 1 : m_lower + 1;
    value = qBound(m_lower, value + delta, m_upper);
    m_buddy->setText(QString::number(value));
}

QLineEdit* NewNumberBox(QWidget* parent, const QString& text)
{
    auto* box = new QLineEdit(text, parent);
    box->setValidator(new QIntValidator(0, 999999, box));
    box->setMaximumWidth(60);
    return box;
}

namespace Ui {

void Select(QButtonGroup* group, int id)
{
    if (auto* b = group->button(id))
        b->setChecked(true);
}

void SelectNone(QButtonGroup* group)
{
    const bool exclusive = group->exclusive();
    group->setExclusive(false);
    for (auto* b : group->buttons()) {
        const QSignalBlocker block(b);
        b->setChecked(false);
    }
    group->setExclusive(exclusive);
}

bool IsTrue(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return false;
    if (v.typeId() == QMetaType::QString) {
        const QString t = v.toString().trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        return t.toDouble() != 0;
    }
    return v.toDouble() != 0;
}

int Number(const QVariant& v, bool* ok)
{
    *ok = false;
    if (v.isNull() || !v.isValid())
        return 0;
    const double d = v.toString().trimmed().toDouble(ok);
    return *ok ? int(d) : 0;
}

QVariant BoxNumber(const QLineEdit* box)
{
    bool ok = false;
    const int n = box->text().trimmed().toInt(&ok);
    return ok ? QVariant(n) : QVariant();
}

}  // namespace Ui

namespace WizardDialogs {
std::function<void(QWidget*)> ShowColorDialog = [](QWidget* owner) {
    frmSample dialog(owner);
    dialog.exec();
};
std::function<void(QWidget*)> ShowBackgroundDialog = [](QWidget* owner) {
    frmBackgroundImgs dialog(owner);
    dialog.exec();
};
std::function<void(QWidget*)> ShowFormattingDialog = [](QWidget* owner) {
    frmformating dialog(owner);
    dialog.exec();
};
std::function<bool(QWidget*, QFont&, QColor&)> ChooseFont = [](QWidget* owner, QFont& font, QColor& color) {
    bool ok = false;
    font = QFontDialog::getFont(&ok, font, owner, QStringLiteral("Font"));
    if (!ok)
        return false;
    const QColor c = QColorDialog::getColor(color.isValid() ? color : QColor(Qt::black), owner,
                                            QStringLiteral("Text colour"));
    if (!c.isValid())
        return false;
    color = c;
    return true;
};
}  // namespace WizardDialogs

void editFontFormat(QWidget* owner, FontFormatField* field)
{
    QFont font(QStringLiteral("Verdana"), 10);
    QColor color(Qt::black);
    if (!WizardDialogs::ChooseFont || !WizardDialogs::ChooseFont(owner, font, color))
        return;
    const QString format = Wizard::FontFormatFromChoice(font, color);
    if (format.isEmpty())
        return;
    field->setText(Wizard::FontFormatDescription(format));
    field->tag = format;
}
