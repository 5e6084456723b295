/*
 * Builds the pages of the convert wizard in code: a common frame with step list, work area and
 * button bar, then pages that fill the work area for source, destination, item map, summary and
 * run. CreateWizardPage picks the class from a word and a kind and hands the page to the caller.
 * Controls are found again by object name, so those names tie the constructors to the later
 * lookups. Clicks leave a page through callbacks that may be empty, and Detach clears them so that
 * the page no longer reaches its wizard.
 */
#include "ui/wizard/UWizardPages.h"

#include <Qsci/qsciscintilla.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <limits>

#include "platform/UExceptions.h"
#include "platform/UStrUtil.h"
#include "session/UConvertSession.h"
#include "session/UDestOptions.h"
#include "session/UDestRules.h"
#include "session/UTaskSession.h"
#include "ui/UEventGuard.h"
#include "ui/UQtText.h"
#include "ui/USqlEditor.h"

namespace {

// The widget is made without a parent unless one is passed in the arguments. It gets its parent
// when it is added to a layout installed on a window, so the caller must place it or it leaks. The
// object name is the key findChild uses further down: renaming a control here without its lookups
// makes them return null.
template <class T, class... Args>
T* Named(const char* name, Args&&... args) {
    T* widget = new T(std::forward<Args>(args)...);
    widget->setObjectName(name);
    return widget;
}

QLabel* Label(const char* name, const QString& text) {
    return Named<QLabel>(name, text);
}

// For a list that is not editable, addItems leaves the first item selected, so the order of the
// items also decides the starting choice.
QComboBox* Choice(const char* name, const QStringList& items, bool editable) {
    auto* box = Named<QComboBox>(name);
    box->setEditable(editable);
    box->addItems(items);
    return box;
}

// The range is set before the value because a spin box clamps the value to its current range. With
// Qt's default range of 0 to 99, a start value of 65536 would end up as 99.
QSpinBox* WholeNumber(const char* name, int value) {
    auto* box = Named<QSpinBox>(name);
    box->setRange(0, std::numeric_limits<int>::max());
    box->setValue(value);
    return box;
}

// The grid starts with no rows and one column for each header. An empty header list gives a grid
// with no columns at all, as for the "grdData" grids.
QTableWidget* Grid(const char* name, const QStringList& headers) {
    auto* grid = Named<QTableWidget>(name, 0, static_cast<int>(headers.size()));
    grid->setHorizontalHeaderLabels(headers);
    grid->verticalHeader()->setVisible(false);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setWordWrap(false);
    return grid;
}

// A grid whose columns are as wide as their captions and cells, the last one taking the rest
// of the width. It fits again, once per burst of changes, whenever its rows, cells or captions
// change, so filling it or editing a cell never leaves a caption or a value clipped.
QTableWidget* FittedGrid(const char* name, const QStringList& headers) {
    QTableWidget* grid = Grid(name, headers);
    grid->horizontalHeader()->setStretchLastSection(true);
    // The timer is a child of the grid and so dies with it. Starting a single-shot timer again
    // while it waits only restarts it: filling 50 rows in one go fires many signals but leads to
    // one refit, when control is back in the event loop.
    auto* refit = new QTimer(grid);
    refit->setSingleShot(true);
    refit->setInterval(0);
    QObject::connect(refit, &QTimer::timeout, grid, [grid] {
        // Hidden columns are passed over. Showing one later changes nothing in the model, so it is
        // fitted only at the next change of rows, cells or captions.
        for (int c = 0; c < grid->columnCount(); ++c)
            if (!grid->isColumnHidden(c)) grid->resizeColumnToContents(c);
    });
    // The signals below carry different arguments; the generic lambda takes them all and drops
    // them, so one handler serves every connection.
    auto later = [refit](auto&&...) { refit->start(); };
    QAbstractItemModel* model = grid->model();
    QObject::connect(model, &QAbstractItemModel::rowsInserted, refit, later);
    QObject::connect(model, &QAbstractItemModel::columnsInserted, refit, later);
    QObject::connect(model, &QAbstractItemModel::modelReset, refit, later);
    QObject::connect(model, &QAbstractItemModel::dataChanged, refit, later);
    QObject::connect(model, &QAbstractItemModel::headerDataChanged, refit, later);
    // Grid set the captions before the connections existed, so the first fit has to be asked for
    // here.
    refit->start();
    return grid;
}

// A "..." button.
QPushButton* SmallButton(const char* name) {
    auto* button = Named<QPushButton>(name, "...");
    button->setFixedWidth(32);
    return button;
}

// An edit with a "..." button beside it.
QHBoxLayout* BoxWithBrowse(QLineEdit* edit, const char* buttonName) {
    // The row is returned without a parent. The caller must add it to another layout, which then
    // owns it and gives the edit and the button their parent window.
    auto* row = new QHBoxLayout;
    row->addWidget(edit, 1);
    row->addWidget(SmallButton(buttonName));
    return row;
}

// A percent label wide enough for "100 %" from the start, so the bar does not jump.
QLabel* PercentLabel(const char* name) {
    QLabel* label = Label(name, "");
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance("100 %") + 4);
    return label;
}

// The percent label beside the bar says how far the run is: the bar's own text, rounded
// otherwise, would show a second figure.
QProgressBar* PercentBar(const char* name) {
    auto* bar = Named<QProgressBar>(name);
    bar->setTextVisible(false);
    return bar;
}

// These texts fill a list that is not editable, where setCurrentText selects only an exact match
// and otherwise leaves the choice as it was. A changed text here must be changed wherever an
// encoding is selected by its text.
const QStringList kEncodings = {"ANSI", "UTF-8", "UTF-8 + BOM", "Unicode", "Unicode Big Endian"};

}  // namespace

// The frame is complete before a derived constructor runs, so derived pages only append to Work or
// rearrange Bar. The layout `outer` is installed on the dialog at once, which makes widgets added
// to Work children of the page straight away, and findChild works even inside the constructors.
TWizardDlg::TWizardDlg(const QString& name) {
    setObjectName(name);
    setWindowModality(Qt::ApplicationModal);
    resize(760, 560);
    auto* outer = new QVBoxLayout(this);
    auto* middle = new QHBoxLayout;
    Steps = Named<QListWidget>("lstSteps");
    Steps->setFixedWidth(150);
    Steps->setFocusPolicy(Qt::NoFocus);
    Steps->setSelectionMode(QAbstractItemView::NoSelection);
    middle->addWidget(Steps);
    Work = new QVBoxLayout;
    middle->addLayout(Work, 1);
    outer->addLayout(middle, 1);
    Bar = new QHBoxLayout;
    Bar->addStretch(1);
    Back = Named<QPushButton>("btnBack", "&Back");
    Next = Named<QPushButton>("btnNext", "&Next");
    Cancel = Named<QPushButton>("btnCancel", "Cancel");
    Next->setDefault(true);
    for (QPushButton* button : {Back, Next, Cancel}) {
        // A push button with auto-default on becomes the default button while it has focus.
        // Turning it off for all three keeps Enter in the fields tied to Next.
        button->setAutoDefault(false);
        Bar->addWidget(button);
    }
    outer->addLayout(Bar);
    // The callback is looked up at the click, not when the connection is made. It can therefore be
    // set after construction or cleared by Detach, and an empty one makes the click do nothing.
    ConnectGuarded(Back, &QPushButton::clicked, this, [this](bool) {
        if (OnBack) OnBack();
    });
    ConnectGuarded(Next, &QPushButton::clicked, this, [this](bool) {
        if (OnNext) OnNext();
    });
    ConnectGuarded(Cancel, &QPushButton::clicked, this, [this](bool) { reject(); });
}

// Each step is a pair: the first text is the window title, the second the entry in the list. The
// list is rebuilt on every call. With three steps and current = 1, the second entry turns bold and
// its title goes to the window; an index outside the list marks nothing and leaves the old title.
void TWizardDlg::SetSteps(const TStepList& steps, int current) {
    Steps->clear();
    for (int i = 0; i < static_cast<int>(steps.size()); ++i) {
        auto* item = new QListWidgetItem(ToQString(steps[i].second), Steps);
        if (i != current) continue;
        QFont bold = item->font();
        bold.setBold(true);
        item->setFont(bold);
        setWindowTitle(ToQString(steps[i].first));
    }
}

// After this call Back and Next do nothing, and with OnClose empty both reject and closeEvent fall
// back to what a plain QDialog does, so the page can still be closed by itself.
void TWizardDlg::Detach() {
    OnBack = nullptr;
    OnNext = nullptr;
    OnClose = nullptr;
}

// While OnClose is set, QDialog::reject is not called, so the page stays open unless the callback
// closes it.
void TWizardDlg::reject() {
    // Escape and Cancel: the wizard closes every page, this one included.
    if (OnClose)
        Guarded([this] { OnClose(); });
    else
        QDialog::reject();
}

// The window's close button takes the same way out as Cancel. The event is ignored before OnClose
// runs, so Qt does not close the window on its own and the decision stays with the callback.
void TWizardDlg::closeEvent(QCloseEvent* event) {
    if (!OnClose) return QDialog::closeEvent(event);
    event->ignore();
    Guarded([this] { OnClose(); });
}

namespace {

// Tells whether a widget sits anywhere below a layout item. A widget item matches itself and its
// descendants, a nested layout is searched item by item, and a spacer holds nothing. The edit
// "edtDataFile" is found through the grid and the row inside it, "cbbDelimiter" as a descendant of
// the "grpFormat" box.
bool LayoutItemHolds(QLayoutItem* item, const QWidget* widget) {
    if (QWidget* own = item->widget()) return own == widget || own->isAncestorOf(widget);
    if (QLayout* layout = item->layout())
        for (int i = 0; i < layout->count(); ++i)
            if (LayoutItemHolds(layout->itemAt(i), widget)) return true;
    return false;
}

}  // namespace

void TWizardDlg::showEvent(QShowEvent* event) {
    // Tab goes down the work area as it is shown, then along the bottom bar. Pages fill areas
    // the base made before them (a format area above the columns map), so the order the
    // controls were made in is not the order they are shown in.
    std::vector<std::pair<int, QWidget*>> chain;
    // The focus chain is a ring, so the walk ends when it comes back to the dialog. The new order
    // is applied only after the walk, since changing the chain during it would disturb the
    // iteration.
    for (QWidget* widget = nextInFocusChain(); widget && widget != this;
         widget = widget->nextInFocusChain()) {
        // Widgets that Tab does not stop at are left out, and so are those that pass their focus
        // on to another widget. Visibility is not asked, so a control that is hidden now already
        // has its place when it is shown later.
        if (!(widget->focusPolicy() & Qt::TabFocus) || widget->focusProxy()) continue;
        // The block is the index of the item in Work that holds the widget. A widget found in none
        // of them, such as a bar button, gets Work->count() and so sorts last. On a text file page
        // Work holds the file grid (0), the format box (1) and the columns map (2): "cbbDelimiter"
        // gets 1 and moves ahead of "grdFields" with 2, though it was made later, and "btnNext"
        // gets 3.
        int block = 0;
        while (block < Work->count() && !LayoutItemHolds(Work->itemAt(block), widget)) ++block;
        chain.emplace_back(block, widget);
    }
    // The sort must be stable: within one block the controls keep the order they had in the chain,
    // and a page shown a second time keeps the same order.
    std::stable_sort(chain.begin(), chain.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // Each call places the second widget right after the first, so the pairs have to be linked
    // from front to back.
    for (size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1].second, chain[i].second);
    QDialog::showEvent(event);
}

// Turns the wizard frame into a run page. Next and Cancel stay as hidden children, because the
// base still holds pointers to them. Back goes to index 0, in front of the stretch, so it stands
// at the left while the four new buttons are appended at the right.
TConvertDlg::TConvertDlg(const QString& name) : TWizardDlg(name) {
    Next->hide();
    Cancel->hide();
    Bar->removeWidget(Back);
    Bar->insertWidget(0, Back);
    auto* stop = Named<QPushButton>("btnStop", "&Stop");
    auto* close = Named<QPushButton>("btnClose", "&Close");
    close->setToolTip("Close wizard and see import results");
    auto* save = Named<QPushButton>("btnSaveConfig", "S&ave Session");
    auto* view = Named<QPushButton>("btnView", "&View");
    // Before a run there is nothing to stop or view, while Save Session and Close can be used.
    // From then on SetRunning and SetIdle switch the buttons.
    stop->setEnabled(false);
    view->setEnabled(false);
    for (QPushButton* button : {stop, save, view, close}) {
        button->setAutoDefault(false);
        Bar->addWidget(button);
    }
    // The "memOutput" list is made by the derived page after this constructor, so it is looked up
    // at the click and may be missing. Close is enabled right here; Back, Save Session and View
    // stay as they are until SetIdle.
    ConnectGuarded(stop, &QPushButton::clicked, this, [this, close](bool) {
        if (OnStop) OnStop();
        if (auto* output = findChild<QListWidget*>("memOutput")) output->addItem("Stopped");
        close->setEnabled(true);
    });
    ConnectGuarded(save, &QPushButton::clicked, this, [this](bool) {
        if (OnSaveSession) OnSaveSession();
    });
    ConnectGuarded(view, &QPushButton::clicked, this, [this](bool) {
        if (OnView) OnView();
    });
    ConnectGuarded(close, &QPushButton::clicked, this, [this](bool) { reject(); });
}

// The counterpart of SetIdle: both must name the same buttons, or one of them would stay stuck in
// its last state. The lookups are not checked for null, so the names must match those given in the
// two constructors.
void TConvertDlg::SetRunning() {
    for (const char* name : {"btnBack", "btnClose", "btnSaveConfig", "btnView"})
        findChild<QWidget*>(name)->setEnabled(false);
    findChild<QWidget*>("btnStop")->setEnabled(true);
}

// Also enables View, which starts disabled, so it becomes available once a run page has gone idle
// for the first time.
void TConvertDlg::SetIdle() {
    for (const char* name : {"btnBack", "btnClose", "btnSaveConfig", "btnView"})
        findChild<QWidget*>(name)->setEnabled(true);
    findChild<QWidget*>("btnStop")->setEnabled(false);
}

// Clears the callbacks of the base as well as its own three. A click on Stop still writes its line
// to the output and enables Close, but no longer reaches a session.
void TConvertDlg::Detach() {
    TWizardDlg::Detach();
    OnStop = nullptr;
    OnSaveSession = nullptr;
    OnView = nullptr;
}

TOpenTableDlg::TOpenTableDlg() : TWizardDlg("OpenTableDlg") {
    auto* grid = new QGridLayout;
    grid->addWidget(Label("lblSourceSchema", "Schema"), 0, 0);
    grid->addWidget(Named<QComboBox>("cbbSourceSchema"), 0, 1);
    grid->addWidget(Named<QCheckBox>("chkShowViews", "Show Views"), 0, 2);
    grid->addWidget(Label("lblSourceTable", "Table"), 1, 0);
    auto* table = Named<QComboBox>("cbbSourceTable");
    table->setEditable(true);
    // A table name typed by hand is kept as the edit's text and is not added to the list of
    // tables.
    table->setInsertPolicy(QComboBox::NoInsert);
    grid->addWidget(table, 1, 1, 1, 2);
    grid->setColumnStretch(1, 1);
    Work->addLayout(grid);
    Work->addWidget(Grid("grdData", {}), 1);
    Work->addWidget(Label("lblMaxShow", "Max show 10 records in this grid"));
}

TOpenQueryDlg::TOpenQueryDlg() : TWizardDlg("OpenQueryDlg") {
    Work->addWidget(Label("lblQuery", "Query"));
    Work->addWidget(NewSqlEditor("edtSql"), 1);
    auto* row = new QHBoxLayout;
    row->addWidget(Label("lblMaxShow", "Max show 10 records in this grid"), 1);
    row->addWidget(Named<QPushButton>("btnGetFields", "Show &Data"));
    Work->addLayout(row);
    Work->addWidget(Grid("grdData", {}), 1);
}

TSelectSourceDBSchemaDlg::TSelectSourceDBSchemaDlg() : TWizardDlg("SelectSourceDBSchemaDlg") {
    Back->hide();
    auto* row = new QHBoxLayout;
    row->addWidget(Label("lblSourceSchema", "Schema"));
    row->addWidget(Named<QComboBox>("cbbSourceSchema"), 1);
    row->addWidget(Named<QCheckBox>("chkShowViews", "Show Views"));
    Work->addLayout(row);
    QTableWidget* list = FittedGrid("grdTableList", {"Include", "Table"});
    // Cells cannot be opened for typing, so the user cannot overwrite a table name in the list.
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Work->addWidget(list, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Named<QPushButton>("btnSelectAll", "Select &All"));
    buttons->addWidget(Named<QPushButton>("btnSelectNone", "Select N&one"));
    buttons->addStretch(1);
    Work->addLayout(buttons);
}

// Lays out what the file pages share: path, encoding, an empty format box and the columns map. The
// three switches choose folder or file path, whether the encoding is shown, and whether the map
// gets an "IsNumeric" column. Derived constructors then fill FormatArea, which exists only once
// this one has run.
TSaveFileDlg::TSaveFileDlg(const QString& name, bool folderPage, bool encoding, bool numericColumn)
    : TWizardDlg(name), FolderPage(folderPage) {
    auto* grid = new QGridLayout;
    if (folderPage) {
        grid->addWidget(Label("lblDataFolder", "Data Folder:"), 0, 0);
        grid->addLayout(BoxWithBrowse(Named<QLineEdit>("edtDataFolder"), "btnDataFolder"), 0, 1);
    } else {
        grid->addWidget(Label("lblDataFile", "Filename:"), 0, 0);
        grid->addLayout(BoxWithBrowse(Named<QLineEdit>("edtDataFile"), "btnDataFile"), 0, 1);
    }
    QLabel* encodingLabel = Label("lblEncoding", "Encoding:");
    QComboBox* encodingBox = Choice("cbbEncoding", kEncodings, false);
    // A new session starts with the one a session made new has; a loaded one shows its own.
    encodingBox->setCurrentText(DestRules::kNewSessionEncoding);
    // The encoding controls are made on every file page and merely hidden where they do not apply,
    // so "cbbEncoding" can be found by name on all of them.
    encodingLabel->setVisible(encoding);
    encodingBox->setVisible(encoding);
    grid->addWidget(encodingLabel, 1, 0);
    grid->addWidget(encodingBox, 1, 1, Qt::AlignLeft);
    grid->setColumnStretch(1, 1);
    Work->addLayout(grid);

    auto* format = Named<QGroupBox>("grpFormat", "Format");
    FormatArea = new QGridLayout(format);
    // The format controls use columns 0 to 3. Column 4 stays empty and takes the spare width,
    // which keeps them together at the left.
    FormatArea->setColumnStretch(4, 1);
    Work->addWidget(format);

    auto* map = Named<QWidget>("pnlColumnsMap");
    auto* mapLayout = new QVBoxLayout(map);
    mapLayout->setContentsMargins(0, 0, 0, 0);
    if (!folderPage) mapLayout->addWidget(Label("lblColumnsMap", "Columns Map"));
    if (folderPage)
        mapLayout->addWidget(Named<QCheckBox>("cbMapColumns", "Map Columns For Similar Files"));
    QStringList headers = {"Include", "Source Column", "Destination Column", "Date Format",
                           "NullIf"};
    // The optional column comes last, so the first five keep the same indexes on every page:
    // "NullIf" is 4 with or without "IsNumeric" at 5.
    if (numericColumn) headers << "IsNumeric";
    QTableWidget* fields = FittedGrid("grdFields", headers);
    mapLayout->addWidget(fields, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Named<QPushButton>("btnSelectAll", "Select &All"));
    buttons->addWidget(Named<QPushButton>("btnSelectNone", "Select N&one"));
    buttons->addStretch(1);
    mapLayout->addLayout(buttons);
    Work->addWidget(map, 1);
}

// Only stores the values. The filter is written as caption, a bar and the patterns, as in "CSV
// file (*.csv)|*.csv", with several patterns parted by semicolons. The folder pages never call
// this, since they ask for a folder and not for a file name.
void TSaveFileDlg::SetBrowse(const QString& defaultExt, const QString& filter) {
    DefaultExtension = defaultExt;
    FilterText = filter;
}

TSaveTxtDlg::TSaveTxtDlg() : TSaveTxtDlg("SaveTxtDlg", false) {}

// The folder switch is passed on twice: it also decides the "IsNumeric" column, so the text page
// for a single file has none and the one for a set has it.
TSaveTxtDlg::TSaveTxtDlg(const QString& name, bool folderPage)
    : TSaveFileDlg(name, folderPage, true, folderPage) {
    FormatArea->addWidget(Label("lblDelimiter", "Delimiter:"), 0, 0);
    FormatArea->addWidget(Choice("cbbDelimiter", {",", "|", "#", "TAB", "WHITESPACE"}, true), 0, 1);
    FormatArea->addWidget(SmallButton("btnDelimiterCustom"), 0, 2);
    FormatArea->addWidget(Label("lblQuote", "Quoted By:"), 1, 0);
    FormatArea->addWidget(Choice("cbbQuote", {"\"", "'", "None"}, true), 1, 1);
    FormatArea->addWidget(SmallButton("btnQuoteCustom"), 1, 2);
    FormatArea->addWidget(Named<QCheckBox>("chkHeader", "Field Name In File Header"), 0, 3);
    auto* crlf = Named<QCheckBox>("chkReplaceCRLF", "Replace CRLF With Space");
    crlf->setChecked(true);
    FormatArea->addWidget(crlf, 1, 3);
    // In an editable box setCurrentText changes the edit text but not the selected index, which
    // stays on the first item. Code that reads the delimiter or the quote must take the current
    // text: here that is "|", while the index still points at ",".
    findChild<QComboBox*>("cbbDelimiter")->setCurrentText("|");
    findChild<QComboBox*>("cbbQuote")->setCurrentText("'");
    if (!folderPage) SetBrowse("txt", "Text file (*.txt)|*.txt");
}

// Sets the delimiter for "Csv" and "Tsv" only. "Txt", like any other word, leaves it alone: a
// fresh page keeps "|", but a page that was "Csv" before would keep its comma. The quote is not
// touched, and on a folder page the browse values are skipped.
void TSaveTxtDlg::SetFileType(const std::string& type) {
    auto* delimiter = findChild<QComboBox*>("cbbDelimiter");
    if (type == "Csv") {
        delimiter->setCurrentText(",");
        if (!IsFolderPage()) SetBrowse("csv", "CSV file (*.csv)|*.csv");
    } else if (type == "Tsv") {
        delimiter->setCurrentText("TAB");
        if (!IsFolderPage()) SetBrowse("tsv", "TSV file (*.tsv)|*.tsv");
    } else if (!IsFolderPage()) {
        SetBrowse("txt", "Text file (*.txt)|*.txt");
    }
}

TSaveTxtSetDlg::TSaveTxtSetDlg() : TSaveTxtDlg("SaveTxtSetDlg", true) {}

namespace {

// The looks of XLSX workbooks, on the row `row` of the format area; an XLS file keeps its
// plain form.
void AddXlsxLooks(QGridLayout* area, int row) {
    auto* looks = Named<QGroupBox>("grpXlsxLooks");
    looks->setTitle("XLSX Workbook");
    auto* looksLayout = new QGridLayout(looks);
    looksLayout->addWidget(Named<QCheckBox>("chkXlsxTypedCells", "Typed Cells"), 0, 0);
    looksLayout->addWidget(Label("lblXlsxTimeZone", "Time Zone:"), 0, 1);
    auto* zone = Named<QLineEdit>("edtXlsxTimeZone");
    // A placeholder is shown only while the edit is empty and is not part of its text: reading the
    // edit then gives an empty string.
    zone->setPlaceholderText("the server's zone");
    looksLayout->addWidget(zone, 0, 2);
    looksLayout->addWidget(Named<QCheckBox>("chkXlsxHeaderStyle", "Header Style"), 1, 0);
    looksLayout->addWidget(Named<QCheckBox>("chkXlsxColumnWidths", "Column Widths"), 1, 1);
    looksLayout->addWidget(Named<QCheckBox>("chkXlsxRunInfo", "Run Info Sheet"), 1, 2);
    area->addWidget(looks, row, 0, 1, 3);
}

}  // namespace

TSaveExcelDlg::TSaveExcelDlg() : TSaveFileDlg("SaveExcelDlg", false, false, false) {
    // The box is ticked and disabled, so it informs the user but cannot be changed on the page.
    auto* replace = Named<QCheckBox>("chkNewFile", "Replace Existing File");
    replace->setChecked(true);
    replace->setEnabled(false);
    FormatArea->addWidget(replace, 0, 0, 1, 3);
    FormatArea->addWidget(Label("lblSheetName", "Sheet Name:"), 1, 0);
    FormatArea->addWidget(Choice("cbbSheetName", {}, true), 1, 1);
    FormatArea->addWidget(Named<QPushButton>("btnNewSheet", "New S&heet"), 1, 2);
    FormatArea->addWidget(Label("lblRecordsPerSheet", "Records Per Sheet:"), 2, 0);
    FormatArea->addWidget(WholeNumber("edtRecordsPerSheet", 65536), 2, 1);
    AddXlsxLooks(FormatArea, 3);
    SetBrowse(DestRules::kNewExcelExtension, "Excel files (*.xls,*.xlsx)|*.xls;*.xlsx");
}

TSaveExcelSetDlg::TSaveExcelSetDlg() : TSaveFileDlg("SaveExcelSetDlg", true, false, true) {
    FormatArea->addWidget(Label("lblFileType", "File Type:"), 0, 0);
    // The radio buttons exclude each other because they share this group box as parent. Moving one
    // out of it would let both be ticked at once.
    auto* types = Named<QGroupBox>("rgFileType");
    auto* typesLayout = new QHBoxLayout(types);
    auto* xls = Named<QRadioButton>("rbXls", "Xls (Excel)");
    xls->setChecked(true);
    typesLayout->addWidget(xls);
    typesLayout->addWidget(Named<QRadioButton>("rbXlsx", "Xlsx (Excel 2007)"));
    FormatArea->addWidget(types, 0, 1);
    FormatArea->addWidget(Label("lblRecordsPerSheet", "Records Per Sheet:"), 1, 0);
    FormatArea->addWidget(WholeNumber("edtRecordsPerSheet", 65536), 1, 1);
    AddXlsxLooks(FormatArea, 2);
}

namespace {

void AddXmlControls(QGridLayout* area, bool folderPage) {
    area->addWidget(Label("lblFieldNodeType", "Node Type:"), 0, 0);
    area->addWidget(Choice("cbbFieldNodeType", {"Child Element", "Attribute"}, false), 0, 1);
    // A folder page gets the node type alone. The root and record name edits do not exist there,
    // so a lookup by name returns null.
    if (folderPage) return;
    area->addWidget(Label("lblRootName", "Root Name:"), 1, 0);
    area->addWidget(Named<QLineEdit>("edtRootName"), 1, 1);
    area->addWidget(Label("lblRecordName", "Record Name:"), 2, 0);
    area->addWidget(Named<QLineEdit>("edtRecordName"), 2, 1);
}

void AddJsonControls(QGridLayout* area, bool folderPage) {
    area->addWidget(Label("lblJsonFormat", "JSON Format:"), 0, 0);
    area->addWidget(Choice("cbbJsonFormat",
                           {"Array With Name", "Array Without Name", "MongoDB Export Format",
                            "JSON Lines", "One By One"},
                           false),
                    0, 1);
    // Unlike the names on the XML page, this edit is made for folder pages too, only hidden and
    // disabled, so looking it up works on both.
    auto* arrayName = Named<QLineEdit>("edtArrayName");
    arrayName->setEnabled(!folderPage);
    arrayName->setVisible(!folderPage);
    area->addWidget(arrayName, 0, 2);
}

void AddParquetControls(QGridLayout* area) {
    area->addWidget(Label("lblParquetCompression", "Compression:"), 0, 0);
    area->addWidget(Choice("cbbParquetCompression", {"zstd", "snappy", "gzip", "none"}, false), 0,
                    1);
    area->addWidget(Label("lblRowGroup", "Row group at most (MiB, rows):"), 1, 0);
    QSpinBox* megabytes = WholeNumber("spnRowGroupMB", 128);
    // WholeNumber allows 0, so both limits are raised to at least 1 and an empty row group cannot
    // be entered. The start value of 128 lies within 1 to 1024 and survives the narrower range.
    megabytes->setRange(1, 1024);
    area->addWidget(megabytes, 1, 1);
    QSpinBox* rows = WholeNumber("spnRowGroupRows", 1000000);
    rows->setMinimum(1);
    area->addWidget(rows, 1, 2);
    auto* exact = Named<QCheckBox>("chkExactNumbers", "Exact numbers");
    exact->setChecked(true);
    exact->setToolTip(
        "A numeric without its own precision and scale is written as its exact text. "
        "Unticked it is a DECIMAL(38,s) whose scale the first row group's values decide; a "
        "value it cannot hold is a row error.");
    area->addWidget(exact, 2, 1, 1, 2);
}

void AddSqlControls(QGridLayout* area, bool folderPage) {
    area->addWidget(Label("lblDBType", "DB Type:"), 0, 0);
    QComboBox* dbType = Choice(
        "cbbDBType",
        {"Access", "DB2", "DBF", "MySQL", "Oracle", "PostgreSQL", "SQL Server", "SQLite"}, false);
    // Filling the list has selected its first item, "Access". Index -1 clears that, so the page
    // opens with no database type chosen, and readers of this box must expect an empty text.
    dbType->setCurrentIndex(-1);
    area->addWidget(dbType, 0, 1);
    if (folderPage) return;
    area->addWidget(Label("lblTable", "Table Name:"), 1, 0);
    area->addWidget(Named<QLineEdit>("edtTable"), 1, 1);
    area->addWidget(Label("lblMode", "Convert Mode: "), 2, 0);
    area->addWidget(Choice("cbbMode", {"Insert", "Update", "Upsert"}, false), 2, 1);
    // The key controls start hidden, matching the mode list, which starts on its first item,
    // "Insert". They keep their row in the grid, so showing them later needs no new layout.
    QLabel* keyLabel = Label("lblUpdateKey", "Update Key:");
    auto* key = Named<QLineEdit>("edtUpdateKey");
    keyLabel->hide();
    key->hide();
    area->addWidget(keyLabel, 3, 0);
    area->addWidget(key, 3, 1);
}

}  // namespace

TSaveXmlDlg::TSaveXmlDlg() : TSaveFileDlg("SaveXmlDlg", false, true, false) {
    AddXmlControls(FormatArea, false);
    SetBrowse("xml", "XML files (*.xml)|*.xml");
}
TSaveXmlSetDlg::TSaveXmlSetDlg() : TSaveFileDlg("SaveXmlSetDlg", true, true, true) {
    AddXmlControls(FormatArea, true);
}
TSaveJsonDlg::TSaveJsonDlg() : TSaveFileDlg("SaveJsonDlg", false, true, true) {
    AddJsonControls(FormatArea, false);
    SetBrowse("json", "Json files (*.json)|*.json");
}
TSaveJsonSetDlg::TSaveJsonSetDlg() : TSaveFileDlg("SaveJsonSetDlg", true, true, true) {
    AddJsonControls(FormatArea, true);
}
// A Parquet file holds UTF-8 text whatever the encoding: the page asks for none.
TSaveParquetDlg::TSaveParquetDlg() : TSaveFileDlg("SaveParquetDlg", false, false, false) {
    AddParquetControls(FormatArea);
    SetBrowse("parquet", "Parquet files (*.parquet)|*.parquet");
}
TSaveParquetSetDlg::TSaveParquetSetDlg() : TSaveFileDlg("SaveParquetSetDlg", true, false, false) {
    AddParquetControls(FormatArea);
}
TSaveHtmlDlg::TSaveHtmlDlg() : TSaveFileDlg("SaveHtmlDlg", false, true, false) {
    // The base always makes the format box, so it is hidden here. A widget hidden explicitly stays
    // hidden when its dialog is shown.
    findChild<QWidget*>("grpFormat")->hide();  // HTML has no format settings
    SetBrowse("html", "Html file (*.html)|*.html");
}
TSaveFileSetDlg::TSaveFileSetDlg() : TSaveFileDlg("SaveFileSetDlg", true, true, true) {
    findChild<QWidget*>("grpFormat")->hide();
}
TSaveSqlDlg::TSaveSqlDlg() : TSaveFileDlg("SaveSqlDlg", false, true, true) {
    AddSqlControls(FormatArea, false);
    SetBrowse("sql", "SQL files (*.sql)|*.sql");
}
TSaveSqlSetDlg::TSaveSqlSetDlg() : TSaveFileDlg("SaveSqlSetDlg", true, true, true) {
    AddSqlControls(FormatArea, true);
}

TItemMapDlg::TItemMapDlg() : TWizardDlg("ItemMapDlg") {
    QTableWidget* tables = FittedGrid(
        "grdTables", {"Include", "Source Item", "Destination Item", "Fields", "Result", "Rows"});
    // "Result" and "Rows" are hidden but still count as columns: the indexes stay fixed, and
    // FittedGrid passes them over while they are hidden.
    tables->setColumnHidden(4, true);
    tables->setColumnHidden(5, true);
    Work->addWidget(tables, 1);
    auto* buttons = new QHBoxLayout;
    for (auto [name, text] :
         {std::pair{"btnSelectAll", "Select &All"}, std::pair{"btnSelectNone", "Select N&one"}}) {
        auto* button = Named<QPushButton>(name, text);
        button->hide();
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    Work->addLayout(buttons);
}

TSimpleSummaryDlg::TSimpleSummaryDlg() : TSummaryDlg("SimpleSummaryDlg") {
    Work->addWidget(Label("lblSummary", "Summary"));
    auto* summary = Named<QPlainTextEdit>("memSummary");
    summary->setReadOnly(true);
    Work->addWidget(summary, 1);
    auto* grid = new QGridLayout;
    grid->addWidget(Label("lblConvertRows", "Convert Rows "), 0, 0);
    grid->addWidget(Choice("cbbConvertRows", {"All", "Part"}, false), 0, 1);
    QSpinBox* rows = WholeNumber("edtConvertRows", 0);
    QLabel* skipLabel = Label("lblSkipRows", "Skip Rows");
    QSpinBox* skip = WholeNumber("edtSkipRows", 0);
    // The list starts on "All", where a row range has no meaning, so its three controls start
    // hidden.
    for (QWidget* hidden : std::initializer_list<QWidget*>{rows, skipLabel, skip}) hidden->hide();
    grid->addWidget(rows, 0, 2);
    grid->addWidget(skipLabel, 0, 3);
    grid->addWidget(skip, 0, 4);
    grid->addWidget(Label("lblErrorsToAllow", "Errors to allow"), 1, 0);
    grid->addWidget(WholeNumber("edtErrorsToAllow", 0), 1, 1);
    grid->addWidget(Label("lblLogFile", "Log File"), 2, 0);
    auto* logFile = Named<QLineEdit>("edtLogFile");
    // The path cannot be typed: it changes only through code, such as a handler for the button
    // beside it.
    logFile->setReadOnly(true);
    grid->addLayout(BoxWithBrowse(logFile, "btnLogFile"), 2, 1, 1, 5);
    grid->setColumnStretch(5, 1);
    Work->addLayout(grid);
    // The row range and the errors allowed are set on this page: the list follows them once
    // their controllers have taken the new values (connected after them).
    // A hidden page belongs to no wizard any more, or will be filled anew when shown.
    auto refresh = [this] {
        // The queued call runs only after the handlers of the current signal have returned. With
        // `this` as its context, it is dropped if the page is destroyed in the meantime.
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Checked when the queued call runs, not when it was posted, so a page hidden in
                // between does not touch the session it was last given.
                if (Shown && isVisible()) ShowSummary(*Shown);
            },
            Qt::QueuedConnection);
    };
    connect(findChild<QComboBox*>("cbbConvertRows"), &QComboBox::currentIndexChanged, this,
            refresh);
    for (const char* name : {"edtConvertRows", "edtSkipRows", "edtErrorsToAllow"})
        connect(findChild<QSpinBox*>(name), &QSpinBox::valueChanged, this, refresh);
}

// Keeps a plain pointer to the session for the later refreshes and does not own it: the session
// must live as long as the page is visible. A convert session gets its lines from RunSummaryLines,
// any other kind its own description split into lines.
void TSimpleSummaryDlg::ShowSummary(TTaskSession& session) {
    Shown = &session;
    std::vector<std::string> lines;
    if (auto* convert = dynamic_cast<TConvertSession*>(&session))
        lines = RunSummaryLines(*convert);
    else
        lines = StrUtil::SplitLines(session.Describe());
    QStringList text;
    for (const std::string& line : lines) text << ToQString(line);
    findChild<QPlainTextEdit*>("memSummary")->setPlainText(text.join("\n"));
}

TOutputDlg::TOutputDlg() : TOutputDlg("OutputDlg") {}

// The named controls here are what a run reports into. "memOutput" in particular is the list to
// which the Stop button of TConvertDlg adds its line.
TOutputDlg::TOutputDlg(const QString& name) : TConvertDlg(name) {
    auto* notify = Label("lblNotify", "");
    notify->setWordWrap(true);
    notify->setStyleSheet("color: blue");
    Work->addWidget(notify);
    auto* row = new QHBoxLayout;
    row->addWidget(PercentBar("pbConvert"), 1);
    row->addWidget(PercentLabel("lblPercent"));
    Work->addLayout(row);
    auto* message = Label("lblMessage", "");
    message->setWordWrap(true);
    // A status line that wraps keeps room for it instead of squeezing into one line's height.
    message->setMinimumHeight(message->fontMetrics().lineSpacing() * 3);
    message->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Work->addWidget(message);
    Work->addWidget(Label("lblOutput", "Output"));
    auto* output = Named<QListWidget>("memOutput");
    output->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Work->addWidget(output, 1);
}

// The constructor of TOutputDlg has already filled Work, so the batch controls are inserted at 0,
// 1 and 2 to stand above those of the single run. Appending them would put them under the output
// list.
TOutputAllDlg::TOutputAllDlg() : TOutputDlg("OutputAllDlg") {
    auto* notify = Label("lblBatchNotify", "");
    notify->setWordWrap(true);
    notify->setStyleSheet("color: blue");
    auto* row = new QHBoxLayout;
    row->addWidget(PercentBar("pbBatch"), 1);
    row->addWidget(PercentLabel("lblBatchPercent"));
    auto* message = Label("lblBatchMessage", "");
    message->setWordWrap(true);
    Work->insertWidget(0, notify);
    Work->insertLayout(1, row);
    Work->insertWidget(2, message);
}

// Words and kinds are compared exactly, including case. A known kind with an unknown word leaves
// its branch without returning and ends at the same error as an unknown kind. The caller owns the
// page returned.
std::unique_ptr<TWizardDlg> CreateWizardPage(const std::string& word, const std::string& kind) {
    auto text = [&](const char* type) {
        auto page = std::make_unique<TSaveTxtDlg>();
        page->SetFileType(type);
        return page;
    };
    auto textSet = [&](const char* type) {
        auto page = std::make_unique<TSaveTxtSetDlg>();
        page->SetFileType(type);
        return page;
    };
    if (kind == "Source") {
        if (word == "Table") return std::make_unique<TOpenTableDlg>();
        if (word == "Query") return std::make_unique<TOpenQueryDlg>();
    } else if (kind == "SourceSet") {
        if (word == "TableSet") return std::make_unique<TSelectSourceDBSchemaDlg>();
    } else if (kind == "Dest") {
        if (word == "Txt" || word == "Csv" || word == "Tsv") return text(word.c_str());
        if (word == "Excel") return std::make_unique<TSaveExcelDlg>();
        if (word == "Xml") return std::make_unique<TSaveXmlDlg>();
        if (word == "Json") return std::make_unique<TSaveJsonDlg>();
        if (word == "Parquet") return std::make_unique<TSaveParquetDlg>();
        if (word == "Html") return std::make_unique<TSaveHtmlDlg>();
        if (word == "Sql") return std::make_unique<TSaveSqlDlg>();
    } else if (kind == "DestSet") {
        // The first three letters give the file type: "CsvSet" becomes "Csv". The temporary string
        // lives until the call has returned, so its c_str stays valid throughout. On these folder
        // pages the type only sets the delimiter.
        if (word == "TxtSet" || word == "CsvSet" || word == "TsvSet")
            return textSet(word.substr(0, 3).c_str());
        if (word == "ExcelSet") return std::make_unique<TSaveExcelSetDlg>();
        if (word == "XmlSet") return std::make_unique<TSaveXmlSetDlg>();
        if (word == "JsonSet") return std::make_unique<TSaveJsonSetDlg>();
        if (word == "ParquetSet") return std::make_unique<TSaveParquetSetDlg>();
        if (word == "HtmlSet") return std::make_unique<TSaveFileSetDlg>();
        if (word == "SqlSet") return std::make_unique<TSaveSqlSetDlg>();
    } else if (kind == "Summary") {
        // The preview summary of table destinations belongs to no session type here.
        if (word != "Table") return std::make_unique<TSimpleSummaryDlg>();
    } else if (kind == "Convert") {
        // Any word containing "Set" gets the page with the batch progress: "CsvSet" leads to
        // TOutputAllDlg, "Csv" to TOutputDlg. No word is refused for this kind.
        if (word.find("Set") != std::string::npos) return std::make_unique<TOutputAllDlg>();
        return std::make_unique<TOutputDlg>();
    }
    // Reached when nothing above matched; the message carries both values, so "Pdf" with "Dest"
    // ends in "Pdf/Dest".
    throw EVellmarError("Error ItemType/DlgType: " + word + "/" + kind);
}
