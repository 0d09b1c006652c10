#pragma once
// The locales and typed values of the number round-trip tests: every number
// box is filled as a user of each desktop would type the value, saved,
// reopened, saved again untouched and reopened once more.
//
// The locale is set with QLocale::setDefault for the test (never taken from
// the machine) and put back to C afterwards.
#include <QList>
#include <QLocale>
#include <QString>
#include <QtTest>

struct LocaleScope {
    explicit LocaleScope(const QString& name) { QLocale::setDefault(QLocale(name)); }
    ~LocaleScope() { QLocale::setDefault(QLocale::c()); }
    LocaleScope(const LocaleScope&) = delete;
    LocaleScope& operator=(const LocaleScope&) = delete;
};

struct TypedNumber {
    QString locale;
    QString label;   // row label part
    QString typed;   // as a user of that desktop types it
    double value;    // the number it means
};

// For de_DE, en_US and fr_FR: 0.5, 2.75, 1234.5 typed with the grouping mark
// (fr: a space and a narrow no-break space), 1000 and 0.
inline QList<TypedNumber> TypedNumbers(bool wholeNumbersOnly = false)
{
    struct Forms {
        const char* locale;
        QString half, twoSeventyFive, grouped, groupedOther;
    };
    const Forms forms[] = {
        {"de_DE", QStringLiteral("0,5"), QStringLiteral("2,75"), QStringLiteral("1.234,5"), QString()},
        {"en_US", QStringLiteral("0.5"), QStringLiteral("2.75"), QStringLiteral("1,234.5"), QString()},
        {"fr_FR", QStringLiteral("0,5"), QStringLiteral("2,75"), QStringLiteral("1 234,5"),
         QStringLiteral("1\u202F234,5")},
    };
    QList<TypedNumber> out;
    for (const Forms& f : forms) {
        const QString l = QString::fromLatin1(f.locale);
        if (!wholeNumbersOnly) {
            out.append({l, QStringLiteral("0.5"), f.half, 0.5});
            out.append({l, QStringLiteral("2.75"), f.twoSeventyFive, 2.75});
            out.append({l, QStringLiteral("1234.5"), f.grouped, 1234.5});
            if (!f.groupedOther.isEmpty())
                out.append({l, QStringLiteral("1234.5 nnbsp"), f.groupedOther, 1234.5});
        } else {
            // The same desktops' grouping marks on a whole number.
            QString grouped = f.grouped;
            grouped.chop(2);
            out.append({l, QStringLiteral("1234 grouped"), grouped, 1234});
        }
        out.append({l, QStringLiteral("1000"), QStringLiteral("1000"), 1000});
        out.append({l, QStringLiteral("0"), QStringLiteral("0"), 0});
    }
    return out;
}

// Types `text` into the focused widget key by key, as QTest::keyClicks does,
// also for characters beyond ASCII (the narrow no-break space).
inline void TypeKeys(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 128)
            QTest::keyClick(widget, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// The text a box of `decimals` places shows for `value` under `locale`
// (decimals < 0: as many as the value needs), written independently of the
// program's own routine: the locale's decimal mark, no grouping.
inline QString ShownNumber(double value, int decimals, const QString& locale, bool grouped = false)
{
    QLocale l(locale);
    if (!grouped)
        l.setNumberOptions(QLocale::OmitGroupSeparator);
    return decimals < 0 ? l.toString(value, 'f', QLocale::FloatingPointShortest) : l.toString(value, 'f', decimals);
}
