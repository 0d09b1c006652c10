#pragma once
// The category commands without a window: creation checks and creation,
// rename, recode, renumbering of a subtree's products, and deletion with the
// products and files. The category management window calls these with the key
// of its selected node; questions and messages go through zk::Prompts().
//
// Each user command runs in one transaction: a failure rolls the whole command
// back, is reported through ReportError and the command answers false.
#include <QString>

// The cleaning of a typed category name or code and of a keyword: "|", "\",
// "/", ",", "<", ">" and the double quote removed, then the blanks at both
// ends trimmed (cleanCaptionText).
QString CleanTypedText(const QString& text);

// ---------------------------------------------------------------------------
// New category (the creation dialog's checks and the window's Add_Cat)

struct NewCategoryRequest {
    QString name;            // VcatName (cleaned)
    QString code;            // Vcode (cleaned)
    QString beginNumber;     // the begin number box's text
    bool subLevel = false;   // IsParent: below the selected category
    QString selectedId;      // Tag of the selected node
    QString selectedName;    // Text of the selected node
};

// Where a new category goes: the root selected makes it top level; sub level
// puts it below the selected category; same level beside it.
QString NewCategoryParent(const QString& selectedId, bool subLevel);

// The refusal message of the creation dialog's checks for `request`, or "" when
// the category may be created. `field` receives "name", "code" or "number" for
// the box that gets the focus. `number` receives the begin number (rounded,
// halves to even); one outside the 32-bit range is refused.
QString CheckNewCategory(const NewCategoryRequest& request, QString* field = nullptr, qint64* number = nullptr);

// The name box's focus-loss checks: the message for a refused name, or "".
QString CheckCategoryNameText(const QString& text);

// Creates the category (Add_Cat's write); returns its key, "" when nothing was
// created (empty name or a database failure, reported).
QString CreateCategory(const QString& name, const QString& code, qint64 startNumber,
                       const QString& selectedId, bool subLevel);

// ---------------------------------------------------------------------------
// Rename, recode, renumber

// Edit Name: asks for the new name, refuses a sibling's name, writes it with
// LastVal reset to StartVal and, with category-driven names and the user's
// Yes, renumbers the category's product names. True when the name changed.
bool RenameCategory(const QString& catId);

// Edit Code: the same for the code (unique in the whole table). True when the
// code changed.
bool RecodeCategory(const QString& catId);

// The renumbering buttons: with the rule category-driven and the user's Yes,
// renumbers the codes (updateCode true) or names of the products of `catId`
// (unless it is the root) and of every category below it.
bool RenumberCategoryTree(const QString& catId, bool updateCode);

// Renumbers the products of every category below `ActiveCatId`, depth first.
// Runs inside the caller's transaction; throws on failure.
void updateAllCatCodeName(const QString& ActiveCatId, bool updateCode);

// ---------------------------------------------------------------------------
// Deletion

// Delete: a category without products and children goes at once; otherwise the
// user is warned (usage warning when products of the category or its
// sub-categories are in a presentation, offer, order or album), asked about the
// sub-groups when `hasChildNodes`, and the category with every category below it
// and all their products (logged in DeleteI, files removed) is deleted; then
// documents left empty are purged. True when the category was deleted.
bool DeleteCategory(const QString& catId, bool hasChildNodes);
