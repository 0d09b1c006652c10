/*
 * Two modal dialogs decide what a presentation's gateway page shows. The main one offers the first
 * page or a picked product list, plus a header in HTML; the other picks the products of one
 * special group. Both pair a candidate list with a picked list, held in arrays that the buttons
 * edit in memory until Apply or Save hands the keys to ApplyGateway or SaveGroupPicks. The
 * presentation and group arrive through CurrentProjectId, CurrentProjectType and groupType, which
 * must be set before a dialog is constructed. The main dialog reads its stored settings on first
 * show, not in its constructor.
 */
#include "presentations/frmGatewaypage.h"

#include "platform/ErrModule.h"
#include "platform/FormBuilder.h"
#include "core/FormStyle.h"
#include "core/SharedState.h"
#include "platform/Prompt.h"
#include "presentations/Gateway.h"

#include <QCheckBox>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QVBoxLayout>

int frmGatewaypage::groupType = 1;
// The default hook runs the picker modally and ignores its result, since the picker saves its own
// picks. It takes no arguments, so the group and presentation must already be in groupType and
// CurrentProjectId when it is called.
std::function<void()> frmGatewaypage::ShowGroupPicker = [] {
    frmSelgroupitems picker;
    picker.exec();
};

namespace {

// The name comes first and the key second, in line with the two columns that listView sets up. The
// same text fills the candidates and serves the "select all" button, so both draw on the same
// products.
const QString kProducts = QStringLiteral(
    "select ItemName, IDPict from tblPictures, Images where tblPictures.IDPict = Images.PictId and Images.ProjectId = ?");

// Builds one list and ties it to the caller's array, which becomes the view's model. The view does
// not own a model given to it, so the array stays a member of the dialog and is edited there
// directly.
QTableView* listView(QWidget* parent, const QString& name, zk::XArray& data, const QString& title)
{
    auto* v = new QTableView(parent);
    v->setObjectName(name);
    v->setProperty("tag", QStringLiteral("2"));
    // Rows 1 to 0 make an empty table, and columns 0 to 1 leave room for the name and the key. The
    // two captions below match those two columns.
    data.ReDim(1, 0, 0, 1);
    data.SetCaptions({title, QStringLiteral("Key")});
    v->setModel(&data);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::ExtendedSelection);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->verticalHeader()->hide();
    // The name column is as wide as its heading and its names (the list
    // scrolls sideways past them); the key column takes the rest.
    v->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    v->horizontalHeader()->setStretchLastSection(true);
    return v;
}

// The selected table rows of a list view, in the order of the selection.
QList<int> selectedRows(QTableView* view, const zk::XArray& data)
{
    QList<int> rows;
    // A view counts its rows from 0, while the array has its own row numbers, so TableRow
    // translates before the rows go to AddPicked or RemovePicked.
    for (const QModelIndex& i : view->selectionModel()->selectedRows())
        rows << data.TableRow(i.row());
    return rows;
}

// Moves the current product one step through MovePicked and lets the selection follow it. With
// fewer than two rows, no selection or no current row there is nothing to move.
void moveCurrent(QTableView* view, zk::XArray& data, bool up)
{
    if (data.Count(1) < 2 || !view->selectionModel()->hasSelection() || !view->currentIndex().isValid())
        return;
    const int row = data.TableRow(view->currentIndex().row());
    const int now = MovePicked(data, row, up);
    // An unchanged row number means that the product did not move, for example because it already
    // stood at the end of the list, so the selection is left as it is.
    if (now == row)
        return;
    // MovePicked answers in table rows, so ViewRow converts back to the view's numbering.
    // Selecting the product at its new place lets repeated clicks carry the same product further.
    const QModelIndex moved = data.index(data.ViewRow(now), 0);
    view->selectionModel()->setCurrentIndex(moved, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// The name takes a control-array form: name "cmdAdditems" with index 1 gives "cmdAdditems(1)". The
// tag set here is removed again by the group picker for its own buttons.
QPushButton* pictureButton(QWidget* parent, const QString& name, int index, const QString& tip, QStyle::StandardPixmap icon)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(QStringLiteral("%1(%2)").arg(name).arg(index));
    b->setToolTip(tip);
    b->setIcon(parent->style()->standardIcon(icon));
    b->setProperty("tag", QStringLiteral("4"));
    return b;
}

// Index 0 is the Up button and index 1 the Down button; both CmdMove_Click handlers rely on this
// by passing index == 0 as the upward direction. No tag is set here, so a caller that wants one
// adds it.
QPushButton* moveButton(QWidget* parent, int index)
{
    auto* b = new QPushButton(index == 0 ? QStringLiteral("Up") : QStringLiteral("Down"), parent);
    b->setObjectName(QStringLiteral("CmdMove(%1)").arg(index));
    b->setToolTip(QStringLiteral("click to move %1 for viewing sequence").arg(index == 0 ? QStringLiteral("up") : QStringLiteral("down")));
    return b;
}

}  // namespace

// ---------------------------------------------------------------------------
// Gateway page settings

frmGatewaypage::frmGatewaypage(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    // The constructor builds the widgets, applies the form style, takes over the current
    // presentation and fills the candidates. The stored choice, picks and header are left to
    // Form_Activate.
    setObjectName(QStringLiteral("frmGatewaypage"));
    setProperty("tag", QStringLiteral("1"));
    setWindowTitle(QStringLiteral("Presentation Gateway Page  (applicable on eAlbum, eCampaign and eKalto Presentation only)"));
    setFont(QFont(QStringLiteral("Verdana"), 9));

    SSIndexTab1 = new QTabWidget(this);
    SSIndexTab1->setObjectName(QStringLiteral("SSIndexTab1"));
    // The two pages start without a parent; addTab hands them to the tab widget, which then owns
    // them.
    auto* structure = new QWidget;
    auto* headerTab = new QWidget;
    SSIndexTab1->addTab(structure, QStringLiteral("Gateway page structure"));
    SSIndexTab1->addTab(headerTab, QStringLiteral("Header"));

    auto* s = new QVBoxLayout(structure);
    auto* intro = new QLabel(QStringLiteral("Your viewer will first see the gateway page, hence it must be very carefully "
                                            "planned in line with presentation objectives."),
                             structure);
    intro->setObjectName(QStringLiteral("Label1"));
    intro->setWordWrap(true);
    s->addWidget(intro);
    const char* options[] = {"Presentation's first page (default)", "Selected products (specially planned)",
                             "Multiple Group's Display for Gateway Page"};
    const char* optionTips[] = {"click to set presentation's first page as gateway page",
                                "click to show selected catalog items in thumbnail", ""};
    for (int i = 0; i < 3; ++i) {
        optGatewaypagetype[i] = new QRadioButton(QString::fromLatin1(options[i]), structure);
        optGatewaypagetype[i]->setObjectName(QStringLiteral("optGatewaypagetype(%1)").arg(i));
        optGatewaypagetype[i]->setToolTip(QString::fromLatin1(optionTips[i]));
        // The clicked signal comes from the user and not from setChecked, so code that sets an
        // option itself must also call optGatewaypagetype_Click to bring the panels in line. The
        // index is captured by value because the loop variable is gone when the click arrives.
        connect(optGatewaypagetype[i], &QRadioButton::clicked, this, [this, i] { optGatewaypagetype_Click(i); });
        s->addWidget(optGatewaypagetype[i]);
    }
    // This default stands when the stored type is null. The third option is hidden below but still
    // exists, so loadCatalogsetting can check it and selectedOption can return it.
    optGatewaypagetype[0]->setChecked(true);
    optGatewaypagetype[2]->setVisible(false);

    auto* lists = new QHBoxLayout;
    SSPanel2 = new QFrame(structure);
    SSPanel2->setObjectName(QStringLiteral("SSPanel2"));
    auto* p2 = new QHBoxLayout(SSPanel2);
    tdblSelectionlist = listView(SSPanel2, QStringLiteral("tdblSelectionlist"), Candidates, QStringLiteral("Catalog items"));
    tdblSelecteditemlist =
        listView(SSPanel2, QStringLiteral("tdblSelecteditemlist"), Picked, QStringLiteral("Seleted items for gateway page"));
    auto* mid = new QVBoxLayout;
    cmdAdditems[0] = pictureButton(SSPanel2, QStringLiteral("cmdAdditems"), 0, QStringLiteral("click to select"), QStyle::SP_ArrowRight);
    cmdAdditems[1] = pictureButton(SSPanel2, QStringLiteral("cmdAdditems"), 1, QStringLiteral("click to select all"), QStyle::SP_MediaSeekForward);
    cmdRemoveitems[0] = pictureButton(SSPanel2, QStringLiteral("cmdRemoveitems"), 0, QStringLiteral("click deselect"), QStyle::SP_ArrowLeft);
    cmdRemoveitems[1] = pictureButton(SSPanel2, QStringLiteral("cmdRemoveitems"), 1, QStringLiteral("click to empty selection list"), QStyle::SP_MediaSeekBackward);
    for (QPushButton* b : {cmdAdditems[0], cmdAdditems[1], cmdRemoveitems[0], cmdRemoveitems[1]})
        mid->addWidget(b);
    p2->addWidget(tdblSelectionlist);
    p2->addLayout(mid);
    p2->addWidget(tdblSelecteditemlist);
    lists->addWidget(SSPanel2, 1);
    auto* moves = new QVBoxLayout;
    // Three pairs of buttons share one loop. For the add and remove pairs, 0 means the selected
    // rows and 1 the whole list; for the move pair, 0 is up and 1 is down.
    for (int i = 0; i < 2; ++i) {
        CmdMove[i] = moveButton(structure, i);
        CmdMove[i]->setProperty("tag", QStringLiteral("4"));
        moves->addWidget(CmdMove[i]);
        connect(CmdMove[i], &QPushButton::clicked, this, [this, i] { CmdMove_Click(i); });
        connect(cmdAdditems[i], &QPushButton::clicked, this, [this, i] { cmdAdditems_Click(i); });
        connect(cmdRemoveitems[i], &QPushButton::clicked, this, [this, i] { cmdRemoveitems_Click(i); });
    }
    moves->addStretch();
    lists->addLayout(moves);
    s->addLayout(lists, 1);

    // The group panel is laid out but never shown.
    SSPanel3 = new QFrame(structure);
    SSPanel3->setObjectName(QStringLiteral("SSPanel3"));
    auto* p3 = new QGridLayout(SSPanel3);
    const char* groups[] = {"New", "Hot", "Speciality", "Special Offer"};
    const char* groupWords[] = {"new", "hot", "speciality", "special offer"};
    for (int i = 0; i < 4; ++i) {
        chkGrouping[i] = new QCheckBox(QString::fromLatin1(groups[i]), SSPanel3);
        chkGrouping[i]->setObjectName(QStringLiteral("chkGrouping(%1)").arg(i));
        chkGrouping[i]->setToolTip(QStringLiteral("check to display %1 catalog items on gateway page").arg(QString::fromLatin1(groupWords[i])));
        cmdGrouping[i] = new QPushButton(SSPanel3);
        cmdGrouping[i]->setObjectName(QStringLiteral("cmdGrouping(%1)").arg(i));
        cmdGrouping[i]->setToolTip(QStringLiteral("click to select %1%2 items to be displayed on gateway page")
                                       .arg(QString::fromLatin1(groupWords[i]), i == 2 ? QStringLiteral(" ") : QString()));
        // A group's button stays off until its box is clicked on; chkGrouping_Click then keeps the
        // two in step.
        cmdGrouping[i]->setEnabled(false);
        p3->addWidget(chkGrouping[i], i, 0);
        p3->addWidget(cmdGrouping[i], i, 1);
        connect(chkGrouping[i], &QCheckBox::clicked, this, [this, i] { chkGrouping_Click(i); });
        connect(cmdGrouping[i], &QPushButton::clicked, this, [this, i] { cmdGrouping_Click(i); });
    }
    SSPanel3->setVisible(false);
    s->addWidget(SSPanel3);

    auto* h = new QVBoxLayout(headerTab);
    auto* l31 = new QLabel(QStringLiteral("Gateway Page Header String (html tags)"), headerTab);
    l31->setObjectName(QStringLiteral("Label31"));
    auto* l2 = new QLabel(QStringLiteral("Only html tages must be taken without header / body tags in html script."), headerTab);
    l2->setObjectName(QStringLiteral("Label2"));
    txtCPgHeader = new QTextEdit(headerTab);
    txtCPgHeader->setObjectName(QStringLiteral("txtCPgHeader"));
    // Pasted rich text is reduced to plain text, so the field holds the tags as characters. Tab
    // moves to the next control instead of being inserted.
    txtCPgHeader->setAcceptRichText(false);
    txtCPgHeader->setTabChangesFocus(true);
    txtCPgHeader->setToolTip(QStringLiteral("fill catalog thumbnail view page header tags (html)"));
    h->addWidget(l31);
    h->addWidget(l2);
    h->addWidget(txtCPgHeader, 1);

    cmdOk = new QPushButton(QStringLiteral("&Apply"), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setToolTip(QStringLiteral("click to apply gateway page  setting"));
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setToolTip(QStringLiteral("click to skip gateway page setting update"));
    connect(cmdOk, &QPushButton::clicked, this, [this] { cmdOk_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* root = new QVBoxLayout(this);
    root->addWidget(SSIndexTab1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdCancel);
    root->addLayout(buttons);
    resize(720, 480);

    // Load.
    ApplyFormStyle(this);
    // The globals are copied into members so that a later change of the current presentation does
    // not redirect this dialog. Both the candidate query and enabledisable_checkbox below need
    // ProjectId, so the copy comes first.
    ProjectId = CurrentProjectId;
    Kind = CurrentProjectType;
    try {
        ClearPickList(Picked);
        FillPickList(Candidates, kProducts, {ProjectId});
        enabledisable_checkbox();
    } catch (...) {
        // A failure is reported and the dialog still opens, with whatever was filled before the
        // error.
        ReportError(QStringLiteral("frmGatewaypage"), false);
    }
    FirstDisplay = true;
    SSIndexTab1->setCurrentIndex(0);
}

// Qt can deliver a show event more than once in a dialog's life, so the call goes through
// Form_Activate, whose flag lets the load run on the first one.
void frmGatewaypage::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Form_Activate();
}

void frmGatewaypage::Form_Activate()
{
    if (!FirstDisplay)
        return;
    // Cleared before the load, so a load that fails is not tried again on the next show and user
    // edits are not overwritten by a second one.
    FirstDisplay = false;
    try {
        loadCatalogsetting();
    } catch (...) {
        ReportError(QStringLiteral("frmGatewaypage"), false);
    }
}

// Brings the stored header, option, picks and groups into the widgets, then applies the limits of
// the presentation's kind. The limits come last because they may have to undo a stored option.
void frmGatewaypage::loadCatalogsetting()
{
    const GatewaySettings s = LoadGatewaySettings(ProjectId);
    if (!s.found) {
        Unloaded = true;
        // This runs inside the show event, so closing is queued until control is back in the event
        // loop rather than hiding the dialog in the middle of being shown. Unloaded records why it
        // closed.
        QMetaObject::invokeMethod(this, "reject", Qt::QueuedConnection);
        return;
    }
    zk::SetStoredText(txtCPgHeader, s.header);
    // A null type keeps the constructor's default. Otherwise the type is read as a number; text
    // that is not a number converts to 0 and is therefore treated as the first-page option.
    if (!s.type.isNull()) {
        const int type = s.type.toInt();
        if (type == 0) {
            optGatewaypagetype[0]->setChecked(true);
            optGatewaypagetype_Click(0);
        } else if (type == 1) {
            optGatewaypagetype[1]->setChecked(true);
            optGatewaypagetype_Click(1);
            // Ordering by sequenceno restores the stored display order, which the Up and Down
            // buttons then change.
            FillPickList(Picked,
                         QStringLiteral("select ItemName, IDPict from tblPictures, tblProjectgatewaypgimgs where "
                                        "tblPictures.IDPict = tblProjectgatewaypgimgs.Pictid and Projectid = ? "
                                        "order by sequenceno"),
                         {ProjectId});
        } else if (type == 2) {
            optGatewaypagetype[2]->setChecked(true);
            optGatewaypagetype_Click(2);
            for (int g : GatewayStoredGroups(ProjectId))
                chkGrouping[g - 1]->setChecked(true);
        }
    }
    // These two kinds may not use the group display. A stored type of 2 falls back to option 0,
    // and the group boxes are cleared so that cmdOk_Click does not collect them.
    if (Kind == 4 || Kind == 7) {
        optGatewaypagetype[2]->setEnabled(false);
        if (optGatewaypagetype[2]->isChecked()) {
            optGatewaypagetype[0]->setChecked(true);
            for (QCheckBox* c : chkGrouping)
                c->setChecked(false);
            optGatewaypagetype_Click(0);
        }
    }
}

// A group without products in this presentation cannot be ticked. Groups count from 1 and boxes
// from 0, so group 3 belongs to box 2.
void frmGatewaypage::enabledisable_checkbox()
{
    for (int g = 1; g <= 4; ++g)
        chkGrouping[g - 1]->setEnabled(GatewayGroupHasProducts(ProjectId, g));
}

void frmGatewaypage::optGatewaypagetype_Click(int index)
{
    // At most one panel is active: option 1 enables the product lists, option 2 the groups, and
    // option 0 disables both.
    SSPanel2->setEnabled(index == 1);
    SSPanel3->setEnabled(index == 2);
}

void frmGatewaypage::chkGrouping_Click(int index)
{
    cmdGrouping[index]->setEnabled(chkGrouping[index]->isChecked());
}

void frmGatewaypage::cmdGrouping_Click(int index)
{
    // The picker's constructor reads both globals, so they are set before it is opened. Button 2,
    // for instance, opens group 3. CurrentProjectId is written back from the member in case it has
    // changed since this dialog opened.
    groupType = index + 1;
    CurrentProjectId = ProjectId;
    // Calling an empty std::function would throw, so a cleared hook simply opens nothing.
    if (ShowGroupPicker)
        ShowGroupPicker();
}

void frmGatewaypage::cmdAdditems_Click(int index)
{
    try {
        // Button 0 adds the rows selected among the candidates; button 1 runs the candidate query
        // again, this time into the picked list.
        if (index == 0)
            AddPicked(Picked, Candidates, selectedRows(tdblSelectionlist, Candidates));
        else
            FillPickList(Picked, kProducts, {ProjectId});
    } catch (...) {
        ReportError(QStringLiteral("frmGatewaypage"), false);
    }
}

void frmGatewaypage::cmdRemoveitems_Click(int index)
{
    // Button 0 removes the selected rows and button 1 empties the list. Just the array in memory
    // changes; nothing is stored until Apply.
    if (index == 0)
        RemovePicked(Picked, selectedRows(tdblSelecteditemlist, Picked));
    else
        ClearPickList(Picked);
}

void frmGatewaypage::CmdMove_Click(int index)
{
    moveCurrent(tdblSelecteditemlist, Picked, index == 0);
}

// Returns the number of the checked option, 0 to 2, and falls back to 0, the first-page option,
// when none is checked.
int frmGatewaypage::selectedOption() const
{
    for (int i = 0; i < 3; ++i)
        if (optGatewaypagetype[i]->isChecked())
            return i;
    return 0;
}

void frmGatewaypage::cmdOk_Click()
{
    // Ticked boxes become group numbers: boxes 0 and 2 give 1 and 3. They are collected whatever
    // option is chosen, and ApplyGateway receives the option beside them.
    QList<int> groups;
    for (int g = 1; g <= 4; ++g)
        if (chkGrouping[g - 1]->isChecked())
            groups << g;
    try {
        const QString refusal =
            ApplyGateway(ProjectId, Kind, selectedOption(), PickListKeys(Picked), groups, zk::StoredText(txtCPgHeader));
        // A non-empty answer is a message for the user. The dialog then stays open with its
        // entries intact, as it does after an exception, and closes as accepted after an empty
        // answer.
        if (!refusal.isEmpty()) {
            zk::MsgBox(refusal, zk::MsgButtons::OK, zk::MsgIcon::Information);
            return;
        }
    } catch (...) {
        ReportError(QStringLiteral("frmGatewaypage"), false);
        return;
    }
    accept();
}

// ---------------------------------------------------------------------------
// Group product picker

frmSelgroupitems::frmSelgroupitems(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    // The picker loads everything in its constructor: candidates are the presentation's products
    // carrying the group's flag, and the picked list holds what is stored for that group.
    setObjectName(QStringLiteral("frmSelgroupitems"));
    setProperty("tag", QStringLiteral("1"));
    setWindowTitle(QStringLiteral("Select Products for Gateway Page"));
    tdblSelectionlist = listView(this, QStringLiteral("tdblSelectionlist"), Candidates, QStringLiteral("Products"));
    tdblSelecteditemlist = listView(this, QStringLiteral("tdblSelecteditemlist"), Picked, QStringLiteral("Seleted Products"));
    auto* mid = new QVBoxLayout;
    const QStyle::StandardPixmap icons[] = {QStyle::SP_ArrowRight, QStyle::SP_MediaSeekForward, QStyle::SP_ArrowLeft,
                                            QStyle::SP_MediaSeekBackward};
    for (int i = 0; i < 2; ++i) {
        cmdAdditems[i] = pictureButton(this, QStringLiteral("cmdAdditems"), i, QString(), icons[i]);
        // The icon table lists the two add icons first, so the remove icons sit two places on: i =
        // 1 takes entry 3, the backward seek icon.
        cmdRemoveitems[i] = pictureButton(this, QStringLiteral("cmdRemoveitems"), i, QString(), icons[i + 2]);
        // Setting an invalid QVariant removes a dynamic property, so these buttons lose the tag
        // from pictureButton before ApplyFormStyle is called.
        cmdAdditems[i]->setProperty("tag", QVariant());
        cmdRemoveitems[i]->setProperty("tag", QVariant());
        CmdMove[i] = moveButton(this, i);
        connect(cmdAdditems[i], &QPushButton::clicked, this, [this, i] { cmdAdditems_Click(i); });
        connect(cmdRemoveitems[i], &QPushButton::clicked, this, [this, i] { cmdRemoveitems_Click(i); });
        connect(CmdMove[i], &QPushButton::clicked, this, [this, i] { CmdMove_Click(i); });
    }
    for (QPushButton* b : {cmdAdditems[0], cmdAdditems[1], cmdRemoveitems[0], cmdRemoveitems[1]})
        mid->addWidget(b);
    mid->addStretch();
    mid->addWidget(CmdMove[0]);
    mid->addWidget(CmdMove[1]);
    cmdOk = new QPushButton(QStringLiteral("&Save"), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    connect(cmdOk, &QPushButton::clicked, this, [this] { cmdOk_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* root = new QVBoxLayout(this);
    auto* lists = new QHBoxLayout;
    lists->addWidget(tdblSelectionlist);
    lists->addLayout(mid);
    lists->addWidget(tdblSelecteditemlist);
    root->addLayout(lists, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdCancel);
    root->addLayout(buttons);
    resize(600, 400);

    // Load.
    ApplyFormStyle(this);
    ProjectId = CurrentProjectId;
    // A group outside 1 to 4 becomes 1, which also keeps the captions index below between 0 and 3.
    Group = (frmGatewaypage::groupType >= 1 && frmGatewaypage::groupType <= 4) ? frmGatewaypage::groupType : 1;
    // The flag is a column name. SQL parameters stand for values and not for names, so it is
    // inserted into the query text with arg while the presentation's key is bound.
    Filter = GatewayGroupFlag(Group);
    const char* captions[] = {"New items", "Hot items", "Speciality", "Special offer"};
    setWindowTitle(QString::fromLatin1(captions[Group - 1]));
    try {
        FillPickList(Candidates,
                     QStringLiteral("select ItemName, IDPict from tblPictures, Images where tblPictures.IDPict = "
                                    "Images.PictId and %1 <> 0 and Images.ProjectId = ?")
                         .arg(Filter),
                     {ProjectId});
        // The values are bound in the order of the question marks, group first and presentation
        // second. The main dialog's similar query has no type condition.
        FillPickList(Picked,
                     QStringLiteral("select ItemName, IDPict from tblPictures, tblProjectgatewaypgimgs where "
                                    "tblPictures.IDPict = tblProjectgatewaypgimgs.Pictid and type = ? and Projectid = ? "
                                    "order by sequenceno"),
                     {Group, ProjectId});
    } catch (...) {
        ReportError(QStringLiteral("frmSelgroupitems"), false);
    }
}

void frmSelgroupitems::cmdAdditems_Click(int index)
{
    try {
        // As in the main dialog, button 0 adds the selection and button 1 takes the full list,
        // here limited to products with the group's flag.
        if (index == 0)
            AddPicked(Picked, Candidates, selectedRows(tdblSelectionlist, Candidates));
        else
            FillPickList(Picked,
                         QStringLiteral("select ItemName, IDPict from tblPictures, Images where tblPictures.IDPict = "
                                        "Images.PictId and Images.ProjectId = ? and %1 <> 0")
                             .arg(Filter),
                         {ProjectId});
    } catch (...) {
        ReportError(QStringLiteral("frmSelgroupitems"), false);
    }
}

void frmSelgroupitems::cmdRemoveitems_Click(int index)
{
    if (index == 0)
        RemovePicked(Picked, selectedRows(tdblSelecteditemlist, Picked));
    else
        ClearPickList(Picked);
}

void frmSelgroupitems::CmdMove_Click(int index)
{
    moveCurrent(tdblSelecteditemlist, Picked, index == 0);
}

void frmSelgroupitems::cmdOk_Click()
{
    // The group is read from groupType again at save time, and the one taken in the constructor is
    // used when the value is out of range: with groupType 0 and Group 2, the picks go to group 2.
    const int group = (frmGatewaypage::groupType >= 1 && frmGatewaypage::groupType <= 4) ? frmGatewaypage::groupType : Group;
    try {
        SaveGroupPicks(ProjectId, group, PickListKeys(Picked));
    } catch (...) {
        ReportError(QStringLiteral("frmSelgroupitems"), false);
        // After a failure the dialog stays open, so the picks are still there for another try.
        return;
    }
    accept();
}
