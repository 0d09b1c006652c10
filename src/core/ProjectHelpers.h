#pragma once
// Small helpers of the presentation projects that the rest of the program
// shares: the name and text cleaners, the trailing-number splitter of the
// product ordering, and the empty-recordset test. None touches a file or a
// window.
//
// The cleaners take their text in-out: a caller's variable is rewritten as each
// routine describes, and the routine also returns a text (the two are not
// always equal). A temporary or const text may be passed too; then only the
// result counts.
//
// Character sets (compared by code; everything else, tabs and line breaks,
// letters of any alphabet and digits included, always stays):
//  - punctuation: every printable 7-bit character that is not a letter, digit
//    or space (codes 33-47, 58-64, 91-96, 123-126);
//  - file name:   / \ : * ? " < > | and the apostrophe;
//  - caption:     | \ / , < > and the double quote.
// "Trim" removes leading and trailing spaces (code 32) only.
#include <QString>

namespace zk { class Recordset; }

// The page-file form of a name (listing and navigation pages and the links to
// them). The argument loses its spaces and punctuation, keeping its case; the
// result is that text in lower case. Reports a failure and returns "".
QString makePageFileName(QString& text);
QString makePageFileName(const QString& text);

// The text without punctuation; spaces and case stay. Argument and result are
// equal. Reports a failure and returns "".
QString stripSpecialChars(QString& text);
QString stripSpecialChars(const QString& text);

// A typed name or caption: the caption set removed, then trimmed. Argument and
// result are equal. Reports a failure and returns "".
QString cleanCaptionText(QString& text);
QString cleanCaptionText(const QString& text);

// A file, folder or display name: the argument is trimmed and loses the
// file-name set (it is not trimmed again). With lowerCase the result is that
// text in lower case without any space; the argument keeps its case and spaces.
// Failures reach the caller.
QString makeSafeFileName(QString& text, bool lowerCase);
QString makeSafeFileName(const QString& text, bool lowerCase);

// A search key or display text: the argument is trimmed and loses its
// punctuation, spaces stay (not trimmed again). With lowerCase the result is
// that text in lower case and trimmed; the argument keeps its case.
// Failures reach the caller.
QString makeKeyString(QString& text, bool lowerCase);
QString makeKeyString(const QString& text, bool lowerCase);

// The run of ASCII digits 0-9 at the end of the text (flag 0), or the text in
// front of that run (any other flag): "AB12" gives "12" and "AB", "A1b" gives
// "" and "A1b", "007" gives "007" and "". The text is not changed.
QString SplitTrailingDigits(const QString& text, quint8 flag);

// True when the open recordset stands before its first and after its last row
// at once, that is when it holds no row. Does not move it.
bool IsRecordsetEmpty(const zk::Recordset& rs);
