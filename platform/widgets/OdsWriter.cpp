#include "platform/widgets/OdsWriter.h"

#include "platform/Numbers.h"
#include "platform/widgets/ExportPieces.h"
#include "platform/widgets/ExportText.h"
#include "platform/widgets/GridExportTable.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <zip.h>

namespace {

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

// Whether a text is written as it is: printable ASCII characters other than
// markup ones, with every blank standing alone between two other characters,
// as most of a grid's dates and positions are.
bool IsPlainOdsText(QStringView text)
{
    const char16_t* const p = text.utf16();
    const qsizetype size = text.size();
    if (size > 0 && (p[0] == u' ' || p[size - 1] == u' '))
        return false;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = p[i];
        if (c == u' ') {
            if (p[i + 1] == u' ')  // not the last character: checked above
                return false;
        } else if (c < u'!' || c > u'~' || c == u'&' || c == u'<' || c == u'>') {
            return false;
        }
    }
    return true;
}

// A text as <text:p> paragraphs: a line end starts a new paragraph, a TAB is
// <text:tab/>, and of a run of blanks only a single blank between other
// characters is written as it is.
void AppendOdsParagraphs(std::string& out, QStringView text)
{
    out += "<text:p>";
    if (IsPlainOdsText(text)) {
        const qsizetype at = static_cast<qsizetype>(out.size());
        out.resize(out.size() + static_cast<size_t>(text.size()));
        char* const to = out.data() + at;
        const char16_t* const from = text.utf16();
        for (qsizetype i = 0; i < text.size(); ++i)
            to[i] = static_cast<char>(from[i]);
        out += "</text:p>";
        return;
    }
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

// The longest shown text of a number that OdsNumberText takes as it is: its
// value then lies far from the smallest doubles, which hold fewer digits.
constexpr qsizetype kOdsShownNumberMaxChars = 20;
// FloatToStr keeps this many significant digits.
constexpr int kOdsNumberDigits = 15;

// FloatToStr(number), taken from the cell's shown text where that already is
// it, which spares making the digits afresh for most cells of a grid. The
// shown text, blanks around it aside, is that text when it is in fixed
// notation as FloatToStr writes it (no leading zeros, no trailing zeros after
// a point, no "-" before a zero) with at most 15 significant digits, and reads
// as `number`: every double within half a unit of the 15th digit of such a
// text rounds back to it.
void OdsNumberText(QStringView shown, double number, TNumberChars& out)
{
    qsizetype first = 0;
    qsizetype last = shown.size();
    while (first < last && shown[first] == u' ')
        ++first;
    while (last > first && shown[last - 1] == u' ')
        --last;
    const qsizetype size = last - first;
    char chars[kOdsShownNumberMaxChars];
    bool plain = size > 0 && size <= kOdsShownNumberMaxChars;
    for (qsizetype i = 0; plain && i < size; ++i) {
        const char16_t c = shown[first + i].unicode();
        plain = c < 0x80;
        chars[i] = static_cast<char>(c);
    }
    if (plain) {
        const char* p = chars;
        const char* const end = chars + size;
        if (*p == '-')
            ++p;
        const char* const integer = p;
        while (p < end && *p >= '0' && *p <= '9')
            ++p;
        const char* const integerEnd = p;
        const char* fractionEnd = p;
        if (p < end && *p == '.') {
            ++p;
            while (p < end && *p >= '0' && *p <= '9')
                ++p;
            fractionEnd = p;
            // "1." and "1.50" are not as FloatToStr writes them.
            plain = fractionEnd > integerEnd + 1 && fractionEnd[-1] != '0';
        }
        plain = plain && p == end && integerEnd > integer && (*integer != '0' || integerEnd == integer + 1);
        // Significant digits: from the first digit other than 0 to the last.
        int digits = 0;
        bool nonZero = false;
        int zerosAfter = 0;
        for (const char* q = integer; plain && q < end; ++q) {
            if (*q == '.')
                continue;
            if (*q != '0') {
                digits += zerosAfter + 1;
                zerosAfter = 0;
                nonZero = true;
            } else if (nonZero) {
                ++zerosAfter;
            }
        }
        // "-0" and "-0.0" read as 0, which FloatToStr writes as "0".
        plain = plain && digits <= kOdsNumberDigits && (nonZero || chars[0] != '-');
        double read = 0;
        if (plain) {
            const std::from_chars_result result = std::from_chars(chars, end, read, std::chars_format::fixed);
            plain = result.ec == std::errc() && result.ptr == end && read == number;
        }
        if (plain) {
            out.clear();
            out.append(chars, size);
            return;
        }
    }
    FloatToStr(number, out);
}

void AppendOdsCell(std::string& out, QStringView text, bool isNumber = false, double number = 0.0)
{
    if (isNumber) {
        TNumberChars value;
        OdsNumberText(text, number, value);
        out += "<table:table-cell office:value-type=\"float\" office:value=\"";
        out.append(value.constData(), value.size());
        out += "\"><text:p>";
        out.append(value.constData(), value.size());
        out += "</text:p></table:table-cell>";
    } else if (text.isEmpty()) {
        out += "<table:table-cell/>";
    } else {
        out += "<table:table-cell office:value-type=\"string\">";
        AppendOdsParagraphs(out, text);
        out += "</table:table-cell>";
    }
}

// The content as pieces: the grid's rows between the head (with the title
// lines and the titles) and the tail. `grid` and `titleLines` must outlive
// the pieces.
TExportPieces OdsContent(const TGridExportTable& grid, const QStringList& titleLines)
{
    TExportPieces form;
    form.rows = grid.RowCount();
    form.head = [&grid, &titleLines](std::string& out) {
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
        for (const QString& line : titleLines) {
            out += "<table:table-row>";
            AppendOdsCell(out, line);
            out += "</table:table-row>\n";
        }
        out += "<table:table-row>";
        for (const QString& title : grid.titles)
            AppendOdsCell(out, title);
        out += "</table:table-row>\n";
    };
    form.row = [&grid](std::string& out, int row) {
        out += "<table:table-row>";
        for (int column = 0; column < grid.ColumnCount(); ++column)
            AppendOdsCell(out, grid.Text(row, column), grid.IsNumber(row, column), grid.Number(row, column));
        out += "</table:table-row>\n";
    };
    form.tail = [](std::string& out) {
        out += "</table:table></office:spreadsheet></office:body></office:document-content>\n";
    };
    return form;
}

// The bytes of a form made piece by piece, counted without keeping them.
zip_uint64_t FormSize(const TExportPieces& pieces)
{
    zip_uint64_t size = 0;
    std::string piece;
    TExportPieceCursor cursor(pieces);
    while (cursor.Next(piece)) {
        size += piece.size();
        piece.clear();
    }
    return size;
}

// A zip source that makes a form's pieces as the archive reads them, through
// a chunk of bounded size. Its size is counted beforehand: the archive writes
// an entry of unknown size in another layout.
class TPiecesSource {
public:
    explicit TPiecesSource(const TExportPieces& pieces) : pieces_(pieces), size_(FormSize(pieces))
    {
        zip_error_init(&error_);
    }
    ~TPiecesSource() { zip_error_fini(&error_); }
    TPiecesSource(const TPiecesSource&) = delete;
    TPiecesSource& operator=(const TPiecesSource&) = delete;

    static zip_int64_t Callback(void* self, void* data, zip_uint64_t length, zip_source_cmd_t command)
    {
        return static_cast<TPiecesSource*>(self)->Serve(data, length, command);
    }

private:
    zip_int64_t Serve(void* data, zip_uint64_t length, zip_source_cmd_t command)
    {
        switch (command) {
        case ZIP_SOURCE_OPEN:
            cursor_.emplace(pieces_);
            chunk_.clear();
            chunk_.reserve(kExportChunkBytes + kExportChunkBytes / 4);
            taken_ = 0;
            return 0;
        case ZIP_SOURCE_READ: return Read(static_cast<char*>(data), length);
        case ZIP_SOURCE_CLOSE:
            cursor_.reset();
            std::string().swap(chunk_);
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* stat = static_cast<zip_stat_t*>(data);
            zip_stat_init(stat);
            stat->size = size_;
            stat->mtime = std::time(nullptr);
            stat->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR: return zip_error_to_data(&error_, data, length);
        case ZIP_SOURCE_FREE: return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                  ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default: zip_error_set(&error_, ZIP_ER_OPNOTSUPP, 0); return -1;
        }
    }

    zip_int64_t Read(char* data, zip_uint64_t length)
    {
        if (!cursor_) {
            zip_error_set(&error_, ZIP_ER_INTERNAL, 0);
            return -1;
        }
        zip_uint64_t done = 0;
        while (done < length) {
            if (taken_ == chunk_.size()) {
                chunk_.clear();
                taken_ = 0;
                while (chunk_.size() < kExportChunkBytes && cursor_->Next(chunk_)) {
                }
                if (chunk_.empty())
                    break;
            }
            const size_t n = static_cast<size_t>(std::min<zip_uint64_t>(length - done, chunk_.size() - taken_));
            std::memcpy(data + done, chunk_.data() + taken_, n);
            taken_ += n;
            done += n;
        }
        return static_cast<zip_int64_t>(done);
    }

    const TExportPieces& pieces_;
    const zip_uint64_t size_;
    std::optional<TExportPieceCursor> cursor_;
    std::string chunk_;
    size_t taken_ = 0;
    zip_error_t error_;
};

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
        return Add(name, data.constData(), static_cast<size_t>(data.size()), compress);
    }
    // The source must live until Finish().
    bool Add(const char* name, TPiecesSource& source, bool compress)
    {
        return Add(name, zip_source_function(archive_, &TPiecesSource::Callback, &source), compress);
    }
    bool Add(const char* name, const char* data, size_t size, bool compress)
    {
        return Add(name, zip_source_buffer(archive_, data, static_cast<zip_uint64_t>(size), 0), compress);
    }
    bool Add(const char* name, zip_source_t* entry, bool compress)
    {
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

void SetOdsError(QString* error, const QString& text)
{
    if (error != nullptr)
        *error = text;
}

}  // namespace

std::optional<QByteArray> GridToOdsDocument(const TGridExportTable& grid, QString* error,
                                            const QStringList& titleLines)
{
    // The content's source must outlive the archive, which reads it when it
    // is closed.
    const QByteArray mimeType(kOdsMimeType);
    const TExportPieces contentPieces = OdsContent(grid, titleLines);
    TPiecesSource content(contentPieces);
    ZipInMemory zip;
    if (!zip.IsOpen()) {
        SetOdsError(error, QStringLiteral("cannot start a zip archive in memory"));
        return std::nullopt;
    }
    // The mime type comes first and uncompressed, so that programs can tell
    // the file's kind from its first bytes.
    if (!zip.Add("mimetype", mimeType, false) || !zip.Add("content.xml", content, true)
        || !zip.Add("META-INF/manifest.xml", OdsManifest(), true)) {
        SetOdsError(error, QStringLiteral("cannot add to the zip archive: ") + zip.Error());
        return std::nullopt;
    }
    std::optional<QByteArray> bytes = zip.Finish();
    if (!bytes)
        SetOdsError(error, QStringLiteral("cannot write the zip archive: ") + zip.Error());
    return bytes;
}
