#include "platform/widgets/GridExport.h"

#include "platform/CodePage1251.h"
#include "platform/Numbers.h"
#include "platform/SafeFile.h"
#include "platform/widgets/MemTableModel.h"

#include <QAbstractProxyModel>
#include <QFileInfo>
#include <QHeaderView>
#include <QTableView>
#include <algorithm>
#include <cstring>
#include <string>
#include <zip.h>

namespace {

// ---- reading ---------------------------------------------------------------

int ResolveNumberRole(const QAbstractItemModel& model, int numberRole)
{
    if (numberRole != kGridNumberRoleAuto)
        return numberRole;
    const QAbstractItemModel* source = &model;
    while (const auto* proxy = qobject_cast<const QAbstractProxyModel*>(source)) {
        if (proxy->sourceModel() == nullptr)
            break;
        source = proxy->sourceModel();
    }
    return qobject_cast<const MemTableModel*>(source) != nullptr ? MemTableModel::SortRole
                                                                 : static_cast<int>(Qt::DisplayRole);
}

bool HoldsNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// ---- shared text helpers -------------------------------------------------

// XML and HTML allow no control characters but TAB and the line ends; any
// other is shown as the replacement character.
bool IsForbiddenControl(char32_t c)
{
    return c < 0x20 && c != U'\t' && c != U'\n' && c != U'\r';
}

constexpr char32_t kReplacementCharacter = 0xFFFD;

// Calls `onLineBreak` for every line end (CR LF, CR or LF) and `onChar` for
// every other code point of the text; a lone surrogate is U+FFFD.
template <typename OnChar, typename OnLineBreak>
void ForEachCharacter(const QString& text, OnChar onChar, OnLineBreak onLineBreak)
{
    const char16_t* p = reinterpret_cast<const char16_t*>(text.utf16());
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

void AppendUtf8(std::string& out, char32_t c)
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

void AppendHtmlEscaped(std::string& out, const QString& text)
{
    ForEachCharacter(
        text,
        [&out](char32_t c) {
            switch (c) {
            case U'&': out += "&amp;"; break;
            case U'<': out += "&lt;"; break;
            case U'>': out += "&gt;"; break;
            case U'"': out += "&quot;"; break;
            case U'\'': out += "&#39;"; break;
            default: AppendUtf8(out, IsForbiddenControl(c) ? kReplacementCharacter : c); break;
            }
        },
        [&out] { out += "<br>"; });
}

// ---- .txt ------------------------------------------------------------------

// A text holding a TAB, a line end or a quote is quoted, its quotes doubled,
// as spreadsheet programs read and write TAB-separated text.
void AppendTextField(std::string& out, const QString& text)
{
    const bool quote = std::any_of(text.begin(), text.end(), [](QChar c) {
        return c == u'\t' || c == u'\n' || c == u'\r' || c == u'"';
    });
    if (quote)
        out += '"';
    const char16_t* p = reinterpret_cast<const char16_t*>(text.utf16());
    const char16_t* const end = p + text.size();
    for (; p < end; ++p) {
        char32_t c = *p;
        if (QChar::isHighSurrogate(c) && p + 1 < end && QChar::isLowSurrogate(p[1])) {
            c = QChar::surrogateToUcs4(static_cast<char16_t>(c), p[1]);
            ++p;
        } else if (QChar::isSurrogate(c)) {
            c = kReplacementCharacter;
        } else if (c == U'"') {
            out += '"';
        }
        AppendUtf8(out, c);
    }
    if (quote)
        out += '"';
}

constexpr char kTextLineEnd[] = "\r\n";

// ---- .rtf ------------------------------------------------------------------

// Twips per character of a column's widest text, and the column's bounds.
constexpr int kRtfTwipsPerCharacter = 120;
constexpr int kRtfMinColumnTwips = 700;
constexpr int kRtfMaxColumnTwips = 4500;
constexpr int kRtfCellPaddingTwips = 240;

void AppendRtfUnicode(QByteArray& out, char16_t unit)
{
    // \uN takes a signed 16-bit number; "?" is what readers without Unicode
    // show instead (one character, \uc1).
    out += "\\u";
    out += QByteArray::number(static_cast<int>(static_cast<std::int16_t>(unit)));
    out += '?';
}

void AppendRtfEscaped(QByteArray& out, const QString& text)
{
    ForEachCharacter(
        text,
        [&out](char32_t c) {
            if (c == U'\\' || c == U'{' || c == U'}') {
                out += '\\';
                out += static_cast<char>(c);
            } else if (c == U'\t') {
                out += "\\tab ";
            } else if (c < 0x20) {
                out += '?';
            } else if (c < 0x80) {
                out += static_cast<char>(c);
            } else if (c < 0x10000) {
                AppendRtfUnicode(out, static_cast<char16_t>(c));
            } else {
                AppendRtfUnicode(out, QChar::highSurrogate(c));
                AppendRtfUnicode(out, QChar::lowSurrogate(c));
            }
        },
        [&out] { out += "\\line "; });
}

QByteArray RtfRowDefinition(const std::vector<int>& columnTwips)
{
    QByteArray row = "\\trowd\\trgaph60\\trleft0";
    int right = 0;
    for (int width : columnTwips) {
        right += width;
        row += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10"
               "\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\cellx";
        row += QByteArray::number(right);
    }
    row += '\n';
    return row;
}

// ---- .xls ------------------------------------------------------------------

// The worksheet is a bare BIFF2 record stream, the form every spreadsheet
// program reads without a compound-file container: BOF, CODEPAGE, one LABEL
// or NUMBER record per non-empty cell, EOF. Each record is its 16-bit type,
// its 16-bit length and the data, little-endian.
constexpr quint16 kBiffBof = 0x0009;
constexpr quint16 kBiffEof = 0x000A;
constexpr quint16 kBiffCodePage = 0x0042;
constexpr quint16 kBiffLabel = 0x0004;
constexpr quint16 kBiffNumber = 0x0003;
constexpr quint16 kBiff2Version = 0x0002;
constexpr quint16 kBiffWorksheet = 0x0010;
constexpr quint16 kWindows1251 = 1251;
// Cell attributes of LABEL and NUMBER: three bytes, all zero for a plain cell.
constexpr int kBiffCellAttributeBytes = 3;
// A LABEL's length is one byte: longer texts are cut to this many bytes.
constexpr int kBiffMaxLabelBytes = 255;
// Row and column indexes are 16 bits; spreadsheet programs read at most this
// many rows and columns from such a stream.
constexpr int kBiffMaxRows = 65536;
constexpr int kBiffMaxColumns = 256;

void AppendUInt16(QByteArray& out, quint16 value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}

void AppendBiffRecordHeader(QByteArray& out, quint16 type, int length)
{
    AppendUInt16(out, type);
    AppendUInt16(out, static_cast<quint16>(length));
}

void AppendBiffCellStart(QByteArray& out, quint16 type, int length, int row, int column)
{
    AppendBiffRecordHeader(out, type, length);
    AppendUInt16(out, static_cast<quint16>(row));
    AppendUInt16(out, static_cast<quint16>(column));
    out.append(kBiffCellAttributeBytes, '\0');
}

void AppendBiffLabel(QByteArray& out, int row, int column, const QString& text)
{
    QByteArray bytes = EncodeCp1251(text);
    if (bytes.size() > kBiffMaxLabelBytes)
        bytes.truncate(kBiffMaxLabelBytes);
    AppendBiffCellStart(out, kBiffLabel, 2 + 2 + kBiffCellAttributeBytes + 1 + static_cast<int>(bytes.size()),
                        row, column);
    out += static_cast<char>(bytes.size());
    out += bytes;
}

void AppendBiffNumber(QByteArray& out, int row, int column, double value)
{
    AppendBiffCellStart(out, kBiffNumber, 2 + 2 + kBiffCellAttributeBytes + 8, row, column);
    quint64 bits = 0;
    static_assert(sizeof(bits) == sizeof(value));
    std::memcpy(&bits, &value, sizeof(bits));
    for (int i = 0; i < 8; ++i)
        out += static_cast<char>((bits >> (8 * i)) & 0xFF);
}

// ---- .ods ------------------------------------------------------------------

constexpr char kOdsMimeType[] = "application/vnd.oasis.opendocument.spreadsheet";

// `count` blanks as a <text:s/> element, which readers keep where they would
// fold or drop plain blanks.
void AppendOdsSpaces(std::string& out, int count)
{
    out += "<text:s";
    if (count > 1) {
        out += " text:c=\"";
        out += std::to_string(count);
        out += '"';
    }
    out += "/>";
}

// A text as <text:p> paragraphs: a line end starts a new paragraph, a TAB is
// <text:tab/>, and of a run of blanks only a single blank between other
// characters is written as it is.
void AppendOdsParagraphs(std::string& out, const QString& text)
{
    out += "<text:p>";
    int blanks = 0;       // blanks read but not yet written
    bool atStart = true;  // nothing written yet in this paragraph
    ForEachCharacter(
        text,
        [&](char32_t c) {
            if (c == U' ') {
                ++blanks;
                return;
            }
            if (blanks > 0) {
                if (!atStart) {
                    out += ' ';
                    --blanks;
                }
                if (blanks > 0)
                    AppendOdsSpaces(out, blanks);
                blanks = 0;
            }
            atStart = false;
            switch (c) {
            case U'&': out += "&amp;"; break;
            case U'<': out += "&lt;"; break;
            case U'>': out += "&gt;"; break;
            case U'\t': out += "<text:tab/>"; break;
            default: AppendUtf8(out, IsForbiddenControl(c) ? kReplacementCharacter : c); break;
            }
        },
        [&] {
            if (blanks > 0)
                AppendOdsSpaces(out, blanks);
            blanks = 0;
            atStart = true;
            out += "</text:p><text:p>";
        });
    if (blanks > 0)
        AppendOdsSpaces(out, blanks);
    out += "</text:p>";
}

void AppendOdsCell(std::string& out, const TGridExportCell& cell)
{
    if (cell.isNumber) {
        TNumberChars value;
        FloatToStr(cell.number, value);
        out += "<table:table-cell office:value-type=\"float\" office:value=\"";
        out.append(value.constData(), value.size());
        out += "\"><text:p>";
        out.append(value.constData(), value.size());
        out += "</text:p></table:table-cell>";
    } else if (cell.text.isEmpty()) {
        out += "<table:table-cell/>";
    } else {
        out += "<table:table-cell office:value-type=\"string\">";
        AppendOdsParagraphs(out, cell.text);
        out += "</table:table-cell>";
    }
}

QByteArray OdsContent(const TGridExportTable& grid)
{
    std::string out;
    out.reserve(grid.cells.size() * 100 + 1024);
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<office:document-content"
           " xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""
           " xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\""
           " xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\""
           " office:version=\"1.2\">\n"
           "<office:body><office:spreadsheet><table:table table:name=\"Sheet1\">\n";
    if (grid.ColumnCount() > 0) {
        out += "<table:table-column table:number-columns-repeated=\"";
        out += std::to_string(grid.ColumnCount());
        out += "\"/>\n";
    }
    out += "<table:table-row>";
    for (const QString& title : grid.titles)
        AppendOdsCell(out, TGridExportCell{title, false, 0.0});
    out += "</table:table-row>\n";
    for (int row = 0; row < grid.RowCount(); ++row) {
        out += "<table:table-row>";
        for (int column = 0; column < grid.ColumnCount(); ++column)
            AppendOdsCell(out, grid.Cell(row, column));
        out += "</table:table-row>\n";
    }
    out += "</table:table></office:spreadsheet></office:body></office:document-content>\n";
    return QByteArray::fromStdString(out);
}

const QByteArray& OdsManifest()
{
    static const QByteArray manifest = QByteArray(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\""
        " manifest:version=\"1.2\">\n"
        " <manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.2\" manifest:media-type=\"")
        + kOdsMimeType
        + "\"/>\n"
          " <manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>\n"
          "</manifest:manifest>\n";
    return manifest;
}

// A zip archive built in memory with libzip, read back as bytes.
class ZipInMemory {
public:
    ZipInMemory()
    {
        zip_error_init(&error_);
        source_ = zip_source_buffer_create(nullptr, 0, 0, &error_);
        if (source_ == nullptr)
            return;
        archive_ = zip_open_from_source(source_, ZIP_TRUNCATE, &error_);
        if (archive_ == nullptr) {
            zip_source_free(source_);
            source_ = nullptr;
            return;
        }
        zip_source_keep(source_);  // it outlives the archive: the bytes are read from it
    }
    ~ZipInMemory()
    {
        if (archive_ != nullptr)
            zip_discard(archive_);
        if (source_ != nullptr)
            zip_source_free(source_);
        zip_error_fini(&error_);
    }
    ZipInMemory(const ZipInMemory&) = delete;
    ZipInMemory& operator=(const ZipInMemory&) = delete;

    bool IsOpen() const { return archive_ != nullptr; }

    // The data must live until Finish(). `compress` false stores the bytes as they are.
    bool Add(const char* name, const QByteArray& data, bool compress)
    {
        zip_source_t* entry = zip_source_buffer(archive_, data.constData(), static_cast<zip_uint64_t>(data.size()), 0);
        if (entry == nullptr)
            return Fail(zip_get_error(archive_));
        const zip_int64_t index = zip_file_add(archive_, name, entry, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(entry);
            return Fail(zip_get_error(archive_));
        }
        // Level 1: the content is repetitive markup, and a larger level costs
        // far more time than it saves bytes.
        if (zip_set_file_compression(archive_, static_cast<zip_uint64_t>(index),
                                     compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE, compress ? 1 : 0) != 0)
            return Fail(zip_get_error(archive_));
        return true;
    }

    std::optional<QByteArray> Finish()
    {
        if (zip_close(archive_) != 0)
            return FailWith(zip_get_error(archive_));
        archive_ = nullptr;
        if (zip_source_open(source_) != 0)
            return FailWith(zip_source_error(source_));
        QByteArray bytes;
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_source_stat(source_, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0) {
            zip_source_close(source_);
            return FailWith(zip_source_error(source_));
        }
        bytes.resize(static_cast<qsizetype>(stat.size));
        const zip_int64_t read = zip_source_read(source_, bytes.data(), stat.size);
        zip_source_close(source_);
        if (read != static_cast<zip_int64_t>(stat.size))
            return FailWith(zip_source_error(source_));
        return bytes;
    }

    QString Error() const { return message_; }

private:
    bool Fail(zip_error_t* error)
    {
        message_ = QString::fromUtf8(zip_error_strerror(error));
        return false;
    }
    std::optional<QByteArray> FailWith(zip_error_t* error)
    {
        Fail(error);
        return std::nullopt;
    }

    zip_error_t error_;
    zip_source_t* source_ = nullptr;
    zip_t* archive_ = nullptr;
    QString message_;
};

void SetError(QString* error, const QString& text)
{
    if (error != nullptr)
        *error = text;
}

}  // namespace

// ---- reading ---------------------------------------------------------------

TGridExportTable ReadGridForExport(const QAbstractItemModel& model, const std::vector<int>& columns,
                                   int numberRole)
{
    TGridExportTable grid;
    const int role = ResolveNumberRole(model, numberRole);
    for (int column : columns)
        grid.titles.append(model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
    const int rows = model.rowCount();
    grid.cells.reserve(static_cast<size_t>(rows) * columns.size());
    for (int row = 0; row < rows; ++row) {
        for (int column : columns) {
            const QModelIndex index = model.index(row, column);
            const QVariant shown = model.data(index, Qt::DisplayRole);
            TGridExportCell cell;
            cell.text = shown.toString();
            const bool typedNumber = role == Qt::DisplayRole ? HoldsNumber(shown)
                                                             : HoldsNumber(model.data(index, role));
            double number = 0.0;
            if (typedNumber && TryStrToFloat(cell.text, number)) {
                cell.isNumber = true;
                cell.number = number;
            }
            grid.cells.push_back(std::move(cell));
        }
    }
    return grid;
}

TGridExportTable ReadGridForExport(const QTableView& view, int numberRole)
{
    const QAbstractItemModel* model = view.model();
    if (model == nullptr)
        return TGridExportTable();
    const QHeaderView* header = view.horizontalHeader();
    std::vector<int> columns;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (logical >= 0 && !view.isColumnHidden(logical))
            columns.push_back(logical);
    }
    return ReadGridForExport(*model, columns, numberRole);
}

std::optional<TGridExportFormat> GridExportFormatOfFile(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("xls"))
        return TGridExportFormat::Xls;
    if (suffix == QLatin1String("txt"))
        return TGridExportFormat::Text;
    if (suffix == QLatin1String("html") || suffix == QLatin1String("htm"))
        return TGridExportFormat::Html;
    if (suffix == QLatin1String("rtf"))
        return TGridExportFormat::Rtf;
    if (suffix == QLatin1String("ods"))
        return TGridExportFormat::Ods;
    return std::nullopt;
}

// ---- the forms ---------------------------------------------------------------

QByteArray GridToText(const TGridExportTable& grid)
{
    std::string out;
    out.reserve(grid.cells.size() * 12 + 256);
    for (int column = 0; column < grid.ColumnCount(); ++column) {
        if (column > 0)
            out += '\t';
        AppendTextField(out, grid.titles[column]);
    }
    out += kTextLineEnd;
    for (int row = 0; row < grid.RowCount(); ++row) {
        for (int column = 0; column < grid.ColumnCount(); ++column) {
            if (column > 0)
                out += '\t';
            AppendTextField(out, grid.Cell(row, column).text);
        }
        out += kTextLineEnd;
    }
    return QByteArray::fromStdString(out);
}

QByteArray GridToHtml(const TGridExportTable& grid)
{
    std::string out;
    out.reserve(grid.cells.size() * 24 + 512);
    // One line per table row, the table's start on a line of its own: callers
    // insert a title line before it.
    out += "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title></title>\n</head>\n<body>\n"
           "<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\n<tr>";
    for (const QString& title : grid.titles) {
        out += "<th>";
        AppendHtmlEscaped(out, title);
        out += "</th>";
    }
    out += "</tr>\n";
    for (int row = 0; row < grid.RowCount(); ++row) {
        out += "<tr>";
        for (int column = 0; column < grid.ColumnCount(); ++column) {
            const TGridExportCell& cell = grid.Cell(row, column);
            out += cell.isNumber ? "<td align=\"right\">" : "<td>";
            AppendHtmlEscaped(out, cell.text);
            out += "</td>";
        }
        out += "</tr>\n";
    }
    out += "</table>\n</body>\n</html>\n";
    return QByteArray::fromStdString(out);
}

QByteArray GridToRtf(const TGridExportTable& grid)
{
    std::vector<int> widths(static_cast<size_t>(grid.ColumnCount()), 0);
    for (int column = 0; column < grid.ColumnCount(); ++column) {
        qsizetype longest = grid.titles[column].size();
        for (int row = 0; row < grid.RowCount(); ++row)
            longest = std::max(longest, grid.Cell(row, column).text.size());
        const qsizetype twips = longest * kRtfTwipsPerCharacter + kRtfCellPaddingTwips;
        widths[static_cast<size_t>(column)] =
            static_cast<int>(std::clamp<qsizetype>(twips, kRtfMinColumnTwips, kRtfMaxColumnTwips));
    }
    const QByteArray rowDefinition = RtfRowDefinition(widths);

    QByteArray out;
    out.reserve(static_cast<qsizetype>(grid.cells.size()) * 16 + rowDefinition.size() * (grid.RowCount() + 1) + 256);
    out += "{\\rtf1\\ansi\\ansicpg1251\\deff0\\uc1\n"
           "{\\fonttbl{\\f0\\fswiss\\fcharset204 Arial;}}\n"
           "\\f0\\fs18\n";
    out += rowDefinition;
    for (const QString& title : grid.titles) {
        out += "\\pard\\intbl\\ql{\\b ";
        AppendRtfEscaped(out, title);
        out += "}\\cell\n";
    }
    out += "\\row\n";
    for (int row = 0; row < grid.RowCount(); ++row) {
        out += rowDefinition;
        for (int column = 0; column < grid.ColumnCount(); ++column) {
            const TGridExportCell& cell = grid.Cell(row, column);
            out += cell.isNumber ? "\\pard\\intbl\\qr " : "\\pard\\intbl\\ql ";
            AppendRtfEscaped(out, cell.text);
            out += "\\cell\n";
        }
        out += "\\row\n";
    }
    out += "\\pard\\par\n}\n";
    return out;
}

std::optional<QByteArray> GridToXls(const TGridExportTable& grid, QString* error)
{
    if (grid.RowCount() + 1 > kBiffMaxRows) {
        SetError(error, QStringLiteral("the .xls form holds at most %1 rows with the titles; the grid has %2")
                            .arg(kBiffMaxRows)
                            .arg(grid.RowCount() + 1));
        return std::nullopt;
    }
    if (grid.ColumnCount() > kBiffMaxColumns) {
        SetError(error, QStringLiteral("the .xls form holds at most %1 columns; the grid has %2")
                            .arg(kBiffMaxColumns)
                            .arg(grid.ColumnCount()));
        return std::nullopt;
    }
    QByteArray out;
    out.reserve(static_cast<qsizetype>(grid.cells.size()) * 24 + 64);
    AppendBiffRecordHeader(out, kBiffBof, 4);
    AppendUInt16(out, kBiff2Version);
    AppendUInt16(out, kBiffWorksheet);
    AppendBiffRecordHeader(out, kBiffCodePage, 2);
    AppendUInt16(out, kWindows1251);
    for (int column = 0; column < grid.ColumnCount(); ++column) {
        if (!grid.titles[column].isEmpty())
            AppendBiffLabel(out, 0, column, grid.titles[column]);
    }
    for (int row = 0; row < grid.RowCount(); ++row) {
        for (int column = 0; column < grid.ColumnCount(); ++column) {
            const TGridExportCell& cell = grid.Cell(row, column);
            if (cell.isNumber)
                AppendBiffNumber(out, row + 1, column, cell.number);
            else if (!cell.text.isEmpty())
                AppendBiffLabel(out, row + 1, column, cell.text);
        }
    }
    AppendBiffRecordHeader(out, kBiffEof, 0);
    return out;
}

std::optional<QByteArray> GridToOds(const TGridExportTable& grid, QString* error)
{
    // The content must outlive the archive, which reads it when it is closed.
    const QByteArray mimeType(kOdsMimeType);
    const QByteArray content = OdsContent(grid);
    ZipInMemory zip;
    if (!zip.IsOpen()) {
        SetError(error, QStringLiteral("cannot start a zip archive in memory"));
        return std::nullopt;
    }
    // The mime type comes first and uncompressed, so that programs can tell
    // the file's kind from its first bytes.
    if (!zip.Add("mimetype", mimeType, false) || !zip.Add("content.xml", content, true)
        || !zip.Add("META-INF/manifest.xml", OdsManifest(), true)) {
        SetError(error, QStringLiteral("cannot add to the zip archive: ") + zip.Error());
        return std::nullopt;
    }
    std::optional<QByteArray> bytes = zip.Finish();
    if (!bytes)
        SetError(error, QStringLiteral("cannot write the zip archive: ") + zip.Error());
    return bytes;
}

// ---- files -------------------------------------------------------------------

bool ExportGrid(const TGridExportTable& grid, TGridExportFormat format, const QString& path, QString* error)
{
    std::optional<QByteArray> bytes;
    QString reason;
    switch (format) {
    case TGridExportFormat::Xls: bytes = GridToXls(grid, &reason); break;
    case TGridExportFormat::Text: bytes = GridToText(grid); break;
    case TGridExportFormat::Html: bytes = GridToHtml(grid); break;
    case TGridExportFormat::Rtf: bytes = GridToRtf(grid); break;
    case TGridExportFormat::Ods: bytes = GridToOds(grid, &reason); break;
    }
    if (!bytes) {
        SetError(error, QStringLiteral("Cannot export the grid to ") + path + QStringLiteral(": ") + reason);
        return false;
    }
    // A document for the user: readable by others, as the files of their other programs are.
    constexpr QFileDevice::Permissions kDocumentPermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                              | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    return WriteFileAtomically(path, *bytes, kDocumentPermissions, error);
}

bool ExportGrid(const TGridExportTable& grid, const QString& path, QString* error)
{
    const std::optional<TGridExportFormat> format = GridExportFormatOfFile(path);
    if (!format) {
        SetError(error, QStringLiteral("Cannot export the grid to ") + path
                            + QStringLiteral(": the name ends in none of .xls, .ods, .txt, .html, .htm, .rtf"));
        return false;
    }
    return ExportGrid(grid, *format, path, error);
}
