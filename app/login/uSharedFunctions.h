#pragma once
// Reading the server's login reply into the administrator record, and the
// key test of the rights text it carries.

#include "core/base/AdminOptions.h"

#include <QString>

// The login reply: TAB-separated fields in the server's order (id, status
// word, name, type, twelve rights, limited flag and text, three rights, the
// departure and arrival places, five rights, the rights text). A right is set
// exactly when its field reads "CHECKED"; missing fields are empty; a type
// that is empty or no number gives 4. The report rights are read from the
// rights text. Administrator "1" gets every right but the two view limits.
TAdminOptions ParseAdminOptions(const QString& reply);

// Whether the rights text "|key=value|..." sets `key`: the first "|key=" is
// looked for as written, then with both texts upper-cased; when neither is
// there the answer is `def`. A key is set when its value (up to the next "|")
// is not empty, whatever it says: "0" sets it too.
bool PipeKeyIsSet(const QString& text, const QString& key, bool def);
