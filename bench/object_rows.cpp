// Drawing the object list's cards: 5,000 cards of 275 x 60 with their status
// strip of eight icons, a 32 px object icon, a two-line caption with markup
// and, on every third card, two service icons, each composed in its own
// picture and copied into a 275 x 1200 picture (twenty rows, drawn over and
// over), beside the floor of the same captions' plain lines drawn by bare
// drawText calls at the same places. A list shows about twenty rows, so
// twenty cards are measured too. The ratio is read off one run.
#include "bench/OffscreenBenchmarks.h"
#include "bench/RunTimesReporter.h"
#include "bench/SmokeRun.h"
#include "core/records/DeviceRecordBuilder.h"
#include "core/records/ProfileTokens.h"
#include "core/records/UserInfo.h"
#include "monitoring/host/MonitoringPictures.h"
#include "monitoring/objectlist/ObjectRowRenderer.h"
#include "monitoring/map/uTextRender.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace {

// Cards drawn; a few hundred in the smoke run.
const int kManyCards = BenchSize(5000, 200);
constexpr int kScreenOfCards = 20;
constexpr int kCardWidth = 275;
constexpr int kCardHeight = 60;
const QSize kPicture(kCardWidth, kCardHeight* kScreenOfCards);

struct Card {
    TObjectRow row;
    QStringList plainLines;
};

QFont ListFont()
{
    return QFont(QStringLiteral("DejaVu Sans"), 8);
}

TUserInfo StripProfile()
{
    ProfileLineBuilder line;
    line.Token(pt_id, QStringLiteral("7"))
        .Token(pt_view_list_icons, QStringLiteral("ign|eng|gps|acc|bat|d1|d2|d3"))
        .Token(pt_view_list_acc_intervals, QStringLiteral("0;11.5|11.5;12.4|12.4;14.8"))
        .Token(pt_view_list_bat_intervals, QStringLiteral("0;3.4|3.4;4.3"))
        .Token(pt_digIN1, QStringLiteral("Контакт|Включен|Изключен|00FF00|C0C0C0"))
        .Token(pt_digIN2, QStringLiteral("Врата|Отворена|Затворена|FF0000|C0C0C0"))
        .Token(pt_digIN3, QStringLiteral("Хладилник|Работи|Спрян|00FFFF|C0C0C0"));
    return ParseUserInfoLine(line.Text());
}

TCarEvent StripEvent()
{
    TCarEvent event;
    event.ign = true;
    event.dig1 = true;
    event.dig3 = true;
    event.r_acc = 13.8;
    event.r_battery = 4.1;
    event.gps.valid = QStringLiteral("A");
    return event;
}

std::vector<Card> MakeCards(int count)
{
    const TImageList& icons = CarImages32x32x256();
    std::vector<Card> cards;
    cards.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        Card c;
        c.row.id = 1000 + i;
        c.row.caption = QStringLiteral("<b>СА %1 ВК</b> Камион<br><#008000>в движение</#> %2 км/ч")
                            .arg(1000 + i)
                            .arg(i % 130);
        c.row.icon = icons.images[i % icons.Count()];
        c.row.statusLine = true;
        c.row.selected = i % 50 == 0;
        c.row.changed = i % 17 == 0;
        c.row.navigationBadge = i % 7 == 0 ? kBadgeNavigation : kBadgeNone;
        if (i % 3 == 0)
            c.row.activeServices = QStringLiteral("1|Маршрут|0|::2|Гориво|1|::3|Температура|2|");
        for (const QString& line : c.row.caption.split(QStringLiteral("<br>")))
            c.plainLines << StripTags(line);
        cards.push_back(std::move(c));
    }
    return cards;
}

QRect CellOf(int i)
{
    return QRect(0, (i % kScreenOfCards) * kCardHeight, kCardWidth, kCardHeight);
}

void DrawCards(benchmark::State& state, int count)
{
    const std::vector<Card> cards = MakeCards(count);
    const TUserInfo profile = StripProfile();
    const TCarEvent event = StripEvent();
    QImage image(kPicture, QImage::Format_RGB32);
    qsizetype hints = 0;
    for (auto _ : ProcessCpu(state)) {
        QPainter painter(&image);
        painter.setFont(ListFont());
        for (int i = 0; i < count; ++i)
            hints +=
                DrawObjectRow(painter, CellOf(i), kCardWidth, cards[size_t(i)].row, profile, event)
                    .size();
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    benchmark::DoNotOptimize(hints);
}

void BM_Cards5000(benchmark::State& state)
{
    DrawCards(state, kManyCards);
}
BENCHMARK(BM_Cards5000)->Unit(benchmark::kMillisecond);

void BM_Cards20(benchmark::State& state)
{
    DrawCards(state, kScreenOfCards);
}
BENCHMARK(BM_Cards20)->Unit(benchmark::kMillisecond);

// The floor: each card's caption as plain lines, one drawText a line, at the
// card's place.
void BM_PlainCaptionFloor(benchmark::State& state)
{
    const std::vector<Card> cards = MakeCards(kManyCards);
    QImage image(kPicture, QImage::Format_RGB32);
    for (auto _ : ProcessCpu(state)) {
        QPainter painter(&image);
        painter.setFont(ListFont());
        const int ascent = painter.fontMetrics().ascent();
        const int lineHeight = painter.fontMetrics().height() + 1;
        for (int i = 0; i < kManyCards; ++i) {
            const QRect cell = CellOf(i);
            int y = cell.top() + 10 + ascent;
            for (const QString& line : cards[size_t(i)].plainLines) {
                painter.drawText(cell.left() + 40, y, line);
                y += lineHeight;
            }
        }
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_PlainCaptionFloor)->Unit(benchmark::kMillisecond);

class FloorReporter : public TRunTimesReporter {
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const double floor = Seconds("BM_PlainCaptionFloor");
        const double many = Seconds("BM_Cards5000");
        const double screen = Seconds("BM_Cards20");
        if (many > 0 && floor > 0)
            std::printf(
                "%d cards: %.2f ms, %.1fx the plain-caption floor of %.2f ms (goal: at most 8x)\n",
                kManyCards, many * 1e3, many / floor, floor * 1e3);
        if (screen > 0)
            std::printf("%d cards: %.3f ms (goal: at most 4 ms)\n", kScreenOfCards, screen * 1e3);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    FloorReporter reporter;
    return RunOffscreenBenchmarks<QGuiApplication>(argc, argv, reporter);
}
