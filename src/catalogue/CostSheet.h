#pragma once
// The cost sheet of a product: its arithmetic (line values, grid totals, total
// cost, margin, selling price and the product's price boxes), and the storage
// of its lines (ComponentValue, LotValue) and record (CostInfo, GoldInfo).
// The product editor shows this state in its "Cost Data" controls; nothing
// here needs a window.
#include <QString>
#include <QVariant>
#include <QVector>

#include <optional>

namespace zk { class XArray; }

// ---------------------------------------------------------------------------
// The three price boxes of the product editor and their rules.
struct PriceBoxes {
    double price = 0;      // NEOriginalPrice: list price (MainPrice)
    double discount = 0;   // NEDiscount: discount amount (Discount)
    double net = 0;        // TxtPrice: price after discount (PriceInd)
    bool changed = false;  // PricesChanged: a rule ran since the mark was cleared

    // The price box reported a new value: a negative price turns positive; a
    // discount survives only while it is below the price; net = price - discount.
    void priceChanged(double value);
    // The discount box reported a new value: a negative discount turns
    // positive; a discount above the price becomes 0 (equal stays).
    void discountChanged(double value);
    // The net price box reported a new value.
    void netChanged(double value);
};

// ---------------------------------------------------------------------------
// Totals, margin and selling price. Amounts that the window shows formatted
// are kept as the window would read them back (rounded to two decimals).
class CostSheet {
public:
    enum class Margin { Percentage, LumpSum };

    // Inputs and shown amounts.
    double makingCharge() const { return m_making; }     // NumEdMakingCh
    double otherCharge() const { return m_other; }       // NumEdOtherCh
    double rawTotal() const { return m_rawTotal; }       // TxtTotPrice
    double lotTotal() const { return m_lotTotal; }       // TxtTotValue
    double totalCost() const { return m_totalCost; }     // TxtTotCost
    Margin margin() const { return m_margin; }
    const QString& percentText() const { return m_percentText; }   // TxtPercent
    // TxtProfit: the margin amount in per-cent mode; nullopt when the box is empty.
    std::optional<double> marginAmount() const { return m_marginAmount; }
    double lumpSum() const { return m_lumpSum; }         // NumEdProfit
    double sellingPrice() const { return m_selling; }    // TxtSellPrice
    PriceBoxes& prices() { return m_prices; }
    const PriceBoxes& prices() const { return m_prices; }

    // The texts the boxes show.
    static QString Shown(double amount);                 // "##,##,##,##0.00;\-##,##,##,##0.00"
    QString marginAmountText() const { return m_marginAmount ? Shown(*m_marginAmount) : QString(); }

    // Change events of the boxes.
    void setMakingCharge(double value);   // a negative value turns positive; total cost
    void setOtherCharge(double value);    // the same
    void setRawTotal(double sum);         // the raw-material grid's total; total cost
    void setLotTotal(double sum);         // the finished-input grid's total; total cost
    void setLumpSum(double value);        // selling price (no sign change)
    void setMarginAmount(std::optional<double> amount);   // TxtProfit changed: selling price
    // The per-cent text changed: a blank text, a text that is not a number or
    // one that reads 0 changes nothing; otherwise the margin amount becomes
    // per cent x total cost / 100.
    void setPercentText(const QString& text);
    // The margin option was clicked.
    void chooseMargin(Margin margin);

    void computeTotalCost();
    void computeSellingPrice();

    // Load of a stored record: the values the boxes take as plain texts.
    struct Record {
        double making = 0, other = 0, rawTotal = 0, lotTotal = 0, totalCost = 0;
        int marginOpt = 0;             // 0 per cent, anything else a lump sum
        QVariant percent;              // PercentMarzin
        double profitMargin = 0;
        double sellingPrice = 0;
    };
    void load(const Record& record);
    // The record a save writes (amounts read back from the boxes). Throws a
    // type mismatch when the per-cent text is neither blank nor a number.
    Record toRecord() const;

    // The lump sum as loaded; the negative lump-sum check of a save applies
    // only to a value the user has changed.
    double loadedLumpSum() const { return m_loadedLumpSum; }

private:
    double m_making = 0, m_other = 0, m_rawTotal = 0, m_lotTotal = 0, m_totalCost = 0;
    Margin m_margin = Margin::Percentage;
    QString m_percentText;
    std::optional<double> m_marginAmount;
    double m_lumpSum = 0;
    double m_loadedLumpSum = 0;
    double m_selling = 0;
    PriceBoxes m_prices;
};

// ---------------------------------------------------------------------------
// The input lines. Holder columns: component 0 mark, 1 LineId, 2 ComponentName,
// 3 ComponentQty, 4 ComponentRate, 5 ComponentValue, 6 row state, 7 ComponentId;
// finished input 0 mark, 1 LotId, 2 Description, 3 LotQty, 4 LotRate,
// 5 LotValue, 6 row state. Rows from 0.
namespace CostLines {

enum Column { Mark = 0, Id = 1, Name = 2, Quantity = 3, Rate = 4, Value = 5, State = 6, ComponentId = 7 };

// The mark counts only when it is 1.
bool IsMarked(const QVariant& mark);
// A quantity the grids accept: not blank, numeric, not below 0.
bool IsValidQuantity(const QVariant& value);
// A blank (Null or "") number reads 0.
double NumberOrZero(const QVariant& value);
// Sum of `column` over the rows whose mark is 1.
double SumMarkedLineValues(const zk::XArray& holder, int column);
// After a cell update: blank quantity and rate become 0, value = quantity x rate.
void UpdateLineValue(zk::XArray& holder, int row);
// A double-click on the mark: 1 becomes 0, anything else 1.
void FlipMark(zk::XArray& holder, int row);

// Fill the holders from the tables (the finished-input lines only where
// LotMaster has their LotId). Throw on a database failure.
void LoadComponentLines(const QString& productId, zk::XArray& holder);
int LoadLotLines(const QString& productId, zk::XArray& holder);   // returns the number loaded
// Rewrite the product's stored lines from the holders, each in its own
// transaction; an error rolls that table back and is reported.
void SaveComponentLines(const QString& productId, const zk::XArray& holder);
void SaveLotLines(const QString& productId, const zk::XArray& holder);

}  // namespace CostLines

// ---------------------------------------------------------------------------
// The cost record.
namespace CostRecord {

// The product's CostInfo row, or nothing. Throws on a database failure (a Null
// amount that the load needs is reported as invalid use of Null, 94).
std::optional<CostSheet::Record> Load(const QString& productId);
// Writes CostInfo (update or insert), the product's GValue and PriceInd, and
// the product's existing GoldInfo row. Throws on a failure.
void Save(const QString& productId, const CostSheet::Record& record);

}  // namespace CostRecord
