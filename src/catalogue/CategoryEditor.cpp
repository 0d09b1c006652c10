/*
 * Carries out the category commands: checking and creating a category, renaming, recoding,
 * renumbering its products and deleting it with everything below it. The commands read the
 * category, ask their questions first and then write within one transaction over the shared
 * DbConnection, so a failure part way leaves before the commit. When a helper routine has already
 * told the user about a failure, AlreadyReported carries it up and the command just returns false;
 * other exceptions go through reportFailure. CategoriesChanged is raised only after a commit.
 * CheckNewCategory has to be called before CreateCategory, which does not repeat its tests for
 * duplicates.
 */
#include "catalogue/CategoryEditor.h"

#include "catalogue/CategoryRecords.h"
#include "catalogue/ProductFiles.h"
#include "catalogue/ProductUpkeep.h"
#include "core/DataHelpers.h"
#include "core/NumberInput.h"
#include "platform/ErrModule.h"
#include "core/SharedState.h"
#include "platform/Cursor.h"
#include "platform/Database.h"
#include "platform/Prompt.h"
#include "core/ProjectHelpers.h"

#include <QLocale>
#include <QSet>

#include <cmath>
#include <limits>

namespace {

const QString kLabel = QStringLiteral("FrmCategory");

// The texts come in pairs. The confirmation is asked when products take their code or name from
// the category, and the notice is shown when they do not.
const QString kCodeConfirmation = QStringLiteral(
    "Your current configuration setting is set to product code based upon category code.  Any change in category "
    "code will lead to update product item code. Click yes to allow system to apply effects on product code. Click "
    "No to skip the changes.");
const QString kCodeNotice = QStringLiteral(
    "Your current configuration setting is not set to product code based upon category code.  If you want to update "
    "product code based upon category code, then you are required to change your option from Configuration Setting "
    "window. Once you have changed your configuration setting, you may apply effects on catalog products for "
    "selected category including all sub groups, by clicking button update item code for all.");
const QString kNameConfirmation = QStringLiteral(
    "Your current configuration setting is set to product name based upon category name.  Any change in category "
    "name will lead to update category's product name. Click yes to allow system to apply effects on category's "
    "products name. Click No to skip the changes.");
const QString kNameNotice = QStringLiteral(
    "Your current configuration setting is not set to product name based upon category name.  If you want to "
    "update category's product name based upon category name, then you are required to change your option from "
    "Configuration Setting window. Once you have changed your configuration setting, you may apply effects on "
    "category products for selected category including all sub groups, by clicking button update item name for "
    "all.");

void info(const QString& text)
{
    zk::MsgBox(text, zk::MsgButtons::OK, zk::MsgIcon::Information);
}

// Only Yes gives true, so any other way of ending the box counts as a refusal. The default button
// is a parameter because the deletion questions choose their own.
bool askYesNo(const QString& text, zk::MsgIcon icon = zk::MsgIcon::Information,
              zk::MsgResult defaultButton = zk::MsgResult::Yes)
{
    return zk::MsgBox(text, zk::MsgButtons::YesNo, icon, zk::kAppTitle, defaultButton) == zk::MsgResult::Yes;
}

// Blanks at the ends and letter case do not count, so "Rings" and " rings " are the same name.
bool sameText(const QString& a, const QString& b)
{
    return a.trimmed().toCaseFolded() == b.trimmed().toCaseFolded();
}

// True when a row with `parentId` (other than `exceptId`) is named `name`; the
// comparison ignores letter case in every script.
bool siblingNamed(const QString& parentId, const QString& name, const QString& exceptId = QString())
{
    zk::Recordset rs = DbConnection.query(
        QStringLiteral("select IDCat, Category from tblCategories where ParentId = ?"), {parentId});
    for (; !rs.eof(); rs.moveNext()) {
        // Leaves out the category being renamed. Without this, changing "rings" to "Rings" would
        // be refused as a clash with its own row.
        if (!exceptId.isEmpty() && rs.text(QStringLiteral("IDCat")).compare(exceptId, Qt::CaseInsensitive) == 0)
            continue;
        if (rs.text(QStringLiteral("Category")).toCaseFolded() == name.toCaseFolded()) return true;
    }
    return false;
}

// Codes must be unique over the whole table, not just among siblings as names are. Categories
// without a code are left out by the query, and `exceptId` lets a category keep its own code.
bool codeTaken(const QString& code, const QString& exceptId = QString())
{
    zk::Recordset rs = DbConnection.query(
        QStringLiteral("select IDCat, CatCode from tblCategories where CatCode is not null"));
    for (; !rs.eof(); rs.moveNext()) {
        if (!exceptId.isEmpty() && rs.text(QStringLiteral("IDCat")).compare(exceptId, Qt::CaseInsensitive) == 0)
            continue;
        if (rs.text(QStringLiteral("CatCode")).toCaseFolded() == code.toCaseFolded()) return true;
    }
    return false;
}

// Renumbers one category's products; a failure (reported by the routine)
// ends the command.
void renumber(const QString& text, const std::optional<qint64>& startVal, const QString& catId, bool codeMode)
{
    // Each category counts from its own start value, or from 0 when it has none. The counter is
    // local, so nothing carries over from one category to the next.
    int counter = int(startVal.value_or(0));
    // The exception leaves the caller's transaction before its commit, and the caller's handler
    // returns false without a second message.
    if (!RenumberCategoryProducts(text, counter, catId, codeMode)) throw AlreadyReported{};
}

// Called only from catch (...) blocks, for failures the user has not been told about. Commands
// that can meet AlreadyReported catch it ahead of that block.
void reportFailure()
{
    ReportError(kLabel, false);
}

}  // namespace

QString CleanTypedText(const QString& text)
{
    return cleanCaptionText(RemoveControlCharacters(text));
}

// ---------------------------------------------------------------------------
// New category

QString NewCategoryParent(const QString& selectedId, bool subLevel)
{
    // With nothing or the root selected there is no sibling level to offer, so the new category
    // goes directly under Root whatever `subLevel` says.
    if (selectedId.isEmpty() || selectedId.compare(CategoryIds::Root, Qt::CaseInsensitive) == 0)
        return CategoryIds::Root;
    // Take Root > Rings > Gold with Gold selected: a sub level gives Gold as the parent, the same
    // level gives Rings. With Rings selected, the same level gives Root.
    if (subLevel) return selectedId;
    const auto row = ReadCategory(selectedId);
    // A selected row that no longer exists, or one placed directly under HeadRoot, falls back to
    // Root, so no new category ends up beside the root itself.
    if (!row || row->parentId.compare(CategoryIds::HeadRoot, Qt::CaseInsensitive) == 0) return CategoryIds::Root;
    return row->parentId;
}

// Returns the message to show, or an empty string when the name may be used.
QString CheckCategoryNameText(const QString& text)
{
    if (text.contains(QLatin1Char('\'')))
        return QStringLiteral("While naming category, please do not use character ['] ");
    // The reserved names are compared as a whole, without outer blanks and letter case: " thumb db
    // " is refused, while "Category 2" passes.
    const QString upper = text.trimmed().toUpper();
    if (upper == QLatin1String("THUMB DB"))
        return QStringLiteral("Please do not use the name thumb db, as this is application reserved name.");
    if (upper == QLatin1String("CATEGORY"))
        return QStringLiteral("Please do not use the name Category, as this is application reserved name.");
    return QString();
}

// Returns the first refusal, or an empty string when the request may go on to CreateCategory.
// `field` receives the input box at fault, and is emptied for a name that clashes with the parent
// or a sibling. Both pointers may be null. `number` is written only once name, code and begin
// number are all filled in; it becomes 0 when the text cannot be read or is out of range. The
// checks on the typed text come before those that query the database.
QString CheckNewCategory(const NewCategoryRequest& request, QString* field, qint64* number)
{
    auto refuse = [&](const QString& box, const QString& message) {
        if (field) *field = box;
        return message;
    };
    if (request.name.trimmed().isEmpty())
        return refuse(QStringLiteral("name"), QStringLiteral("Fill category name, and then click Ok"));
    if (request.code.trimmed().isEmpty())
        return refuse(QStringLiteral("code"), QStringLiteral("Fill category code, and then click Ok"));
    const QString numberText = request.beginNumber.trimmed();
    if (numberText.isEmpty())
        return refuse(QStringLiteral("number"),
                      QStringLiteral("Fill category code begin number, and then click Ok"));
    const std::optional<double> typed = NumberInput::Read(numberText);
    // The begin number is held as a 32-bit number: one past that range is
    // refused, never narrowed into another.
    const double whole = typed ? std::nearbyint(*typed) : 0;
    // The range is tested on the rounded value: 2147483647.4 rounds to 2147483647 and fits,
    // 2147483648 is refused. Negative numbers within the range are accepted.
    const bool ok = typed.has_value() && whole >= double(std::numeric_limits<qint32>::min())
                    && whole <= double(std::numeric_limits<qint32>::max());
    const double value = ok ? *typed : 0;
    // Converted only after the range test, because casting a double that does not fit the integer
    // type is undefined behaviour.
    const qint64 rounded = ok ? qint64(whole) : 0;
    if (number) *number = rounded;
    if (!ok || value == 0)
        return refuse(QStringLiteral("number"),
                      NumberInput::Refusal(numberText,
                                           QStringLiteral("Please enter valid category code begin number, and then click Ok")));
    if (codeTaken(request.code.trimmed()))
        return refuse(QStringLiteral("code"), QStringLiteral("Fill unique category code"));

    const QString name = request.name.trimmed();
    const QString exists = QStringLiteral("This category already exists\r\nWrite another");
    if (!request.subLevel) {
        const auto selected = ReadCategory(request.selectedId);
        if (selected) {
            // A category at the same level shares the selected one's parent, so the new name is
            // compared with that parent's name and with the names of its children.
            const QString parentId = selected->parentId;
            // The parent may have no row of its own, as with HeadRoot. Then only the siblings are
            // compared.
            const auto parent = ReadCategory(parentId);
            if (parent && sameText(parent->name, name))
                return refuse(QString(),
                              QStringLiteral("Child category name and its parent category name can not be the same"));
            if (siblingNamed(parentId, name)) return refuse(QString(), exists);
        }
    } else {
        // At the sub level the selected category is itself the parent, so its name comes from the
        // request and only its children need a query.
        if (sameText(request.selectedName, name))
            return refuse(QString(),
                          QStringLiteral("Parent Category Name and its Child Category Name can not be same"));
        if (siblingNamed(request.selectedId, name)) return refuse(QString(), exists);
    }
    return QString();
}

// Returns the key of the new row, or an empty string when the name comes out empty or the insert
// fails. A failure has been reported by then, an empty name has not.
QString CreateCategory(const QString& typedName, const QString& typedCode, qint64 startNumber,
                       const QString& selectedId, bool subLevel)
{
    // Whatever path a name comes by, it is stored without control characters
    // and at most as long as the creation dialog takes it (50; codes 5).
    const QString name = RemoveControlCharacters(typedName).left(kCategoryNameMax).trimmed();
    // Trimmed after the cut, because a cut that falls just behind a space would otherwise leave
    // that space at the end.
    const QString code = RemoveControlCharacters(typedCode).left(kCategoryCodeMax).trimmed();
    if (name.isEmpty()) return QString();
    try {
        const QString parentId = NewCategoryParent(selectedId, subLevel);
        zk::Transaction tx(DbConnection);
        const QString key = InsertCategoryRow(name, parentId, code, startNumber);
        tx.commit();
        // Raised after the commit, so a failed insert does not announce a change.
        CategoriesChanged = true;
        return key;
    } catch (...) {
        reportFailure();
        return QString();
    }
}

// ---------------------------------------------------------------------------
// Rename, recode, renumber

namespace {
// Asks for a category's new name or code: the typed text cleaned and trimmed,
// or "" when the user cancels or types nothing usable.
QString askCategoryText(const QString& title, const QString& label, const QString& initial)
{
    bool ok = false;
    const QString answer = zk::Prompts().inputText(title, label, initial, &ok);
    // Cancelling and clearing the box give the same empty result, on which both callers stop. A
    // name or code can therefore not be blanked this way.
    if (!ok || answer.isEmpty()) return QString();
    return CleanTypedText(answer).trimmed();
}
}  // namespace

// Returns true only when the new name has been written. Cancelling, a clash and a failure give
// false and leave the row as it was. Answering No to the renumbering question does not stop the
// rename; it only leaves the product names alone.
bool RenameCategory(const QString& catId)
{
    try {
        if (catId.isEmpty() || catId.compare(CategoryIds::Root, Qt::CaseInsensitive) == 0) return false;
        // This first read only fills the prompt with the present name.
        const auto before = ReadCategory(catId);
        const QString answer = askCategoryText(QStringLiteral("Rename category"),
                                               QStringLiteral("Enter name (max. 30) :"),
                                               before ? before->name : QString());
        if (answer.isEmpty()) return false;

        // Read again after the dialog, which may have stood open for a while. The parent for the
        // sibling test and the start value for renumbering come from this second read.
        const auto row = ReadCategory(catId);
        if (!row) return false;
        const QString newName = answer.left(kCategoryNameMax);
        if (siblingNamed(row->parentId, newName, catId)) {
            info(QStringLiteral("This category already exists\r\nName another"));
            return false;
        }

        // The questions come first, so that the command writes in one go.
        const bool hasProducts = CategoryHasProducts(catId);
        const bool driven = IsCategoryDriven(ItemNameRule);
        bool renumberNames = false;
        // Asked only when there are products to rename and their names follow the category;
        // otherwise the flag stays false.
        if (hasProducts && driven) renumberNames = askYesNo(kNameConfirmation);

        {
            // The inner block ends the wait cursor and the transaction before the notice below is
            // shown, so neither lasts while the user reads it.
            zk::WaitCursor wait;
            zk::Transaction tx(DbConnection);
            // LastVal goes back to StartVal in the same statement as the new name, before the
            // renumbering runs.
            DbConnection.execute(QStringLiteral("update tblCategories set Category = ?, LastVal = StartVal "
                                                "where IDCat = ?"),
                                 {newName, catId});
            // A failure here throws past the commit, so the new name is not kept without the
            // renumbering that was asked for.
            if (renumberNames) renumber(newName, row->startVal, catId, false);
            tx.commit();
        }
        CategoriesChanged = true;
        if (hasProducts && !driven) info(kNameNotice);
        return true;
    } catch (const AlreadyReported&) {
        return false;
    } catch (...) {
        reportFailure();
        return false;
    }
}

// Takes the same steps as RenameCategory, but with the code: it must be unique over all
// categories, is cut to kCategoryCodeMax, and has ItemCodeRule deciding whether the products
// follow.
bool RecodeCategory(const QString& catId)
{
    try {
        if (catId.isEmpty() || catId.compare(CategoryIds::Root, Qt::CaseInsensitive) == 0) return false;
        const auto before = ReadCategory(catId);
        const QString answer = askCategoryText(QStringLiteral("Rename category code"),
                                               QStringLiteral("Enter Category Code (max. 5) :"),
                                               before ? before->code : QString());
        if (answer.isEmpty()) return false;

        // The fresh row supplies the start value for renumbering, and a category deleted while the
        // dialog was open ends the command here.
        const auto row = ReadCategory(catId);
        if (!row) return false;
        const QString newCode = answer.left(kCategoryCodeMax);
        if (codeTaken(newCode, catId)) {
            info(QStringLiteral("This category code already exist"));
            return false;
        }

        const bool hasProducts = CategoryHasProducts(catId);
        const bool driven = IsCategoryDriven(ItemCodeRule);
        bool renumberCodes = false;
        if (hasProducts && driven) renumberCodes = askYesNo(kCodeConfirmation);

        {
            zk::Transaction tx(DbConnection);
            DbConnection.execute(QStringLiteral("update tblCategories set CatCode = ?, LastVal = StartVal "
                                                "where IDCat = ?"),
                                 {newCode, catId});
            if (renumberCodes) renumber(newCode, row->startVal, catId, true);
            tx.commit();
        }
        // Shown after the change has been committed, and only when there are products the new code
        // did not reach because of the setting.
        if (hasProducts && !driven) info(kCodeNotice);
        return true;
    } catch (const AlreadyReported&) {
        return false;
    } catch (...) {
        reportFailure();
        return false;
    }
}

// Leaves ActiveCatId itself to the caller and opens no transaction of its own. A failure comes out
// as an exception, so the caller's transaction has to enclose the call.
void updateAllCatCodeName(const QString& ActiveCatId, bool updateCode)
{
    // Every category below ActiveCatId, each finished before its own children
    // and they before its next sibling; walked with a stack of its own, so a
    // chain of any depth costs no call stack.
    struct Pending {
        QString id, text;
        std::optional<qint64> startVal;
    };
    QList<Pending> pending;
    // Holds the ids already met, so parent links that form a ring cannot keep the walk going for
    // ever. Ids are folded because they are compared without regard to case elsewhere too. The
    // start is included, since a ring may lead back to it.
    QSet<QString> seen{ActiveCatId.toCaseFolded()};
    const auto pushChildren = [&](const QString& parentId) {
        zk::Recordset rs = DbConnection.query(
            QStringLiteral("select IDCat, CatCode, Category, StartVal from tblCategories where ParentId = ?"),
            {parentId});
        QList<Pending> children;
        for (; !rs.eof(); rs.moveNext()) {
            const QString id = rs.text(QStringLiteral("IDCat"));
            if (seen.contains(id.toCaseFolded())) continue;
            seen.insert(id.toCaseFolded());
            const QVariant start = rs.value(QStringLiteral("StartVal"));
            // Keeps only the text the chosen mode needs, the code or the name. A null start value
            // stays absent here, and renumber turns it into 0.
            children.append({id, rs.text(updateCode ? QStringLiteral("CatCode") : QStringLiteral("Category")),
                             start.isNull() ? std::nullopt
                                            : std::optional<qint64>(qint64(zk::JetVal(start.toString())))});
        }
        // The stack is emptied from its end, so children are pushed in reverse to come off in
        // query order. With children A and B, B is pushed first and A is taken first; if A has a
        // child A1, the order is A, A1, B.
        for (auto it = children.crbegin(); it != children.crend(); ++it) pending.append(*it);
    };
    pushChildren(ActiveCatId);
    while (!pending.isEmpty()) {
        const Pending cat = pending.takeLast();
        renumber(cat.text, cat.startVal, cat.id, updateCode);
        // Queried only now, after the category itself is finished. The children land above the
        // waiting siblings and so come before them.
        pushChildren(cat.id);
    }
}

// Renumbers the category and everything below it in one transaction: a failure anywhere in the
// tree leaves before the commit. Returns false when the setting does not allow it, the user
// declines, the category is gone or a step fails.
bool RenumberCategoryTree(const QString& catId, bool updateCode)
{
    try {
        const QString& rule = updateCode ? ItemCodeRule : ItemNameRule;
        // The setting is tested before the question, so the user is not asked to confirm something
        // that would then not be done.
        if (!IsCategoryDriven(rule)) {
            info(updateCode ? kCodeNotice : kNameNotice);
            return false;
        }
        if (!askYesNo(updateCode ? kCodeConfirmation : kNameConfirmation)) return false;
        const auto row = ReadCategory(catId);
        zk::WaitCursor wait;
        if (!row) return false;
        zk::Transaction tx(DbConnection);
        // The root row itself is not renumbered, but its tree is still walked, so choosing Root
        // covers the categories below it.
        if (row->id.compare(CategoryIds::Root, Qt::CaseInsensitive) != 0)
            renumber(updateCode ? row->code : row->name, row->startVal, row->id, updateCode);
        updateAllCatCodeName(row->id, updateCode);
        tx.commit();
        return true;
    } catch (const AlreadyReported&) {
        return false;
    } catch (...) {
        reportFailure();
        return false;
    }
}

// ---------------------------------------------------------------------------
// Deletion

namespace {

// True when a product of the category or of one of its direct children is in
// a presentation, a customer offer, a supplier order or an album.
bool categoryProductsInUse(const QString& catId)
{
    const QStringList tables = {QStringLiteral("Images"), QStringLiteral("OfferItem"),
                                QStringLiteral("SupplierOfferItem"), QStringLiteral("AlbumItem")};
    QStringList selects;
    zk::Params params;
    for (const QString& table : tables) {
        selects << QStringLiteral("select p.IDPict from tblPictures p "
                                  "join tblCategories c on c.IDCat = p.CatId "
                                  "join %1 u on u.PictId = p.IDPict "
                                  "where p.CatId = ? or c.ParentId = ?")
                       .arg(table);
        // Two values for the two placeholders of each select. With four tables the combined query
        // takes eight, so this line has to change along with the placeholders above.
        params << catId << catId;
    }
    // One row is enough to answer the question, so the limit closes the combined query.
    return !DbConnection.query(selects.join(QStringLiteral(" union ")) + QStringLiteral(" limit 1"), params)
                .isEmpty();
}

// Logs and deletes every product of one category. Its files are moved aside
// into `files`, which the caller deletes once its transaction has committed.
void deleteCategoryProducts(const QString& catId, ProductFiles::FileRemoval& files)
{
    // The log is filled from tblPictures itself, so it must be written while the products are
    // still there.
    DbConnection.execute(QStringLiteral("insert into DeleteI (Id, Dated) select IDPict, now() from tblPictures "
                                        "where CatId = ?"),
                         {catId});
    zk::Recordset rs = DbConnection.query(
        QStringLiteral("select IDPict, PictFileName, OFileName, ImgMapFName, AdditionalThumbPath from tblPictures "
                       "where CatId = ?"),
        {catId});
    for (; !rs.eof(); rs.moveNext()) {
        // A false result ends the whole deletion, not just this product, because the exception
        // leaves the caller's transaction before its commit.
        if (!DeleteProductWithFiles(rs.text(QStringLiteral("PictFileName")), rs.text(QStringLiteral("OFileName")),
                                    rs.text(QStringLiteral("IDPict")), rs.text(QStringLiteral("ImgMapFName")),
                                    rs.text(QStringLiteral("AdditionalThumbPath")), &files))
            throw AlreadyReported{};
    }
}

}  // namespace

// `hasChildNodes` is the caller's word on children, while `hasChildren` below comes from the
// database; either one brings up the question about sub groups. Up to two questions are asked, and
// declining either returns false before anything has been touched.
bool DeleteCategory(const QString& catId, bool hasChildNodes)
{
    try {
        if (catId.isEmpty() || catId.compare(CategoryIds::Root, Qt::CaseInsensitive) == 0) return false;
        const bool hasChildren = GetChildRecord(catId);
        const bool hasProducts = CategoryHasProducts(catId);
        // A category with neither children nor products goes without a question, as nothing else
        // is lost with it.
        if (!hasChildren && !hasProducts) {
            zk::Transaction tx(DbConnection);
            DbConnection.execute(QStringLiteral("delete from tblCategories where IDCat = ?"), {catId});
            tx.commit();
            CategoriesChanged = true;
            return true;
        }

        if (!categoryProductsInUse(catId)) {
            if (!askYesNo(QStringLiteral("All items of the selected category  will be deleted.\r\n"
                                         "And you will not be able to retieve them back.\r\n"
                                         "Are you sure to delete category?"),
                          zk::MsgIcon::Exclamation, zk::MsgResult::No))
                return false;
        } else {
            if (!askYesNo(QStringLiteral("The category you want to be deleted is already included in "
                                         "catalog/offer/album\r\n"
                                         "If you delete, it will also remove the selected Category from the "
                                         "catalog\r\n"
                                         "Are you sure to delete?"),
                          zk::MsgIcon::None, zk::MsgResult::Yes))
                return false;
        }
        // Categories below the selected one are deleted with it, at every depth
        // (also those the trees do not show), so that none is left orphaned.
        if (hasChildNodes || hasChildren) {
            if (!askYesNo(QStringLiteral("All the sub group and catalog items there in will be deleted ? "),
                          zk::MsgIcon::None, zk::MsgResult::Yes))
                return false;
        }

        zk::WaitCursor wait;
        // The products' files are deleted only once every row is gone; when
        // the deletion fails they go back with the rows.
        ProductFiles::FileRemoval files;
        // Declared after `files` and therefore destroyed before it: when an exception unwinds, the
        // transaction ends first and the file removal after it. Keep the two in this order.
        zk::Transaction tx(DbConnection);
        // The list is read in full before the first delete, since the parent links it follows
        // disappear with the rows.
        const QStringList subtree = CategorySubtree(catId);
        // Deepest categories first, the selected one last.
        for (auto it = subtree.crbegin(); it != subtree.crend(); ++it) {
            // Products go before their category's row, so none is left pointing to a category that
            // is already gone.
            deleteCategoryProducts(*it, files);
            DbConnection.execute(QStringLiteral("delete from tblCategories where IDCat = ?"), {*it});
        }
        // Part of the same transaction, so this clean-up stands or falls with the deletion that
        // made it necessary.
        PurgeEmptyDocuments();
        tx.commit();
        // Must stay behind the commit above: deleted files cannot be brought back, while
        // uncommitted rows can.
        files.commit();
        CategoriesChanged = true;
        return true;
    } catch (const AlreadyReported&) {
        return false;
    } catch (...) {
        reportFailure();
        return false;
    }
}
