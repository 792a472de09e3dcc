/*
 * Sends a request until its reply passes the caller's test, asking the user after each failure,
 * and builds the closing error text.
 */
#include "monitoring/host/ServerRetry.h"

#include "core/ui/Dialogs.h"

TServerRetryResult SendUntilAccepted(const TServerRetry& retry)
{
    TServerRetryResult result;
    for (;;) {
        result.reply = retry.send();
        ++result.sends;
        if (retry.accepted(result.reply)) {
            result.accepted = true;
            return result;
        }
        // The cap is checked before the question, so the tenth failed reply ends with the closing
        // message and no further question.
        if (result.sends >= kMaxServerSends) {
            GuardedMessageDlg(LastReplyMessage(retry.failureText, result.reply), mtError, {mbOK});
            return result;
        }
        const bool yesNo = retry.buttons == TRetryButtons::YesNo;
        const QString question = retry.questionFor ? retry.questionFor(result.reply) : retry.failureText;
        const TMsgDlgButtons buttons = yesNo ? TMsgDlgButtons{mbYes, mbNo} : TMsgDlgButtons{mbAbort, mbRetry};
        // Any result other than Yes or Retry ends the loop, with accepted still false.
        if (GuardedMessageDlg(question, mtError, buttons) != (yesNo ? mrYes : mrRetry))
            return result;
    }
}

QString LastReplyMessage(const QString& failureText, const QString& reply)
{
    // Controls become blanks before the trim, so a reply of only line breaks counts as empty. A
    // 500-character reply shows its first 300, followed by "...".
    QString shown = reply.left(kShownReplyChars);
    for (QChar& c : shown) {
        if (c.category() == QChar::Other_Control)
            c = u' ';
    }
    shown = shown.trimmed();
    if (shown.isEmpty())
        return failureText;
    if (reply.size() > kShownReplyChars)
        shown += QStringLiteral("...");
    return failureText + QStringLiteral("\r\n\r\n") + shown;
}
