/*
 * Serves the machine's folders to a Qt view as a one-column tree that is read from disk piece by
 * piece. The drives are listed at once under a hidden root node; a folder's subfolders are read
 * when the view fetches them or when a path lookup passes through. Each node is owned by its
 * parent's vector, and model indexes carry the raw node pointer, so a node must stay at its
 * address and its row must equal its place in that vector. A lookup by path can therefore insert
 * rows.
 */
#include "catalogue/FolderTreeModel.h"

#include <QCollator>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>

#include <algorithm>

struct FolderTreeModel::Node {
    QString name;   // as shown
    QString path;   // the folder
    Node* parent = nullptr;
    // Position in parent->children; indexOf builds indexes from it without searching.
    int row = 0;
    // True once the subfolders were read, even if there were none.
    bool loaded = false;
    std::vector<std::unique_ptr<Node>> children;
};

namespace {

// Names in the order the tree shows them: letter case ignored, numbers by value.
const QCollator& NameOrder()
{
    static const QCollator collator = [] {
        QCollator c;
        c.setNumericMode(true);
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator;
}

bool Before(const QString& a, const QString& b)
{
    // Names the collator holds equal, such as "Docs" and "docs", fall back to plain comparison, so
    // two different names always have a fixed order for the sort and the binary search.
    const int c = NameOrder().compare(a, b);
    return c != 0 ? c < 0 : a < b;
}

const QIcon& FolderIcon(bool root)
{
    static const QFileIconProvider provider;
    static const QIcon folder = provider.icon(QFileIconProvider::Folder);
    static const QIcon drive = provider.icon(QFileIconProvider::Drive);
    return root ? drive : folder;
}

}  // namespace

FolderTreeModel::FolderTreeModel(QObject* parent) : QAbstractItemModel(parent), m_root(std::make_unique<Node>())
{
    reload();
}

// Defined here because Node is a complete type only in this file, and destroying the unique_ptr
// needs that.
FolderTreeModel::~FolderTreeModel() = default;

void FolderTreeModel::reload()
{
    // The reset makes views drop their indexes, whose node pointers die with the clear below.
    beginResetModel();
    m_root->children.clear();
    // The root has no folder of its own, so load() must never try to read it.
    m_root->loaded = true;
    for (const QFileInfo& drive : QDir::drives()) {
        auto n = std::make_unique<Node>();
        n->path = drive.absoluteFilePath();
        n->name = QDir::toNativeSeparators(n->path);
        n->parent = m_root.get();
        n->row = int(m_root->children.size());
        m_root->children.push_back(std::move(n));
    }
    endResetModel();
}

FolderTreeModel::Node* FolderTreeModel::node(const QModelIndex& index) const
{
    // An invalid index stands for the hidden root; indexOf is the reverse.
    return index.isValid() ? static_cast<Node*>(index.internalPointer()) : m_root.get();
}

QModelIndex FolderTreeModel::indexOf(const Node* n) const
{
    return n == m_root.get() ? QModelIndex() : createIndex(n->row, 0, const_cast<Node*>(n));
}

QModelIndex FolderTreeModel::index(int row, int column, const QModelIndex& parent) const
{
    const Node* p = node(parent);
    if (column != 0 || row < 0 || row >= int(p->children.size()))
        return QModelIndex();
    return createIndex(row, column, p->children[size_t(row)].get());
}

QModelIndex FolderTreeModel::parent(const QModelIndex& child) const
{
    if (!child.isValid())
        return QModelIndex();
    return indexOf(node(child)->parent);
}

int FolderTreeModel::rowCount(const QModelIndex& parent) const
{
    // By Qt's convention only column 0 has children.
    if (parent.column() > 0)
        return 0;
    return int(node(parent)->children.size());
}

int FolderTreeModel::columnCount(const QModelIndex&) const
{
    return 1;
}

QVariant FolderTreeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const Node* n = node(index);
    switch (role) {
    case Qt::DisplayRole:
        return n->name;
    case Qt::DecorationRole:
        return FolderIcon(n->parent == m_root.get());
    case FilePathRole:
        return n->path;
    default:
        return QVariant();
    }
}

bool FolderTreeModel::hasChildren(const QModelIndex& parent) const
{
    const Node* n = node(parent);
    return n->loaded ? !n->children.empty() : true;   // unread folders offer to open
}

bool FolderTreeModel::canFetchMore(const QModelIndex& parent) const
{
    return !node(parent)->loaded;
}

void FolderTreeModel::fetchMore(const QModelIndex& parent)
{
    load(node(parent));
}

void FolderTreeModel::load(Node* n)
{
    if (n->loaded)
        return;
    // Set before the rows are announced, so a view asking again meanwhile does not start a second
    // read. An empty or unreadable folder is not read again either.
    n->loaded = true;
    QStringList names = QDir(n->path).entryList(QDir::AllDirs | QDir::NoDotAndDotDot);
    // Without names the range would be 0 to -1, which beginInsertRows does not accept.
    if (names.isEmpty())
        return;
    std::sort(names.begin(), names.end(), Before);
    beginInsertRows(indexOf(n), 0, int(names.size()) - 1);
    for (const QString& name : names) {
        auto child = std::make_unique<Node>();
        child->name = name;
        child->path = QDir(n->path).filePath(name);
        child->parent = n;
        child->row = int(n->children.size());
        n->children.push_back(std::move(child));
    }
    endInsertRows();
}

FolderTreeModel::Node* FolderTreeModel::childNamed(Node* n, const QString& name)
{
    // The list must be read and sorted before the binary search, and the insertion place depends
    // on it.
    load(n);
    auto place = std::lower_bound(n->children.begin(), n->children.end(), name,
                                  [](const std::unique_ptr<Node>& c, const QString& v) { return Before(c->name, v); });
    if (place != n->children.end() && (*place)->name == name)
        return place->get();
    for (const auto& c : n->children)   // a name the collator places elsewhere
        if (c->name == name)
            return c.get();
    // The folder may be absent from the list because it is hidden or was created after the read;
    // if it exists on disk it is added at its sorted place.
    const QString path = QDir(n->path).filePath(name);
    if (!QFileInfo(path).isDir())
        return nullptr;
    const int row = int(place - n->children.begin());
    beginInsertRows(indexOf(n), row, row);
    auto child = std::make_unique<Node>();
    child->name = name;
    child->path = path;
    child->parent = n;
    Node* added = child.get();
    n->children.insert(n->children.begin() + row, std::move(child));
    // Later siblings move down by one: adding "b" between "a" and "c" turns the row of "c" from 1
    // into 2. This has to be done before endInsertRows, when views start asking for the new rows.
    for (size_t i = size_t(row); i < n->children.size(); ++i)
        n->children[i]->row = int(i);
    endInsertRows();
    return added;
}

QModelIndex FolderTreeModel::index(const QString& path)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isDir())
        return QModelIndex();
    const QString clean = QDir::cleanPath(info.absoluteFilePath());
    for (const auto& root : m_root->children) {
        const QString top = QDir::cleanPath(root->path);
        if (clean == top)
            return indexOf(root.get());
        // The closing slash keeps a top of "/data" from matching "/database". For the top "/" and
        // the path "/srv/data" the parts walked are "srv" and "data".
        const QString prefix = top.endsWith(QLatin1Char('/')) ? top : top + QLatin1Char('/');
        if (!clean.startsWith(prefix))
            continue;
        Node* n = root.get();
        for (const QString& part : clean.mid(prefix.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            n = childNamed(n, part);
            if (!n)
                return QModelIndex();
        }
        return indexOf(n);
    }
    return QModelIndex();
}

QString FolderTreeModel::filePath(const QModelIndex& index) const
{
    return index.isValid() ? node(index)->path : QString();
}
