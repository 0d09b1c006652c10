/*
 * Collects the name, code and begin number of a new category and hands them to the window that
 * creates it. The name is checked when the focus leaves its box, and the number text is trimmed
 * while it is typed. Create cleans the texts, packs them with the owner's selected node into a
 * request and lets CheckNewCategory decide. A refusal keeps the dialog open; otherwise the public
 * fields are filled before Add_Cat is called, since that is where it finds them. Two flags keep
 * the name check and the number trimming from running inside themselves.
 */
#include "catalogue/FrmAdOption.h"

#include "catalogue/CategoryEditor.h"
#include "catalogue/FrmCategory.h"
#include "platform/ErrModule.h"
#include "core/FormStyle.h"
#include "core/NumberInput.h"
#include "platform/Prompt.h"

#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kLabel = QStringLiteral("FrmAdOption");

QLabel* hint(QWidget* parent, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("color: red;"));
    return l;
}

constexpr int kNameCharacters = 30;

// The width a one-line box needs to show `characters` wide characters ("X")
// in its own font, with its frame and inner margins.
int TextBoxWidth(const QLineEdit* box, int characters)
{
    const QFontMetrics metrics(box->font());
    // A box without a frame adds nothing here, so the sum below also holds for flat styles.
    const int frame = box->hasFrame() ? box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, box) : 0;
    const QMargins margins = box->textMargins();
    // With an advance of 240 for the 30 letters, a frame of 2 and no text margins this gives 240 +
    // 4 + 6 = 250 pixels.
    return metrics.horizontalAdvance(QString(characters, QLatin1Char('X'))) + 2 * frame + margins.left()
           + margins.right() + 4 + 2;   // the line edit's own 2-pixel margin each side, and the cursor
}

}  // namespace

FrmAdOption::FrmAdOption(FrmCategory* owner, QWidget* parent) : QDialog(parent), m_owner(owner)
{
    setObjectName(QStringLiteral("FrmAdOption"));
    setWindowTitle(QStringLiteral("Create New Category / Sub Category for eKalto Catalog"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    LblChapName = new QLabel(QStringLiteral("&Name (*)"), this);
    LblChapName->setObjectName(QStringLiteral("LblChapName"));
    TxtChapName = new QLineEdit(this);
    TxtChapName->setObjectName(QStringLiteral("TxtChapName"));
    TxtChapName->setMaxLength(50);
    LblChapName->setBuddy(TxtChapName);

    auto* lblCode = new QLabel(QStringLiteral("&Code (*)"), this);
    TxtCode = new QLineEdit(this);
    TxtCode->setObjectName(QStringLiteral("TxtCode"));
    TxtCode->setMaxLength(5);
    lblCode->setBuddy(TxtCode);

    auto* lblNumber = new QLabel(QStringLiteral("Code &Begin Number (*) for new eKalto item"), this);
    TxtCodeNum = new QLineEdit(QStringLiteral("1"), this);
    TxtCodeNum->setObjectName(QStringLiteral("TxtCodeNum"));
    TxtCodeNum->setMaxLength(7);
    TxtCodeNum->setAlignment(Qt::AlignRight);
    lblNumber->setBuddy(TxtCodeNum);

    Optadd[0] = new QRadioButton(QStringLiteral("Add new category at the same level"), this);
    Optadd[0]->setObjectName(QStringLiteral("Optadd(0)"));
    Optadd[1] = new QRadioButton(QStringLiteral("Add  new category at sub level"), this);
    Optadd[1]->setObjectName(QStringLiteral("Optadd(1)"));
    // The two options share one parent, so Qt keeps them exclusive; checking one here means
    // SSCmdOk_Click can read the level from Optadd[1] alone.
    Optadd[0]->setChecked(true);

    SSCmdOk = new QPushButton(QStringLiteral("C&reate"), this);
    SSCmdOk->setObjectName(QStringLiteral("SSCmdOk"));
    SSCmdOk->setDefault(true);
    SSCmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    SSCmdCancel->setObjectName(QStringLiteral("SSCmdCancel"));
    // Without this the button would become the default while it has the focus, and Enter would
    // cancel instead of create.
    SSCmdCancel->setAutoDefault(false);

    auto* grid = new QGridLayout;
    grid->addWidget(LblChapName, 0, 0);
    grid->addWidget(TxtChapName, 0, 1);
    grid->addWidget(hint(this, QStringLiteral("(Max  30 characters)")), 0, 2);
    grid->addWidget(lblCode, 1, 0);
    grid->addWidget(TxtCode, 1, 1);
    grid->addWidget(hint(this, QStringLiteral("(Max  5 characters)")), 1, 2);
    grid->addWidget(lblNumber, 2, 0);
    grid->addWidget(TxtCodeNum, 2, 1);
    grid->addWidget(hint(this, QStringLiteral("(Numbers only, no decimals)")), 2, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(SSCmdOk);
    buttons->addWidget(SSCmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(Optadd[0]);
    layout->addWidget(Optadd[1]);
    layout->addLayout(buttons);

    connect(SSCmdOk, &QPushButton::clicked, this, &FrmAdOption::SSCmdOk_Click);
    connect(SSCmdCancel, &QPushButton::clicked, this, &FrmAdOption::SSCmdCancel_Click);
    connect(TxtCodeNum, &QLineEdit::textChanged, this, &FrmAdOption::TxtCodeNum_Change);
    TxtChapName->installEventFilter(this);
    TxtCodeNum->installEventFilter(this);

    // A failure to apply the look is reported and swallowed, so the dialog still opens and the
    // width below is still set.
    try {
        ApplyFormStyle(this);
    } catch (...) {
        ReportError(kLabel, false);
    }
    // The name takes 30 characters: the box is wide enough to show them all
    // in its own font (sized after the window's look is applied).
    TxtChapName->setMinimumWidth(TextBoxWidth(TxtChapName, kNameCharacters));
}

bool FrmAdOption::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == TxtChapName && event->type() == QEvent::FocusOut) {
        // The focus moved to another control of the dialog (not to another
        // window, nor to the message box the check itself shows).
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // The popup reason covers the box's own context menu, which takes the focus only for a
        // moment. The flag covers a focus change that arrives while the check is still showing its
        // message.
        if (!m_checkingName && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            TxtChapName_LostFocus();
    } else if (watched == TxtCodeNum && event->type() == QEvent::FocusIn) {
        // Delayed until the event loop runs again, because the line edit handles this same focus
        // event after the filter and may select its text or move the cursor. The cursor goes
        // behind the first character, or to 0 when the box is empty.
        QTimer::singleShot(0, this, [this] {
            TxtCodeNum->deselect();
            TxtCodeNum->setCursorPosition(std::min<int>(1, int(TxtCodeNum->text().size())));
        });
    }
    // The event is passed on, so the boxes still do their normal focus handling.
    return QDialog::eventFilter(watched, event);
}

void FrmAdOption::TxtChapName_LostFocus()
{
    m_checkingName = true;
    // The destructor lowers the flag on every way out, including the early return for a good name
    // and an exception.
    struct Reset { bool& flag; ~Reset() { flag = false; } } reset{m_checkingName};
    try {
        const QString message = CheckCategoryNameText(TxtChapName->text());
        if (message.isEmpty()) return;
        zk::MsgBox(message, zk::MsgButtons::OK, zk::MsgIcon::Information);
        TxtChapName->clear();
    } catch (...) {
        ReportError(kLabel, false);
    }
}

void FrmAdOption::TxtCodeNum_Change()
{
    // The setText below emits textChanged again and re-enters this slot; the flag makes that inner
    // call return at once.
    if (m_filtering) return;
    m_filtering = true;
    try {
        // Only what no further typing can make a number is cut: a text that
        // reads two ways stays for Create to name both readings, and a sign
        // or a grouping mark waits for its digits.
        QString text = TxtCodeNum->text();
        while (!text.isEmpty() && !NumberInput::MayBecomeNumber(text)) text.chop(1);
        // Text is written back only when something was cut, because setText moves the cursor to
        // the end and would disturb typing in the middle.
        if (text != TxtCodeNum->text()) TxtCodeNum->setText(text);
    } catch (...) {
        ReportError(kLabel, false);
    }
    m_filtering = false;
}

// Works in a fixed order: clean the boxes, check the request, fill the public fields, then hide
// and hand over. Nothing is stored in the fields until the check has passed.
void FrmAdOption::SSCmdOk_Click()
{
    try {
        // The cleaned text is put back in the box, so after a refusal the user sees what was
        // really checked, apart from outer spaces, which are trimmed only in the request.
        if (!TxtCode->text().isEmpty()) TxtCode->setText(CleanTypedText(TxtCode->text()));
        if (!TxtChapName->text().isEmpty()) TxtChapName->setText(CleanTypedText(TxtChapName->text()));

        NewCategoryRequest request;
        request.name = TxtChapName->text().trimmed();
        request.code = TxtCode->text().trimmed();
        request.beginNumber = TxtCodeNum->text();
        request.subLevel = Optadd[1]->isChecked();
        // Without an owner the selection stays at the request's defaults, and the dialog ends with
        // accept() further down.
        if (m_owner) {
            request.selectedId = m_owner->selectedTag();
            request.selectedName = m_owner->selectedText();
        }
        QString field;
        qint64 number = 0;
        // An empty answer means accepted, and `number` then holds the parsed begin number;
        // otherwise `field` tells which box gets the focus.
        const QString refusal = CheckNewCategory(request, &field, &number);
        if (!refusal.isEmpty()) {
            zk::MsgBox(refusal, zk::MsgButtons::OK, zk::MsgIcon::Information);
            if (field == QLatin1String("name")) TxtChapName->setFocus();
            else if (field == QLatin1String("code")) TxtCode->setFocus();
            else if (field == QLatin1String("number")) TxtCodeNum->setFocus();
            return;
        }
        VcatName = request.name;
        Vcode = request.code;
        VCNum = qint32(number);   // within the 32-bit range: CheckNewCategory refuses any other
        IsParent = request.subLevel;
        // Hiding ends a running exec() only after this slot returns, so Add_Cat runs first. It
        // does not set an accepted result, which is why handedOver() exists to tell the outcome.
        hide();
        m_handedOver = true;
        if (m_owner) m_owner->Add_Cat();
        else accept();
    } catch (...) {
        ReportError(kLabel, false);
    }
}

void FrmAdOption::SSCmdCancel_Click()
{
    // An empty name marks the cancelled dialog for whoever reads the fields; the other fields keep
    // their values.
    VcatName.clear();
    reject();
}
