/*
 * A 20 ms timer answers whichever file dialog is the active modal widget, so the test can go on to
 * open the dialog and block in it. The first tick that finds one notes the filters and changes the
 * folder; later ticks poll the list until it is ready; the last one types the name and records the
 * outcome in the caller's struct, which the timer holds by reference.
 */
#include "FileDialogAnswer.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// The names the dialog's list shows for its current folder.
QStringList listedNames(QFileDialog* dialog)
{
    auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
    if (!list || !list->model())
        return {};
    // Rows are counted under the view's root index, since the model is a tree and the root marks
    // the folder on show.
    const QModelIndex root = list->rootIndex();
    QStringList names;
    for (int r = 0; r < list->model()->rowCount(root); ++r)
        names << list->model()->index(r, 0, root).data().toString();
    return names;
}

void typeAndEnter(QLineEdit* edit, const QString& text)
{
    edit->setFocus();
    edit->clear();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

}  // namespace

void AnswerNextFileDialog(const QString& folder, const QString& expected, const QString& name, SeenFileDialog& seen)
{
    auto* timer = new QTimer;
    auto stage = std::make_shared<int>(0);
    auto ticks = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [=, &seen] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* edit = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
        if (!edit)
            return;
        if (*stage == 0) {
            seen.filters = dialog->nameFilters();
            dialog->setDirectory(folder);
            *stage = 1;
            // The folder's entries load in the background, so the list is not read before the next
            // tick.
            return;
        }
        const QStringList names = listedNames(dialog);
        const bool there = QFileInfo(dialog->directory().absolutePath()) == QFileInfo(folder);
        // The 3000th waiting tick (3000 x 20 ms, about 60 s) goes on with whatever is listed.
        if (!(there && names.contains(expected)) && ++*ticks < 3000)
            return;
        seen.listed = names;
        timer->deleteLater();
        typeAndEnter(edit, name);
        if (QApplication::activeModalWidget() == dialog)
            dialog->reject();   // the name was not taken: no test waits on the dialog
        else
            seen.answered = true;
    });
    timer->start(20);
}
