// The record parsers event for event over the refrigerated truck's three-day
// history and the inputs of the fuzzers' seeds and corpus, compared with the
// events stored in tests/core/data/record_events.txt: every field, texts and
// reasons included, reals to the last bit.
//
// The stored file: "start" lines give the events a replay starts from in
// full; "history" gives the record count, then one line per record with the
// hash of its whole event; each "input" line names a fuzz target and holds an
// input in base64, followed by one line per event of its replay: a label, the
// base ("+" the event before it, "0" a fresh event) and the fields that differ
// from the base, separated by TABs.
//
// HALVETORN_TEST_RECORD_EVENTS_CORPUS=<folder> writes the file afresh from
// the current parser: the seeds of fuzz/seeds/<target> and the inputs of
// <folder>/<target> (a fuzz corpus folder, such as build/fuzz/fuzz/corpus).
#include "core/history/PackedEvents.h"
#include "core/records/DeviceRecordBuilder.h"
#include "core/records/DeviceRecordParser.h"
#include "core/records/UserInfo.h"
#include "fuzz/FuzzSupport.h"
#include "tests/support/core/CarEventDump.h"
#include "tests/support/lib/TreePaths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <QTextStream>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace {

QString EventsFile()
{
    return SourcePath(u"tests/core/data/record_events.txt");
}

QString SeedsFolder()
{
    return SourcePath(u"fuzz/seeds");
}

constexpr int kHistoryDays = 3;
// The differing fields a failing event shows at most.
constexpr int kShownFields = 12;

QString StartName(size_t index)
{
    return QStringLiteral("previous%1").arg(index);
}

// What one input does to the parsers: the event it starts from (a previous
// event by index) and every event it gives, labelled.
struct TReplay {
    size_t start = 0;
    std::vector<std::pair<QString, TCarEvent>> steps;
};

QString AcceptedLabel(const char* name, bool accepted)
{
    return QLatin1String(name) + (accepted ? QStringLiteral(":1") : QStringLiteral(":0"));
}

// The calls of fuzz/<target>.cpp for one input.
TReplay Replay(const QString& target, const QByteArray& input,
               const std::vector<TCarEvent>& previousEvents)
{
    TReplay replay;
    if (input.isEmpty())
        return replay;
    const auto* data = reinterpret_cast<const std::uint8_t*>(input.constData());
    const std::size_t size = static_cast<std::size_t>(input.size());
    const std::uint8_t mode = data[0];
    const QString text = FuzzText(data + 1, size - 1, (mode & 0x01) != 0);

    if (target == QLatin1String("CarEventRecord")) {
        const bool strictDate = (mode & 0x02) != 0;
        const std::size_t pick = (mode >> 2) % FuzzProfiles().size();
        const TUserInfo& profile = FuzzProfiles()[pick];
        const TCarEvent& previous = previousEvents[pick];
        replay.start = pick;
        TCarEvent result = previous;
        result.string_index = 7;
        const bool accepted = ParseCarEventRecord(text, profile, previous, strictDate, result);
        replay.steps.emplace_back(AcceptedLabel("single", accepted), result);
        TCarEvent chained;
        TCarEvent last = previous;
        for (const QString& record : text.split(QStringLiteral("||"))) {
            ParseRecordByType(1, profile, record, chained, strictDate, last);
            replay.steps.emplace_back(QStringLiteral("chain"), chained);
        }
        replay.steps.emplace_back(QStringLiteral("last"), last);
    } else if (target == QLatin1String("ShortCarEventRecord")) {
        const TUserInfo& profile = FuzzProfiles()[(mode >> 2) % FuzzProfiles().size()];
        const int minParts = (mode & 0x02) ? kShortRecordMinParts : 1 + (mode >> 4);
        TCarEvent result = previousEvents.front();
        const bool accepted = ParseShortCarEventRecord(text, profile, minParts, result);
        replay.steps.emplace_back(AcceptedLabel("short", accepted), result);
    } else if (target == QLatin1String("UserInfoLine")) {
        const TUserInfo profile = ParseUserInfoLine(text);
        replay.start = data[0] % previousEvents.size();
        TCarEvent result;
        TCarEvent previous = previousEvents[replay.start];
        for (const QString& record : FuzzProfileRecords()) {
            const bool accepted = ParseCarEventRecord(record, profile, previous, true, result);
            if (accepted)
                previous = result;
            replay.steps.emplace_back(AcceptedLabel("profile", accepted), result);
        }
        TCarEvent shortRecord;
        const bool accepted = ParseShortCarEventRecord(ShortRecordBuilder().Text(), profile,
                                                       kShortRecordMinParts, shortRecord);
        replay.steps.emplace_back(AcceptedLabel("short", accepted), shortRecord);
    }
    return replay;
}

const QStringList& FuzzTargets()
{
    static const QStringList targets = {QStringLiteral("CarEventRecord"),
                                        QStringLiteral("ShortCarEventRecord"),
                                        QStringLiteral("UserInfoLine")};
    return targets;
}

struct THistory {
    TUserInfo profile;
    QStringList records;
};

const THistory& History()
{
    static const THistory h = [] {
        THistory h;
        h.profile = ParseUserInfoLine(ProfileLineBuilder::ReeferTruck().Text());
        h.records = ReeferTruckHistory(kHistoryDays);
        return h;
    }();
    return h;
}

// The history's events as ParseRecordByType leaves them, record by record.
std::vector<TCarEvent> HistoryEvents()
{
    const THistory& h = History();
    std::vector<TCarEvent> events;
    events.reserve(static_cast<size_t>(h.records.size()));
    TCarEvent result;
    TCarEvent previous;
    for (const QString& record : h.records) {
        ParseRecordByType(1, h.profile, record, result, true, previous);
        events.push_back(result);
    }
    return events;
}

// The stored expectations.
struct TStep {
    QString label;
    bool fromFresh = false;  // the fields are those changed from a fresh event
    QString fields;
};

struct TInput {
    QString target;
    QByteArray bytes;
    std::vector<TStep> steps;
};

struct TStoredEvents {
    std::map<QString, QString> starts;  // name -> fields against a fresh event
    QString historyHash;                // of the record texts, so a changed history is told apart
    QStringList historyEvents;
    std::vector<TInput> inputs;
};

QString HistoryRecordsHash()
{
    return TextHash(History().records.join(QStringLiteral("||")));
}

bool ReadStoredEvents(TStoredEvents& stored, QString& error)
{
    QFile file(EventsFile());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        error = file.errorString();
        return false;
    }
    int historyLeft = 0;
    int lineNumber = 0;
    while (!file.atEnd()) {
        QString line = QString::fromUtf8(file.readLine());
        if (line.endsWith(QLatin1Char('\n')))
            line.chop(1);
        ++lineNumber;
        if (line.startsWith(QLatin1Char('#')))
            continue;
        if (historyLeft > 0) {
            stored.historyEvents.append(line);
            --historyLeft;
            continue;
        }
        const QStringList words = line.split(QLatin1Char(' '));
        if (words.value(0) == QLatin1String("start") && words.size() >= 2) {
            const qsizetype fields = line.indexOf(QLatin1Char('\t'));
            stored.starts[words[1].section(QLatin1Char('\t'), 0, 0)] =
                fields < 0 ? QString() : line.mid(fields + 1);
        } else if (words.value(0) == QLatin1String("history") && words.size() == 3) {
            historyLeft = words[1].toInt();
            stored.historyHash = words[2];
        } else if (words.value(0) == QLatin1String("input") && words.size() == 3) {
            stored.inputs.push_back({words[1], QByteArray::fromBase64(words[2].toLatin1()), {}});
        } else if (const QStringList step = line.split(QLatin1Char('\t'));
                   !stored.inputs.empty() && step.size() >= 2) {
            stored.inputs.back().steps.push_back(
                {step[0], step[1] == QLatin1String("0"), line.section(QLatin1Char('\t'), 2)});
        } else {
            error = QStringLiteral("line %1 is not understood").arg(lineNumber);
            return false;
        }
    }
    return true;
}

// Every input of the seeds and of a corpus folder, by target, without repeats.
std::vector<std::pair<QString, QByteArray>> CorpusInputs(const QString& corpusFolder)
{
    std::vector<std::pair<QString, QByteArray>> inputs;
    for (const QString& target : FuzzTargets()) {
        std::set<QByteArray> bytes;
        for (const QString& folder : {SeedsFolder(), corpusFolder}) {
            const QDir dir(folder + QLatin1Char('/') + target);
            for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
                QFile file(dir.filePath(name));
                if (file.open(QIODevice::ReadOnly))
                    bytes.insert(file.readAll());
            }
        }
        for (const QByteArray& b : bytes)
            inputs.emplace_back(target, b);
    }
    return inputs;
}

void WriteStoredEvents(const QString& corpusFolder)
{
    QSaveFile file(EventsFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Text))
        << file.errorString().toStdString();
    QTextStream out(&file);
    out << "# Expected events of the record parsers; see tests/core/records/RecordParserEventsTest.cpp.\n";
    const std::vector<TCarEvent>& previousEvents = FuzzPreviousEvents();
    for (size_t i = 0; i < previousEvents.size(); ++i)
        out << "start " << StartName(i) << '\t' << CarEventLine(previousEvents[i]) << '\n';
    const std::vector<TCarEvent> history = HistoryEvents();
    out << "history " << history.size() << ' ' << HistoryRecordsHash() << '\n';
    for (const TCarEvent& e : history)
        out << TextHash(CarEventLine(e)) << '\n';
    for (const auto& [target, bytes] : CorpusInputs(corpusFolder)) {
        out << "input " << target << ' ' << QString::fromLatin1(bytes.toBase64()) << '\n';
        const TReplay replay = Replay(target, bytes, previousEvents);
        TCarEvent before = previousEvents[replay.start];
        for (const auto& [label, event] : replay.steps) {
            // Whichever base gives the shorter line.
            const QString fromBefore = CarEventLine(event, before);
            const QString fromFresh = CarEventLine(event);
            if (fromFresh.size() < fromBefore.size())
                out << label << "\t0\t" << fromFresh << '\n';
            else
                out << label << "\t+\t" << fromBefore << '\n';
            before = event;
        }
    }
    out.flush();
    ASSERT_TRUE(file.commit()) << file.errorString().toStdString();
}

TEST(RecordParserEvents, MatchTheStoredEvents)
{
    const QString corpus = qEnvironmentVariable("HALVETORN_TEST_RECORD_EVENTS_CORPUS");
    if (!corpus.isEmpty()) {
        WriteStoredEvents(corpus);
        GTEST_SKIP() << "wrote " << EventsFile().toStdString();
    }
    TStoredEvents stored;
    QString error;
    ASSERT_TRUE(ReadStoredEvents(stored, error)) << error.toStdString();

    const TEventFields fresh = CarEventFields(TCarEvent{});
    const std::vector<TCarEvent>& previousEvents = FuzzPreviousEvents();
    std::vector<TEventFields> starts;
    for (size_t i = 0; i < previousEvents.size(); ++i) {
        SCOPED_TRACE(StartName(i).toStdString());
        TEventFields expected = fresh;
        ASSERT_TRUE(ApplyCarEventLine(stored.starts[StartName(i)], expected));
        EXPECT_EQ(FirstDifference(expected, CarEventFields(previousEvents[i])), "");
        starts.push_back(expected);
    }

    ASSERT_EQ(stored.historyHash, HistoryRecordsHash()) << "the history's records changed";
    const std::vector<TCarEvent> history = HistoryEvents();
    ASSERT_EQ(static_cast<size_t>(stored.historyEvents.size()), history.size());
    int historyFaults = 0;
    for (size_t i = 0; i < history.size() && historyFaults < 5; ++i) {
        const QString line = CarEventLine(history[i]);
        if (TextHash(line) != stored.historyEvents[static_cast<qsizetype>(i)]) {
            ++historyFaults;
            ADD_FAILURE() << "history record " << i << ": "
                          << History().records[static_cast<qsizetype>(i)].toStdString()
                          << "\nnow gives " << line.toStdString();
        }
    }

    ASSERT_FALSE(stored.inputs.empty());
    int inputFaults = 0;
    for (size_t n = 0; n < stored.inputs.size() && inputFaults < 5; ++n) {
        const TInput& input = stored.inputs[n];
        const TReplay replay = Replay(input.target, input.bytes, previousEvents);
        SCOPED_TRACE(testing::Message() << "input " << n << " of " << input.target.toStdString()
                                        << ": " << input.bytes.toBase64().toStdString());
        if (replay.steps.size() != input.steps.size()) {
            ++inputFaults;
            ADD_FAILURE() << replay.steps.size() << " events instead of " << input.steps.size();
            continue;
        }
        TEventFields expected = starts[replay.start];
        for (size_t k = 0; k < replay.steps.size(); ++k) {
            const TStep& step = input.steps[k];
            if (step.fromFresh)
                expected = fresh;
            ASSERT_TRUE(ApplyCarEventLine(step.fields, expected));
            const auto& [label, event] = replay.steps[k];
            const std::string difference =
                Differences(expected, CarEventFields(event), kShownFields);
            if (label != step.label || !difference.empty()) {
                ++inputFaults;
                ADD_FAILURE() << "event " << k << " (" << label.toStdString() << ", stored "
                              << step.label.toStdString() << "):\n"
                              << difference;
                break;
            }
        }
    }
}

// A reader may keep of its previous event only what TakeParserInputs copies
// (the history interpretation does): every record, and a packed line, must
// read the same after that as after the whole event, whatever the rest of
// the kept event holds. Here the rest is another event's.
TEST(RecordParserEvents, ReadTheSameAfterOnlyTheParserInputsOfThePreviousEvent)
{
    int faults = 0;
    const auto check = [&faults](const TUserInfo& profile, const TCarEvent& previous,
                                 const TCarEvent& other, const QString& record) {
        TCarEvent kept = other;
        TakeParserInputs(kept, previous);
        TCarEvent whole;
        const bool accepted = ParseCarEventRecord(record, profile, previous, true, whole);
        TCarEvent fresh;
        const bool keptAccepted = ParseRecordIntoFresh(1, profile, record, true, kept, fresh);
        const std::string difference =
            accepted ? FirstDifference(CarEventFields(whole), CarEventFields(fresh)) : "";
        if (faults < 5 && (keptAccepted != accepted || !difference.empty())) {
            ++faults;
            ADD_FAILURE() << record.toStdString() << "\naccepted " << accepted << " / "
                          << keptAccepted << ": " << difference;
        }
        const QString packed =
            PackedLineBuilder(previous.addedDT, previous.r_lat + 0.5, previous.r_lon - 0.5)
                .Delta(1, 120, -80)
                .Text();
        TPackedLine fromWhole;
        TPackedLine fromKept;
        const TPackedResult r = DecodePackedLine(packed, previous, profile, fromWhole);
        EXPECT_EQ(DecodePackedLine(packed, kept, profile, fromKept), r);
        EXPECT_EQ(fromKept.count, fromWhole.count);
        EXPECT_EQ(fromKept.lat, fromWhole.lat);
        EXPECT_EQ(fromKept.lon, fromWhole.lon);
    };

    // Every kind of record a profile acts on, after each profile's previous event.
    const std::vector<TCarEvent>& previousEvents = FuzzPreviousEvents();
    for (size_t k = 0; k < FuzzProfiles().size(); ++k) {
        SCOPED_TRACE(StartName(k).toStdString());
        const TCarEvent& other = previousEvents[(k + 1) % previousEvents.size()];
        for (const QString& record : FuzzProfileRecords())
            check(FuzzProfiles()[k], previousEvents[k], other, record);
    }
    // A day of the history, each record after the one before it.
    const THistory& h = History();
    const std::vector<TCarEvent> events = HistoryEvents();
    const size_t day = events.size() / kHistoryDays;
    for (size_t i = 1; i < day; ++i)
        check(h.profile, events[i - 1], events[i - 1 + day], h.records[static_cast<qsizetype>(i)]);
}

}  // namespace
