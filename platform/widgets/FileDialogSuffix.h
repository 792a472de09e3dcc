#pragma once
// A save dialog whose chosen file type decides the extension of a name typed
// without one, as the desktop's own save dialogs do.

class QFileDialog;
class QString;

// The first extension a name filter lists: "MS-Excel file (*.xls)" gives
// "xls"; empty when it lists none.
QString NameFilterSuffix(const QString& filter);

// Gives the dialog the extension of its chosen type for a name typed without
// one, now and whenever the user picks another type.
void SuffixFollowsFileType(QFileDialog& dialog);
