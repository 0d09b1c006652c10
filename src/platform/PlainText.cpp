#include "platform/PlainText.h"

namespace zk {

QString PlainToolTip(const QString& text)
{
    if (text.isEmpty())
        return {};
    // Escaped, inside an element a tool tip recognises as markup: shown as
    // the text it stands for, never read as markup of its own.
    return QStringLiteral("<span style=\"white-space:pre\">") + text.toHtmlEscaped() + QStringLiteral("</span>");
}

}  // namespace zk
