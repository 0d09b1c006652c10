#pragma once
// The design settings record (the CustomCD row) a new presentation starts
// with: the theme's colours and page headers or the built-in ones, layout and
// font formats, and the options of its kind.
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

// A row being put together: columns in the order they were set, each once.
class PendingRow {
public:
    void set(const QString& column, const QVariant& value);
    bool has(const QString& column) const;
    QVariant value(const QString& column) const;
    const QList<QPair<QString, QVariant>>& columns() const { return m_columns; }
    // Inserts the row into `table` with every value bound.
    void insertInto(const QString& table) const;

private:
    QList<QPair<QString, QVariant>> m_columns;
};

// The theme folder in hand: <data root>/Template/<ThemeName>, the data root
// being the parent of the data folder. "" when ThemeName is not a plain
// folder name (then the built-in colours and headers are used).
QString ThemeFolderPath();
// A theme file below <theme>/t_files (found ignoring letter case); "" when the
// theme or the file is missing.
QString ThemeFilePath(const QString& fileName);
// A theme text file: UTF-8 when it is valid UTF-8, else Windows-1252.
QString ReadThemeText(const QString& path);

// The theme's value for a colour key: the first line of defaultcolors.txt
// that contains the key (letter case ignored), lower-cased, from after its
// first "=" (the whole line without one); "" when no line holds the key.
// Throws (run-time 53) when the theme has no colour file.
QString getTemplateDefaultColor(const QString& key);
// The same lookup over lines already read.
QString TemplateColorFromLines(const QStringList& lines, const QString& key);

// The built-in page header: 35 lines joined by CR LF, without a final line
// break; the detail-page variant links one folder up.
QString getDefaultPageHeader(bool detailPage);

// The options of a kind (0..7; any other number counts as 0) set on the
// pending row, Catalogtype last.
void setDefaultPresentationOptions(PendingRow& row, int kind);

// New presentation (NewProjectMode): numbers its products by category and
// code and writes its design settings record whole. Existing presentation:
// renumbers its products by the record's stored sort (Null counts as 0) and
// changes nothing else. One transaction; errors reach the caller.
void setDefaultDesignSettings(const QString& projectId, int kind);
