// The object list window's category tree and favourites groups: a chosen
// node fills the list, keys typed in the tree search the nodes' captions, an
// object dropped on a category moves to it, an object is shown by choosing
// its category's node, and the favourites groups are read from the settings
// and kept there and in the administrator's options. The rest of the window
// is in uUsersForm.cpp.

#include "monitoring/objectlist/uUsersForm.h"

#include "app/data/uDataUnit.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPalette>
#include <QTimer>
#include <QToolButton>

namespace {

constexpr QRgb kSearchFoundNothing = 0xFFFF0000;

// A settings value no key holds: how a missing key is told from an empty one.
const QString kMissingKey = QStringLiteral("\x01missing");

}  // namespace

// --- the tree ---

void TUsersForm::SelectNode(int node)
{
    // An unknown node gives an invalid index and leaves the tree as it is; otherwise every
    // ancestor is expanded first, so the node can be made current and scrolled into view.
    const QModelIndex index = catModel->IndexOfNode(node);
    if (!index.isValid())
        return;
    for (QModelIndex up = index.parent(); up.isValid(); up = up.parent())
        CatTree->expand(up);
    CatTree->setCurrentIndex(index);
    CatTree->scrollTo(index);
}

void TUsersForm::CatTreeChange(int node)
{
    // Changes before the start-up has filled the window are ignored. A change only records the
    // node and restarts the timer, so a quick run of changes ends in one fill, for the last node.
    if (!usersform_loaded || node < 0)
        return;
    FCurrentNode = node;
    CatTreeChangeTimer->start();
}

void TUsersForm::CatTreeChangeTimerTimer()
{
    // Both timers stop here, so a pending category routes load for the old category never fires;
    // it is started again once the new list is filtered.
    CatTreeChangeTimer->stop();
    LoadCategoryRoutesTimer->stop();
    // Before any change was reported (a search typed first), the node the
    // tree's fill selected applies: the main group.
    if (FCurrentNode < 0)
        FCurrentNode = catModel->NodeOf(CatTree->currentIndex());
    if (FCurrentNode < 0 || FCurrentNode >= catModel->NodeCount())
        return;  // a node without data leaves the current category as it is
    // The category, caption and selected categories are set before FilterUsers runs, and
    // selectedUID is read after it, so the uid belongs to the new list's current row, or is empty
    // when that list has none.
    const CategoryNodeData& data = catModel->Node(FCurrentNode).data;
    currentCategory = data.id;
    currentCategoryCaption = data.title;
    selectedCats = catModel->SelectedCats(FCurrentNode);
    FilterUsers();
    host_.UpdateVisibleEvents();
    LoadCategoryRoutesTimer->start();
    const TFoundUserRow* row = CurrentRow();
    selectedUID = row != nullptr ? row->uid : QString();
    LoadUser100EventsIfNeed();
}

bool TUsersForm::CatTreeKey(const QString& text)
{
    if (text.isEmpty())
        return false;
    const QChar c = text.front();
    // Only the first character counts: CR or LF is Enter, 0x1B is Escape and backspace is
    // Backspace. Any other character that is not printable returns false, so the caller handles
    // that key itself.
    TTreeSearch::TKey key = TTreeSearch::TKey::Character;
    if (c == u'\r' || c == u'\n')
        key = TTreeSearch::TKey::Enter;
    else if (c == QChar(0x1B))
        key = TTreeSearch::TKey::Escape;
    else if (c == u'\b')
        key = TTreeSearch::TKey::Backspace;
    else if (!c.isPrint())
        return false;
    // The search timer runs while a search is open and is stopped again when the press leaves no
    // active search.
    TreeSearchTimer->start();
    searchTreeResult.Press(key, c, [this](const QString& wanted) { return catModel->FindNodesByText(wanted); });
    if (!searchTreeResult.Active())
        TreeSearchTimer->stop();
    ShowTreeSearch();
    return true;
}

void TUsersForm::doSelectNodeIndex(bool forward)
{
    searchTreeResult.Step(forward);
    ShowTreeSearch();
}

void TUsersForm::EndTreeSearch()
{
    TreeSearchTimer->stop();
    searchTreeResult.End();
    ShowTreeSearch();
}

void TUsersForm::ShowTreeSearch()
{
    // With no active search the panel is hidden and the label cleared.
    if (!searchTreeResult.Active()) {
        srchPanel->hide();
        searchLbl->clear();
        return;
    }
    srchPanel->show();
    searchLbl->setText(searchTreeResult.Text());
    btnSearchNext->setEnabled(searchTreeResult.Count() > 0);
    SearchResultsPanel->setText(searchTreeResult.Caption());
    QPalette palette = SearchResultsPanel->palette();
    // The results panel takes kSearchFoundNothing as its background when nothing matched, and
    // otherwise the palette's button colour.
    palette.setColor(QPalette::Window, searchTreeResult.NothingFound() ? QColor::fromRgb(kSearchFoundNothing)
                                                                         : palette.color(QPalette::Button));
    SearchResultsPanel->setPalette(palette);
    // A negative node means no current match. A match is selected and also expanded, so its
    // children show.
    const int node = searchTreeResult.CurrentNode();
    if (node >= 0) {
        SelectNode(node);
        CatTree->expand(catModel->IndexOfNode(node));
    }
}

void TUsersForm::CatTreeDrop(int node, const TDragUserEvent& object)
{
    if (node < 0 || node >= catModel->NodeCount())
        return;
    const CategoryNodeData data = catModel->Node(node).data;
    // A negative id is a favourites group. Dropping there toggles that group for the list's
    // current row, as its menu item does.
    if (data.id < 0) {
        mnuFavoritesClick(FavoritesIndexOfNodeId(data.id));
        return;
    }
    // The move goes through `send`; when it fails, neither the local table nor the list changes.
    if (!MoveUserToCategory(object, data.id, data.title, send))
        return;
    // The local objects table is changed only after the move succeeded, and FilterUsers then drops
    // the object from the shown category or adds it.
    if (TDM* dm = host_.DataModule()) {
        MemTable& users = *dm->dbUsers;
        if (users.Locate(QStringLiteral("id"), object.id)) {
            users.Edit();
            users.FieldByName(QStringLiteral("category")).SetAsInteger(data.id);
            users.Post();
        }
    }
    FilterUsers();
}

bool TUsersForm::DoSelectUserID(int user_id)
{
    TDM* dm = host_.DataModule();
    if (dm == nullptr)
        return false;
    // The objects table's position and display come back in every case.
    struct TKeepPosition {
        MemTable& table;
        int record;
        explicit TKeepPosition(MemTable& t) : table(t), record(t.RecIndex()) { table.DisableControls(); }
        ~TKeepPosition()
        {
            if (record >= 0)
                table.SetRecIndex(record);
            table.EnableControls();
        }
    } keep(*dm->dbUsers);
    MemTable& users = *dm->dbUsers;
    if (!users.Locate(QStringLiteral("id"), user_id))
        return false;
    const int category = users.FieldByName(QStringLiteral("category")).AsInteger();
    // An object whose category has no node (the administrator does not see
    // the category) is shown under the main group.
    int node = category != kMainGroupId ? catModel->FindCategoryNode(category) : -1;
    if (node < 0)
        node = catModel->MainNode();
    if (node < 0)
        return true;
    const QModelIndex index = catModel->IndexOfNode(node);
    CatTree->expand(index);
    SelectNode(node);
    CatTreeChange(node);
    // Calling the handler fills the list now instead of after the timer's delay. The stop that
    // follows ensures no second fill comes, so LocateUserInList works on the filled list.
    CatTreeChangeTimerTimer();
    CatTreeChangeTimer->stop();
    LocateUserInList(user_id);
    FoundUsersMemAfterScroll();
    CatTree->scrollTo(index);
    return true;
}

// --- favourites ---

void TUsersForm::FreeFavorites(bool empty_menu)
{
    // With empty_menu the group actions are deleted and the tree drops its groups; without it only
    // the vector is cleared and the actions stay.
    if (empty_menu) {
        for (TFavoritesRec& group : favorites)
            delete group.Menu;
        catModel->SetFavorites({});
    }
    favorites.clear();
}

void TUsersForm::LoadFavoritesList()
{
    FreeFavorites(true);
    // A missing key is told from an empty one by asking for kMissingKey as the default and
    // comparing the result with it.
    const QString text = FavoritesTextFromSettings([this](const QString& key) -> std::optional<QString> {
        const QString value = host_.GetIniValue(kUsersFormSection, key, kMissingKey);
        if (value == kMissingKey)
            return std::nullopt;
        return value;
    });
    favorites = ParseFavoritesText(text);
    AddFavoritesMenuItems();
    catModel->SetFavorites(favorites);
}

void TUsersForm::AddFavoritesMenuItems()
{
    // Each group gets a checkable action whose data is its node id. The index is captured by
    // value, so the action keeps toggling group i, and its pointer is stored so FreeFavorites and
    // rename can reach it.
    for (size_t i = 0; i < favorites.size(); ++i) {
        QAction* item = PopupMenu->addAction(favorites[i].Title);
        item->setObjectName(QStringLiteral("mnuFavorites_") + QString::number(i));
        item->setData(FavoritesNodeId(static_cast<int>(i)));
        item->setCheckable(true);
        const int index = static_cast<int>(i);
        connect(item, &QAction::triggered, this, [this, index] { mnuFavoritesClick(index); });
        favorites[i].Menu = item;
    }
}

void TUsersForm::SaveFavoritesList()
{
    // The groups are written both to the window's settings and to the administrator's options.
    WriteFavoritesSettings(favorites, [this](const QString& key, const QString& value) {
        return host_.DoIniChange(kUsersFormSection, key, value);
    });
    host_.saveAdminOption(kFavoritesOption, FavoritesText(favorites));
}

void TUsersForm::mnuFavoritesClick(int index)
{
    const TFoundUserRow* row = CurrentRow();
    if (row == nullptr || index < 0 || index >= static_cast<int>(favorites.size()))
        return;
    ToggleFavorite(favorites[static_cast<size_t>(index)], row->id);
    SaveFavoritesList();
    // When the list shows a favourites group (a negative category), its membership may have
    // changed, so a refill is scheduled; otherwise any pending refill is cancelled.
    if (currentCategory < 0)
        CatTreeChangeTimer->start();
    else
        CatTreeChangeTimer->stop();
}

void TUsersForm::mnuFavoritesRenameClick()
{
    // A rename applies only while the current category is a favourites group whose index is in
    // range.
    const int index = FavoritesIndexOfNodeId(currentCategory);
    if (index < 0 || index >= static_cast<int>(favorites.size()))
        return;
    const int node = catModel->FindNodeById(currentCategory);
    // The input starts from the tree node's caption, or from the group's title when no node has
    // that id.
    QString value = node >= 0 ? catModel->Node(node).data.title : favorites[static_cast<size_t>(index)].Title;
    if (!inputQuery(QStringLiteral("Rename"), QStringLiteral("Текст"), value))
        return;
    const QString title = FavoritesTitleFromInput(value);
    // Cancelling the input box, or input that FavoritesTitleFromInput turns into an empty title,
    // leaves everything unchanged.
    if (title.isEmpty())
        return;
    TFavoritesRec& group = favorites[static_cast<size_t>(index)];
    group.Title = title;
    if (group.Menu != nullptr)
        group.Menu->setText(title);
    catModel->SetTitle(node, title);
    currentCategoryCaption = title;
    SaveFavoritesList();
}
