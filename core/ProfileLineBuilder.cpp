/*
 * Finds the highest in-range position, then joins every token up to it with blanked separators, so
 * gaps become empty tokens and nothing trails the last given one.
 */
#include "core/ProfileLineBuilder.h"

#include <QStringList>

namespace {

const QString kTokenSeparator = QStringLiteral("\\t");

QString TokenText(const QString& token)
{
    QString out = token;
    out.replace(kTokenSeparator, QStringLiteral(" "));
    for (QChar& c : out)
        if (c == u'\t' || c == u'\r' || c == u'\n')
            c = u' ';
    return out;
}

}  // namespace

QString BuildProfileLine(const QMap<int, QString>& tokens)
{
    // -1 when no key lies in range, so the loop below writes nothing and the line is empty.
    int last = -1;
    for (auto it = tokens.cbegin(); it != tokens.cend(); ++it)
        if (it.key() >= 0 && it.key() < kProfileTokenCount)
            last = it.key();
    QStringList line;
    for (int i = 0; i <= last; ++i)
        line.append(TokenText(tokens.value(i)));
    return line.join(kTokenSeparator);
}
