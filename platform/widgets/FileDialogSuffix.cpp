/*
 * Reads the first "*.ext" pattern from a name filter and keeps the dialog's default suffix set to
 * it, both at once and again on each filterSelected signal.
 */
#include "platform/widgets/FileDialogSuffix.h"

#include <QFileDialog>
#include <QRegularExpression>
#include <QString>

QString NameFilterSuffix(const QString& filter)
{
    // The extension ends at whitespace, ';', a parenthesis or a wildcard. "Text (*.txt *.csv)"
    // gives "txt", while "All files (*)" and "(*.*)" give none.
    static const QRegularExpression pattern(QStringLiteral("\\*\\.([^\\s;()*?]+)"));
    const QRegularExpressionMatch match = pattern.match(filter);
    return match.hasMatch() ? match.captured(1) : QString();
}

void SuffixFollowsFileType(QFileDialog& dialog)
{
    const auto follow = [&dialog](const QString& filter) {
        const QString suffix = NameFilterSuffix(filter);
        if (!suffix.isEmpty())
            dialog.setDefaultSuffix(suffix);
    };
    follow(dialog.selectedNameFilter());
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, follow);
}
