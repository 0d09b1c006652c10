#pragma once
// The theme library as the theme window uses it: the themes (folders of
// <data root>/Template), their files, their colour sets and page headers,
// applying a theme to a presentation and adding a theme folder.
#include <QString>
#include <QStringList>

// <data root>/Template, the data root being the parent of the data folder.
QString ThemeLibraryPath();
// The themes: the library's folders, by name. Empty without a library.
QStringList ThemeNames();
// The files directly in a theme folder (not hidden), by name.
QStringList ThemeFileNames(const QString& theme);
// The folder of a theme ("" when the name is no single folder name).
QString ThemeFolder(const QString& theme);

// One value of a colour set: the line (ended by CR, LF or CR LF) whose text
// before its first "=" is the key, letter case ignored; the text after the
// "=", trimmed and lower-cased. "" when no line names the key.
QString GetDefaultcolors(const QString& fileText, const QString& key);

// The colour keys the theme window reads, in its order, and the CustomCD
// column each goes to.
struct ThemeColourKey {
    const char* key;
    const char* column;
};
const QList<ThemeColourKey>& ThemeColourKeys();

// Applies a theme to a presentation in one transaction: the theme name; its
// colour set when `applyColours` and the theme has one (borders on when
// their colour is not blank); its page headers when it has them; and, with
// `makeDefault`, the default theme of new presentations (ThemeName too, once
// the transaction has been committed). Errors reach the caller; nothing is
// then written.
void ApplyTheme(const QString& projectId, const QString& theme, bool applyColours, bool makeDefault);

// Adds the folder `source` to the theme library as a theme of the folder's own
// name: copies it whole (files of the same name are replaced), never through a
// link that leads out of `source`, then removes products.htm from the copy.
// Returns "" when done, else the message to show (the folder holds neither
// index.htm nor index.html; nothing is copied then).
QString IntegrateTheme(const QString& source);
