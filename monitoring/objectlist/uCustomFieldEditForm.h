#pragma once
// The base of the windows that edit an object's custom fields: it saves the
// edited fields to the server. The editing itself is a descendant's.

#include <QString>
#include <QStringList>
#include <QWidget>

class MemTable;
class TDefForm;

// The parameter names a save's data may not use: those of the save request
// itself and those the request layer adds to every request (the login and
// the client's parameters). The server would read one of these instead of
// the field, or, for the password, read the rest of the request wrongly.
QStringList ReservedCustomFieldNames();
// The first parameter of `data` ("name=value&name=value...", already
// percent-encoded) whose name is reserved, in any letter case; empty when
// there is none.
QString ReservedCustomFieldIn(const QString& data);

// "?action=abf_save_users_fields&user_id=<id>&doctype=<doctype>&" + data.
QString SaveCustomFieldsRequest(int userId, int doctype, const QString& data);

class TCustomFieldEditForm : public QWidget {
    Q_OBJECT
public:
    explicit TCustomFieldEditForm(QWidget* parent = nullptr);

    // Edits the custom fields of object `userID` in `TBL`; true when there
    // was something to save. The base edits nothing: it clears the object
    // and the document kind to -1 and answers false.
    virtual bool doEditValues(int userID, MemTable* TBL);
    // Sends the fields (`data`, "name=value&...", percent-encoded) of object
    // `user_id` and document kind `doctype`, asking the user whether to try
    // again until the server's reply holds "Done." (exactly). True when the
    // server confirmed. Data naming a reserved parameter is not sent: the
    // user is told which, and the answer is false.
    bool doSaveData(const QString& data);

    TDefForm* DefForm;
    int doctype = -1;
    int user_id = -1;
};
