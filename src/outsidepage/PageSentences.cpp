// What a view says in a page's place, why a page was not printed, and what
// kind of text a page file holds.
#include "outsidepage/OutsidePage.h"

#include <QFileInfo>

namespace OutsidePage {

QString CrashedSentence()
{
    return QStringLiteral("The page cannot be shown here: it made the page viewer fail.");
}

QString MemorySentence()
{
    return QStringLiteral("The page cannot be shown here: it needed more memory than a page may take.");
}

QString SlowSentence()
{
    return QStringLiteral("The page cannot be shown here: it did not finish loading in time.");
}

// PrintDesk hands this to the view when it ends the renderer of a failed print while that view
// still shows the page.
QString EndedSentence()
{
    return QStringLiteral("The page cannot be shown here: the page viewer was ended.");
}

QString TooLargeSentence()
{
    return QStringLiteral("The page cannot be shown here: it is larger than a page may be.");
}

QString UnreadableSentence()
{
    return QStringLiteral("The page cannot be shown here: its file cannot be read.");
}

QString UnansweredSentence()
{
    return QStringLiteral("The page cannot be shown here: the page viewer stopped answering.");
}

QString NotShownToPrint()
{
    return QStringLiteral("no page is shown to print.");
}

QString PrintingAlready()
{
    return QStringLiteral("it is being printed already.");
}

QString UnansweredBeforePrint()
{
    return QStringLiteral("the page viewer stopped answering.");
}

QString EndedBeforePrint()
{
    return QStringLiteral("the page viewer ended before it printed the page.");
}

// Also the failure PrintDesk reports when the engine hands over an empty document and no other
// reason is given, so empty bytes do not pass for a printed page.
QString EndedWhilePrinting()
{
    return QStringLiteral("the page viewer ended while it printed the page.");
}

QString MemoryWhilePrinting()
{
    return QStringLiteral("it needed more memory than a page may take.");
}

// Delivered by PrintDesk as soon as the print's bound runs out, though a renderer that has not
// taken the print up yet is left running until it does.
QString SlowPrint()
{
    return QStringLiteral("it did not finish printing in time.");
}

QString NoRendererSentence()
{
    return QStringLiteral("Pages cannot be shown here: the page viewer cannot be started again until the program is restarted.");
}

Kind KindOfFile(const QString& path)
{
    // Just the part after the last dot counts, in lower case: "Notes.v2.MD" gives "md" and so
    // Markdown.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("md") || suffix == QLatin1String("markdown"))
        return Kind::Markdown;
    if (suffix == QLatin1String("txt"))
        return Kind::PlainText;
    // Any other suffix, or none, is taken as HTML: "data.csv" and "readme" both end here.
    return Kind::Html;
}

}  // namespace OutsidePage
