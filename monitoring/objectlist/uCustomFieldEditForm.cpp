/*
 * Builds the request that saves an object's custom fields and refuses data whose parameter names
 * collide with names the request already carries. ReservedCustomFieldNames derives the reserved
 * names by parsing a save request built with empty data and an address built by the request layer.
 * ReservedCustomFieldIn checks the data's names against that list. doSaveData runs the check
 * before anything is sent, then sends through a retry loop that asks the user whether to try again
 * until the reply is accepted.
 */
#include "monitoring/objectlist/uCustomFieldEditForm.h"

#include "app/forms/uDefForm.h"
#include "app/net/ZelkNetLib.h"
#include "app/state/IProgress.h"
#include "core/texts/uLabels.h"
#include "core/ui/Dialogs.h"
#include "monitoring/host/ServerRetry.h"
#include "platform/DelphiFormat.h"
#include "platform/Numbers.h"

namespace {

// The save is confirmed by a reply holding exactly this (the tracker's
// commands ask for "Done" instead).
const QString kSaveDone = QStringLiteral("Done.");
const QString kSaveAction = QStringLiteral("abf_save_users_fields");

// The names of "name=value&..." in order.
QStringList ParameterNames(const QString& query)
{
    // The name is the text before the first '='; a pair without '=' counts whole as a name. Empty
    // pairs are skipped, so "a=1&&b" gives a and b.
    QStringList names;
    for (const QString& pair : query.split(u'&', Qt::SkipEmptyParts))
        names.append(pair.section(u'=', 0, 0));
    return names;
}

}  // namespace

QStringList ReservedCustomFieldNames()
{
    // The save's own parameters, then those the request layer adds, read
    // from an address it builds so that a parameter it gains is reserved too.
    QStringList names = ParameterNames(SaveCustomFieldsRequest(0, 0, QString()).mid(1));
    // With empty data the save request is "?action=...&user_id=0&doctype=0&". Dropping the '?' and
    // skipping the empty last pair leaves action, user_id and doctype. The address gets
    // placeholder login values, and only the names after its first '?' are read.
    const QString address = BuildRequestUrl(TLoginRecord{}, QString(), QStringLiteral("?"),
                                            QStringLiteral("u"), QStringLiteral("p"), true, false);
    names.append(ParameterNames(address.mid(address.indexOf(u'?') + 1)));
    // A name found in both lists is kept once, at its first place.
    names.removeDuplicates();
    return names;
}

QString ReservedCustomFieldIn(const QString& data)
{
    const QStringList reserved = ReservedCustomFieldNames();
    // Names are checked in the data's order and the first reserved one wins. The comparison
    // ignores case, so "User_ID=5" is caught.
    for (const QString& name : ParameterNames(data)) {
        if (reserved.contains(name, Qt::CaseInsensitive))
            return name;
    }
    return QString();
}

QString SaveCustomFieldsRequest(int userId, int doctype, const QString& data)
{
    // The data follows a '&', so empty data leaves the request ending in '&'.
    return QStringLiteral("?action=") + kSaveAction + QStringLiteral("&user_id=") +
           IntToStr(userId) + QStringLiteral("&doctype=") + IntToStr(doctype) + QLatin1Char('&') +
           data;
}

// Qt::Window makes the form a top-level window even when it has a parent.
TCustomFieldEditForm::TCustomFieldEditForm(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("CustomFieldEditForm"));
    DefForm = new TDefForm(this, QStringLiteral("TCustomFieldEditForm"));
    DefForm->FormCreate();
}

bool TCustomFieldEditForm::doEditValues(int userID, MemTable* TBL)
{
    Q_UNUSED(userID);
    Q_UNUSED(TBL);
    doctype = -1;
    user_id = -1;
    return false;
}

bool TCustomFieldEditForm::doSaveData(const QString& data)
{
    // The check runs before the progress display or any request, so refused data never reaches the
    // server.
    const QString reserved = ReservedCustomFieldIn(data);
    if (!reserved.isEmpty()) {
        GuardedMessageDlg(
            Format(QStringLiteral("Полето \"%s\" не може да бъде записано: името му е запазено за "
                                  "заявките към сървъра."),
                   {reserved}),
            mtError, {mbOK});
        return false;
    }
    // Uses user_id and doctype as last set; after the base doEditValues both are -1.
    const QString url = SaveCustomFieldsRequest(user_id, doctype, data);
    // The closer lives until the function returns, so the progress text spans every retry.
    const TProgressCloser closer(GlobalProgress(), ApplicationTexts().label_SaveInfo());
    TServerRetry save;
    // url is captured by reference, which holds because SendUntilAccepted finishes before this
    // function returns.
    save.send = [&] { return HttpRequest(url, QString(), QString(), true, false, false); };
    // contains, not equality: "Done." anywhere in the reply accepts it.
    save.accepted = [](const QString& reply) { return reply.contains(kSaveDone); };
    save.failureText = ApplicationTexts().label_IncorrectInformationFromServer();
    return SendUntilAccepted(save).accepted;
}
