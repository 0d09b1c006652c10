#pragma once
// Answers the program's own (non-native) Qt file dialog as a person does, for
// tests that open one through a window: the test calls AnswerNextFileDialog,
// then presses the button that opens the dialog.
#include <QString>
#include <QStringList>

struct SeenFileDialog {
    QStringList filters;   // the dialog's name filters
    QStringList listed;    // the names its list showed in the folder the user went to
    bool answered = false;   // the dialog took the typed name
};

// Once a file dialog is the active modal window: notes its filters, goes to
// `folder`, waits until its list shows `expected` there (about a minute at
// most), notes the names listed, then types `name` into its file name box and
// presses Enter (a dialog that stays open then is cancelled). Call with Qt::AA_DontUseNativeDialogs set
// and the Qt dialogs as the prompt service; `seen` must outlive the dialog.
void AnswerNextFileDialog(const QString& folder, const QString& expected, const QString& name, SeenFileDialog& seen);
