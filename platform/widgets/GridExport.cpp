/*
 * Reads a model or table view into a TGridExportTable, which holds column titles and packed cells,
 * each with its text and, when typed, a number. It then writes that table as TAB-separated text,
 * HTML, RTF, a bare BIFF2 .xls stream or .ods. Every form but .ods is a TExportPieces: a head, one
 * piece per grid row and a tail. MakeWholeForm gathers these in memory, and WriteForm streams them
 * in chunks to a TAtomicFileWriter. The pieces' lambdas hold references to the grid (and, for RTF,
 * to its row definition), so both must outlive the pieces.
 */
#include "platform/widgets/GridExport.h"

#include "platform/CodePage1251.h"
#include "platform/Numbers.h"
#include "platform/SafeFile.h"
#include "platform/widgets/ExportPieces.h"
#include "platform/widgets/ExportText.h"
#include "platform/widgets/MemTableModel.h"
#include "platform/widgets/OdsWriter.h"

#include <QAbstractProxyModel>
#include <QFileInfo>
#include <QHeaderView>
#include <QTableView>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace {

// ---- reading ---------------------------------------------------------------

int ResolveNumberRole(const QAbstractItemModel& model, int numberRole)
{
    // A role given explicitly is used as it is. kGridNumberRoleAuto walks down the chain of
    // proxies to the innermost source model and picks MemTableModel::SortRole when that source is
    // a MemTableModel, otherwise DisplayRole.
    if (numberRole != kGridNumberRoleAuto)
        return numberRole;
    const QAbstractItemModel* source = &model;
    // A proxy without a source model ends the walk at that proxy, which is not a MemTableModel, so
    // DisplayRole is chosen.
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
    // Only the variant's stored type counts, not its text: a QString holding "12" is not a number
    // here, so such a cell is exported as text.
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

void AppendHtmlEscaped(std::string& out, QStringView text)
{
    // Escapes the five markup characters and turns each line end into one <br>, with CR LF counted
    // once. Every other code point is written as UTF-8, and a forbidden control character becomes
    // U+FFFD.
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
void AppendTextField(std::string& out, QStringView text)
{
    // The whole text is scanned first because the opening quote must come before its first
    // character.
    const bool quote = std::any_of(text.begin(), text.end(), [](QChar c) {
        return c == u'\t' || c == u'\n' || c == u'\r' || c == u'"';
    });
    if (quote)
        out += '"';
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    for (; p < end; ++p) {
        char32_t c = *p;
        // Surrogate pairs are joined as in ForEachCharacter, but line ends are not treated apart:
        // CR and LF are written as they are, inside the quotes.
        if (QChar::isHighSurrogate(c) && p + 1 < end && QChar::isLowSurrogate(p[1])) {
            c = QChar::surrogateToUcs4(static_cast<char16_t>(c), p[1]);
            ++p;
        } else if (QChar::isSurrogate(c)) {
            c = kReplacementCharacter;
        } else if (c == U'"') {
            // This is the doubled quote, so a"b is written as "a""b" with the outer quotes.
            out += '"';
        }
        AppendUtf8(out, c);
    }
    if (quote)
        out += '"';
}

// Every line, the titles' line included, ends in CR LF. The form has no tail, so the last row's CR
// LF ends the file.
constexpr char kTextLineEnd[] = "\r\n";

// ---- .rtf ------------------------------------------------------------------

// Twips per character of a column's widest text, and the column's bounds.
constexpr int kRtfTwipsPerCharacter = 120;
constexpr int kRtfMinColumnTwips = 700;
constexpr int kRtfMaxColumnTwips = 4500;
// The padding is added once to each column. A widest text of 10 characters gives 10 * 120 + 240 =
// 1440 twips, which lies within the 700..4500 bounds.
constexpr int kRtfCellPaddingTwips = 240;

void AppendRtfUnicode(std::string& out, char16_t unit)
{
    // \uN takes a signed 16-bit number; "?" is what readers without Unicode
    // show instead (one character, \uc1).
    out += "\\u";
    out += std::to_string(static_cast<int>(static_cast<std::int16_t>(unit)));
    out += '?';
}

void AppendRtfEscaped(std::string& out, QStringView text)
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
                // Line ends never reach this callback, so this branch takes every control
                // character but TAB.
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

// Every cell gets single 10-twip borders on all four sides. \cellx gives each cell's right edge
// from the row's left, so the widths are summed: widths of 1000 and 1500 give \cellx1000 and
// \cellx2500.
std::string RtfRowDefinition(const std::vector<int>& columnTwips)
{
    std::string row = "\\trowd\\trgaph60\\trleft0";
    int right = 0;
    for (int width : columnTwips) {
        right += width;
        row += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10"
               "\\clbrdrb\\brdrs\\brdrw10\\clbrdrr\\brdrs\\brdrw10\\cellx";
        row += std::to_string(right);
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
// This value goes into the CODEPAGE record; the LABEL texts are the bytes EncodeCp1251 gives.
constexpr quint16 kWindows1251 = 1251;
// Cell attributes of LABEL and NUMBER: three bytes, all zero for a plain cell.
constexpr int kBiffCellAttributeBytes = 3;
// A LABEL's length is one byte: longer texts are cut to this many bytes.
constexpr int kBiffMaxLabelBytes = 255;
// Row and column indexes are 16 bits; spreadsheet programs read at most this
// many rows and columns from such a stream.
constexpr int kBiffMaxRows = 65536;
constexpr int kBiffMaxColumns = 256;

// Low byte first, as every field of these records is little-endian.
void AppendUInt16(std::string& out, quint16 value)
{
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}

// `length` counts only the data after this four-byte header. It is cut to 16 bits, and the longest
// record here, a LABEL of 263 bytes, stays well within that.
void AppendBiffRecordHeader(std::string& out, quint16 type, int length)
{
    AppendUInt16(out, type);
    AppendUInt16(out, static_cast<quint16>(length));
}

void AppendBiffCellStart(std::string& out, quint16 type, int length, int row, int column)
{
    // After the header come the row, the column and three zero attribute bytes. That is why every
    // cell record's length begins with 2 + 2 + 3.
    AppendBiffRecordHeader(out, type, length);
    AppendUInt16(out, static_cast<quint16>(row));
    AppendUInt16(out, static_cast<quint16>(column));
    out.append(static_cast<size_t>(kBiffCellAttributeBytes), '\0');
}

void AppendBiffLabel(std::string& out, int row, int column, QStringView text)
{
    // The text is encoded before it is cut, so the 255-byte limit counts encoded bytes, not
    // characters.
    QByteArray bytes = EncodeCp1251(text.toString());
    if (bytes.size() > kBiffMaxLabelBytes)
        bytes.truncate(kBiffMaxLabelBytes);
    // The length covers row, column, attributes, the length byte and the text: a 10-byte text
    // gives 2 + 2 + 3 + 1 + 10 = 18.
    AppendBiffCellStart(out, kBiffLabel, 2 + 2 + kBiffCellAttributeBytes + 1 + static_cast<int>(bytes.size()),
                        row, column);
    // This fits in one byte because the text was cut to at most 255 bytes.
    out += static_cast<char>(bytes.size());
    out.append(bytes.constData(), static_cast<size_t>(bytes.size()));
}

void AppendBiffNumber(std::string& out, int row, int column, double value)
{
    AppendBiffCellStart(out, kBiffNumber, 2 + 2 + kBiffCellAttributeBytes + 8, row, column);
    // The double's own eight bytes are copied out through memcpy and then written low byte first.
    quint64 bits = 0;
    static_assert(sizeof(bits) == sizeof(value));
    std::memcpy(&bits, &value, sizeof(bits));
    for (int i = 0; i < 8; ++i)
        out += static_cast<char>((bits >> (8 * i)) & 0xFF);
}

void SetError(QString* error, const QString& text)
{
    // A null `error` means the caller wants no reason; the text is then dropped.
    if (error != nullptr)
        *error = text;
}

}  // namespace

// ---- reading ---------------------------------------------------------------

TGridExportTable ReadGridForExport(const QAbstractItemModel& model, const std::vector<int>& columns,
                                   int numberRole)
{
    // Titles come from the horizontal header of each chosen column, in the order given. Cells are
    // appended row by row, one per entry of `columns`, into a single packed store.
    TGridExportTable grid;
    const int role = ResolveNumberRole(model, numberRole);
    for (int column : columns)
        grid.titles.append(model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
    const int rows = model.rowCount();
    // The cell count rows * columns is computed in size_t, so it cannot overflow int.
    auto cells = std::make_shared<TPackedGridCells>(static_cast<size_t>(rows) * columns.size());
    const auto* tableModel = qobject_cast<const MemTableModel*>(&model);
    // The direct path is taken only when `model` itself is a MemTableModel and the role resolved
    // to its SortRole. A MemTableModel behind a proxy is read through data() below, since the
    // proxy may reorder or filter rows.
    if (tableModel != nullptr && role == MemTableModel::SortRole) {
        // The model's own table read directly: the same texts and typed
        // values its data() gives, without two variants for each cell.
        std::vector<const TField*> fields;
        for (int column : columns)
            fields.push_back(tableModel->ColumnField(column));
        const MemTable* table = tableModel->Table();
        for (int row = 0; row < rows; ++row) {
            for (const TField* field : fields) {
                // A column with no field is exported as an empty text cell.
                if (field == nullptr) {
                    cells->Append(QStringView(), false, 0.0);
                    continue;
                }
                const TFieldValue value = table->Value(row, field->Index());
                const QString text = field->DisplayText(value);
                double number = 0.0;
                // A cell counts as a number only when its value sorts as one and its shown text
                // parses back. The exported number is thus the one parsed from what the user sees.
                const bool isNumber = MemTableModel::SortsAsNumber(value) && TryStrToFloat(text, number);
                cells->Append(text, isNumber, number);
            }
        }
        grid.packed = std::move(cells);
        return grid;
    }
    for (int row = 0; row < rows; ++row) {
        for (int column : columns) {
            const QModelIndex index = model.index(row, column);
            const QVariant shown = model.data(index, Qt::DisplayRole);
            const QString text = shown.toString();
            // With DisplayRole the shown variant is tested directly, which saves a second data()
            // call. Otherwise the number role decides the type, but the number is still parsed
            // from the shown text; if that parse fails, the cell stays text.
            const bool typedNumber = role == Qt::DisplayRole ? HoldsNumber(shown)
                                                             : HoldsNumber(model.data(index, role));
            double number = 0.0;
            const bool isNumber = typedNumber && TryStrToFloat(text, number);
            cells->Append(text, isNumber, number);
        }
    }
    grid.packed = std::move(cells);
    return grid;
}

TGridExportTable ReadGridForExport(const QTableView& view, int numberRole)
{
    const QAbstractItemModel* model = view.model();
    // A view without a model gives an empty table, with no titles and no cells.
    if (model == nullptr)
        return TGridExportTable();
    const QHeaderView* header = view.horizontalHeader();
    std::vector<int> columns;
    // Columns follow their visual order, as the user arranged them in the header. A hidden column
    // or a negative logical index is skipped.
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (logical >= 0 && !view.isColumnHidden(logical))
            columns.push_back(logical);
    }
    return ReadGridForExport(*model, columns, numberRole);
}

std::optional<TGridExportFormat> GridExportFormatOfFile(const QString& path)
{
    // The extension is compared in lower case, so "A.XLS" gives Xls. An unknown or missing
    // extension gives nullopt.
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

namespace {

TExportPieces TextPieces(const TGridExportTable& grid)
{
    // Fields are separated by TAB and quoted by AppendTextField when needed. The head is the title
    // line, and there is no tail.
    TExportPieces form;
    form.rows = grid.RowCount();
    form.head = [&grid](std::string& out) {
        for (int column = 0; column < grid.ColumnCount(); ++column) {
            if (column > 0)
                out += '\t';
            AppendTextField(out, grid.titles[column]);
        }
        out += kTextLineEnd;
    };
    form.row = [&grid](std::string& out, int row) {
        for (int column = 0; column < grid.ColumnCount(); ++column) {
            if (column > 0)
                out += '\t';
            AppendTextField(out, grid.Text(row, column));
        }
        out += kTextLineEnd;
    };
    return form;
}

TExportPieces HtmlPieces(const TGridExportTable& grid)
{
    TExportPieces form;
    // The number of row pieces equals the grid's row count; the header row is part of the head.
    form.rows = grid.RowCount();
    // One line per table row, the table's start on a line of its own: callers
    // insert a title line before it.
    form.head = [&grid](std::string& out) {
        out += "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title></title>\n</head>\n<body>\n"
               "<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\n<tr>";
        for (const QString& title : grid.titles) {
            out += "<th>";
            AppendHtmlEscaped(out, title);
            out += "</th>";
        }
        out += "</tr>\n";
    };
    form.row = [&grid](std::string& out, int row) {
        out += "<tr>";
        for (int column = 0; column < grid.ColumnCount(); ++column) {
            // A cell read as a number is right-aligned, but its content is still the shown text,
            // not the parsed number.
            out += grid.IsNumber(row, column) ? "<td align=\"right\">" : "<td>";
            AppendHtmlEscaped(out, grid.Text(row, column));
            out += "</td>";
        }
        out += "</tr>\n";
    };
    form.tail = [](std::string& out) { out += "</table>\n</body>\n</html>\n"; };
    return form;
}

// Every row of the .rtf form starts with the same definition of its cells.
std::string RtfRowDefinition(const TGridExportTable& grid)
{
    // A column's width follows its longest text in UTF-16 units, its title included. So the whole
    // grid is read once here, before any piece is made.
    std::vector<int> widths(static_cast<size_t>(grid.ColumnCount()), 0);
    for (int column = 0; column < grid.ColumnCount(); ++column) {
        qsizetype longest = grid.titles[column].size();
        for (int row = 0; row < grid.RowCount(); ++row)
            longest = std::max(longest, grid.Text(row, column).size());
        // A longest text of 50 gives 50 * 120 + 240 = 6240, which is clamped to 4500. An empty
        // column gives 240, which is raised to 700.
        const qsizetype twips = longest * kRtfTwipsPerCharacter + kRtfCellPaddingTwips;
        widths[static_cast<size_t>(column)] =
            static_cast<int>(std::clamp<qsizetype>(twips, kRtfMinColumnTwips, kRtfMaxColumnTwips));
    }
    return RtfRowDefinition(widths);
}

// `rowDefinition` must outlive the pieces.
TExportPieces RtfPieces(const TGridExportTable& grid, const std::string& rowDefinition)
{
    TExportPieces form;
    form.rows = grid.RowCount();
    form.head = [&grid, &rowDefinition](std::string& out) {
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
    };
    form.row = [&grid, &rowDefinition](std::string& out, int row) {
        out += rowDefinition;
        for (int column = 0; column < grid.ColumnCount(); ++column) {
            // Number cells are right-aligned (\qr) and the others left-aligned (\ql). The title
            // cells in the head are bold and left-aligned.
            out += grid.IsNumber(row, column) ? "\\pard\\intbl\\qr " : "\\pard\\intbl\\ql ";
            AppendRtfEscaped(out, grid.Text(row, column));
            out += "\\cell\n";
        }
        out += "\\row\n";
    };
    // A plain paragraph after the last \row ends the table before the document's group closes.
    form.tail = [](std::string& out) { out += "\\pard\\par\n}\n"; };
    return form;
}

// Whether the .xls form can hold the grid; `error` says why not.
bool FitsXls(const TGridExportTable& grid, QString* error)
{
    // The titles take row 0, so the grid fits only while RowCount() + 1 <= 65536, which allows at
    // most 65535 data rows.
    if (grid.RowCount() + 1 > kBiffMaxRows) {
        SetError(error, QStringLiteral("the .xls form holds at most %1 rows with the titles; the grid has %2")
                            .arg(kBiffMaxRows)
                            .arg(grid.RowCount() + 1));
        return false;
    }
    if (grid.ColumnCount() > kBiffMaxColumns) {
        SetError(error, QStringLiteral("the .xls form holds at most %1 columns; the grid has %2")
                            .arg(kBiffMaxColumns)
                            .arg(grid.ColumnCount()));
        return false;
    }
    return true;
}

TExportPieces XlsPieces(const TGridExportTable& grid)
{
    TExportPieces form;
    form.rows = grid.RowCount();
    // The head holds BOF for a BIFF2 worksheet, then CODEPAGE, then the titles as LABELs in row 0.
    // An empty title writes no record.
    form.head = [&grid](std::string& out) {
        AppendBiffRecordHeader(out, kBiffBof, 4);
        AppendUInt16(out, kBiff2Version);
        AppendUInt16(out, kBiffWorksheet);
        AppendBiffRecordHeader(out, kBiffCodePage, 2);
        AppendUInt16(out, kWindows1251);
        for (int column = 0; column < grid.ColumnCount(); ++column) {
            if (!grid.titles[column].isEmpty())
                AppendBiffLabel(out, 0, column, grid.titles[column]);
        }
    };
    // Grid row r becomes sheet row r + 1, below the titles. A number cell always writes a NUMBER
    // record, while an empty text cell writes nothing.
    form.row = [&grid](std::string& out, int row) {
        for (int column = 0; column < grid.ColumnCount(); ++column) {
            if (grid.IsNumber(row, column)) {
                AppendBiffNumber(out, row + 1, column, grid.Number(row, column));
            } else {
                const QStringView text = grid.Text(row, column);
                if (!text.isEmpty())
                    AppendBiffLabel(out, row + 1, column, text);
            }
        }
    };
    // EOF carries no data, so its length is 0.
    form.tail = [](std::string& out) { AppendBiffRecordHeader(out, kBiffEof, 0); };
    return form;
}

}  // namespace

QByteArray GridToText(const TGridExportTable& grid)
{
    return MakeWholeForm(TextPieces(grid));
}

QByteArray GridToHtml(const TGridExportTable& grid)
{
    return MakeWholeForm(HtmlPieces(grid));
}

QByteArray GridToRtf(const TGridExportTable& grid)
{
    // The row definition is a local here, so it outlives the pieces that MakeWholeForm uses before
    // returning.
    const std::string rowDefinition = RtfRowDefinition(grid);
    return MakeWholeForm(RtfPieces(grid, rowDefinition));
}

std::optional<QByteArray> GridToXls(const TGridExportTable& grid, QString* error)
{
    // The limits are checked before any byte is made, and the reason is left in `error`.
    if (!FitsXls(grid, error))
        return std::nullopt;
    return MakeWholeForm(XlsPieces(grid));
}

std::optional<QByteArray> GridToOds(const TGridExportTable& grid, QString* error, const QStringList& titleLines)
{
    // Only this call passes `titleLines` to the .ods writer; the .ods path of ExportGrid passes
    // none.
    return GridToOdsDocument(grid, error, titleLines);
}

// ---- files -------------------------------------------------------------------

bool ExportGrid(const TGridExportTable& grid, TGridExportFormat format, const QString& path, QString* error)
{
    // Failures found before writing are reported as "Cannot export the grid to <path>: <reason>".
    // A failure while writing reports the writer's own error, without that prefix.
    const auto failed = [&](const QString& reason) {
        SetError(error, QStringLiteral("Cannot export the grid to ") + path + QStringLiteral(": ") + reason);
        return false;
    };
    QString reason;
    // The .xls limits are checked before the writer is made, so a grid too large for .xls opens no
    // writer.
    if (format == TGridExportFormat::Xls && !FitsXls(grid, &reason))
        return failed(reason);
    // The .ods archive is made in memory (a fraction of its content's size);
    // the other forms go to the file as they are made.
    std::optional<QByteArray> archive;
    // The .ods archive is likewise built before the writer, so its failure also opens no writer.
    if (format == TGridExportFormat::Ods) {
        archive = GridToOdsDocument(grid, &reason);
        if (!archive)
            return failed(reason);
    }
    // A document for the user: readable by others, as the files of their other programs are.
    constexpr QFileDevice::Permissions kDocumentPermissions = QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                              | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    TAtomicFileWriter file(path, kDocumentPermissions);
    bool written = false;
    switch (format) {
    case TGridExportFormat::Xls: written = WriteForm(XlsPieces(grid), file); break;
    case TGridExportFormat::Text: written = WriteForm(TextPieces(grid), file); break;
    case TGridExportFormat::Html: written = WriteForm(HtmlPieces(grid), file); break;
    case TGridExportFormat::Rtf: {
        // The definition lives in this case's scope, beyond WriteForm's last use of the pieces
        // that refer to it.
        const std::string rowDefinition = RtfRowDefinition(grid);
        written = WriteForm(RtfPieces(grid, rowDefinition), file);
        break;
    }
    case TGridExportFormat::Ods:
        // The archive goes to the file in one write. The streamed forms commit inside WriteForm,
        // and Commit is reached only after every write succeeded.
        written = file.Write(archive->constData(), static_cast<size_t>(archive->size())) && file.Commit();
        break;
    }
    // When a write or the commit fails, the reason is taken from the writer as it is.
    if (!written)
        SetError(error, file.Error());
    return written;
}

bool ExportGrid(const TGridExportTable& grid, const QString& path, QString* error)
{
    // The format comes from the extension alone, and the message lists every extension that
    // GridExportFormatOfFile accepts.
    const std::optional<TGridExportFormat> format = GridExportFormatOfFile(path);
    if (!format) {
        SetError(error, QStringLiteral("Cannot export the grid to ") + path
                            + QStringLiteral(": the name ends in none of .xls, .ods, .txt, .html, .htm, .rtf"));
        return false;
    }
    return ExportGrid(grid, *format, path, error);
}
