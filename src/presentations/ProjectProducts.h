#pragma once
// The products of the project dialog: the candidate list the user builds, the
// selection criteria that add to it, its load from a presentation or its
// source document, and the writing of the list as a presentation's products.
#include "platform/XArray.h"

#include <QDate>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace zk { class Recordset; }
struct PresentationOptions;

// One candidate: trimmed texts of tblPictures (a Null column stays Null).
struct Candidate {
    QVariant name;   // ItemName
    QVariant code;   // ItemCode
    QVariant file;   // PictFileName
    QString id;      // IDPict
};

// The candidate list in the order products were added; a product key appears
// once unless the list was filled without the duplicate test. The table
// CandidateArray (rows from 1; columns name, code, picture file, key) shows it.
class CandidateList {
public:
    CandidateList();

    zk::XArray& CandidateArray() { return m_array; }
    int count() const { return int(m_rows.size()); }
    const std::vector<Candidate>& rows() const { return m_rows; }
    QStringList ids() const;

    bool ImgExist(const QString& id) const { return m_ids.contains(id); }
    // Appends the current row of `rs` unless its key is listed (columns by
    // name: IdPict, ItemName, ItemCode, PictFileName). Does not re-bind.
    bool Addintoimglst(const zk::Recordset& rs);
    // Mode 0: replaces the list by the rows that have a picture file name,
    // without the duplicate test; mode 1: appends each row through it.
    void AddInImgLst(zk::Recordset& rs, int mode);
    // Replaces the list by every row of `rs` (no duplicate or picture test).
    void Load(zk::Recordset& rs);
    void ClearImgLst();
    // Drops every row whose key is one of `ids`; the others keep their order.
    void Remove(const QSet<QString>& ids);
    // Shows the rows in CandidateArray.
    void ReBind();

private:
    static Candidate fromRecord(const zk::Recordset& rs);
    std::vector<Candidate> m_rows;
    QSet<QString> m_ids;
    zk::XArray m_array;
};

namespace ProductCriteria {

// The nine criteria of the mini catalog, by index.
QStringList CriterionCaptions();

// Adds the entire catalogue (products with a picture file), replacing the list.
void AddEntireCatalog(CandidateList& list);
// Runs criterion `index` (0..8) and appends what it finds; tells the user when
// it finds nothing. `date`: criterion 0 (products inserted on or before that
// day); `nodeTag`/`rootNode`: the node chosen in the category (2) or
// collection (3) tree.
void ChkImgOpts(CandidateList& list, int index, const QDate& date, const QString& nodeTag, bool rootNode);
// The products of a category (collection) and of two levels below it.
void AddCatWise(CandidateList& list, const QString& categoryId);
void AddSpecialcollectionwise(CandidateList& list, const QString& collectionId);
// True when a category (collection) one or two levels below `id` holds products.
bool GetChildRecord(const QString& id, bool collection);

// Loads the list of the dialog: kinds 2, 3 and 4 from their offer, supplier
// order or album, any other kind from the presentation's stored products.
// A source key that names no document of the kind loads nothing and says so.
void fillImagearray(CandidateList& list, int kind, const QString& projectId, const QString& sourceId);

}  // namespace ProductCriteria

// Writes the candidate list as the presentation's products by the navigation
// chosen in `options`, and files the products under the admitted collections
// (`collectionIds`, in tree order) when collection navigation is chosen.
void insertInimagesDB(const QString& projectId, bool newProject, const QStringList& candidateIds,
                      const PresentationOptions& options, const QStringList& collectionIds);
