#pragma once
// The database panel: the schema box and a tree of the selected schema's tables and views
// (root, "Tables" and "Views" folders, one node per object), with five commands at the top
// of the tree's popup menu: Refresh, Create Table, Drop Table, View Table Struct and View
// Table Data.
#include <QObject>
#include <functional>
#include <string>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;
class TDBDictionary;
class TDBObjectFactory;

class TDBObjectView : public QObject {
public:
    // Node images by index; the index is kept on each node (Qt::UserRole) too.
    enum TImage { imDatabase, imTablesFolder, imViewsFolder, imTable, imView };
    static constexpr int kImageRole = Qt::UserRole;

    // `viewData` runs for a double-click and for "View Table Data".
    TDBObjectView(QTreeWidget& tree, QLabel& schemaLabel, QComboBox& schemaBox, QMenu& popup,
                  std::function<void()> viewData);

    // After a logon: the schemas, the skeleton and the selected schema's objects.
    void Populate(TDBObjectFactory& factory);
    // After a logoff: empty and the commands disabled.
    void Clear();
    // Re-reads the tables and views of the schema box's schema.
    void Refresh();

    // The selected node's caption when it is a table; else empty.
    std::string SelectedTable() const;
    // The selected node's caption when it is a table or a view; else empty.
    std::string SelectedObject() const;
    std::string SelectedSchema() const;

private:
    void CreateCommands();
    void BuildSkeleton(const std::string& databaseName);
    void FillFolder(const char* caption, const std::vector<std::string>& names, TImage image);
    void SchemaChanged();
    void SelectionChanged();
    // The selected table; empty after "Please select a table." when none is selected.
    std::string TableToWorkOn() const;
    void DropTable();
    void ViewTableStruct();
    void CreateTable();
    QTreeWidgetItem* Root() const;

    QTreeWidget& tree_;
    QLabel& schemaLabel_;
    QComboBox& schemaBox_;
    QMenu& popup_;
    std::function<void()> viewData_;
    TDBObjectFactory* factory_ = nullptr;
    TDBDictionary* dictionary_ = nullptr;
    bool fillingSchemas_ = false;
    QAction* refresh_ = nullptr;
    QAction* createTable_ = nullptr;
    QAction* dropTable_ = nullptr;
    QAction* viewTableStruct_ = nullptr;
    QAction* viewTableData_ = nullptr;
};
