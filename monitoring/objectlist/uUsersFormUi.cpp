/*
 * Builds the object list window's controls and, on request, its administrator panel. setupUi makes
 * a tab widget with a standard page and a search page. The standard page holds a vertical
 * splitter: above it, the group caption panel with a hidden search bar, the category tree and a
 * hidden F3 button; below it, the tool strip, the object table and a hidden loading label. The
 * administrator panel and the hint label are children of the form but sit outside its layout.
 * SetupAdminPanel uses adminMapper and adminPanel, so it must run after setupUi.
 */
#include "monitoring/objectlist/uUsersFormUi.h"

#include "core/ui/FeCapPnl.h"
#include "monitoring/objectlist/FoundUsersModel.h"
#include "platform/widgets/MemTableModel.h"

#include <QDataWidgetMapper>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The splitter starts with this height for the groups and twice it for the list (285 and 570, set
// further down).
constexpr int kCategoryPanelHeight = 285;
constexpr int kTreeIndent = 25;
// Both splitter halves keep at least this height, because the splitter is also told not to
// collapse its children.
constexpr int kSplitterMinimum = 100;
constexpr int kToolPanelHeight = 23;
constexpr int kSearchEditWidth = 70;
constexpr int kMagnifierSide = 16;
constexpr QRgb kAdminPanelColor = 0xFFDAD8EB;  // 15456986 as a TColor

// The fields the administrator panel edits.
const char* const kAdminPanelFields[] = {"id", "uid", "category", "c_dt", "c_status", "c_driver", "c_lat", "c_lon",
                                         "c_direction", "c_speed", "c_onoff_dt", "active_services", "c_last_gprs",
                                         "cb_nav"};

// Returns an auto-raised tool button, which stays flat until the mouse is over it. The object name
// passed in is how the window finds the button.
QToolButton* NewToolButton(QWidget* parent, const char* name, const QString& text, const QString& hint)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(text);
    button->setToolTip(hint);
    button->setAutoRaise(true);
    return button;
}

// The objects table as the administrator panel edits it: a value typed into
// a field is stored into the record at once.
class TUsersEditModel : public MemTableModel {
public:
    // Column k of this model is the field named at position k of `fields`. SetupAdminPanel relies
    // on this when it maps edit k to column k.
    TUsersEditModel(MemTable* table, const QStringList& fields, QObject* parent)
        : MemTableModel(table, fields, parent)
    {
    }

    // Roles other than the edit role pass through unchanged.
    QVariant data(const QModelIndex& index, int role) const override
    {
        // An edit starts from the text the field shows.
        return MemTableModel::data(index, role == Qt::EditRole ? Qt::DisplayRole : role);
    }

    // Adds editability to whatever flags the base model gives, for every column.
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return MemTableModel::flags(index) | Qt::ItemIsEditable;
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        // A role other than the edit role, a column with no field or a missing table is refused
        // with false, and that false goes back to the mapper's submit.
        TField* field = ColumnField(index.column());
        if (role != Qt::EditRole || field == nullptr || Table() == nullptr)
            return false;
        // The panel hands back every edit at once; an unchanged one is left
        // alone, so the record is written (and the edits refilled) only for
        // what was typed.
        if (value.toString() == MemTableModel::data(index, Qt::DisplayRole).toString())
            return true;
        // Moves the table's current record to the edited row so that Edit/Post act on it; the
        // table stays positioned on that record afterwards.
        MemTable& table = *Table();
        table.SetRecIndex(index.row());
        table.Edit();
        // When the field refuses the text, Cancel drops the pending edit so the table does not
        // stay in edit state. When it accepts, Post writes the record.
        const bool stored = field->SetAsString(value.toString());
        if (stored)
            table.Post();
        else
            table.Cancel();
        return stored;
    }
};

// The search edit's picture: a small magnifying glass.
QImage MagnifierPicture()
{
    // The image is cleared to transparent first so that only the drawn strokes cover the tool
    // strip behind it.
    QImage image(kMagnifierSide, kMagnifierSide, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x40, 0x40, 0x60), 2));
    // The ring spans 2..10 on both axes and the handle runs diagonally from its edge to (14,14),
    // so the whole picture stays within the 16×16 image.
    p.drawEllipse(QRectF(2, 2, 8, 8));
    p.drawLine(QPointF(9.5, 9.5), QPointF(14, 14));
    return image;
}

}  // namespace

// The whole control tree hangs off `form` through a zero-margin vertical layout, and every widget
// and model gets a Qt parent, so deleting the form deletes them all. `adminType` is handed
// unchanged to the category tree's delegate.
void TUsersFormUi::setupUi(QWidget* form, const std::function<int()>& adminType)
{
    auto* outer = new QVBoxLayout(form);
    outer->setContentsMargins(0, 0, 0, 0);
    PageControl = new QTabWidget(form);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    outer->addWidget(PageControl);

    // The pages are made without a parent; addTab reparents them into the tab widget.
    standardPage = new QWidget;
    standardPage->setObjectName(QStringLiteral("standardPage"));
    ezSearchPage = new QWidget;
    ezSearchPage->setObjectName(QStringLiteral("ezSearchPage"));
    PageControl->addTab(standardPage, QStringLiteral("Standard"));
    PageControl->addTab(ezSearchPage, QStringLiteral("Search (F3)"));

    auto* standard = new QVBoxLayout(standardPage);
    standard->setContentsMargins(0, 0, 0, 0);
    // With opaque resize the two halves are resized while the handle is dragged, not only when it
    // is released.
    UsersCatSplitter = new QSplitter(Qt::Vertical, standardPage);
    UsersCatSplitter->setObjectName(QStringLiteral("UsersCatSplitter"));
    UsersCatSplitter->setOpaqueResize(true);
    UsersCatSplitter->setChildrenCollapsible(false);
    standard->addWidget(UsersCatSplitter);

    CategoryPanel = new TFECaptionPanel(UsersCatSplitter);
    CategoryPanel->setObjectName(QStringLiteral("CategoryPanel"));
    CategoryPanel->SetCaption(QStringLiteral("   Групи"));
    CategoryPanel->SetAlignment(Qt::AlignLeft);
    // This bold copy of the panel font is also used for the object count label in the tool strip.
    QFont bold = CategoryPanel->font();
    bold.setBold(true);
    CategoryPanel->setFont(bold);
    CategoryPanel->setMinimumHeight(kSplitterMinimum);
    auto* categories = new QVBoxLayout(CategoryPanel);
    categories->setSpacing(0);

    srchPanel = new QWidget(CategoryPanel);
    srchPanel->setObjectName(QStringLiteral("srchPanel"));
    // A non-bold font is set explicitly, because the search bar is a child of the bold panel and
    // would otherwise inherit its bold font.
    QFont plainSearch = form->font();
    plainSearch.setBold(false);
    srchPanel->setFont(plainSearch);
    auto* search = new QHBoxLayout(srchPanel);
    search->setContentsMargins(2, 1, 2, 1);
    searchLbl = new QLabel(srchPanel);
    searchLbl->setObjectName(QStringLiteral("searchLbl"));
    searchLbl->setStyleSheet(QStringLiteral("color: red;"));
    btnSearchPrev = NewToolButton(srchPanel, "btnSearchPrev", QStringLiteral("<"), QString());
    btnSearchNext = NewToolButton(srchPanel, "btnSearchNext", QStringLiteral(">"), QString());
    // Starts out reading "0 of 0".
    SearchResultsPanel = new QLabel(QStringLiteral("0 of 0"), srchPanel);
    SearchResultsPanel->setObjectName(QStringLiteral("SearchResultsPanel"));
    SearchResultsPanel->setAutoFillBackground(true);
    // The stretch on the label pushes the arrows and the result count to the right edge.
    search->addWidget(searchLbl, 1);
    search->addWidget(btnSearchPrev);
    search->addWidget(btnSearchNext);
    search->addWidget(SearchResultsPanel);
    srchPanel->hide();
    categories->addWidget(srchPanel);

    // The tree is another child of the bold panel, so it too gets an explicit non-bold font.
    CatTree = new TCatTreeView(CategoryPanel);
    CatTree->setObjectName(QStringLiteral("CatTree"));
    QFont plain = form->font();
    plain.setBold(false);  // only the panel's caption is bold
    CatTree->setFont(plain);
    CatTree->setHeaderHidden(true);
    CatTree->setIndentation(kTreeIndent);
    CatTree->setSelectionMode(QAbstractItemView::SingleSelection);
    // A right click emits customContextMenuRequested and shows no default menu.
    CatTree->setContextMenuPolicy(Qt::CustomContextMenu);
    // The model is parented to the tree so that it is deleted along with it.
    catModel = new TCatTreeModel(CatTree);
    CatTree->setModel(catModel);
    CatTree->setItemDelegate(new TCatTreeDelegate(CatTree, adminType));
    categories->addWidget(CatTree, 1);

    btnSearchPage = NewToolButton(CategoryPanel, "btnSearchPage", QStringLiteral("F3"), QStringLiteral("Форма за търсене"));
    btnSearchPage->hide();
    categories->addWidget(btnSearchPage, 0, Qt::AlignRight);

    auto* lower = new QWidget(UsersCatSplitter);
    lower->setMinimumHeight(kSplitterMinimum);
    auto* list = new QVBoxLayout(lower);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    XiPanel3 = new QWidget(lower);
    XiPanel3->setObjectName(QStringLiteral("XiPanel3"));
    // The tool strip has a fixed height, so it never takes the list's space when the splitter
    // moves.
    XiPanel3->setFixedHeight(kToolPanelHeight);
    auto* tools = new QHBoxLayout(XiPanel3);
    tools->setContentsMargins(2, 0, 2, 0);
    usersCountLBL = new QLabel(QStringLiteral("Абонати"), XiPanel3);
    usersCountLBL->setObjectName(QStringLiteral("usersCountLBL"));
    usersCountLBL->setFont(bold);
    // The count label shares the bold font made for the group panel.
    usersCountLBL->setCursor(Qt::PointingHandCursor);
    sortUsersBtn = NewToolButton(XiPanel3, "sortUsersBtn", QStringLiteral("↕"), QStringLiteral("Сортиране на абонатите"));
    adminBTN = NewToolButton(XiPanel3, "adminBTN", QStringLiteral("..."), QString());
    adminBTN->hide();
    Image1 = new QLabel(XiPanel3);
    // Image1 shows the drawn magnifier next to the search edit.
    Image1->setPixmap(QPixmap::fromImage(MagnifierPicture()));
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setToolTip(QStringLiteral("Търсене"));
    srchUsr = new QLineEdit(XiPanel3);
    srchUsr->setObjectName(QStringLiteral("srchUsr"));
    srchUsr->setFixedWidth(kSearchEditWidth);
    srchUsr->setStyleSheet(QStringLiteral("color: navy;"));
    tools->addWidget(usersCountLBL);
    tools->addWidget(sortUsersBtn);
    tools->addWidget(adminBTN);
    // The stretch pushes the magnifier and the fixed-width search edit to the right end of the
    // strip.
    tools->addStretch(1);
    tools->addWidget(Image1);
    tools->addWidget(srchUsr);
    list->addWidget(XiPanel3);

    NewLook = new QTableView(lower);
    NewLook->setObjectName(QStringLiteral("NewLook"));
    usersModel = new TFoundUsersModel(NewLook);
    NewLook->setModel(usersModel);
    NewLook->horizontalHeader()->hide();
    NewLook->horizontalHeader()->setStretchLastSection(true);
    NewLook->verticalHeader()->hide();
    // Rows have a fixed height that the user cannot drag.
    NewLook->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    NewLook->verticalHeader()->setDefaultSectionSize(kPlainRowHeight);
    NewLook->setShowGrid(false);
    NewLook->setSelectionBehavior(QAbstractItemView::SelectRows);
    NewLook->setSelectionMode(QAbstractItemView::SingleSelection);
    NewLook->setEditTriggers(QAbstractItemView::NoEditTriggers);
    NewLook->setContextMenuPolicy(Qt::CustomContextMenu);
    // Mouse tracking makes the view get move events even when no button is held.
    NewLook->setMouseTracking(true);
    // setDragDropMode(DragOnly) also switches dragging on, so the next line must come after it to
    // leave dragging off while the mode stays DragOnly.
    NewLook->setDragDropMode(QAbstractItemView::DragOnly);
    NewLook->setDragEnabled(false);
    list->addWidget(NewLook, 1);

    loadingUsersPanel = new QLabel(QStringLiteral("Loading Users..."), lower);
    loadingUsersPanel->setObjectName(QStringLiteral("loadingUsersPanel"));
    loadingUsersPanel->setAlignment(Qt::AlignCenter);
    loadingUsersPanel->hide();
    list->addWidget(loadingUsersPanel);

    UsersCatSplitter->addWidget(CategoryPanel);
    UsersCatSplitter->addWidget(lower);
    // With a stretch factor only on index 1, any extra height goes to the list while the group
    // panel keeps its size.
    UsersCatSplitter->setSizes({kCategoryPanelHeight, 2 * kCategoryPanelHeight});
    UsersCatSplitter->setStretchFactor(1, 1);

    auto* searchPage = new QVBoxLayout(ezSearchPage);
    searchPage->setContentsMargins(0, 0, 0, 0);
    Panel2 = new QWidget(ezSearchPage);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* panel2 = new QHBoxLayout(Panel2);
    panel2->setContentsMargins(4, 0, 2, 0);
    panel2->addWidget(new QLabel(QStringLiteral("Търсене група или абонат"), Panel2), 1);
    btnNormalView = NewToolButton(Panel2, "btnNormalView", QStringLiteral("⟲"), QStringLiteral("Нормален изглед"));
    panel2->addWidget(btnNormalView);
    searchPage->addWidget(Panel2);
    searchHost = new QWidget(ezSearchPage);
    searchHost->setObjectName(QStringLiteral("searchHost"));
    searchPage->addWidget(searchHost, 1);

    // The administrator panel is not in any layout. It stays hidden and gets its size from
    // adjustSize in SetupAdminPanel.
    adminPanel = new QTabWidget(form);
    adminPanel->setObjectName(QStringLiteral("adminPanel"));
    adminPanel->hide();
    adminMapper = new QDataWidgetMapper(form);
    // ManualSubmit keeps typed values in the edits until submit is called, which the Post button
    // does.
    adminMapper->setSubmitPolicy(QDataWidgetMapper::ManualSubmit);

    HintPanel = new QLabel(form);
    HintPanel->setObjectName(QStringLiteral("HintPanel"));
    HintPanel->setFrameShape(QFrame::Box);
    HintPanel->setAutoFillBackground(true);
    // The label copies the tooltip colours into its window roles; together with auto-fill, this
    // paints it like a tooltip.
    QPalette tip = HintPanel->palette();
    tip.setColor(QPalette::Window, tip.color(QPalette::ToolTipBase));
    tip.setColor(QPalette::WindowText, tip.color(QPalette::ToolTipText));
    HintPanel->setPalette(tip);
    HintPanel->setMargin(2);
    HintPanel->hide();
}


// Each call builds a new model over `users`, replaces the mapper's model and adds another tab.
void TUsersFormUi::SetupAdminPanel(MemTable* users)
{
    QStringList fields;
    for (const char* name : kAdminPanelFields)
        fields << QLatin1String(name);
    // The model is parented to the mapper, so it lives as long as the mapper.
    auto* model = new TUsersEditModel(users, fields, adminMapper);
    adminMapper->setModel(model);
    auto* sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("adminPanel1"));
    sheet->setAutoFillBackground(true);
    QPalette palette = sheet->palette();
    palette.setColor(QPalette::Window, QColor::fromRgb(kAdminPanelColor));
    sheet->setPalette(palette);
    auto* form = new QFormLayout(sheet);
    // Each edit is named after its field and mapped to that field's column, so edit k shows the
    // value of kAdminPanelFields[k].
    for (int column = 0; column < fields.size(); ++column) {
        auto* edit = new QLineEdit(sheet);
        edit->setObjectName(fields[column]);
        form->addRow(fields[column], edit);
        adminMapper->addMapping(edit, column);
    }
    auto* post = new QPushButton(QStringLiteral("Post"), sheet);
    post->setObjectName(QStringLiteral("adminPost"));
    // Post calls submit, which hands each edit's text to TUsersEditModel::setData. Texts that are
    // unchanged are skipped there.
    QObject::connect(post, &QPushButton::clicked, adminMapper, &QDataWidgetMapper::submit);
    form->addRow(post);
    adminPanel->addTab(sheet, QStringLiteral("TabSheet1"));
    // Because no layout sizes the floating panel, adjustSize fits it to the new sheet.
    adminPanel->adjustSize();
}
