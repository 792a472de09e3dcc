#pragma once
// Walking a text for the export forms that write it as UTF-8 markup (HTML,
// OpenDocument): code points with the line ends reported apart, and the
// characters such markup cannot hold.

#include <QChar>
#include <QStringView>
#include <string>

// XML and HTML allow no control characters but TAB and the line ends; any
// other is shown as the replacement character.
inline bool IsForbiddenControl(char32_t c)
{
    return c < 0x20 && c != U'\t' && c != U'\n' && c != U'\r';
}

constexpr char32_t kReplacementCharacter = 0xFFFD;

// Calls `onLineBreak` for every line end (CR LF, CR or LF) and `onChar` for
// every other code point of the text; a lone surrogate is U+FFFD.
template <typename OnChar, typename OnLineBreak>
void ForEachCharacter(QStringView text, OnChar onChar, OnLineBreak onLineBreak)
{
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    for (; p < end; ++p) {
        char32_t c = *p;
        if (c == U'\r') {
            if (p + 1 < end && p[1] == u'\n')
                ++p;
            onLineBreak();
            continue;
        }
        if (c == U'\n') {
            onLineBreak();
            continue;
        }
        if (QChar::isHighSurrogate(c) && p + 1 < end && QChar::isLowSurrogate(p[1])) {
            c = QChar::surrogateToUcs4(static_cast<char16_t>(c), p[1]);
            ++p;
        } else if (QChar::isSurrogate(c)) {
            c = kReplacementCharacter;
        }
        onChar(c);
    }
}

inline void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}
