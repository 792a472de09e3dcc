#include "platform/widgets/ExportPieces.h"

#include "platform/SafeFile.h"

bool TExportPieceCursor::Next(std::string& out)
{
    if (next_ < 0) {
        if (pieces_.head)
            pieces_.head(out);
    } else if (next_ < pieces_.rows) {
        pieces_.row(out, next_);
    } else if (next_ == pieces_.rows) {
        if (pieces_.tail)
            pieces_.tail(out);
    } else {
        return false;
    }
    ++next_;
    return true;
}

QByteArray MakeWholeForm(const TExportPieces& pieces)
{
    std::string whole;
    TExportPieceCursor cursor(pieces);
    while (cursor.Next(whole)) {
    }
    return QByteArray(whole.data(), static_cast<qsizetype>(whole.size()));
}

bool WriteForm(const TExportPieces& pieces, TAtomicFileWriter& file)
{
    // A piece is a row at most, far below the chunk: the buffer is reserved
    // once with room for one beyond the chunk.
    std::string chunk;
    chunk.reserve(kExportChunkBytes + kExportChunkBytes / 4);
    TExportPieceCursor cursor(pieces);
    while (cursor.Next(chunk)) {
        if (chunk.size() >= kExportChunkBytes) {
            if (!file.Write(chunk.data(), chunk.size()))
                return false;
            chunk.clear();
        }
    }
    return file.Write(chunk.data(), chunk.size()) && file.Commit();
}
