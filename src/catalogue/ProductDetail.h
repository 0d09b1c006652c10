#pragma once
// The detail texts of a product or of an album item: a plain text of caption
// and value lines (stored in Comments) and a small HTML page with a caption and
// value table (stored in File). Built from the product row with the captions of
// the output language, the measure units and the currency symbol. Reads only.
// Every text placed in the HTML page is escaped: a product's texts never add
// markup to it.
#include <QString>

#include <memory>

class QVariant;
namespace zk { class Recordset; }

// asHtml: the HTML variant (true) or the plain variant (false).
// albumItem false: `id` is a product's IDPict. albumItem true: `id` is the
// ItemId of an AlbumItem row in decimal digits; the product is that row's
// PictId and the price shown is the album item's own PriceInd.
// Empty when the product (or item) is not found, when its unit of measure is
// missing, and after an error (reported).
QString BuildProductDetailHtml(bool asHtml, const QString& id, bool albumItem);

// Whether a stored page is one this builder made (the HTML variant), as
// opposed to a page of another origin kept in the same column.
bool IsBuiltDetailPage(const QString& page);

// Both variants from one read (what propagation stores): plain and html are
// empty in the same cases as above.
struct ProductDetailTexts {
    QString plain;
    QString html;
};
ProductDetailTexts BuildProductDetailTexts(const QString& id, bool albumItem);

// For callers that build the texts of many products from one read: the
// columns to select, from tblPictures as `p` LEFT JOINed with TblUnitOfMeasure
// as `u` on u.Id = p.ItemUnit (a row without product or unit gives empty
// texts), read through ProductDetailReader below.
QString ProductDetailColumns();

// Builds the texts of every row of one recordset, its columns looked up once
// (a missing column is reported here, and every row then gets empty texts).
// `albumPrice` is the album item's own price, or null for the product's texts.
class ProductDetailReader {
public:
    explicit ProductDetailReader(const zk::Recordset& rs);
    ~ProductDetailReader();
    // The texts of row `row` of the recordset, whatever its current row; an
    // error is thrown, not reported. Only reads: several threads may build
    // different rows of one reader at once (the recordset must not change
    // meanwhile).
    void buildRowOrThrow(int row, const QVariant* albumPrice, ProductDetailTexts& out) const;

private:
    struct Columns;
    const zk::Recordset& m_rs;
    std::unique_ptr<Columns> m_columns;
};

// One table row of the HTML variant; caption and value are put in as given
// (the builder hands them in escaped: every catalogue text shows as text).
QString DetailHtmlRow(const QString& caption, const QString& value);
