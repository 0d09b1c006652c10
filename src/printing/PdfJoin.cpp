#include "printing/PdfJoin.h"

#include <QBuffer>
#include <QFont>
#include <QHash>
#include <QMap>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <cstring>

#include <zlib.h>

namespace printing {

namespace {

// Far past any page a print run makes; they bound what a document can ask of
// the join.
constexpr qint64 kMaxObjectNumber = 2'000'000;
constexpr qint64 kMaxPages = 100'000;
constexpr int kMaxTokensPerObject = 4'000'000;
constexpr int kMaxTreeDepth = 64;

bool IsWhite(char c)
{
    return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

bool IsDelimiter(char c)
{
    return c && std::strchr("()<>[]{}/%", c);
}

enum class Tok { End, Integer, Real, Name, String, DictOpen, DictClose, ArrayOpen, ArrayClose, Keyword, Bad };

struct Token {
    Tok kind = Tok::End;
    qint64 begin = 0;
    qint64 end = 0;
    qint64 value = 0;   // an Integer's value
};

// The tokens of a document's objects, from `pos` on.
class Lexer {
public:
    // Reads no further than `end` (-1: the document's end).
    Lexer(const QByteArray& data, qint64 pos, qint64 end = -1)
        : m_d(data), m_pos(pos), m_end(end < 0 ? data.size() : qMin(end, qint64(data.size())))
    {
    }

    qint64 pos() const { return m_pos; }

    Token next()
    {
        const qint64 size = m_end;
        for (;;) {
            while (m_pos < size && IsWhite(m_d[m_pos]))
                ++m_pos;
            if (m_pos < size && m_d[m_pos] == '%') {
                while (m_pos < size && m_d[m_pos] != '\n' && m_d[m_pos] != '\r')
                    ++m_pos;
                continue;
            }
            break;
        }
        Token t;
        t.begin = m_pos;
        if (m_pos >= size)
            return t;
        const char c = m_d[m_pos];
        if (c == '(') {
            int depth = 0;
            while (m_pos < size) {
                const char s = m_d[m_pos++];
                if (s == '\\') {
                    ++m_pos;
                } else if (s == '(') {
                    ++depth;
                } else if (s == ')' && --depth == 0) {
                    break;
                }
            }
            t.kind = depth == 0 && m_pos <= size ? Tok::String : Tok::Bad;
            m_pos = qMin(m_pos, size);
        } else if (c == '<') {
            if (m_pos + 1 < size && m_d[m_pos + 1] == '<') {
                m_pos += 2;
                t.kind = Tok::DictOpen;
            } else {
                const qint64 close = m_d.indexOf('>', m_pos);
                if (close < 0 || close >= size) {
                    t.kind = Tok::Bad;
                } else {
                    m_pos = close + 1;
                    t.kind = Tok::String;
                }
            }
        } else if (c == '>') {
            if (m_pos + 1 < size && m_d[m_pos + 1] == '>') {
                m_pos += 2;
                t.kind = Tok::DictClose;
            } else {
                t.kind = Tok::Bad;
            }
        } else if (c == '[' || c == ']') {
            ++m_pos;
            t.kind = c == '[' ? Tok::ArrayOpen : Tok::ArrayClose;
        } else if (c == '/') {
            ++m_pos;
            while (m_pos < size && !IsWhite(m_d[m_pos]) && !IsDelimiter(m_d[m_pos]))
                ++m_pos;
            // (A NUL byte may stand between tokens, not in a name.)
            t.kind = m_pos < size && m_d[m_pos] == 0 ? Tok::Bad : Tok::Name;
        } else if (c == '{' || c == '}' || c == ')') {
            t.kind = Tok::Bad;
        } else {
            while (m_pos < size && !IsWhite(m_d[m_pos]) && !IsDelimiter(m_d[m_pos]))
                ++m_pos;
            const QByteArray word = m_d.mid(t.begin, m_pos - t.begin);
            bool ok = false;
            const qint64 v = word.toLongLong(&ok);
            if (ok && word.size() <= 18) {
                t.kind = Tok::Integer;
                t.value = v;
            } else {
                word.toDouble(&ok);
                t.kind = ok ? Tok::Real : Tok::Keyword;
            }
        }
        t.end = m_pos;
        return t;
    }

private:
    const QByteArray& m_d;
    qint64 m_pos;
    qint64 m_end;
};

bool IsKeyword(const QByteArray& d, const Token& t, const char* word)
{
    return t.kind == Tok::Keyword && d.mid(t.begin, t.end - t.begin) == word;
}

// One object as read: its dictionary or value (as tokens) and its stream.
struct Object {
    QList<Token> tokens;
    qint64 streamBegin = -1;   // -1: no stream
    qint64 streamLength = 0;
};

struct Document {
    const QByteArray* data = nullptr;
    QMap<qint64, qint64> offsets;   // object number -> offset, the objects in use
    QHash<qint64, qint64> ends;     // object number -> where the next object or the table begins
    qint64 catalog = 0;
    qint64 pages = 0;               // the root of the page tree
    qint64 pageCount = 0;
    QByteArray version;
};

// Keeps `open`, the dictionaries and arrays open at a token, up to date with
// token `kind`: false when it closes what is not the innermost open one (a
// `]` closing a `<<`, or a close with nothing open).
bool Nests(QVarLengthArray<Tok, 16>& open, Tok kind)
{
    if (kind == Tok::DictOpen || kind == Tok::ArrayOpen) {
        open.append(kind);
        return true;
    }
    if (kind != Tok::DictClose && kind != Tok::ArrayClose)
        return true;
    const Tok opener = kind == Tok::DictClose ? Tok::DictOpen : Tok::ArrayOpen;
    if (open.isEmpty() || open.last() != opener)
        return false;
    open.removeLast();
    return true;
}

// A top-level entry of a dictionary's tokens: the index of the token after
// the key (-1: none).
int EntryOf(const QByteArray& d, const QList<Token>& tokens, const char* key)
{
    if (tokens.isEmpty() || tokens.first().kind != Tok::DictOpen)
        return -1;
    int depth = 0;
    for (int i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        if (t.kind == Tok::DictOpen || t.kind == Tok::ArrayOpen) {
            ++depth;
        } else if (t.kind == Tok::DictClose || t.kind == Tok::ArrayClose) {
            --depth;
        } else if (depth == 1 && t.kind == Tok::Name && d.mid(t.begin + 1, t.end - t.begin - 1) == key) {
            return i + 1 < tokens.size() ? i + 1 : -1;
        }
    }
    return -1;
}

// The object number an entry refers to (0: not a reference).
qint64 ReferenceAt(const QByteArray& d, const QList<Token>& tokens, int i)
{
    if (i < 0 || i + 2 >= tokens.size())
        return 0;
    if (tokens[i].kind != Tok::Integer || tokens[i + 1].kind != Tok::Integer || !IsKeyword(d, tokens[i + 2], "R"))
        return 0;
    return tokens[i].value;
}

bool ReadObject(const Document& doc, qint64 number, Object& object, bool withStream = true);

// An integer entry, given directly or by reference to an integer object.
bool IntegerEntry(const Document& doc, const QList<Token>& tokens, const char* key, qint64& value)
{
    const QByteArray& d = *doc.data;
    const int i = EntryOf(d, tokens, key);
    if (i < 0)
        return false;
    if (const qint64 ref = ReferenceAt(d, tokens, i)) {
        Object target;
        if (!ReadObject(doc, ref, target, false) || target.tokens.size() != 1 || target.tokens.first().kind != Tok::Integer)
            return false;
        value = target.tokens.first().value;
        return true;
    }
    if (tokens[i].kind != Tok::Integer)
        return false;
    value = tokens[i].value;
    return true;
}

bool ReadObject(const Document& doc, qint64 number, Object& object, bool withStream)
{
    const QByteArray& d = *doc.data;
    const auto at = doc.offsets.constFind(number);
    if (at == doc.offsets.constEnd())
        return false;
    // An object ends before the next one begins: none is read, or copied,
    // as part of another.
    const qint64 end = doc.ends.value(number, d.size());
    Lexer lex(d, at.value(), end);
    const Token n = lex.next();
    const Token g = lex.next();
    const Token obj = lex.next();
    if (n.kind != Tok::Integer || n.value != number || g.kind != Tok::Integer || !IsKeyword(d, obj, "obj"))
        return false;
    object = Object();
    QVarLengthArray<Tok, 16> open;
    for (;;) {
        const Token t = lex.next();
        if (t.kind == Tok::End || t.kind == Tok::Bad || object.tokens.size() >= kMaxTokensPerObject)
            return false;
        if (IsKeyword(d, t, "endobj"))
            return open.isEmpty() && !object.tokens.isEmpty();
        if (IsKeyword(d, t, "stream")) {
            if (!open.isEmpty() || object.tokens.isEmpty() || object.tokens.first().kind != Tok::DictOpen)
                return false;
            if (!withStream)
                return true;
            qint64 begin = t.end;
            if (begin < end && d[begin] == '\r')
                ++begin;
            if (begin >= end || d[begin] != '\n')
                return false;
            ++begin;
            qint64 length = -1;
            if (!IntegerEntry(doc, object.tokens, "Length", length) || length < 0 || length > end - begin)
                return false;
            Lexer tail(d, begin + length, end);
            if (!IsKeyword(d, tail.next(), "endstream") || !IsKeyword(d, tail.next(), "endobj"))
                return false;
            object.streamBegin = begin;
            object.streamLength = length;
            return true;
        }
        if (t.kind == Tok::Keyword && !IsKeyword(d, t, "R") && !IsKeyword(d, t, "true") && !IsKeyword(d, t, "false")
            && !IsKeyword(d, t, "null"))
            return false;
        // A reference is an object number and a generation, then R.
        const qsizetype had = object.tokens.size();
        if (IsKeyword(d, t, "R")
            && (had < 2 || object.tokens[had - 2].kind != Tok::Integer || object.tokens[had - 1].kind != Tok::Integer))
            return false;
        if (!Nests(open, t.kind))
            return false;
        object.tokens.append(t);
    }
}

// A top-level name entry of a dictionary's tokens ("" when it has none).
QByteArray NameEntry(const QByteArray& d, const QList<Token>& tokens, const char* key)
{
    const int i = EntryOf(d, tokens, key);
    if (i < 0 || tokens[i].kind != Tok::Name)
        return QByteArray();
    return d.mid(tokens[i].begin, tokens[i].end - tokens[i].begin);
}

// Whether `size` bytes of Flate data at `data` inflate whole (to the end of
// their data, none of it damaged); what they inflate to is counted against
// `budget` and not kept.
bool Inflates(const char* data, qint64 size, qint64& budget)
{
    if (size == 0)
        return true;   // (no content)
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    char out[64 * 1024];
    int status = Z_OK;
    qint64 left = size;
    while (status == Z_OK) {
        if (z.avail_in == 0 && left > 0) {
            const uInt chunk = uInt(qMin<qint64>(left, 1 << 30));
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data + (size - left)));
            z.avail_in = chunk;
            left -= chunk;
        }
        z.next_out = reinterpret_cast<Bytef*>(out);
        z.avail_out = sizeof out;
        status = inflate(&z, Z_NO_FLUSH);
        budget -= qint64(sizeof out - z.avail_out);
        if (budget < 0 || (status == Z_BUF_ERROR && z.avail_in == 0 && left == 0))
            break;   // (past the budget, or the data ended before the stream did)
        if (status == Z_BUF_ERROR)
            status = Z_OK;   // (it wants more of the data: given next)
    }
    inflateEnd(&z);
    return status == Z_STREAM_END && budget >= 0;
}

// What the content streams of a document may inflate to, in all.
qint64 InflationBudget(const QByteArray& d)
{
    return 64 * qint64(d.size()) + 64 * 1024 * 1024;
}

// Whether the content streams of the page whose dictionary is `page` can be
// read: each a stream, and one compressed with Flate inflates whole.
// `checked` holds the streams found sound already.
bool ContentsDecode(const Document& doc, const QList<Token>& page, QSet<qint64>& checked, qint64& budget)
{
    const QByteArray& d = *doc.data;
    int i = EntryOf(d, page, "Contents");
    if (i < 0)
        return true;   // (a page with nothing on it)
    QList<qint64> streams;
    if (page[i].kind == Tok::ArrayOpen) {
        for (++i; i < page.size() && page[i].kind != Tok::ArrayClose; i += 3) {
            const qint64 ref = ReferenceAt(d, page, i);
            if (!ref)
                return false;
            streams.append(ref);
        }
    } else if (const qint64 ref = ReferenceAt(d, page, i)) {
        streams.append(ref);
    } else {
        return false;
    }
    for (const qint64 number : std::as_const(streams)) {
        if (checked.contains(number))
            continue;
        Object stream;
        if (!ReadObject(doc, number, stream) || stream.streamBegin < 0)
            return false;
        // The first filter is the one the stored bytes are read with.
        int f = EntryOf(d, stream.tokens, "Filter");
        if (f >= 0 && stream.tokens[f].kind == Tok::ArrayOpen)
            ++f;
        const bool flate = f >= 0 && f < stream.tokens.size() && stream.tokens[f].kind == Tok::Name
                           && d.mid(stream.tokens[f].begin, stream.tokens[f].end - stream.tokens[f].begin)
                                  == "/FlateDecode";
        if (flate && !Inflates(d.constData() + stream.streamBegin, stream.streamLength, budget))
            return false;
        checked.insert(number);
    }
    return true;
}

// What CountPages keeps across a tree: the nodes reached, the content
// streams found sound and what they may still inflate to.
struct PageWalk {
    QSet<qint64> seen;
    QSet<qint64> contents;
    qint64 budget = 0;
};

// The pages under the page tree node `number`, each node's /Count checked
// against the pages below it and each page's content streams read; -1 when
// the tree does not hold them (a kid that is no page nor node, a node
// reached twice, a tree too deep or too large) or a page's contents cannot
// be read.
qint64 CountPages(const Document& doc, qint64 number, int depth, PageWalk& walk)
{
    const QByteArray& d = *doc.data;
    if (depth > kMaxTreeDepth || walk.seen.contains(number))
        return -1;
    walk.seen.insert(number);
    Object node;
    if (!ReadObject(doc, number, node, false))
        return -1;
    const QByteArray type = NameEntry(d, node.tokens, "Type");
    if (type == "/Page")
        return ContentsDecode(doc, node.tokens, walk.contents, walk.budget) ? 1 : -1;
    if (type != "/Pages")
        return -1;
    int i = EntryOf(d, node.tokens, "Kids");
    if (i < 0 || node.tokens[i].kind != Tok::ArrayOpen)
        return -1;
    qint64 pages = 0;
    for (++i; i < node.tokens.size() && node.tokens[i].kind != Tok::ArrayClose; i += 3) {
        const qint64 kid = ReferenceAt(d, node.tokens, i);
        const qint64 below = kid ? CountPages(doc, kid, depth + 1, walk) : -1;
        if (below < 0 || pages + below > kMaxPages)
            return -1;
        pages += below;
    }
    qint64 count = -1;
    if (i >= node.tokens.size() || !IntegerEntry(doc, node.tokens, "Count", count) || count != pages)
        return -1;
    return pages;
}

bool ReadDocument(const QByteArray& d, Document& doc)
{
    doc = Document();
    doc.data = &d;
    if (!d.startsWith("%PDF-1.") || d.size() < 16)
        return false;
    doc.version = d.mid(5, 3);
    const qint64 start = d.lastIndexOf("startxref", d.size() - 1);
    if (start < 0 || d.size() - start > 1024)
        return false;
    Lexer tail(d, start + 9);
    const Token where = tail.next();
    if (where.kind != Tok::Integer || where.value <= 0 || where.value >= d.size())
        return false;
    Lexer lex(d, where.value);
    if (!IsKeyword(d, lex.next(), "xref"))
        return false;   // a cross-reference stream: not a plain document
    Token t = lex.next();
    while (t.kind == Tok::Integer) {
        const Token count = lex.next();
        if (count.kind != Tok::Integer || t.value < 0 || count.value < 0 || t.value + count.value > kMaxObjectNumber + 1)
            return false;
        for (qint64 i = 0; i < count.value; ++i) {
            const Token offset = lex.next();
            const Token generation = lex.next();
            const Token kind = lex.next();
            if (offset.kind != Tok::Integer || generation.kind != Tok::Integer)
                return false;
            if (IsKeyword(d, kind, "n")) {
                // Object 0 is the head of the free list, never an object.
                if (t.value + i == 0 || offset.value <= 0 || offset.value >= d.size())
                    return false;
                doc.offsets.insert(t.value + i, offset.value);
            } else if (!IsKeyword(d, kind, "f")) {
                return false;
            }
        }
        t = lex.next();
    }
    if (!IsKeyword(d, t, "trailer"))
        return false;
    // Where each object must end: before the next object, or the table, begins.
    QList<qint64> starts = doc.offsets.values();
    starts.append(where.value);
    std::sort(starts.begin(), starts.end());
    for (auto it = doc.offsets.constBegin(); it != doc.offsets.constEnd(); ++it) {
        const auto next = std::upper_bound(starts.cbegin(), starts.cend(), it.value());
        doc.ends.insert(it.key(), next == starts.cend() ? qint64(d.size()) : *next);
    }
    QList<Token> trailer;
    QVarLengthArray<Tok, 16> open;
    do {
        t = lex.next();
        if (t.kind == Tok::End || t.kind == Tok::Bad || trailer.size() > 1000 || !Nests(open, t.kind))
            return false;
        trailer.append(t);
    } while (!open.isEmpty());
    // An update of an earlier document, or an encrypted one: not joined.
    if (EntryOf(d, trailer, "Prev") >= 0 || EntryOf(d, trailer, "Encrypt") >= 0)
        return false;
    doc.catalog = ReferenceAt(d, trailer, EntryOf(d, trailer, "Root"));
    Object catalog;
    if (!doc.catalog || !ReadObject(doc, doc.catalog, catalog, false))
        return false;
    doc.pages = ReferenceAt(d, catalog.tokens, EntryOf(d, catalog.tokens, "Pages"));
    Object pages;
    if (!doc.pages || doc.pages == doc.catalog || !ReadObject(doc, doc.pages, pages, false))
        return false;
    if (NameEntry(d, pages.tokens, "Type") != "/Pages" || EntryOf(d, pages.tokens, "Parent") >= 0)
        return false;
    // Every object is whole within its place (the join copies each one).
    for (auto it = doc.offsets.constBegin(); it != doc.offsets.constEnd(); ++it) {
        Object object;
        if (!ReadObject(doc, it.key(), object))
            return false;
    }
    // The pages are those the tree holds, each /Count as its kids add up,
    // and their contents can be read.
    PageWalk walk;
    walk.budget = InflationBudget(d);
    doc.pageCount = CountPages(doc, doc.pages, 0, walk);
    return doc.pageCount > 0;
}

// The object's tokens written anew, its references renumbered by `numbers`
// (one to an object the document does not have is null); `parent`, when not
// 0, is added to its dictionary as /Parent.
QByteArray Rewrite(const Document& doc, const Object& object, const QHash<qint64, qint64>& numbers, qint64 parent)
{
    const QByteArray& d = *doc.data;
    QByteArray out;
    const QList<Token>& tokens = object.tokens;
    for (int i = 0; i < tokens.size(); ++i) {
        if (!out.isEmpty())
            out += ' ';
        if (const qint64 ref = ReferenceAt(d, tokens, i)) {
            const qint64 number = numbers.value(ref);
            out += number ? QByteArray::number(number) + " 0 R" : QByteArray("null");
            i += 2;
            continue;
        }
        out += d.mid(tokens[i].begin, tokens[i].end - tokens[i].begin);
        if (i == 0 && parent)
            out += " /Parent " + QByteArray::number(parent) + " 0 R";
    }
    return out;
}

// The most bytes a join of `documents` may write.
qint64 JoinedSizeBound(const QList<QByteArray>& documents)
{
    // Each object is copied once, its dictionary at most twice as long (a
    // space between tokens, longer object numbers), and a few lines are added.
    qint64 bytes = 0;
    for (const QByteArray& document : documents)
        bytes += document.size();
    return 3 * bytes + 64 * 1024;
}

}  // namespace

bool JoinPdfDocuments(const QList<QByteArray>& documents, QByteArray& out, int* which)
{
    const auto refuse = [which](int k) {
        if (which)
            *which = k;
        return false;
    };
    QList<Document> docs(documents.size());
    qint64 objects = 0;
    qint64 pageCount = 0;
    QByteArray version = "1.4";
    for (int k = 0; k < documents.size(); ++k) {
        if (!ReadDocument(documents[k], docs[k]) || objects + docs[k].offsets.size() > kMaxObjectNumber
            || pageCount + docs[k].pageCount > kMaxPages)
            return refuse(k);
        objects += docs[k].offsets.size();
        pageCount += docs[k].pageCount;
        version = qMax(version, docs[k].version);
    }
    // The objects are numbered anew one after the other, so the table lists
    // the objects there are, not the numbers a document skipped.
    const qint64 pagesNumber = objects + 1;
    const qint64 catalogNumber = objects + 2;
    const qint64 bound = JoinedSizeBound(documents);
    QList<qint64> offsets(catalogNumber + 1, 0);
    QByteArray joined = "%PDF-" + version + "\n%\xe2\xe3\xcf\xd3\n";
    QByteArray kids;
    qint64 number = 0;
    for (int k = 0; k < docs.size(); ++k) {
        const Document& doc = docs[k];
        const QByteArray& d = *doc.data;
        QHash<qint64, qint64> numbers;
        numbers.reserve(doc.offsets.size());
        qint64 next = number;
        for (auto it = doc.offsets.constBegin(); it != doc.offsets.constEnd(); ++it)
            numbers.insert(it.key(), ++next);
        for (auto it = doc.offsets.constBegin(); it != doc.offsets.constEnd(); ++it) {
            Object object;
            if (!ReadObject(doc, it.key(), object))
                return refuse(k);
            ++number;
            offsets[number] = joined.size();
            joined += QByteArray::number(number) + " 0 obj\n";
            joined += Rewrite(doc, object, numbers, it.key() == doc.pages ? pagesNumber : 0);
            if (object.streamBegin >= 0) {
                joined += "\nstream\n";
                joined.append(d.constData() + object.streamBegin, object.streamLength);
                joined += "\nendstream";
            }
            joined += "\nendobj\n";
            if (joined.size() + 20 * (catalogNumber + 1) > bound)
                return refuse(k);
        }
        kids += (kids.isEmpty() ? "" : " ") + QByteArray::number(numbers.value(doc.pages)) + " 0 R";
    }
    offsets[pagesNumber] = joined.size();
    joined += QByteArray::number(pagesNumber) + " 0 obj\n<< /Type /Pages /Kids [" + kids + "] /Count "
              + QByteArray::number(pageCount) + " >>\nendobj\n";
    offsets[catalogNumber] = joined.size();
    joined += QByteArray::number(catalogNumber) + " 0 obj\n<< /Type /Catalog /Pages " + QByteArray::number(pagesNumber)
              + " 0 R >>\nendobj\n";
    const qint64 xref = joined.size();
    joined += "xref\n0 " + QByteArray::number(catalogNumber + 1) + "\n";
    for (qint64 n = 0; n <= catalogNumber; ++n)
        joined += offsets[n] ? QByteArray::number(offsets[n]).rightJustified(10, '0') + " 00000 n\r\n"
                             : QByteArray("0000000000 65535 f\r\n");
    joined += "trailer\n<< /Size " + QByteArray::number(catalogNumber + 1) + " /Root " + QByteArray::number(catalogNumber)
              + " 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    if (joined.size() > bound)
        return refuse(int(docs.size()) - 1);
    out = joined;
    return true;
}

int PdfPageCount(const QByteArray& document)
{
    Document doc;
    return ReadDocument(document, doc) ? int(doc.pageCount) : 0;
}

QByteArray SentencePdf(const QString& sentence, const QPageLayout& layout)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageLayout(layout);
        writer.setCreator(QStringLiteral("ZomeleKalto"));
        QPainter painter(&writer);
        QFont font = painter.font();
        font.setPointSize(12);
        painter.setFont(font);
        const QRect page = layout.paintRectPixels(writer.resolution());
        painter.drawText(QRect(QPoint(0, 0), page.size()), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, sentence);
    }
    return bytes;
}

}  // namespace printing
