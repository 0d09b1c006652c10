// Every built window, opened offscreen with the font the program gets on a
// Debian desktop, shows the whole text of each label, button, option, frame
// title and tab. The test pins that font: it lets the font configuration see
// only the folder of fonts-dejavu-core, so the texts are measured in DejaVu
// Sans whatever other fonts (Liberation, Verdana, ...) the machine holds.
#include "BrowserFixture.h"
#include "PinnedFonts.h"
#include "TextFit.h"

#include "captions/FrmCaptions.h"
#include "catalogue/FrmAdOption.h"
#include "catalogue/FrmBSD.h"
#include "catalogue/FrmCategory.h"
#include "catalogue/FrmKeyWordMaster.h"
#include "catalogue/FrmMoveCategory.h"
#include "catalogue/FrmSecquence.h"
#include "catalogue/FrmUnit.h"
#include "catalogue/FrmUpdateContentProgress.h"
#include "catalogue/FrmUpdatePrice.h"
#include "catalogue/FrmUpdatePriceCurrency.h"
#include "catalogue/frmAddtoDB.h"
#include "catalogue/frmMoreImgs.h"
#include "catalogue/frmNewItem.h"
#include "catalogue/frmProductkeyword.h"
#include "catalogue/ProductDetail.h"
#include "captions/Captions.h"
#include "core/FrmChangePass.h"
#include "core/FrmFld.h"
#include "core/frmAbout.h"
#include "core/frmLogin.h"
#include "catalogue/frmSplash.h"
#include "core/frmTip.h"
#include "app/ZomeleKalto/ExternalWiring.h"
#include "core/SharedState.h"
#include "../imaging/OutsidePageWait.h"
#include "platform/Database.h"
#include "mainwindow/FrmClass.h"
#include "mainwindow/MDIFormCat.h"
#include "mainwindow/frmMain.h"
#include "platform/ErrModule.h"
#include "platform/Prompt.h"
#include "presentations/FrmProjActions.h"
#include "settings/FrmMaster.h"
#include "settings/FrmPersonInfo.h"
#include "settings/frmCustomersMaster.h"
#include "documents/FrmAlbumAll.h"
#include "documents/FrmCustOffer.h"
#include "search/FrmMainSearch.h"
#include "search/SearchDialogs.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGroupBox>
#include <QTableView>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <QTemporaryDir>
#include <QTextBlock>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTextLayout>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

// Text as drawn, for measuring. The doubled ampersands are parked as a control character first, so
// the removal of single ones can't eat them. For example, "Cut && &Paste" becomes "Cut \x01
// &Paste", then "Cut \x01 Paste", then "Cut & Paste". Reversing the first two steps would lose the
// real "&".
QString Shown(QString text)
{
    // A single "&" marks the access key and is not drawn.
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// Width in pixels of the widest line, by the advance of its glyphs. The text is split first
// because horizontalAdvance measures a string as one run and knows no line breaks. An empty text
// gives 0.
int LineWidth(const QFontMetrics& metrics, const QString& text)
{
    int width = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        width = qMax(width, metrics.horizontalAdvance(line));
    return width;
}

// Shown unless the window or a container on the way hides it (the pages of
// an index tab count as shown: each is checked).
bool Shown(const QWidget* w)
{
    // The walk ends below the window itself, so the result does not depend on whether the window
    // has been shown yet. isHidden() reports only a widget that is hidden in its own right, which
    // is why each ancestor has to be asked as well.
    for (const QWidget* p = w; p && !p->isWindow(); p = p->parentWidget()) {
        // A stacked widget hides all its pages but the current one. Being hidden is therefore
        // excused only for a direct child of such a stack; a control hidden on its page still
        // counts as hidden.
        if (p->isHidden() && !qobject_cast<const QStackedWidget*>(p->parentWidget()))
            return false;
    }
    return true;
}

// Names a control in a failure message by object name and class, such as "Label4 (QLabel)". The
// class helps where the object name is empty.
QString Where(const QWidget* w)
{
    return QStringLiteral("%1 (%2)").arg(w->objectName(), QString::fromLatin1(w->metaObject()->className()));
}

// Each text that does not fit, as "control: text".
// True when `w` lies on a page of an index tab below `root`.
bool OnTabPage(const QWidget* w, const QWidget* root)
{
    // A QTabWidget keeps its pages in a QStackedWidget of its own, so both must be found, one
    // directly inside the other. A stack used without tabs does not count, nor does the tab bar,
    // which is a child of the tab widget but not of its stack. Ancestors from `root` upwards are
    // not looked at, so with a page as root only pages nested inside it are found.
    for (const QWidget* p = w->parentWidget(); p && p != root; p = p->parentWidget())
        if (qobject_cast<const QStackedWidget*>(p) && qobject_cast<const QTabWidget*>(p->parentWidget()))
            return true;
    return false;
}

// Measures the descendants of `window`, not the window itself, and returns an entry for each text
// that is too large for its control; an empty list means that all of them fit. With skipTabPages
// set, controls on tab pages are left out, because a page that has not been shown yet still has
// sizes from before its layout. everyTextFits() then calls this again for each page once it is
// current.
QStringList TextsCutOff(QWidget* window, bool skipTabPages)
{
    QStringList cut;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // A control without width has not been laid out or takes no room, so there is nothing to
        // compare its text with.
        if (!Shown(w) || w->width() <= 0 || (skipTabPages && OnTabPage(w, window)))
            continue;
        // The control's own font is used, since a form can give single controls another size or
        // weight than the window.
        const QFontMetrics metrics(w->font());
        if (auto* l = qobject_cast<QLabel*>(w)) {
            // Pictures and blank labels have no text to cut. Rich text is passed over because
            // plain font metrics would measure its tags as if they were printed.
            if (!l->pixmap().isNull() || l->text().trimmed().isEmpty() || l->textFormat() == Qt::RichText
                || (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text())))
                continue;
            // QLabel treats "&" as an access key mark only when it has a buddy; without one the
            // character is drawn and has to be measured too.
            const QString text = l->buddy() ? Shown(l->text()) : l->text();
            // The room for text is what the frame leaves, less the label's margin on both sides: a
            // frameless label 100 pixels wide with margin 2 has 96.
            const QRect room = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
            bool fits = true;
            if (l->wordWrap()) {
                // The text is wrapped to the label's width in a box far taller than needed, so the
                // height that comes back is the height the text really takes. The width still
                // needs its own check, because a single word longer than the line sticks out
                // instead of wrapping. Two pixels of extra height are tolerated.
                const QRect need = metrics.boundingRect(QRect(0, 0, room.width(), 100000), Qt::TextWordWrap, text);
                fits = need.width() <= room.width() && need.height() <= room.height() + 2;
            } else {
                // As the label draws it: an access key's underline included.
                const int flags = l->buddy() ? Qt::TextShowMnemonic : 0;
                // Without word wrap each line is tested by two measures, and both must fit: here
                // the rendered ink, and below the glyph advances. The raw text is passed on with
                // its "&", as the flag tells the drawing how to treat it.
                for (const QString& line : l->text().split(QLatin1Char('\n')))
                    fits = fits && RenderedInkWidth(l->font(), line, flags) <= room.width();
                fits = fits && LineWidth(metrics, text) <= room.width();
            }
            if (!fits)
                cut << Where(w) + QStringLiteral(": ") + text;
        } else if (auto* b = qobject_cast<QAbstractButton*>(w); b && !qobject_cast<QToolButton*>(w)) {
            // Tool buttons are kept out of this branch and match none of the later ones, so their
            // captions are not measured.
            const QString text = Shown(b->text());
            if (text.trimmed().isEmpty())
                continue;
            // `need` grows from the bare text to the width of the whole button face. A push button
            // with 60 pixels of text and a 16 pixel icon needs 60 + 16 + 4 + 4 = 84.
            int need = LineWidth(metrics, text);
            if (!b->icon().isNull())
                need += b->iconSize().width() + 4;
            // The box or circle beside the text takes room too. Its size and gap come from the
            // widget's style, so the sum stays right under another style.
            if (qobject_cast<QCheckBox*>(w))
                need += w->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, w)
                        + w->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, w);
            else if (qobject_cast<QRadioButton*>(w))
                need += w->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, w)
                        + w->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, w);
            else
                need += 4;   // the button's border
            if (need > b->width())
                cut << Where(w) + QStringLiteral(": ") + text;
        } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
            const QString title = Shown(g->title());
            // The frame line needs a little room beside the title, so 8 pixels are added: a title
            // of 92 pixels just fits a frame of 100.
            if (!title.trimmed().isEmpty() && LineWidth(metrics, title) + 8 > g->width())
                cut << Where(w) + QStringLiteral(": ") + title;
        } else if (auto* bar = qobject_cast<QTabBar*>(w)) {
            // Every tab is measured in bold, not only the current one, because each can become the
            // chosen tab and must then still hold its caption.
            QFont bold = bar->font();
            bold.setBold(true);   // the chosen tab's caption is bold
            const QFontMetrics boldMetrics(bold);
            for (int i = 0; i < bar->count(); ++i) {
                if (!bar->isTabVisible(i))
                    continue;
                const QString text = Shown(bar->tabText(i));
                const QRect tab = bar->tabRect(i);
                // Besides a caption too wide for its tab, this catches tabs that are out of sight:
                // a bar with too little room scrolls, which puts tabs past its right edge or
                // before its left one. QRect::right() is left + width - 1, so in a bar of 300
                // pixels a tab from 200 with width 100 ends at 299 and passes.
                if (boldMetrics.horizontalAdvance(text) + 4 > tab.width() || tab.right() >= bar->width()
                    || tab.left() < 0) {
                    cut << Where(w) + QStringLiteral(": ") + text;
                }
            }
            // The tabs can all lie inside the bar while the bar itself is clipped by the tab
            // widget around it, so that is checked separately.
            if (auto* tabs = qobject_cast<QTabWidget*>(bar->parentWidget()); tabs && bar->width() > tabs->width())
                cut << Where(w) + QStringLiteral(": wider than its window");
        }
    }
    return cut;
}

using Maker = std::function<QWidget*()>;

// One row of everyTextFits(): the row's name, which also shows up in failures, and the function
// that builds the window. The test deletes what `make` returns, except for the row named
// "MDIFormCat".
struct WindowCase {
    const char* name;
    Maker make;
};

// The list is built once and keeps its order, so the index stored in a data row still finds the
// same entry in the test function. Only the makers are stored here; the windows are built when the
// test calls them, after its fixture exists.
const std::vector<WindowCase>& Windows()
{
    // The first maker hands out the address of the one main form and creates nothing, which is why
    // its name is singled out when the test cleans up.
    static const std::vector<WindowCase> list = {
        {"MDIFormCat", [] { return static_cast<QWidget*>(&MainForm()); }},
        {"frmMain", [] { return new frmMain; }},
        {"FrmClass", [] { return new FrmClass; }},
        {"FrmPersonInfo", [] { return new FrmPersonInfo; }},
        {"frmCustomersMaster", [] { return new frmCustomersMaster; }},
        {"FrmMaster", [] { return new FrmMaster; }},
        {"frmCaptions", [] { return new frmCaptions; }},
        {"frmAddtoDB", [] { return new frmAddtoDB; }},
        {"FrmBSD", [] { return new FrmBSD; }},
        {"FrmUpdatePrice", [] { return new FrmUpdatePrice; }},
        {"FrmUpdatePriceCurrency", [] { return new FrmUpdatePriceCurrency; }},
        {"FrmUnit", [] { return new FrmUnit; }},
        {"FrmUpdateContentProgress", [] { return new FrmUpdateContentProgress; }},
        {"FrmMoveCategory", [] { return new FrmMoveCategory; }},
        {"FrmCategory", [] { return new FrmCategory; }},
        {"FrmAdOption", [] {
             // The option window takes a category window as its owner. The static pointer keeps
             // that owner alive after the maker returns, and so for as long as the test uses the
             // window. It is replaced at the next call; deleting the null pointer of the first
             // call does nothing.
             static FrmCategory* owner = nullptr;
             delete owner;
             owner = new FrmCategory;
             return static_cast<QWidget*>(new FrmAdOption(owner));
         }},
        {"frmMoreImgs", [] { return new frmMoreImgs; }},
        {"frmNewItem", [] { return new frmNewItem; }},
        {"FrmSecquence", [] { return new FrmSecquence; }},
        {"frmProductkeyword", [] { return new frmProductkeyword; }},
        {"FrmKeyWordMaster", [] { return new FrmKeyWordMaster; }},
        {"frmLogin", [] { return new frmLogin; }},
        {"frmAbout", [] { return new frmAbout; }},
        {"FrmFld", [] { return new FrmFld; }},
        {"frmSplash", [] { return new frmSplash; }},
        {"frmTip", [] { return new frmTip; }},
        {"FrmChangePass", [] { return new FrmChangePass; }},
        {"message box", [] {
             // The short message under a long title is deliberate: sized by its message alone, the
             // box would be too narrow for the title. everyTextFits() compares the box with the
             // title's width afterwards.
             auto* box = new QMessageBox;
             box->setWindowTitle(QStringLiteral("Zomel! eKalto - a title longer than the message"));
             box->setText(QStringLiteral("Done."));
             box->setStandardButtons(QMessageBox::Ok);
             zk::KeepTitleVisible(*box);
             return static_cast<QWidget*>(box);
         }},
        {"input box", [] {
             // The value to edit is longer than the prompt, so a box sized by the prompt alone
             // would show only part of it. The test measures the edit field against this value.
             auto* box = new QInputDialog;
             zk::PrepareInputBox(*box, QStringLiteral("Rename category"), QStringLiteral("Enter name (max. 30) :"),
                                 QStringLiteral("Presentation Sets and Showcases"));
             return static_cast<QWidget*>(box);
         }},
    };
    return list;
}

}  // namespace

// Qt Test runs each private slot as a test, once per row if a slot of the same name ending in
// _data exists. The rows mostly carry a small number that picks the window, so the numbers in a
// _data slot and the choice made in its test must be changed together. Each test sets up its own
// BrowserFixture, and those that depend on the frame's width resize the main form themselves.
class TestTextFits : public QObject {
    Q_OBJECT
private slots:
    void everyTextFits_data();
    void everyTextFits();
    void basketHeadingMarksTheAccessKey_data();
    void basketHeadingMarksTheAccessKey();
    void searchWindowFitsTheMainWindow();
    void browsingWindowsFitASmallScreen_data();
    void browsingWindowsFitASmallScreen();
    void basketsShareTheBrowsersLook_data();
    void basketsShareTheBrowsersLook();
    void advancedSearchOpensAtItsSize();
    void modeLabelShowsTheWholeScreenName_data();
    void modeLabelShowsTheWholeScreenName();
    void importEscNoteShowsOnOneLine_data();
    void importEscNoteShowsOnOneLine();
    void gatewayListHeadingsShowWhole();
    void customFieldTitlesShowWhole_data();
    void customFieldTitlesShowWhole();
};

void TestTextFits::everyTextFits_data()
{
    QTest::addColumn<int>("window");
    for (size_t i = 0; i < Windows().size(); ++i)
        QTest::newRow(Windows()[i].name) << int(i);
}

void TestTextFits::everyTextFits()
{
    QFETCH(int, window);
    BrowserFixture fx;
    fx.addProducts(QStringLiteral("Root"), 2);
    QWidget* w = Windows()[size_t(window)].make();
    QVERIFY(w);
    // The main form is not created by its maker, so it must not be deleted here; the later tests
    // go on using it.
    const bool owned = QLatin1String(Windows()[size_t(window)].name) != QLatin1String("MDIFormCat");
    // Windows never shrink below their own size; the smallest screen is 1366 x 768.
    w->resize(qMin(w->width(), 1366), qMin(w->height(), 768));
    // Layouts get their final sizes only once the window is shown and its pending events are
    // handled. Measuring before that would compare the texts with provisional sizes.
    w->show();
    QCoreApplication::processEvents();
    const QString name = QString::fromLatin1(Windows()[size_t(window)].name);
    // Whatever font the machine puts in place of the designed ones, each text
    // is measured in the font its control really has.
    // A page of an index tab is laid out when it is shown: each is shown in turn.
    QStringList cut = TextsCutOff(w, true);
    for (QTabWidget* tabs : w->findChildren<QTabWidget*>()) {
        const int current = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            if (!tabs->isTabVisible(i))
                continue;
            tabs->setCurrentIndex(i);
            QCoreApplication::processEvents();
            // Pages nested in this page are measured as well. They can turn up again when their
            // own tab widget has its turn in the outer loop, so a text already listed is not added
            // twice.
            for (const QString& c : TextsCutOff(tabs->widget(i), false))
                if (!cut.contains(c))
                    cut << c;
        }
        // The tab that was current at first is put back, so the walk through the pages leaves the
        // window as it was found.
        tabs->setCurrentIndex(current);
    }
    QVERIFY2(cut.isEmpty(), qPrintable(name + QStringLiteral(": ") + cut.join(QStringLiteral("; "))));
    // The title is not a child widget, so TextsCutOff() can't see it and the box needs this check
    // of its own.
    if (auto* box = qobject_cast<QMessageBox*>(w))
        QVERIFY(box->width() >= zk::TitleBarWidth(box->windowTitle()));
    if (auto* box = qobject_cast<QInputDialog*>(w)) {
        // TextsCutOff() does not measure edit fields. The field has to hold the whole value with 8
        // pixels to spare.
        auto* edit = box->findChild<QLineEdit*>();
        QVERIFY(edit);
        QVERIFY(edit->width() >= edit->fontMetrics().horizontalAdvance(box->textValue()) + 8);
    }
    w->hide();
    if (owned)
        delete w;
}

void TestTextFits::basketHeadingMarksTheAccessKey_data()
{
    // The numbers are local to this test: 0 is the search window, 1 the albums, and any other
    // value the offers. The rows of AddBrowsingWindowRows() count differently.
    QTest::addColumn<int>("window");
    QTest::newRow("search") << 0;
    QTest::newRow("albums") << 1;
    QTest::newRow("offers") << 2;
}

void TestTextFits::basketHeadingMarksTheAccessKey()
{
    // " &Selection Basket": the "&" is the access key of the basket list, not a character shown.
    QFETCH(int, window);
    BrowserFixture fx;
    std::unique_ptr<QWidget> w(window == 0 ? MakeSearchWindow() : window == 1 ? MakeAlbumWindow() : MakeCustOfferWindow());
    auto* heading = w->findChild<QLabel*>(QStringLiteral("Label4"));
    QVERIFY(heading);
    // text() returns the caption as it was set, with its "&" and leading space, so this alone does
    // not prove that the mark works as a key.
    QCOMPARE(heading->text(), QStringLiteral(" &Selection Basket"));
    // Only a label with a buddy turns "&" into an access key, and the key moves the focus to that
    // buddy. The next line makes sure that it is the basket list.
    QVERIFY(heading->buddy());
    QCOMPARE(heading->buddy()->objectName(), QStringLiteral("LstEnquiry"));
}

void TestTextFits::searchWindowFitsTheMainWindow()
{
    // Maximised in a main window just wide enough for the catalogue browser,
    // the search window shows all of its basket buttons.
    BrowserFixture fx;
    fx.addProducts(QStringLiteral("Root"), 2);
    // A temporary browser is built just to ask for its least width and is gone at the end of this
    // statement, before the search window opens.
    const int browserWidth = frmMain().minimumSizeHint().width();
    // A maximised or minimised frame has to return to the normal state first, so that the size set
    // next is the one it really has.
    MainForm().showNormal();
    MainForm().resize(browserWidth + 40, 768);
    QWidget* search = MakeSearchWindow();
    AddMdiChild(search, true);
    QCoreApplication::processEvents();
    QWidget* area = MainForm().MdiArea()->viewport();
    // The precondition of the test: the 40 extra pixels must be enough for the frame's borders. If
    // the area were narrower than the browser needs, a failure further down would say nothing
    // about the search window.
    QVERIFY2(area->width() >= browserWidth, qPrintable(QStringLiteral("%1 < %2").arg(area->width()).arg(browserWidth)));
    QVERIFY2(search->minimumSizeHint().width() <= browserWidth,
             qPrintable(QStringLiteral("%1 > %2").arg(search->minimumSizeHint().width()).arg(browserWidth)));
    for (int i = 0; i < 5; ++i) {
        QPushButton* b = search->findChild<QPushButton*>(QStringLiteral("SSCmdToolBar(%1)").arg(i));
        QVERIFY(b);
        // The button's place is converted to the coordinates of the MDI area, so clipping by any
        // container in between shows up as well. In an area 1000 pixels wide, a button at x = 950
        // with width 60 would reach 1009 and fail.
        const QRect shown(b->mapTo(area, QPoint(0, 0)), b->size());
        QVERIFY2(area->rect().contains(shown), qPrintable(b->objectName()));
    }
}

namespace {

// The four windows that show the basket: 0 the catalogue browser (the frame's
// own), 1 the search window, 2 the album manager, 3 the offer tracker.
QWidget* OpenBrowsingWindow(int which)
{
    // The browser is loaded and shown by its own functions and then looked up by name, whereas the
    // other windows are made here and added as MDI children. Callers check the result for null.
    if (which == 0) {
        LoadCatalogueBrowser();
        ShowCatalogueBrowser();
        return FindChildWindow(QStringLiteral("frmMain"));
    }
    QWidget* w = which == 1 ? MakeSearchWindow() : which == 2 ? MakeAlbumWindow() : MakeCustOfferWindow();
    AddMdiChild(w, true);
    return w;
}

// Rows shared by two tests, with the numbers OpenBrowsingWindow() takes. Both tests also treat 3,
// the offer tracker, as the window with one button fewer.
void AddBrowsingWindowRows()
{
    QTest::addColumn<int>("window");
    QTest::newRow("browser") << 0;
    QTest::newRow("search") << 1;
    QTest::newRow("albums") << 2;
    QTest::newRow("offers") << 3;
}

}  // namespace

void TestTextFits::browsingWindowsFitASmallScreen_data()
{
    AddBrowsingWindowRows();
}

void TestTextFits::browsingWindowsFitASmallScreen()
{
    // Maximised in the main window on a 1024 x 768 screen, each browsing window
    // needs no more width than it gets and shows all of its basket buttons.
    QFETCH(int, window);
    BrowserFixture fx;
    fx.addProducts(QStringLiteral("Root"), 2);
    MainForm().showNormal();
    MainForm().resize(1024, 768);
    QWidget* w = OpenBrowsingWindow(window);
    QVERIFY(w);
    QCoreApplication::processEvents();
    QWidget* area = MainForm().MdiArea()->viewport();
    // The borders of the frame may take at most 24 of the 1024 pixels; otherwise the comparison
    // below would be made against an unrealistically small area.
    QVERIFY2(area->width() >= 1000, qPrintable(QString::number(area->width())));
    // A window can be kept wide by its layout or by a minimum width set on it directly, so the
    // larger of the two counts.
    const int needs = qMax(w->minimumSizeHint().width(), w->minimumWidth());
    QVERIFY2(needs <= area->width(), qPrintable(QStringLiteral("%1 > %2").arg(needs).arg(area->width())));
    // A missing button is skipped in the loop, so the buttons found are counted. Without the
    // count, a button that vanished or got another name would pass unnoticed.
    int buttons = 0;
    for (int i = 0; i < 5; ++i) {
        QPushButton* b = w->findChild<QPushButton*>(QStringLiteral("SSCmdToolBar(%1)").arg(i));
        if (!b)
            continue;
        ++buttons;
        const QRect shown(b->mapTo(area, QPoint(0, 0)), b->size());
        QVERIFY2(area->rect().contains(shown), qPrintable(b->objectName()));
    }
    // The offer tracker lacks button 2 and has four; the other windows must have all five.
    QCOMPARE(buttons, window == 3 ? 4 : 5);
}

void TestTextFits::basketsShareTheBrowsersLook_data()
{
    AddBrowsingWindowRows();
}

void TestTextFits::basketsShareTheBrowsersLook()
{
    // A list without grid lines, row numbers or headings, and the browser's
    // pictures (no captions) on the buttons.
    QFETCH(int, window);
    BrowserFixture fx;
    // The browser is opened first, as the pattern the other window's buttons are compared with. In
    // row 0 both calls take the browser's path.
    QWidget* browser = OpenBrowsingWindow(0);
    QWidget* w = OpenBrowsingWindow(window);
    QVERIFY(browser && w);
    auto* list = w->findChild<QTableView*>(QStringLiteral("LstEnquiry"));
    QVERIFY(list);
    QVERIFY(!list->showGrid());
    QVERIFY(list->verticalHeader()->isHidden());
    QVERIFY(list->horizontalHeader()->isHidden());
    for (int i = 0; i < 5; ++i) {
        const QString name = QStringLiteral("SSCmdToolBar(%1)").arg(i);
        auto* b = w->findChild<QPushButton*>(name);
        auto* model = browser->findChild<QPushButton*>(name);
        QVERIFY(model);
        // Only this one gap is accepted. Any other missing button fails with its name.
        if (!b) {
            QVERIFY2(window == 3 && i == 2, qPrintable(name));   // the offer tracker has no page to add
            continue;
        }
        QVERIFY2(b->text().isEmpty(), qPrintable(name + QStringLiteral(": ") + b->text()));
        QVERIFY(!b->icon().isNull());
        // Copies of a QIcon share their cache key, while icons loaded separately get different
        // keys even from the same picture. The windows must therefore hand the browser's icon on,
        // not load it again.
        QCOMPARE(b->icon().cacheKey(), model->icon().cacheKey());
        QCOMPARE(b->iconSize(), model->iconSize());
        QCOMPARE(b->minimumSize(), model->minimumSize());
    }
}

void TestTextFits::advancedSearchOpensAtItsSize()
{
    // 7125 x 6075 twips, with row 1 of the criteria at the top.
    BrowserFixture fx;
    FrmASearch dialog(nullptr);
    dialog.show();
    QCoreApplication::processEvents();
    // At 15 twips per pixel, 7125 / 15 = 475 and 6075 / 15 = 405. A larger dialog is accepted, a
    // smaller one is not.
    QVERIFY2(dialog.width() >= 475 && dialog.height() >= 405,
             qPrintable(QStringLiteral("%1 x %2").arg(dialog.width()).arg(dialog.height())));
    auto* first = dialog.findChild<QWidget*>(QStringLiteral("Combo1"));
    QVERIFY(first && first->isVisible());
    // The first criterion must begin in the top quarter: in a dialog 405 pixels high, 405 / 4
    // gives 101, so y may be at most 100. Rows pushed down by spare height would fail here.
    QVERIFY(first->y() < dialog.height() / 4);
}

void TestTextFits::modeLabelShowsTheWholeScreenName_data()
{
    QTest::addColumn<int>("window");
    QTest::addColumn<QString>("name");
    QTest::newRow("presentation manager") << 0 << "Presentation Management";
    QTest::newRow("quotation tracker") << 1 << "eKalto Quotation Tracker";
    QTest::newRow("picture import") << 2 << "Add to category group";
    QTest::newRow("catalogue browser") << 3 << "Product Show Case";
}

void TestTextFits::modeLabelShowsTheWholeScreenName()
{
    // Each window writes its screen name into the frame's mode label when it
    // becomes the active one; the label keeps its designed box (5160 twips)
    // and shows the whole name in it.
    QFETCH(int, window);
    QFETCH(QString, name);
    BrowserFixture fx;
    fx.addProducts(QStringLiteral("Root"), 2);
    MainForm().show();
    // The casts give all branches of the conditional one common type. The browser comes as a
    // reference to an existing window, so its address is taken instead of a new one being made.
    QWidget* w = window == 0   ? static_cast<QWidget*>(new FrmProjActions)
                 : window == 1 ? MakeCustOfferWindow()
                 : window == 2 ? static_cast<QWidget*>(new frmAddtoDB)
                               : static_cast<QWidget*>(&LoadCatalogueBrowser());
    AddMdiChild(w);
    // The label is read only after the pending events have run, so that the activation of the new
    // child has been handled.
    QCoreApplication::processEvents();
    QLabel* label = MainForm().ModeLabel();
    QCOMPARE(label->text(), name);
    // 5160 / 15 = 344 pixels. The exact comparison rules out a label that fits a long name by
    // growing.
    QCOMPARE(label->width(), 5160 / 15);
    QVERIFY2(TextFitWidth(label->font(), name) <= label->contentsRect().width(),
             qPrintable(QStringLiteral("%1 pixels for %2").arg(TextFitWidth(label->font(), name)).arg(label->contentsRect().width())));
    // A shorter name that follows has the designed type again.
    SetModeCaption(QStringLiteral("Search"));
    // A long name may be fitted with smaller type, but that size must not stick: after the short
    // name the font is back at 24 pixels.
    QCOMPARE(label->font().pixelSize(), 24);
}

void TestTextFits::importEscNoteShowsOnOneLine_data()
{
    QTest::addColumn<QSize>("frame");
    QTest::newRow("1366 x 768") << QSize(1366, 768);
    QTest::newRow("1024 x 768") << QSize(1024, 768);
}

void TestTextFits::importEscNoteShowsOnOneLine()
{
    // The import window, opened by the frame's command and maximised in it:
    // its red "Press ESC to skip process" shows whole on one line.
    QFETCH(QSize, frame);
    BrowserFixture fx;
    External() = WiredExternalWindows();
    MainForm().showNormal();
    MainForm().resize(frame);
    LoadCatalogueBrowser();
    ShowCatalogueBrowser();
    QVERIFY(MainForm().RunMenuCommand(QStringLiteral("CmdAddtoDb")));
    QCoreApplication::processEvents();
    // The cast gives null if the command left some other window active, so the next check also
    // proves that the right window opened.
    auto* window = qobject_cast<frmAddtoDB*>(ActiveChildWindow());
    QVERIFY(window);
    QLabel* note = window->lblPressEsp;
    QCOMPARE(note->text(), QStringLiteral("Press ESC to skip process"));
    const int need = TextFitWidth(note->font(), note->text());
    // The margin applies on the left and on the right, hence twice. If the whole text fits this
    // width, the label has no reason to break it.
    const int room = note->contentsRect().width() - 2 * note->margin();
    QVERIFY2(need <= room, qPrintable(QStringLiteral("needs %1 pixels, has %2").arg(need).arg(room)));
}

void TestTextFits::gatewayListHeadingsShowWhole()
{
    // The gateway page window, opened from the presentation manager by the
    // frame's menu: the headings of its two lists show whole, also once the
    // products are picked.
    BrowserFixture fx;
    External() = WiredExternalWindows();
    fx.addProducts(QStringLiteral("Root"), 2);
    // The three rows belong together through the key 'pk': the presentation, its catalogue
    // settings and one product in it. [Index] is in brackets because the word is an SQL keyword.
    DbConnection.execute(QStringLiteral("insert into Project(IdProject, Name, Created, Typeid) values('pk', 'Spring', 0, '')"));
    DbConnection.execute(QStringLiteral("insert into CustomCD(ProjectId, Catalogtype, Template) values('pk', 1, 'Default')"));
    DbConnection.execute(QStringLiteral("insert into Images(ProjectId, PictId, [Index]) values('pk', 'dc1', 1)"));
    MainForm().showNormal();
    MainForm().resize(1366, 768);
    LoadCatalogueBrowser();
    ShowCatalogueBrowser();
    QVERIFY(MainForm().RunMenuCommand(QStringLiteral("CmdNewCatalog")));
    auto* manager = qobject_cast<FrmProjActions*>(ActiveChildWindow());
    QVERIFY(manager);
    // The presentation has to be selected before the gateway command is run further down, as the
    // command itself gets no key.
    QVERIFY(manager->SelectPresentation(QStringLiteral("pk")));
    // Both are filled by the timer's function while the dialog is open and checked after it has
    // closed.
    QStringList cut;
    int lists = 0;
    // The gateway window is modal, so the menu command below does not return until it closes. The
    // timer is therefore started beforehand: it fires inside the dialog's own event loop, does the
    // measuring there and closes the dialog.
    QTimer::singleShot(0, [&] {
        QWidget* gateway = QApplication::activeModalWidget();
        // Leaving early keeps `lists` at 0, so the count after the command fails and the test
        // can't pass without having measured anything.
        if (!gateway || gateway->objectName() != QLatin1String("frmGatewaypage"))
            return;
        auto* selectAll = gateway->findChild<QPushButton*>(QStringLiteral("cmdAdditems(1)"));
        if (!selectAll)
            return;
        // The page type is chosen before the products are added, and the headings are measured
        // only after both clicks and their events have been handled.
        QTest::mouseClick(gateway->findChild<QRadioButton*>(QStringLiteral("optGatewaypagetype(1)")), Qt::LeftButton);
        QTest::mouseClick(selectAll, Qt::LeftButton);
        QCoreApplication::processEvents();
        for (QTableView* list : gateway->findChildren<QTableView*>()) {
            // isVisibleTo() asks whether the list would show along with the dialog, so lists
            // hidden for the chosen page type are left out of the count.
            if (!list->isVisibleTo(gateway))
                continue;
            ++lists;
            QHeaderView* header = list->horizontalHeader();
            const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            for (int c = 0; c < header->count(); ++c) {
                if (header->isSectionHidden(c))
                    continue;
                const QString text = list->model()->headerData(c, Qt::Horizontal).toString();
                // The style keeps a margin on both sides of a heading: with a margin of 4, a text
                // of 70 pixels needs 78.
                const int need = TextFitWidth(header->font(), text) + 2 * margin;
                // A column can be wide enough and still lie partly outside the header, reachable
                // only by scrolling. The second condition catches that by testing the column's
                // right edge.
                if (need > header->sectionSize(c) || header->sectionViewportPosition(c) + header->sectionSize(c) > header->width())
                    cut << QStringLiteral("%1: %2 (needs %3 pixels, has %4)").arg(list->objectName(), text).arg(need).arg(header->sectionSize(c));
            }
        }
        // Closing ends the modal loop and lets the menu command return.
        gateway->close();
    });
    QVERIFY(MainForm().RunMenuCommand(QStringLiteral("MnuGatewayPage")));
    // An empty `cut` proves something only if both lists were really visited.
    QCOMPARE(lists, 2);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
}

void TestTextFits::customFieldTitlesShowWhole_data()
{
    // Titles of a custom field take up to 20 characters.
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QString>("title");
    // Two frame sizes times five titles make ten rows. Three of the titles use the full 20
    // characters and one is in capitals, which run wider. The literals are read as UTF-8 because
    // of their accented letters.
    for (const QSize frame : {QSize(1366, 768), QSize(1024, 768)})
        for (const char* title : {"Temp\u00e9rature cuisson", "Temp\u00e9ratures cuisson", "Belastbarkeit Tonnen",
                                  "Oberfl\u00e4chenveredlung", "MAT\u00c9RIAU PRINCIPAL"})
            QTest::addRow("%dx%d %s", frame.width(), frame.height(), title) << frame << QString::fromUtf8(title);
}

void TestTextFits::customFieldTitlesShowWhole()
{
    // A configured title shows whole in the product editor's label, and on
    // one line in the browser's content pane, whatever the window's size.
    QFETCH(QSize, frame);
    QFETCH(QString, title);
    // Counts characters, not bytes: "Températures cuisson" has 20 characters but 21 bytes in
    // UTF-8. A title decoded wrongly would be too long and fail here.
    QVERIFY(title.size() <= 20);
    BrowserFixture fx;
    fx.addProducts(QStringLiteral("Root"), 1);
    // The caption is a global that outlives this test, so the old value is kept and put back at
    // the end.
    const QString before = CaptionCustomField1;
    // Set before the page is built and the editor loaded, because neither gets the title as an
    // argument.
    CaptionCustomField1 = title;
    // "or ignore" keeps a unit with Id 1 that may already be there; the product only needs one to
    // refer to.
    DbConnection.execute(QStringLiteral("insert or ignore into TblUnitOfMeasure (Id, UnitofM) values (1, 'Kg')"));
    DbConnection.execute(
        QStringLiteral("update tblPictures set ItemUnit = 1, AddInfo1 = '180 \u00b0C, 12 heures' where IDPict = 'dc1'"));
    // The page is built after the update above, so that it can carry the new unit and value, and
    // is then stored with the product.
    DbConnection.execute(QStringLiteral("update tblPictures set [File] = ? where IDPict = 'dc1'"),
                         {BuildProductDetailHtml(true, QStringLiteral("dc1"), false)});

    MainForm().showNormal();
    MainForm().resize(frame);
    frmMain& browser = LoadCatalogueBrowser();
    ShowCatalogueBrowser();
    browser.FunFillImfo(QStringLiteral("dc1"));
    // The pane must hold text before the script looks for the caption in it; an empty page would
    // give a misleading result.
    QVERIFY(!ShownText(browser.WebBrowser).isEmpty());
    // The caption's text lies on one line of the page as the renderer laid it
    // out, and the page needs no sideways scrolling.
    const QString script = QStringLiteral(
        "(function(title) {"
        "  var walk = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT), node;"
        "  while ((node = walk.nextNode())) {"
        "    if (node.textContent.replace(/\\u00a0/g, ' ').trim() !== title) continue;"
        "    var range = document.createRange(); range.selectNodeContents(node);"
        "    var tops = new Set(Array.from(range.getClientRects()).map(r => Math.round(r.top)));"
        "    return tops.size + ' ' + (document.documentElement.scrollWidth <= document.documentElement.clientWidth);"
        "  }"
        "  return 'no caption: ' + document.body.innerText;"
        "})(%1)").arg(QString::fromUtf8(QJsonDocument(QJsonArray{title}).toJson(QJsonDocument::Compact)).mid(1).chopped(1));
    // In the narrowest frame the pane is about 210 px wide: a whole title and
    // the value beside it may take more there, as in any browser.
    const QString laidOut = Evaluate(browser.WebBrowser, script).toString();
    // The script compares text nodes with the title, reading non-breaking spaces as plain ones,
    // and counts the distinct tops of the rectangles the text occupies. It answers "1 true" for
    // one line without sideways scrolling, and "2 true" for a title broken in two. If the caption
    // is missing, the first word is "no", which fails here as well. The title goes in as a JSON
    // string, so quotes in it can't break the script; it is wrapped in an array for QJsonDocument,
    // and the brackets are cut off again.
    QCOMPARE(laidOut.section(QLatin1Char(' '), 0, 0), QStringLiteral("1"));
    if (frame.width() >= 1366)
        QCOMPARE(laidOut, QStringLiteral("1 true"));

    // The product and the edit flag are set before Form_Load(), which is given neither as an
    // argument.
    CurrentProductId = QStringLiteral("dc1");
    frmNewItem editor;
    editor.EdRs = true;
    editor.Form_Load();
    editor.show();
    QCoreApplication::processEvents();
    auto* label = editor.findChild<QLabel*>(QStringLiteral("Lbl(0)"));
    QVERIFY(label);
    QCOMPARE(label->text(), title);
    // Looks at the labels beside this one too, so a long title must not be given room at the cost
    // of its neighbours.
    const QStringList cut = LabelsCutOff(label->parentWidget());
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
    editor.close();
    CaptionCustomField1 = before;
}

// Written out instead of using QTEST_MAIN, because the fonts must be pinned before the
// QApplication exists; Qt reads the font configuration when it starts up.
int main(int argc, char** argv)
{
    // Declared before the application, so it is destroyed after it: the folder is deleted by its
    // destructor and must stay as long as fonts may be read.
    QTemporaryDir fontDir;
    // Without the pinned font the measurements would depend on the machine, so the program ends
    // with an error and runs no test.
    if (!fontDir.isValid() || !PinDejaVuFonts(fontDir)) {
        std::fprintf(stderr, "tst_textfits: needs the DejaVu fonts (fonts-dejavu-core)\n");
        return 1;
    }
    QApplication app(argc, argv);
    // Fixes the resolution at 96 dpi. An inch has 1440 twips, so one pixel is 15 twips, the factor
    // the expected sizes in the tests are based on.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestTextFits test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_textfits.moc"
