// Every kind of text box a user can paste a page into keeps the pictures that
// page names away from the decoders: the memo notes take its text only, the
// rich-text boxes show a picture the checks refuse as a placeholder. Pasted
// are the crafted pictures (a PNG whose text chunk claims 2 GB, a PNG of 300
// compressed text chunks, a JPEG of 20,000 scans) and an ordinary
// progressive JPEG.
//
// Each paste runs in a child process, this program run again as
//
//     test_documents_pasted_pictures --paste <box> <picture file>
//
// which opens the window holding that kind of box, pastes into each such box
// a copied page "<p>Pasted note</p><img src=file:///…>", lays the box out and
// prints "text: <each box's text>", "picture: <each box's picture: none,
// placeholder or its size>", "elapsed: <ms>" and "peak: <VmHWM in kB>".
#include "CraftedPictures.h"
#include "PngChunks.h"
#include "SearchFixture.h"
#include "ShownPicture.h"

#include "documents/FrmAlbumAll.h"
#include "documents/FrmCustOffer.h"
#include "imaging/PictureDocument.h"
#include "platform/FormBuilder.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QMimeData>
#include <QPixmap>
#include <QProcess>
#include <QTextBlock>
#include <QTextEdit>
#include <QtTest>

#include <cstdio>
#include <memory>

namespace {

constexpr qint64 kMaxPeakKb = 400 * 1024;
constexpr int kChildTimeoutMs = 120'000;
const QString kPastedText = QStringLiteral("Pasted note");

// ---- The child's side ----------------------------------------------------

int runPaste(const QString& kind, const QString& file)
{
    SearchFixture fx;
    std::unique_ptr<QWidget> window;
    QList<QTextEdit*> boxes;
    if (kind == QLatin1String("offer notes")) {
        auto* offers = new FrmCustOffer;
        window.reset(offers);
        for (int i = 0; i < 4; ++i)
            boxes << offers->PopUpNote(i);
    } else if (kind == QLatin1String("album notes")) {
        auto* albums = new FrmAlbumAll;
        window.reset(albums);
        for (int i = 0; i < 4; ++i)
            boxes << albums->PopUpNote(i);
    } else if (kind == QLatin1String("form rich-text box")) {
        window.reset(zk::CreateControl(zk::Ctl::HtmlEdit, nullptr));
        boxes << qobject_cast<QTextEdit*>(window.get());
    } else {
        return 2;
    }

    QElapsedTimer timer;
    timer.start();
    QStringList texts, pictures;
    for (QTextEdit* box : boxes) {
        auto* copied = new QMimeData;
        copied->setHtml(QStringLiteral("<p>%1</p><img src=\"%2\">").arg(kPastedText, QUrl::fromLocalFile(file).toString()));
        copied->setText(kPastedText);
        QGuiApplication::clipboard()->setMimeData(copied);
        box->clear();
        box->paste();
        box->document()->size();   // lays the text out: its pictures are read
        texts << box->toPlainText().remove(QChar::ObjectReplacementCharacter).trimmed();
        pictures << ShownPicture(box->document());
    }
    std::printf("text: %s\npicture: %s\nelapsed: %lld\npeak: %lld\n", qPrintable(texts.join(QLatin1Char('|'))),
                qPrintable(pictures.join(QLatin1Char('|'))), qint64(timer.elapsed()), ProcessStatusKb());
    std::fflush(stdout);
    return 0;
}

}  // namespace

// ---- The test's side -----------------------------------------------------

class TestPastedPictures : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void pasteIntoEveryKindOfBox_data();
    void pasteIntoEveryKindOfBox();

private:
    QTemporaryDir m_files;
};

void TestPastedPictures::initTestCase()
{
    const QList<QPair<QString, QByteArray>> files = {
        {QStringLiteral("claims-2gb.png"), ChunkBombPng("tEXt")},
        {QStringLiteral("text-chunks.png"), CompressedTextPng(300, 1 << 20, "zTXt")},
        {QStringLiteral("many-scans.jpg"), ManyScanJpeg(2048, 2048, 20000)},
        {QStringLiteral("progressive.jpg"), ManyScanJpeg(320, 240, 10)},
    };
    for (const auto& [name, bytes] : files) {
        QFile f(m_files.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(bytes), qint64(bytes.size()));
    }
}

void TestPastedPictures::pasteIntoEveryKindOfBox_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("count");        // boxes of that kind in its window
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("picture");  // what each box shows of the picture
    struct Kind {
        const char* name;
        int count;
        bool rich;
    };
    const Kind kinds[] = {{"offer notes", 4, false},
                          {"album notes", 4, false},
                          {"form rich-text box", 1, true}};
    const char* const crafted[] = {"claims-2gb.png", "text-chunks.png", "many-scans.jpg"};
    for (const Kind& kind : kinds) {
        for (const char* file : crafted)
            QTest::addRow("%s, %s", kind.name, file)
                << kind.name << kind.count << file << (kind.rich ? "placeholder" : "none");
        QTest::addRow("%s, progressive.jpg", kind.name)
            << kind.name << kind.count << "progressive.jpg" << (kind.rich ? "320x240" : "none");
    }
}

void TestPastedPictures::pasteIntoEveryKindOfBox()
{
    QFETCH(QString, box);
    QFETCH(int, count);
    QFETCH(QString, file);
    QFETCH(QString, picture);
    const MeasuredChild child = RunMeasuredChild({QStringLiteral("--paste"), box, m_files.filePath(file)}, kChildTimeoutMs);
    if (!child.failure.isEmpty())
        QFAIL(qPrintable(child.failure));
    const QHash<QString, QString>& said = child.said;
    const qint64 peak = said.value(QStringLiteral("peak")).toLongLong();
    qInfo("%s, %s: %s; peak %lld kB, %s ms", qPrintable(box), qPrintable(file),
          qPrintable(said.value(QStringLiteral("picture"))), peak, qPrintable(said.value(QStringLiteral("elapsed"))));
    auto each = [count](const QString& value) { return QStringList(count, value).join(QLatin1Char('|')); };
    QCOMPARE(said.value(QStringLiteral("text")), each(kPastedText));
    QCOMPARE(said.value(QStringLiteral("picture")), each(picture));
    QVERIFY(peak > 0);
    QVERIFY2(peak < kMaxPeakKb, qPrintable(QStringLiteral("peak %1 kB").arg(peak)));
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "--paste") == 0)
        return runPaste(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    TestPastedPictures test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_pasted_pictures.moc"
