#pragma once
// Reading a history's full records ahead of its interpretation: the parts
// each record takes from its own text alone (ReadFullRecordOwnParts), and
// the points of each packed line (ReadPackedLine), are read on helper
// threads, block by block, while the interpretation completes the lines in
// order on its own thread. The interpretation never waits:
// it reads a block nobody has begun itself, and a line of a block a helper
// is still reading. With no helpers it reads every block itself, as it
// reaches it.

#include "core/base/HelperThreads.h"
#include "core/history/PackedEvents.h"
#include "core/records/DeviceRecordParser.h"

#include <QStringList>
#include <QStringView>
#include <atomic>
#include <memory>
#include <optional>
#include <span>
#include <variant>
#include <vector>

// A packed line as read ahead: ReadPackedLine's result and points.
struct TPackedLineAhead {
    TPackedResult read = TPackedResult::Untouched;
    TPackedLine line;
};

// A line as read ahead: a full record's own parts, or a packed line's points.
using TLineAhead = std::variant<TFullRecordOwnParts, TPackedLineAhead>;

class TRecordReadAhead {
public:
    // Lets up to `helpers` of the process's helper threads read `lines`
    // ahead (0 for none; none while another read-ahead has them), packed
    // lines with `profile`. Both, and the texts the lines view, must outlive
    // this and stay unchanged.
    // `texts` says which texts of a full record are made.
    TRecordReadAhead(std::span<const QStringView> lines, const TUserInfo& profile, int helpers,
                     TOwnPartTexts texts = TOwnPartTexts::All);
    TRecordReadAhead(const QStringList& lines, const TUserInfo& profile, int helpers,
                     TOwnPartTexts texts = TOwnPartTexts::All);
    // Returns once no helper reads for this any more.
    ~TRecordReadAhead();
    TRecordReadAhead(const TRecordReadAhead&) = delete;
    TRecordReadAhead& operator=(const TRecordReadAhead&) = delete;

    // Line `line` as read, valid until the next call. Lines are taken in
    // rising order (any may be skipped): the blocks before the line's are
    // freed once read.
    TLineAhead& TakeLine(qsizetype line);
    // The own parts of full record `line`, as TakeLine gives them.
    TFullRecordOwnParts& Take(qsizetype line) { return std::get<TFullRecordOwnParts>(TakeLine(line)); }

    // The helpers worth asking for a history of `lines` lines.
    static int HelpersFor(qsizetype lines);

private:
    // Over `listViews` when it holds any, else over `lines`.
    TRecordReadAhead(std::vector<QStringView>&& listViews, std::span<const QStringView> lines,
                     const TUserInfo& profile, int helpers, TOwnPartTexts texts);
    void Help();
    void ReadBlock(qsizetype block);
    void FreeBlocksBefore(qsizetype block);
    void ReadLine(qsizetype line, TLineAhead& read, const TFullRecordOwnParts* before) const;

    std::vector<QStringView> listViews_;  // views of a list given as one
    std::span<const QStringView> lines_;
    const TUserInfo& profile_;
    TOwnPartTexts texts_;
    qsizetype blockCount_;
    std::vector<std::unique_ptr<TLineAhead[]>> blocks_;
    // Per block: 0 not begun, 1 being read, 2 read.
    std::unique_ptr<std::atomic<int>[]> states_;
    std::atomic<qsizetype> next_{0};
    // The block the interpretation takes lines of; the helpers keep within
    // a few blocks of it. An int, which a helper sleeps on itself, so that
    // one can be woken alone (a wider one is waited on through a shared
    // stand-in that wakes every sleeper); helpers are used only for
    // histories of fewer blocks than an int holds.
    std::atomic<int> taken_{0};
    qsizetype freed_ = 0;   // blocks before it are freed or were never read
    qsizetype ready_ = -1;  // the block last taken, read
    qsizetype woken_ = 0;   // the block taken when the helpers were last woken
    TLineAhead scratch_;  // a line read here while a helper reads its block
    std::optional<THelperJob> helpers_;  // last: the helpers stop before the blocks go
};
