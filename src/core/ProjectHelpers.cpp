/*
 * Turns free text into file names, captions and keys by dropping sets of characters, trimming
 * spaces and lowering case. Most helpers come as a pair: the overload taking a non-const reference
 * also changes the caller's string, and the const one works on a copy. Two const overloads have a
 * one-pass route for ASCII text that must give the same result as the general steps, so a change
 * to one route has to be made in the other.
 */
#include "core/ProjectHelpers.h"

#include "platform/ErrModule.h"
#include "platform/Database.h"

namespace {

// Covers ASCII punctuation, with "_" and "-" among it; the space, digits, letters and everything
// beyond ASCII are not matched.
bool isPunctuation(char16_t c)
{
    return (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 126);
}

// True marks a character to be removed, not one that may stay; isCaptionChar reads the same way.
bool isFileNameChar(char16_t c)
{
    switch (c) {
    case '/': case '\\': case ':': case '*': case '?': case '"': case '<': case '>': case '|': case '\'':
        return true;
    default:
        return false;
    }
}

bool isCaptionChar(char16_t c)
{
    switch (c) {
    case '|': case '\\': case '/': case ',': case '<': case '>': case '"':
        return true;
    default:
        return false;
    }
}

template <class Pred>
void removeAll(QString& text, Pred drop)
{
    text.removeIf([&](QChar c) { return drop(c.unicode()); });
}

bool isAscii(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

char16_t asciiLower(char16_t c)
{
    return c >= 'A' && c <= 'Z' ? char16_t(c + ('a' - 'A')) : c;
}

// Leading and trailing spaces only; tabs and line breaks stay.
QString trimSpaces(const QString& text)
{
    // For a text of spaces only, begin runs up to end and the result is empty.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == QLatin1Char(' ')) ++begin;
    while (end > begin && text.at(end - 1) == QLatin1Char(' ')) --end;
    return text.mid(begin, end - begin);
}

}  // namespace

// The caller's string loses spaces and punctuation but keeps its case; only the returned text is
// lowered. "My Page-1" leaves "MyPage1" in the argument and returns "mypage1".
QString makePageFileName(QString& text)
{
    try {
        removeAll(text, [](char16_t c) { return c == ' ' || isPunctuation(c); });
        return text.toLower();
    } catch (...) {
        ReportError(QString(), false);
        return QString();
    }
}

QString makePageFileName(const QString& text)
{
    QString copy = text;
    return makePageFileName(copy);
}

QString stripSpecialChars(QString& text)
{
    try {
        removeAll(text, isPunctuation);
        return text;
    } catch (...) {
        ReportError(QString(), false);
        return QString();
    }
}

QString stripSpecialChars(const QString& text)
{
    QString copy = text;
    return stripSpecialChars(copy);
}

QString cleanCaptionText(QString& text)
{
    try {
        removeAll(text, isCaptionChar);
        // Trimming comes after the removal because a dropped character can expose a space: "| Red,
        // blue" becomes " Red blue", then "Red blue".
        text = trimSpaces(text);
        return text;
    } catch (...) {
        ReportError(QString(), false);
        return QString();
    }
}

QString cleanCaptionText(const QString& text)
{
    QString copy = text;
    return cleanCaptionText(copy);
}

// With lowerCase the result has no spaces at all, while the argument keeps its inner spaces and
// its case: " My File?.jpg " leaves "My File.jpg" and returns "myfile.jpg".
QString makeSafeFileName(QString& text, bool lowerCase)
{
    if (!text.isEmpty()) text = trimSpaces(text);
    removeAll(text, isFileNameChar);
    if (!lowerCase) return text;
    QString result = text.toLower();
    result.remove(QLatin1Char(' '));
    return result;
}

QString makeSafeFileName(const QString& text, bool lowerCase)
{
    // Plain ASCII in lower case, in one pass: what the steps below make of it
    // (ASCII letters lower themselves one for one; no space stays).
    if (lowerCase && !text.isEmpty() && isAscii(text)) {
        // The output is never longer than the input, so this buffer is large enough; truncate then
        // cuts off the part that was never written.
        QString result(text.size(), Qt::Uninitialized);
        QChar* out = result.data();
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (u != ' ' && !isFileNameChar(u))
                *out++ = QChar(asciiLower(u));
        }
        result.truncate(out - result.constData());
        return result;
    }
    QString copy = text;
    return makeSafeFileName(copy, lowerCase);
}

QString makeKeyString(QString& text, bool lowerCase)
{
    if (!text.isEmpty()) text = trimSpaces(text);
    removeAll(text, isPunctuation);
    if (!lowerCase) return text;
    // Trimmed a second time since removed punctuation can leave a space at an end: "Cup !" becomes
    // "Cup " and then "cup". Without lowerCase that space stays.
    return trimSpaces(text.toLower());
}

QString makeKeyString(const QString& text, bool lowerCase)
{
    // Plain ASCII in lower case, in one pass: the punctuation dropped, the
    // letters lowered one for one, the spaces at both ends trimmed (those
    // before the first kept character and after the last).
    if (lowerCase && !text.isEmpty() && isAscii(text)) {
        QString result(text.size(), Qt::Uninitialized);
        QChar* const begin = result.data();
        QChar* out = begin;
        QChar* end = begin;   // after the last character that is not a space
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (isPunctuation(u) || (u == ' ' && out == begin))
                continue;
            *out++ = QChar(asciiLower(u));
            if (u != ' ')
                end = out;
        }
        result.truncate(end - begin);
        return result;
    }
    QString copy = text;
    return makeKeyString(copy, lowerCase);
}

// Flag 0 returns the digits at the end, any other flag what stands before them: "AB012" gives
// "012" or "AB". Without trailing digits the first is empty and the second the whole text.
QString SplitTrailingDigits(const QString& text, quint8 flag)
{
    qsizetype start = text.size();
    while (start > 0 && text.at(start - 1) >= QLatin1Char('0') && text.at(start - 1) <= QLatin1Char('9')) --start;
    return flag == 0 ? text.mid(start) : text.left(start);
}

bool IsRecordsetEmpty(const zk::Recordset& rs)
{
    return rs.bof() && rs.eof();
}
