#pragma once
// The folders of the file system as a tree model, for a folder tree the user
// browses with the pointer. A folder's sub-folders are read when the folder is
// first opened (or a path below it is asked for), all at once and sorted
// before any of them is shown; nothing watches the disk. Rows therefore never
// appear, vanish or move while the user browses: a folder made or removed on
// disk shows after reload(), the tree's Refresh.
#include <QAbstractItemModel>
#include <QString>

#include <memory>
#include <vector>

class FolderTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    static constexpr int FilePathRole = Qt::UserRole + 1;

    explicit FolderTreeModel(QObject* parent = nullptr);
    ~FolderTreeModel() override;

    using QAbstractItemModel::index;
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // The row of folder `path`, the folders on the way read as needed (a
    // hidden folder, or one made since its parent was read, is added in its
    // place). Invalid when `path` is no folder.
    QModelIndex index(const QString& path);
    // The folder of a row ("" for none).
    QString filePath(const QModelIndex& index) const;
    // Reads the file system again from the top; every row is new.
    void reload();

private:
    struct Node;
    Node* node(const QModelIndex& index) const;
    QModelIndex indexOf(const Node* n) const;
    void load(Node* n);
    Node* childNamed(Node* n, const QString& name);

    std::unique_ptr<Node> m_root;   // holds the file system roots
};
