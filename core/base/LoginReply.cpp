/*
 * Builds the one-line answer to a successful login from a TLoginReplyFields, joining its fields
 * with TAB in a fixed order: flags become "CHECKED" or empty, texts pass through PlainFieldText so
 * that none of them adds a TAB or line break.
 */
#include "core/base/LoginReply.h"

#include "core/base/ReplyTable.h"

#include <QStringList>

namespace {

const QString kChecked = QStringLiteral("CHECKED");

QString Flag(bool set)
{
    return set ? kChecked : QString();
}

}  // namespace

QString BuildLoginReply(const TLoginReplyFields& f)
{
    // The client reads fields by position, so moving an entry shifts every later field.
    const QStringList fields{
        PlainFieldText(f.aid),
        QStringLiteral("Success"),
        PlainFieldText(f.name),
        PlainFieldText(f.type),
        Flag(f.can_request_history),
        Flag(f.can_remove_user),
        Flag(f.can_edit_user),
        Flag(f.can_add_user),
        Flag(f.can_add_admins),
        Flag(f.can_upload_file),
        Flag(f.can_edit_event),
        Flag(f.can_remove_event),
        Flag(f.can_edit_log_profile),
        Flag(f.can_precalc_pathbook),
        Flag(f.can_edit_phones_sms),
        Flag(f.hidden_functions),
        Flag(f.limited),
        PlainFieldText(f.limitedText),
        Flag(f.only_gprs_view),
        Flag(f.can_edit_user_view),
        Flag(f.can_send_sms),
        PlainFieldText(f.departurePlace),
        PlainFieldText(f.arrivalPlace),
        Flag(f.can_view_facturi),
        Flag(f.can_gprs_manipulate),
        Flag(f.can_upload_grp_fuel),
        Flag(f.only_visited_objects),
        Flag(f.can_edit_fuel),
        PlainFieldText(f.rightsText),
    };
    // Catches an entry added or dropped without changing kLoginReplyFieldCount, only where
    // Q_ASSERT is compiled in.
    Q_ASSERT(fields.size() == kLoginReplyFieldCount);
    return fields.join(u'\t');
}

QString LoginRefusalText()
{
    return QStringLiteral("Wrong username or password");
}
