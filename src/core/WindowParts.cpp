/*
 * Creates ready-made widgets owned by the parent passed in, and switches or resets state that the
 * browsing windows share. ArrayButton records the array name in a dynamic property, which
 * EnableControls later reads to decide whether a control is exempt from locking.
 */
#include "core/WindowParts.h"

#include "core/FormStyle.h"
#include "core/SharedState.h"
#include "outsidepage/OutsidePage.h"
#include "imaging/PictureDocument.h"

#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>

QLabel* HeadingLabel(QWidget* parent, const QString& name, const QString& text, Qt::Alignment alignment)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setAlignment(alignment);
    // A QLabel does not fill its background by default, so without this the blue set below would
    // not show.
    l->setAutoFillBackground(true);
    QPalette pal = l->palette();
    pal.setColor(QPalette::Window, FormStyle::ToQColor(FormStyle::HeaderBlue));
    pal.setColor(QPalette::WindowText, Qt::white);
    l->setPalette(pal);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

OutsidePageView* DetailPageView(QWidget* parent)
{
    auto* browser = new OutsidePageView(parent);
    browser->setObjectName(QStringLiteral("WebBrowser"));
    // The captions of a product's detail table (its 20% column) keep to one
    // line, the column growing to hold them.
    browser->setUserStyleSheet(QStringLiteral("td[width=\"20%\"] { white-space: nowrap; }"));
    return browser;
}

void EnableControls(const QList<QWidget*>& controls, const QStringList& keep, bool enabled)
{
    for (QWidget* w : controls) {
        QString name = w->property("arrayName").toString();
        if (name.isEmpty())
            name = w->objectName();
        // Only the control's name is lowered, so an entry of keep with a capital never matches.
        // One array name spares every button of that array.
        if (!keep.contains(name.toLower()))
            w->setEnabled(enabled);
    }
}

void PrepareNewPresentation(int kind)
{
    CurrentProjectType = kind;
    NewProjectName.clear();
    NewProjectEmail.clear();
    NewProjectSourceId.clear();
    NewProjectMode = true;
}

QPushButton* ArrayButton(QWidget* parent, const QString& array, int index, const QString& caption, const QString& tip,
                         const std::function<void()>& click)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QStringLiteral("%1(%2)").arg(array).arg(index));
    b->setProperty("arrayName", array);
    b->setToolTip(tip);
    // Calling an empty std::function throws, so a button without an action stays unconnected.
    if (click)
        QObject::connect(b, &QPushButton::clicked, b, click);
    return b;
}
