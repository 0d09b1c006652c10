#pragma once
// Small makers for the controls of the settings windows: each control gets its
// window's name as objectName (a member of a control array "Name(i)" with the
// dynamic properties "arrayName" and "index") and the kind that the common
// look reads ("controlKind").
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QString>

#include <algorithm>
#include <cmath>

namespace SettingsUi {

inline void Name(QWidget* w, const QString& name, int index = -1, const char* kind = nullptr)
{
    if (index >= 0) {
        w->setObjectName(QStringLiteral("%1(%2)").arg(name).arg(index));
        w->setProperty("arrayName", name);
        w->setProperty("index", index);
    } else {
        w->setObjectName(name);
    }
    if (kind)
        w->setProperty("controlKind", QString::fromLatin1(kind));
}

// A one-line label sized for the ink of its text as it is drawn: a last
// stroke that reaches past the text's whole-pixel advance, or a word made
// wider by its access key (the underlined "T" of "&Telephone" loses its
// kerning with the "e"), is not cut off.
class InkLabel : public QLabel {
public:
    using QLabel::QLabel;
    QSize sizeHint() const override { return withInk(QLabel::sizeHint()); }
    QSize minimumSizeHint() const override { return withInk(QLabel::minimumSizeHint()); }

private:
    QSize withInk(QSize size) const
    {
        if (wordWrap() || text().isEmpty() || Qt::mightBeRichText(text()))
            return size;
        QString shown = text();
        if (buddy()) {   // the access key's "&" is not drawn
            shown.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
            shown.remove(QLatin1Char('&'));
            shown.replace(QLatin1Char('\x01'), QLatin1Char('&'));
        }
        const QFontMetrics whole(font());
        const QFontMetricsF exact(font());
        const QStringList drawn = text().split(QLatin1Char('\n'));
        int extra = 0;
        int i = 0;
        for (const QString& line : shown.split(QLatin1Char('\n'))) {
            const int ink = std::max(int(std::ceil(std::max(exact.horizontalAdvance(line), exact.boundingRect(line).right()))),
                                     drawnWidth(drawn.value(i++)));
            extra = std::max(extra, ink - whole.horizontalAdvance(line));
        }
        size.rwidth() += extra;
        return size;
    }

    // The columns the line colours when drawn as the label draws it.
    int drawnWidth(const QString& line) const
    {
        const QFontMetrics metrics(font());
        const int pad = metrics.height();
        QImage image(metrics.horizontalAdvance(line) + 3 * pad, 3 * pad, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setFont(font());
        painter.setPen(Qt::black);
        painter.drawText(QRect(pad, pad, image.width() - pad, pad),
                         Qt::AlignLeft | Qt::AlignTop | (buddy() ? Qt::TextShowMnemonic : 0), line);
        painter.end();
        for (int x = image.width() - 1; x >= pad; --x)
            for (int y = 0; y < image.height(); ++y)
                if (qAlpha(image.pixel(x, y)) != 0)
                    return x + 1 - pad;
        return 0;
    }
};

inline QLabel* Label(QWidget* parent, const QString& text, const QString& name = QString())
{
    auto* l = new InkLabel(text, parent);
    if (!name.isEmpty())
        l->setObjectName(name);
    return l;
}

inline QLineEdit* TextBox(QWidget* parent, const QString& name, int maxLength = 0, QLabel* buddy = nullptr)
{
    auto* e = new QLineEdit(parent);
    Name(e, name);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    if (buddy)
        buddy->setBuddy(e);
    return e;
}

inline QPlainTextEdit* MultiLine(QWidget* parent, const QString& name)
{
    auto* e = new QPlainTextEdit(parent);
    Name(e, name);
    e->setTabChangesFocus(true);
    return e;
}

inline QCheckBox* Check(QWidget* parent, const QString& name, const QString& text, int index = -1)
{
    auto* c = new QCheckBox(text, parent);
    Name(c, name, index, "Threed.SSCheck");
    return c;
}

inline QRadioButton* Option(QWidget* parent, const QString& name, const QString& text, int index = -1)
{
    auto* o = new QRadioButton(text, parent);
    Name(o, name, index, "Threed.SSOption");
    return o;
}

inline QGroupBox* Frame(QWidget* parent, const QString& name, const QString& title)
{
    auto* g = new QGroupBox(title, parent);
    if (!name.isEmpty())
        Name(g, name, -1, "Threed.SSFrame");
    else
        g->setProperty("controlKind", QStringLiteral("Threed.SSFrame"));
    return g;
}

inline QPushButton* Button(QWidget* parent, const QString& name, const QString& text, const QString& toolTip = QString())
{
    auto* b = new QPushButton(text, parent);
    Name(b, name, -1, "Threed.SSCommand");
    b->setAutoDefault(false);
    if (!toolTip.isEmpty())
        b->setToolTip(toolTip);
    return b;
}

inline QComboBox* DataCombo(QWidget* parent, const QString& name)
{
    auto* c = new QComboBox(parent);
    Name(c, name, -1, "TrueDBList50.TDBCombo");
    return c;
}

}  // namespace SettingsUi
