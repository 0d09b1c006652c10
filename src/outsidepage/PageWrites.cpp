// The page files written behind the window thread.
#include "outsidepage/OutsidePage.h"

#include "platform/FileWriter.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QThreadPool>
#include <QWaitCondition>

namespace OutsidePage {

namespace {
// The page files being written behind the window thread: one write at a time,
// in the order given; a reader of one waits until the writes given before it
// ended. Every write has a number, counted across all files; the numbers of a
// file's writes not yet ended are kept in the order given.
struct PageWrites {
    PageWrites() { pool.setMaxThreadCount(1); }
    QMutex mutex;
    QWaitCondition ended;
    quint64 given = 0;                           // the number of the last write given
    QHash<QString, QList<quint64>> pending;      // by the file's absolute name
    QThreadPool pool;
};

PageWrites& pageWrites()
{
    static PageWrites writes;
    return writes;
}
}  // namespace

quint64 PageWritesGiven()
{
    PageWrites& w = pageWrites();
    QMutexLocker lock(&w.mutex);
    return w.given;
}

void awaitPageWrites(const QString& path, quint64 mark)
{
    PageWrites& w = pageWrites();
    const QString key = QFileInfo(path).absoluteFilePath();
    QMutexLocker lock(&w.mutex);
    for (;;) {
        const auto it = w.pending.constFind(key);
        if (it == w.pending.constEnd() || it->isEmpty() || it->first() > mark)
            return;
        w.ended.wait(&w.mutex);
    }
}

void WritePageFileBehind(const QString& path, std::function<QByteArray()> bytes,
                         std::function<void(std::exception_ptr)> failed)
{
    PageWrites& w = pageWrites();
    const QString key = QFileInfo(path).absoluteFilePath();
    quint64 number = 0;
    {
        QMutexLocker lock(&w.mutex);
        number = ++w.given;
        w.pending[key].append(number);
    }
    w.pool.start([&w, path, key, number, bytes = std::move(bytes), failed = std::move(failed)] {
        std::exception_ptr error;
        try {
            zk::WriteFileOrThrow(path, bytes());
        } catch (...) {
            error = std::current_exception();
        }
        {
            QMutexLocker lock(&w.mutex);
            const auto it = w.pending.find(key);
            if (it != w.pending.end()) {
                it->removeOne(number);
                if (it->isEmpty())
                    w.pending.erase(it);
            }
        }
        w.ended.wakeAll();
        if (error && failed)
            QMetaObject::invokeMethod(qApp, [failed, error] { failed(error); }, Qt::QueuedConnection);
    });
}

bool PageFileBeingWritten(const QString& path)
{
    PageWrites& w = pageWrites();
    const QString key = QFileInfo(path).absoluteFilePath();
    QMutexLocker lock(&w.mutex);
    return w.pending.contains(key);
}

}  // namespace OutsidePage
