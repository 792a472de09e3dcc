/*
 * Reads object list table records into TFoundUserRow values, then decides which are listed,
 * numbers and sorts them; smaller helpers size rows, place hints, test search keys, choose badges
 * and keep a track of recent points per object. TUsersTableColumns looks up the column indexes
 * once, and ReadFoundUserRow reads a record through them. TUsersListFilter decides whether a row
 * is listed. LoadOrder numbers rows from a stored id list. SortFoundUsers sorts by comma-separated
 * field names, resolved through kSortKeys, where "order" uses the numbers LoadOrder set.
 * SortMenuItems ties each sort menu tag to the sort text it applies.
 */
#include "monitoring/objectlist/UsersListRows.h"

#include "platform/MemTable.h"
#include "platform/Numbers.h"

#include <algorithm>

namespace {

// A field the table lacks gives -1.
int Column(const MemTable& table, const char* name)
{
    const TField* field = table.FindField(QLatin1String(name));
    return field ? field->Index() : -1;
}

template <typename T>
int Compare(const T& a, const T& b)
{
    // Only operator< is used, so numbers, dates and floats all work. Values that are neither less
    // nor greater count as equal (0).
    return a < b ? -1 : (b < a ? 1 : 0);
}

int CompareText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseSensitive);
}

int CompareOrder(const std::optional<int>& a, const std::optional<int>& b)
{
    // No number sorts before every number.
    if (a.has_value() != b.has_value())
        return a.has_value() ? 1 : -1;
    // Example: empty against 3 gives -1, 2 against 5 gives -1, and empty against empty gives 0.
    return a ? Compare(*a, *b) : 0;
}

using TRowCompare = int (*)(const TFoundUserRow&, const TFoundUserRow&);

struct TSortKey {
    QLatin1StringView name;
    TRowCompare compare;
};

// `#field` makes the key's name the member's own name. Text keys compare case-sensitively.
#define TEXT_KEY(field) \
    {QLatin1StringView(#field), [](const TFoundUserRow& a, const TFoundUserRow& b) { return CompareText(a.field, b.field); }}
#define VALUE_KEY(field) \
    {QLatin1StringView(#field), [](const TFoundUserRow& a, const TFoundUserRow& b) { return Compare(a.field, b.field); }}

// Every field of a row by its name in the list table.
const TSortKey kSortKeys[] = {
    VALUE_KEY(id),
    TEXT_KEY(uid),
    TEXT_KEY(gsm),
    VALUE_KEY(main_type),
    TEXT_KEY(model),
    TEXT_KEY(reg_number),
    VALUE_KEY(c_dt),
    VALUE_KEY(c_status),
    TEXT_KEY(c_driver),
    VALUE_KEY(c_lat),
    VALUE_KEY(c_lon),
    VALUE_KEY(c_direction),
    VALUE_KEY(c_speed),
    VALUE_KEY(c_onoff_dt),
    TEXT_KEY(c_last_gprs),
    TEXT_KEY(active_services),
    TEXT_KEY(c_title),
    VALUE_KEY(category),
    VALUE_KEY(has_gps),
    VALUE_KEY(c_img),
    {QLatin1StringView("order"), [](const TFoundUserRow& a, const TFoundUserRow& b) { return CompareOrder(a.order, b.order); }},
    VALUE_KEY(view_tablo_line),
    VALUE_KEY(cb_nav),
    VALUE_KEY(has_display),
};

#undef TEXT_KEY
#undef VALUE_KEY

TRowCompare SortKey(QStringView name)
{
    for (const TSortKey& key : kSortKeys) {
        // Names match without regard to case, so "Model" finds model. An unknown name gives null,
        // and SortFoundUsers drops it.
        if (name.compare(key.name, Qt::CaseInsensitive) == 0)
            return key.compare;
    }
    return nullptr;
}

const QString kListOrder = QStringLiteral("order");

}  // namespace

TUsersTableColumns::TUsersTableColumns(const MemTable& users)
    : id(Column(users, "id")),
      uid(Column(users, "uid")),
      gsm(Column(users, "gsm")),
      main_type(Column(users, "main_type")),
      category(Column(users, "category")),
      model(Column(users, "model")),
      reg_number(Column(users, "reg_number")),
      c_dt(Column(users, "c_dt")),
      c_status(Column(users, "c_status")),
      c_img(Column(users, "c_img")),
      c_driver(Column(users, "c_driver")),
      c_lat(Column(users, "c_lat")),
      c_lon(Column(users, "c_lon")),
      c_direction(Column(users, "c_direction")),
      c_speed(Column(users, "c_speed")),
      c_onoff_dt(Column(users, "c_onoff_dt")),
      cb_nav(Column(users, "cb_nav")),
      c_last_gprs(Column(users, "c_last_gprs")),
      active_services(Column(users, "active_services")),
      has_display(Column(users, "has_display"))
{
}

bool HasListIcons(const TUserInfo& profile)
{
    const TUserViewStyles& v = profile.view;
    return v.list_ico_ign || v.list_ico_eng || v.list_ico_gps || v.list_ico_acc || v.list_ico_bat ||
           v.list_ico_dig1 || v.list_ico_dig2 || v.list_ico_dig3;
}

std::optional<TFoundUserRow> ReadFoundUserRow(const MemTable& users, int record, const TUsersTableColumns& c,
                                              const TUsersDataObject* cache)
{
    // A record outside 0 to RecordCount() - 1 gives no row.
    if (record < 0 || record >= users.RecordCount())
        return std::nullopt;
    auto value = [&](int column) { return users.Value(record, column); };
    TFoundUserRow row;
    row.id = value(c.id).AsInteger();
    row.uid = value(c.uid).AsString();
    row.gsm = value(c.gsm).AsString();
    row.main_type = value(c.main_type).AsInteger();
    row.category = value(c.category).AsInteger();
    row.model = value(c.model).AsString();
    row.reg_number = value(c.reg_number).AsString();
    row.c_dt = value(c.c_dt).AsDateTime();
    row.c_status = value(c.c_status).AsInteger();
    row.c_img = value(c.c_img).AsInteger();
    row.c_driver = value(c.c_driver).AsString();
    row.c_lat = value(c.c_lat).AsFloat();
    row.c_lon = value(c.c_lon).AsFloat();
    row.c_direction = value(c.c_direction).AsFloat();
    row.c_speed = value(c.c_speed).AsFloat();
    row.c_onoff_dt = value(c.c_onoff_dt).AsDateTime();
    row.cb_nav = value(c.cb_nav).AsInteger();
    row.c_last_gprs = value(c.c_last_gprs).AsString();
    row.active_services = value(c.active_services).AsString();
    // Any non-empty text counts as a display, "0" included.
    row.has_display = !value(c.has_display).AsString().isEmpty();
    if (cache != nullptr) {
        // The cache is looked up by the id as text. With no cache, or no valid index,
        // view_tablo_line keeps TFoundUserRow's own value.
        const int index = cache->USR_IDind.value(QString::number(row.id), -1);
        if (index >= 0 && index < cache->Count())
            row.view_tablo_line = HasListIcons(cache->UI.Peek(static_cast<size_t>(index)));
    }
    return row;
}

TUsersListFilter::TUsersListFilter(const QString& selectedCats, const QString& searchText, bool all,
                                   const QStringList* favoriteIds)
    : all_(all), search_(searchText.toUpper())
{
    // ",c," occurs in "," + selectedCats + "," exactly when one of its
    // comma-separated parts is c written as the table writes an integer.
    for (QStringView part : QStringView(selectedCats).split(u',')) {
        int id = 0;
        // The round trip through QString::number rejects parts such as "007", "+5" or " 5":
        // "5,007,12" selects only 5 and 12.
        if (TryStrToInt(part.toString(), id) && QString::number(id) == part)
            categories_.insert(id);
    }
    if (favoriteIds != nullptr) {
        // Favourites entries are matched as id texts, so an entry "007" never matches id 7.
        for (const QString& line : *favoriteIds)
            favorites_.insert(line);
    }
}

bool TUsersListFilter::Listed(int id, int category, const QString& model, const QString& reg_number,
                              const QString& gsm, const QString& uid) const
{
    // With `all_`, every row is listed and the search text is ignored as well.
    if (all_)
        return true;
    if (!categories_.contains(category) && !favorites_.contains(QString::number(id)))
        return false;
    if (search_.isEmpty())
        return true;
    // Example: search "ab" becomes "AB" and matches model "Cab" through its upper-case form "CAB".
    return model.toUpper().contains(search_) || reg_number.toUpper().contains(search_) ||
           gsm.toUpper().contains(search_) || uid.toUpper().contains(search_);
}

int CardRowHeight(bool statusLine, int captionLines, int lineStep)
{
    // Example: 3 caption lines at a step of 14 give 42. A plain card is then max(kPlainRowHeight,
    // 42 + 2 * kCaptionRowMargin). Negative inputs count as 0.
    const int text = std::max(0, captionLines) * std::max(0, lineStep);
    if (!statusLine)
        return std::max(kPlainRowHeight, text + 2 * kCaptionRowMargin);
    // Centred and raised, the caption ends above the strip only when the
    // card is this high.
    return std::max(kStatusRowHeight, text + 2 * (kStatusStripHeight + kStatusLineRaise));
}

void LoadOrder(std::vector<TFoundUserRow>& rows, const QString& usersOrder)
{
    // With duplicate ids, only the first row with that id can receive a number.
    QHash<int, size_t> rowOfId;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!rowOfId.contains(rows[i].id))
            rowOfId.insert(rows[i].id, i);  // a lookup by id finds the first row
    }
    // Every number is cleared first. A row missing from the list then has no number and sorts
    // before numbered rows (CompareOrder).
    for (TFoundUserRow& row : rows)
        row.order.reset();
    int next = 1;
    // Example: "7, x, 3, 99" with rows for 3 and 7 gives 7 order 1 and 3 order 2. "x" and the
    // unknown 99 use up no number. An id listed twice takes its later number.
    for (QStringView part : QStringView(usersOrder).split(u',')) {
        int id = 0;
        if (!TryStrToInt(part.trimmed().toString(), id))
            continue;
        const auto it = rowOfId.constFind(id);
        if (it == rowOfId.constEnd())
            continue;
        rows[*it].order = next++;
    }
}

void SortFoundUsers(std::vector<TFoundUserRow>& rows, const QString& sortFields)
{
    // An empty sort text sorts by "order".
    const QString fields = sortFields.isEmpty() ? kListOrder : sortFields;
    std::vector<TRowCompare> keys;
    for (QStringView name : QStringView(fields).split(u',')) {
        if (TRowCompare key = SortKey(name.trimmed()))
            keys.push_back(key);
    }
    // When no name is known, the rows stay as they are.
    if (keys.empty())
        return;
    // The keys are tried in the listed order and the first non-zero one decides. stable_sort keeps
    // table order among rows that are equal on every key.
    std::stable_sort(rows.begin(), rows.end(), [&](const TFoundUserRow& a, const TFoundUserRow& b) {
        for (TRowCompare key : keys) {
            const int c = key(a, b);
            if (c != 0)
                return c < 0;
        }
        return false;
    });
}

const std::array<TSortMenuItem, kSortMenuItemCount>& SortMenuItems()
{
    // Built once on first call. Each entry is tag, menu item name, caption, sort text and whether
    // it is hidden.
    static const std::array<TSortMenuItem, kSortMenuItemCount> items = {{
        {0, "mnuiSortLIST", QStringLiteral("По списък"), kListOrder, false},
        {1, "mnuiSortModRN", QStringLiteral("Модел"), QStringLiteral("model,reg_number"), false},
        {2, "mnuiSortRNMod", QStringLiteral("Рег.номер"), QStringLiteral("reg_number,model"), false},
        {3, "mnuiSortModLastAct", QStringLiteral("Последна активност"), QStringLiteral("c_dt"), true},
        {4, "mnuiSortStatus", QStringLiteral("Статус"), QStringLiteral("c_status"), true},
        {5, "mnuiSortIconRN", QStringLiteral("Икона"), QStringLiteral("c_img,reg_number"), false},
        {6, "mnuiSortUID", QStringLiteral("UID"), QStringLiteral("uid,reg_number"), false},
        {7, "mnuiSortGSM", QStringLiteral("GSM"), QStringLiteral("gsm,reg_number"), false},
    }};
    return items;
}

int SortMenuCheckedTag(const QString& sortby)
{
    // An empty sort text means tag 0. A sort text no entry has exactly (compared case-sensitively)
    // gives -1, so the sort menu checks nothing.
    if (sortby.isEmpty())
        return 0;
    for (const TSortMenuItem& item : SortMenuItems()) {
        if (item.sortText == sortby)
            return item.tag;
    }
    return -1;
}

bool HintPauseArmsTimer(int yInGrid)
{
    // A y exactly at kHintPauseTop does not arm the timer.
    return yInGrid > kHintPauseTop;
}

int HintRecordAt(const THintRecords& records, QPoint p)
{
    for (int i = 0; i < records.size(); ++i) {
        const QRect& r = records[i].rect;
        // The rectangles are half-open, and on overlap the earliest record wins.
        if (p.x() >= r.x() && p.x() < r.x() + r.width() && p.y() >= r.y() && p.y() < r.y() + r.height())
            return i;
    }
    return -1;
}

QPoint HintPlacement(QPoint mouse, QSize hint, int clientWidth)
{
    int x = mouse.x();
    // The hint moves left only when it would cross the client's right edge.
    if (x + hint.width() > clientWidth)
        x = clientWidth - hint.width() - kHintRightMargin;
    return {x, mouse.y() + kHintBelowMouse};
}

bool IsObjectSearchKey(QChar c)
{
    const char16_t u = c.unicode();
    // Accepts ASCII digits and letters and the Cyrillic block U+0400 to U+04FF.
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') ||
           (u >= 0x0400 && u <= 0x04FF);
}

int NavigationBadgeState(int cb_nav, int c_status, bool has_display)
{
    // Navigation takes precedence over a display.
    if (cb_nav == 1 && c_status == 1)
        return kBadgeNavigation;
    return has_display ? kBadgeDisplay : kBadgeNone;
}

bool AddPNTToUser100(TUser100Coord& record, double lat, double lon, TDateTime now)
{
    // A point with a zero latitude or longitude is not stored.
    if (lat == 0 || lon == 0)
        return false;
    // When full, the points shift down and count drops to kUser100Kept - 1, so the new point goes
    // last and count returns to kUser100Kept.
    if (record.count >= kUser100Kept) {
        // The oldest goes: points 2 to 50 move down by one.
        std::copy(record.coordinates.begin() + 1, record.coordinates.begin() + kUser100Kept,
                  record.coordinates.begin());
        std::copy(record.added_DT.begin() + 1, record.added_DT.begin() + kUser100Kept, record.added_DT.begin());
        record.count = kUser100Kept - 1;
    }
    // A negative count is treated as 0, so the write index stays in range.
    record.count = std::max(record.count, 0);
    record.coordinates[static_cast<size_t>(record.count)] = {lat, lon};
    record.added_DT[static_cast<size_t>(record.count)] = now;
    ++record.count;
    return true;
}

bool User100ResultApplies(const QString& downloadedUid, const QString& selectedUID)
{
    // An empty downloaded uid never applies, and the uids are compared without regard to case.
    return !downloadedUid.isEmpty() && downloadedUid.compare(selectedUID, Qt::CaseInsensitive) == 0;
}
