#pragma once
// For a test whose expected texts are written as a C desktop shows them:
// numbers in the point form, English month names, the system's messages in
// English, names sorted by their characters' codes. Called from its initTestCase, it pins these for the test's process,
// so that the test holds whatever locale the suite runs under (the build's
// ZK_TEST_LOCALE, or a desktop's when the test is run by hand). Tests of
// the desktop's own forms set the locale they check (NumberLocales.h,
// LocaleChild.h).
#include <QLocale>

#include <clocale>

inline void PinCLocale()
{
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_MESSAGES, "C");
    std::setlocale(LC_COLLATE, "C");
}
