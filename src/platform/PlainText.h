#pragma once
// Text from outside the program (file names and paths, product codes and
// names, customer data, server replies) shown in widgets that guess whether a
// text is markup. A label is made plain with setTextFormat(Qt::PlainText)
// before it is given such a text; a tool tip has no such switch and takes
// any text that looks like markup as markup, so it is given the text escaped.
#include <QString>

namespace zk {

// The tool tip that shows `text` exactly as it reads, spaces and line breaks
// kept; empty for an empty text (no tool tip).
QString PlainToolTip(const QString& text);

}  // namespace zk
