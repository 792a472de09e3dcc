#include "server/ServerStore.h"

#include "core/ReplyTable.h"
#include "core/String_Routines.h"
#include "platform/Numbers.h"
#include "platform/Text.h"

namespace {

// The stored columns of a category, in the order the stores read them.
enum TCategoryColumn { cc_Id, cc_Parent, cc_Title, cc_Tip, cc_SendTo, cc_UsersOrder, cc_Count };

class TVisibleCategoryRows : public IStoreRows {
public:
    TVisibleCategoryRows(std::unique_ptr<IStoreRows> all, TCategoryVisibility visibility)
        : all_(std::move(all)), visibility_(std::move(visibility))
    {
    }
    const QStringList& Columns() const override { return TCategoryVisibility::Columns(); }
    bool Next(QStringList& values) override
    {
        while (all_->Next(stored_))
            if (visibility_.VisibleRow(stored_, values))
                return true;
        return false;
    }

private:
    std::unique_ptr<IStoreRows> all_;
    TCategoryVisibility visibility_;
    QStringList stored_;
};

}  // namespace

TStoreTable ReadAllRows(IStoreRows& rows)
{
    TStoreTable table;
    table.columns = rows.Columns();
    QStringList row;
    while (rows.Next(row))
        table.rows.append(row);
    return table;
}

void TCategoryVisibility::AddVisibleObject(std::int64_t objectId, std::int64_t categoryId)
{
    visibleObjects_.insert(objectId);
    objectCategories_.insert(categoryId);
}

void TCategoryVisibility::AddCategory(std::int64_t id, std::int64_t parentId)
{
    parentOf_.insert(id, parentId);
}

void TCategoryVisibility::Finish()
{
    // The walk up is bounded, should the stored tree hold a loop.
    shown_.clear();
    for (std::int64_t category : std::as_const(objectCategories_)) {
        for (qsizetype steps = 0; steps <= parentOf_.size() && parentOf_.contains(category) &&
                                  !shown_.contains(category);
             ++steps) {
            shown_.insert(category);
            category = parentOf_.value(category);
        }
    }
}

bool TCategoryVisibility::VisibleRow(const QStringList& stored, QStringList& row) const
{
    std::int64_t id = 0;
    if (stored.size() < cc_Count || !TryStrToInt64(stored[cc_Id], id) || !shown_.contains(id))
        return false;
    QStringList order;
    for (const QString& item : stored[cc_UsersOrder].split(u',', Qt::SkipEmptyParts)) {
        std::int64_t objectId = 0;
        if (TryStrToInt64(TrimBlanks(item), objectId) && visibleObjects_.contains(objectId))
            order.append(ReplyIntegerText(objectId));
    }
    row = QStringList{stored[cc_Id],  stored[cc_Parent], stored[cc_Title],
                      stored[cc_Tip], stored[cc_SendTo], order.join(u',')};
    return true;
}

const QStringList& TCategoryVisibility::Columns()
{
    static const QStringList columns{QStringLiteral("id"),      QStringLiteral("parent"),
                                     QStringLiteral("title"),   QStringLiteral("tip"),
                                     QStringLiteral("send_to"), QStringLiteral("users_order")};
    return columns;
}

std::unique_ptr<IStoreRows> VisibleCategoryRows(std::unique_ptr<IStoreRows> all,
                                                TCategoryVisibility visibility)
{
    return std::make_unique<TVisibleCategoryRows>(std::move(all), std::move(visibility));
}
