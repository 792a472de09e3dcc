#pragma once
// The monitoring object list without its widgets: the rows it shows (one
// plain record per listed object, taken from the data module's objects
// table), which objects a selection and a search text list, their numbering
// from a category's stored order, the sort, the status hints' hit test and
// placement, the keys the list hands to its search box, and an object's last
// positions record.

#include "app/data/UsersDataObject.h"
#include "monitoring/objectlist/ObjectRowRenderer.h"
#include "platform/TDateTime.h"

#include <QPoint>
#include <QSet>
#include <QSize>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

class MemTable;

// One row of the list (FoundUsersMem): the object's values from the objects
// table, its number in the category's order and whether its card has the
// status strip.
struct TFoundUserRow {
    int id = 0;
    QString uid;
    QString gsm;
    int main_type = 0;
    QString model;
    QString reg_number;
    TDateTime c_dt = 0;  // the last record's time; 0: none
    int c_status = 0;
    QString c_driver;
    double c_lat = 0;  // degrees
    double c_lon = 0;
    double c_direction = 0;  // degrees, 0 = north
    double c_speed = 0;      // km/h
    TDateTime c_onoff_dt = 0;  // when the state last changed; 0: never
    QString c_last_gprs;
    QString active_services;
    QString c_title;
    int category = 0;
    bool has_gps = false;
    int c_img = 0;  // the object's icon among the 32 x 32 object icons
    std::optional<int> order;  // 1, 2, ... in the category's stored order; none: not named there
    bool view_tablo_line = false;  // the card shows the status strip (a 60 px row)
    int cb_nav = 0;
    bool has_display = false;
};

// A row is this high with the status strip, and without it.
constexpr int kStatusRowHeight = 60;
constexpr int kPlainRowHeight = 40;
// The room a card keeps above and below its caption's lines.
constexpr int kCaptionRowMargin = 1;

// The height a card needs so that every line of its wrapped caption shows
// (`lineStep` pixels a line): the caption is centred in the card, and with
// the status strip raised so that it ends above the strip. Never below the
// card's own height, 60 px with the strip and 40 without.
int CardRowHeight(bool statusLine, int captionLines, int lineStep);

// The columns of the objects table a rebuild reads, found by name once; a
// name the table lacks reads as an empty value.
struct TUsersTableColumns {
    explicit TUsersTableColumns(const MemTable& users);

    int id, uid, gsm, main_type, category, model, reg_number, c_dt, c_status, c_img, c_driver, c_lat, c_lon,
        c_direction, c_speed, c_onoff_dt, cb_nav, c_last_gprs, active_services, has_display;
};

// Row `record` of the objects table as a list row, built whole: the object's
// values, `has_display` when that text is not empty, and `view_tablo_line`
// when the object's profile in `cache` (found by id; none: no strip) sets any
// of the list icons. No row for a record outside the table.
std::optional<TFoundUserRow> ReadFoundUserRow(const MemTable& users, int record, const TUsersTableColumns& columns,
                                              const TUsersDataObject* cache);

// Whether a profile asks for the status strip on its card.
bool HasListIcons(const TUserInfo& profile);

// Which objects a rebuild lists. With `all` every object; otherwise an object
// whose category is one of the comma-separated ids of `selectedCats`, or
// whose id is a line of `favoriteIds` (the selected favourites group; null
// when none is selected), and, with a search text, that text occurring
// (upper-cased) in its upper-cased model, plate, SIM number or device uid.
class TUsersListFilter {
public:
    TUsersListFilter(const QString& selectedCats, const QString& searchText, bool all,
                     const QStringList* favoriteIds);

    bool Listed(int id, int category, const QString& model, const QString& reg_number, const QString& gsm,
                const QString& uid) const;
    const QString& SearchText() const { return search_; }

private:
    bool all_;
    QSet<int> categories_;
    QSet<QString> favorites_;
    QString search_;
};

// Numbers the rows from a category's stored order (`users_order`: object ids
// separated by ","): walking it from the left, each id that is listed gets
// the next number, 1 first; an id named again takes its later number. Rows
// it does not name have no number.
void LoadOrder(std::vector<TFoundUserRow>& rows, const QString& usersOrder);

// Sorts the rows by the comma-separated fields of `sortFields` ("order" when
// empty), each ascending: stable, rows without a number first under "order",
// texts by their UTF-16 code units (letter case counts). Unknown field names
// are passed over.
void SortFoundUsers(std::vector<TFoundUserRow>& rows, const QString& sortFields);

// The sort menu: tag, item name, caption, the sort text stored in `sortby`,
// and whether the item is hidden.
struct TSortMenuItem {
    int tag;
    const char* name;
    QString caption;
    QString sortText;
    bool hidden;
};
constexpr int kSortMenuItemCount = 8;
const std::array<TSortMenuItem, kSortMenuItemCount>& SortMenuItems();
// The tag of the item checked for a stored `sortby`: the list order for ""
// and "order", else the item whose sort text equals it; -1 when none does.
int SortMenuCheckedTag(const QString& sortby);

// A mouse pause more than this many pixels below the grid's top asks for a hint.
constexpr int kHintPauseTop = 40;
// The hint stands this far below the mouse, and this far from the right edge
// when it does not fit at the mouse.
constexpr int kHintBelowMouse = 20;
constexpr int kHintRightMargin = 5;

bool HintPauseArmsTimer(int yInGrid);
// The first hint record whose rectangle holds the point (left and top
// inclusive, right and bottom exclusive); -1 when none does.
int HintRecordAt(const THintRecords& records, QPoint inCell);
// Where a hint of size `hint` stands for the mouse at `mouse` in a window
// `clientWidth` wide.
QPoint HintPlacement(QPoint mouse, QSize hint, int clientWidth);

// A character typed in the list that goes on into the search box: a digit,
// a Latin letter or a Cyrillic letter (U+0400 to U+04FF).
bool IsObjectSearchKey(QChar c);

// The navigation badge of a card: navigation on while online, else a display.
int NavigationBadgeState(int cb_nav, int c_status, bool has_display);

// Adds a position to an object's last positions: a point at latitude or
// longitude 0 is ignored (false); a record holding 50 or more points first
// drops its oldest, so it keeps at most 50.
constexpr int kUser100Kept = 50;
bool AddPNTToUser100(TUser100Coord& record, double lat, double lon, TDateTime now);

// Whether a finished last-positions download still belongs to the object
// selected now (the user may have moved on); uids compare ignoring case.
bool User100ResultApplies(const QString& downloadedUid, const QString& selectedUID);
