#pragma once
// An export form made piece by piece (its head, each row, its tail), so that
// it can be written to its file, or read by the zip archive, through a buffer
// of bounded size: a form of tens of megabytes never lies whole in memory.

#include <QByteArray>

#include <cstddef>
#include <functional>
#include <string>

class TAtomicFileWriter;

// The pieces are handed on once this many bytes are gathered: few writes to
// the file, and a buffer the heap gives from memory the process has already
// used (a fresh megabyte took hundreds of page faults on a first export).
constexpr std::size_t kExportChunkBytes = std::size_t{64} << 10;

struct TExportPieces {
    std::function<void(std::string& out)> head;
    int rows = 0;
    std::function<void(std::string& out, int row)> row;
    std::function<void(std::string& out)> tail;
};

// Walks the pieces of a form in order.
class TExportPieceCursor {
public:
    explicit TExportPieceCursor(const TExportPieces& pieces) : pieces_(pieces) {}
    // Appends the next piece to `out`; false when every piece was made.
    bool Next(std::string& out);

private:
    const TExportPieces& pieces_;
    int next_ = -1;  // -1 the head, 0 .. rows - 1 a row, rows the tail
};

// The whole form in memory, for callers that hand it on as it is.
QByteArray MakeWholeForm(const TExportPieces& pieces);

// Writes the form to `file` in chunks of about kExportChunkBytes and commits
// it; false, with the file's error, when a write fails.
bool WriteForm(const TExportPieces& pieces, TAtomicFileWriter& file);
