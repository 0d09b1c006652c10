/*
 * Holds two separate treatments of text: a repeatable keyed cipher and salted password hashing
 * through libsodium. CipherText reduces the key word to one number, adds it to each character's
 * Windows-1252 code, joins the sums into a digit string and turns pairs of digits back into
 * characters. HashPassword and VerifyPassword must prepare the password alike, and both give up
 * when sodiumReady fails.
 */
#include "core/Cipher.h"

#include <sodium.h>

#include <QByteArray>

namespace {

// Windows-1252 codes 0x80..0x9F; the five undefined codes map to the C1
// control of the same value, as the system does.
const char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// The single-byte code of a character; characters outside the code page give
// "?" as the system's conversion does.
int ansiCode(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return u;
    // U+0081 is in the table and gives 0x81, while U+0080 is not and gives the question mark.
    for (int i = 0; i < 32; ++i) {
        if (kCp1252High[i] == u)
            return 0x80 + i;
    }
    return '?';
}

QChar fromAnsi(int code)
{
    if (code >= 0x80 && code <= 0x9F)
        return QChar(kCp1252High[code - 0x80]);
    return QChar(char16_t(code));
}

bool sodiumReady()
{
    // The static runs sodium_init once and keeps its result, a failure included; 1 means the
    // library was already initialised.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

}  // namespace

QString RemoveSpaces(QString& text)
{
    text.remove(QLatin1Char(' '));
    return text;
}

QString CipherText(const QString& text, QString& keyWord)
{
    if (keyWord.isEmpty())
        keyWord = QStringLiteral("BrassFalcon");
    // The offset from the key word's codes.
    long long offset = ansiCode(keyWord[0]);
    // Each test sees the offset left by the one before it, so a code can count twice: key word
    // "AB" goes 65, 131, 197, while "BA" goes 66, 1.
    for (int i = 1; i < keyWord.size(); ++i) {
        const int c = ansiCode(keyWord[i]);
        const int p = ansiCode(keyWord[i - 1]);
        if (offset >= c && c <= p)
            offset -= c;
        if (offset >= c && c <= p)
            offset -= c;
        if (c >= offset && c >= p)
            offset += c;
        if (c < offset && c >= p)
            offset += c;
    }
    QString work;
    for (QChar ch : text) {
        const long long v = offset + ansiCode(ch);
        if (v < 100)
            work += QLatin1Char('0');
        work += QString::number(v);
        work += QLatin1Char(' ');
    }
    QString digits = RemoveSpaces(work);
    if (digits.isEmpty())
        return QString();   // the first piece is no number: the cipher gives ""
    QString out;
    // Offset 197 and text "A" give the digits 262, read as 26 and 2, so the result has the codes
    // 126 and 102.
    for (int i = 0; i < digits.size(); i += 2) {
        bool ok = false;
        const int n = digits.mid(i, 2).toInt(&ok);
        if (!ok)
            return QString();
        out += fromAnsi(n + 100);
    }
    return out;
}

QString HashPassword(const QString& password)
{
    if (!sodiumReady())
        return QString();
    const QByteArray pw = password.toLower().toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // The string carries its own random salt, so hashing a password twice gives different strings;
    // compare through VerifyPassword, not by equality.
    if (crypto_pwhash_str(out, pw.constData(), static_cast<unsigned long long>(pw.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return QString();
    return QString::fromLatin1(out);
}

bool VerifyPassword(const QString& password, const QString& stored)
{
    if (!sodiumReady() || stored.isEmpty())
        return false;
    const QByteArray hash = stored.toLatin1();
    const QByteArray pw = password.toLower().toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), pw.constData(), static_cast<unsigned long long>(pw.size())) == 0;
}
