#include "core/LoginReply.h"

#include <QStringList>

namespace {

const QString kChecked = QStringLiteral("CHECKED");

QString Flag(bool set)
{
    return set ? kChecked : QString();
}

// A login field never holds a TAB or a line break.
QString FieldText(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        if (c == u'\t' || c == u'\r' || c == u'\n')
            c = u' ';
    return out;
}

}  // namespace

QString BuildLoginReply(const TLoginReplyFields& f)
{
    const QStringList fields{
        FieldText(f.aid),
        QStringLiteral("Success"),
        FieldText(f.name),
        FieldText(f.type),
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
        FieldText(f.limitedText),
        Flag(f.only_gprs_view),
        Flag(f.can_edit_user_view),
        Flag(f.can_send_sms),
        FieldText(f.departurePlace),
        FieldText(f.arrivalPlace),
        Flag(f.can_view_facturi),
        Flag(f.can_gprs_manipulate),
        Flag(f.can_upload_grp_fuel),
        Flag(f.only_visited_objects),
        Flag(f.can_edit_fuel),
        FieldText(f.rightsText),
    };
    Q_ASSERT(fields.size() == kLoginReplyFieldCount);
    return fields.join(u'\t');
}

QString LoginRefusalText()
{
    return QStringLiteral("Wrong username or password");
}
