/*
 * Checks how the custom-field form saves its fields to the server: the request it posts, the
 * retries until a reply confirms, and the refusal of data that would set a request parameter. A
 * fixture points the process at a scripted local responder and records the progress window's
 * calls. It also fixes the form's object and document kind at 5 and 2. Script queues the replies
 * and marks where counting starts, so Sent reports only the requests sent since.
 */
#include "monitoring/objectlist/uCustomFieldEditForm.h"

#include "tests/support/app/RecordingProgress.h"
#include "tests/support/app/ScopedProcessState.h"
#include "tests/support/lib/ActionResponder.h"
#include "tests/support/lib/DialogRules.h"

#include <gtest/gtest.h>

namespace {

// A regular expression for the question asked after a failed save, followed by a tab; each case
// appends the button to press and a line end, making one rule line.
const QByteArray kSaveQuestion =
    "^Некоректно получена информация\\. Възможна загуба на връзката до сървъра\\.$\t";

class CustomFieldServer : public ::testing::Test {
protected:
    CustomFieldServer()
    {
        RequestContext.LoginRecord = {QStringLiteral("demo"), QStringLiteral("demo"),
                                      QStringLiteral("bg")};
        ScopedProcessState::UseServer(QStringLiteral("http"), responder_.Port());
        SetGlobalProgress(&progress_);
        form_.user_id = 5;
        form_.doctype = 2;
    }

    // Remembers the request count before queuing, since the cases in a loop share one responder.
    void Script(const std::vector<const char*>& bodies)
    {
        base_ = responder_.Requests().size();
        std::vector<TActionAnswer> answers;
        for (const char* body : bodies)
            answers.push_back({QString::fromUtf8(body)});
        responder_.Script(std::move(answers));
    }
    size_t Sent() const { return responder_.Requests().size() - base_; }

    ScopedProcessState state_;
    ActionResponder responder_;
    RecordingProgress progress_;
    TCustomFieldEditForm form_;
    size_t base_ = 0;
};

}  // namespace

TEST_F(CustomFieldServer, FieldsAreSentBehindTheObjectAndDocumentKind)
{
    ScopedDialogRules noDialogs{QByteArray()};
    Script({"Done."});
    // The query holds the action, then user_id and doctype from the fixture, the data as given,
    // then the login's name; the progress window is shown once and finished once.
    EXPECT_TRUE(form_.doSaveData(QStringLiteral("f1=a")));
    const std::vector<TActionRequest> requests = responder_.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_TRUE(requests[0].query.startsWith(
        QStringLiteral("action=abf_save_users_fields&user_id=5&doctype=2&f1=a&username=demo&")))
        << requests[0].query.toStdString();
    EXPECT_EQ(progress_.calls, (QStringList{QStringLiteral("show Запис на информацията. 0..0"),
                                            QStringLiteral("finish")}));
    // The request builder puts the parts in the same order and leaves the data's escapes, such as
    // %20, as they are.
    EXPECT_EQ(SaveCustomFieldsRequest(5, 2, QStringLiteral("f1=a&f2=b%20c")),
              QStringLiteral("?action=abf_save_users_fields&user_id=5&doctype=2&f1=a&f2=b%20c"));
}

TEST_F(CustomFieldServer, SaveIsSentAgainUntilTheReplyHoldsDoneWithItsFullStop)
{
    // Each case gives the replies in turn, the button pressed at the save question, whether the
    // save succeeds and how many requests go out. Only a reply containing Done. exactly counts as
    // confirmation, wherever it appears: Saved. Done. passes on the second send. A reply that
    // never confirms, answered with Retry, stops after ten sends.
    const struct {
        const char* name;
        std::vector<const char*> answers;
        const char* answer;
        bool saved;
        size_t requests;
    } cases[] = {
        {"confirmed at once", {"Done."}, "Abort", true, 1},
        {"retry, then confirmed", {"-error-", "Saved. Done."}, "Retry", true, 2},
        {"the test is exact: done. is no confirmation", {"done."}, "Abort", false, 1},
        {"nor is Done without its full stop", {"Done"}, "Abort", false, 1},
        {"ten sends at most", {"still broken"}, "Retry", false, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first rule presses OK on a message showing the reply still broken; the second
        // answers the save question.
        ScopedDialogRules rules("still broken\tOK\n" + kSaveQuestion + c.answer + "\n");
        Script(c.answers);
        progress_.calls.clear();
        EXPECT_EQ(form_.doSaveData(QStringLiteral("f1=a")), c.saved);
        EXPECT_EQ(Sent(), c.requests);
        // The progress window is closed however the save ends.
        EXPECT_EQ(progress_.calls.size(), 2);
        EXPECT_EQ(progress_.calls.value(1), QStringLiteral("finish"));
    }
}

TEST_F(CustomFieldServer, DataNamingAParameterOfTheRequestIsNotSent)
{
    // Names are compared whole and without regard to case: Password is refused but actions or
    // application pass, and a reserved word used as a value is still sent.
    const struct {
        const char* name;
        QString data;
        QString refused;  // empty: sent
    } cases[] = {
        {"the action", QStringLiteral("action=ab_delete_user"), QStringLiteral("action")},
        {"the object after a field", QStringLiteral("f1=a&user_id=9"), QStringLiteral("user_id")},
        {"the document kind without a value", QStringLiteral("doctype"), QStringLiteral("doctype")},
        {"the login's password in other letters", QStringLiteral("Password=x"),
         QStringLiteral("Password")},
        {"the login's name", QStringLiteral("username=root"), QStringLiteral("username")},
        {"the client's agent", QStringLiteral("user_agent=x"), QStringLiteral("user_agent")},
        {"the language", QStringLiteral("lang=en"), QStringLiteral("lang")},
        {"the program", QStringLiteral("app=x"), QStringLiteral("app")},
        {"the program's version", QStringLiteral("app_ver=9"), QStringLiteral("app_ver")},
        {"the plain-text switch", QStringLiteral("text_only=no"), QStringLiteral("text_only")},
        {"the cache breaker", QStringLiteral("avoid_cache=1"), QStringLiteral("avoid_cache")},
        {"names that only begin like one are fields",
         QStringLiteral("actions=1&user=2&application=3"), QString()},
        {"a reserved word as a value is a value", QStringLiteral("f1=action&f2=password"),
         QString()},
        {"no data", QString(), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every dialog is answered with OK and logged: a refusal shows up as an error entry naming
        // the field in quotes, and a save that is sent leaves the log empty.
        ScopedDialogRules rules(".*\tOK\n");
        Script({"Done."});
        // ReservedCustomFieldIn gives the reserved name found, or an empty string when the data
        // may be sent; a refused save sends no request at all.
        EXPECT_EQ(ReservedCustomFieldIn(c.data), c.refused);
        EXPECT_EQ(form_.doSaveData(c.data), c.refused.isEmpty());
        EXPECT_EQ(Sent(), c.refused.isEmpty() ? 1u : 0u);
        if (c.refused.isEmpty()) {
            EXPECT_TRUE(rules.Log().isEmpty()) << rules.Log().toStdString();
        } else {
            EXPECT_TRUE(rules.Log().startsWith(QStringLiteral("Error\tПолето \"") + c.refused +
                                               QLatin1Char('"')))
                << rules.Log().toStdString();
        }
    }
}

// On the base form, doEditValues returns false and resets user_id and doctype to -1, even though
// they were set.
TEST(CustomFieldEditForm, BaseEditsNothingAndClearsTheObject)
{
    TCustomFieldEditForm form;
    form.user_id = 5;
    form.doctype = 2;
    EXPECT_FALSE(form.doEditValues(5, nullptr));
    EXPECT_EQ(form.user_id, -1);
    EXPECT_EQ(form.doctype, -1);
}
