#pragma once
// Text documents (of the browsers, the mail editor, the printed pages) whose
// pictures are read through PictureIO's checks: a page or a pasted text can
// name any file as a picture, and the document decodes what it names as it
// lays the page out.
#include <QTextDocument>

class QTextEdit;

// A picture the checks refuse, or that cannot be read, shows as a small
// placeholder; no decoder sees it. Everything else (style sheets, pages) is
// loaded as QTextDocument loads it.
class GuardedTextDocument : public QTextDocument {
    Q_OBJECT
public:
    explicit GuardedTextDocument(QObject* parent = nullptr);

protected:
    QVariant loadResource(int type, const QUrl& name) override;
};

// Gives the view a GuardedTextDocument that keeps the settings of the one it
// had. Called where the view is made, before it gets any text.
void UseGuardedPictures(QTextEdit* view);
