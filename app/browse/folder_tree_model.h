#pragma once
// The folder tree as a Qt item model: a view of a CFolderTree, which stays the one
// place that holds the items and their check states. The model keeps nothing of
// its own; it listens to the tree and tells its views what changed.

#include "foldertree/folder_tree.h"

#include <QAbstractItemModel>
#include <QIcon>

#include <string>
#include <vector>

class CFolderTreeModel : public QAbstractItemModel, private CFolderTreeListener {
    Q_OBJECT
public:
    // The tree must outlive the model.
    explicit CFolderTreeModel(CFolderTree& tree, QObject* pParent = nullptr);
    ~CFolderTreeModel() override;

    [[nodiscard]] CFolderTree& GetTree() const { return m_treeFolders; }

    // Clears the tree and fills it from strRootPath (native bytes), in one reset
    // of the views. Returns the root item. The folders that could not be listed
    // (they have items all the same) are in *pvFoldersNotRead, when given.
    CFolderTreeItem* Refill(const std::string& strRootPath, std::vector<std::string>* pvFoldersNotRead = nullptr);
    void Clear();

    [[nodiscard]] static CFolderTreeItem* ItemOf(const QModelIndex& index);
    [[nodiscard]] QModelIndex IndexOf(CFolderTreeItem* pItem) const;
    // A folder's name as shown: the platform's decoding of its native bytes.
    [[nodiscard]] static QString DisplayName(const std::string& strNative);

    // Qt::CheckStateRole shows the tree's three states; setting it sets the
    // item's own flag (SetItemCheck), which the tree spreads up and down.
    QModelIndex index(int nRow, int nColumn, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int nRole = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int nRole = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void OnTreeCleared() override;
    void OnItemInserted(CFolderTreeItem* pItem) override;
    void OnItemCheckChanged(CFolderTreeItem* pItem) override;
    void OnFolderNotRead(const std::string& strFolderPath) override;
    [[nodiscard]] int RowOf(const CFolderTreeItem* pItem) const;

    CFolderTree& m_treeFolders;
    QIcon m_iconFolder;
    bool m_bResetting = false;
    std::vector<std::string>* m_pvFoldersNotRead = nullptr;  // while Refill runs
};
