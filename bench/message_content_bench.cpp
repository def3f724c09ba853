// The bubble contents and the happiness charts: the content roles of a page of 100 messages of mixed kinds, and
// one paint of a curve of 1,000 values at 600 x 300 and of a ring of 90.
#include "features/abo/widgets/chart_geometry.h"
#include "features/chat/message_list_model.h"

#include "support/bench_account.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

// Ten kinds of message repeat in turn, so the page of 100 holds each kind ten times and its mix is
// the same on every run.
QList<ChatMessage> mixedPage()
{
    const QString photos = QStringLiteral("s/1.jpg,s/2.jpg,s/3.jpg,s/4.jpg,s/5.jpg,s/6.jpg,s/7.jpg,s/8.jpg,s/9.jpg");
    const QList<QPair<qint64, QString>> kinds = {
        {1, QStringLiteral("Hello there [EXP/aa_keai] how are you <b>today</b> [EXP/zz_none]")},
        {7, QStringLiteral("/images/chat/a.jpg")},
        {8, QStringLiteral("/tmp/v.m4a§12")},
        {24, QStringLiteral("video_path≫/video/v.mp4∯img_path≫/images/t.jpg∯duration≫15")},
        {25, QStringLiteral("video_name≫Talk∯img_path≫/images/t.jpg∯limit_time≫4102444800000∯duration≫95")},
        {9, QStringLiteral("username≫bob∯content≫A walk∯story_time≫20240105083000∯photos≫") + photos +
                QStringLiteral("∯")},
        {3, QStringLiteral("10-20-30-40-50-60-70-80-90")},
        {27, QStringLiteral("我今天已完成冥想")},
        {2, QStringLiteral("Run a marathon")},
        {23, QStringLiteral("report.pdf")},
    };
    QList<ChatMessage> page;
    for (int i = 0; i < 100; ++i) {
        ChatMessage m;
        m.messageId = QString::number(i);
        m.chatName = QStringLiteral("bob");
        m.msgType = kinds.at(i % kinds.size()).first;
        m.msg = kinds.at(i % kinds.size()).second;
        // Ten is even, so a kind keeps one direction: the first one, at rows 0, 10, 20 and so on,
        // has 0 here each time.
        m.inOrOut = i % 2;
        m.createTime = 1'700'000'000'000 + i;
        page << m;
    }
    return page;
}

void BM_ContentRolesOf100MixedMessages(benchmark::State& state)
{
    BenchAccount account;
    MessageListModel model;
    // The model is filled once, outside the loop. An iteration then asks for the content of each
    // row, so the reported time is for the whole page and not for one message.
    model.setMessages(mixedPage());
    for (auto _ : state) {
        for (int row = 0; row < model.count(); ++row)
            benchmark::DoNotOptimize(model.data(model.index(row), MessageListModel::ContentRole));
    }
}
BENCHMARK(BM_ContentRolesOf100MixedMessages)->Unit(benchmark::kMillisecond);

void BM_PaintCurveOf1000ValuesAt600x300(benchmark::State& state)
{
    QStringList texts;
    // 37 and 101 share no factor, so the values run through 0 to 100 in jumps (0, 37, 74, 10, ...)
    // before they repeat: a steep curve.
    for (int i = 0; i < 1000; ++i)
        texts << QString::number((i * 37) % 101);
    const QList<double> values = ChartGeometry::numbers(texts);
    const QStringList labels{QStringLiteral("2024-01"), QStringLiteral("2024-06"), QStringLiteral("2024-12")};
    QImage image(600, 300, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // The fill wipes the last curve and is part of the measured time. The painter ends with
        // its iteration, so none is active on the image here.
        image.fill(QColor(0xAE, 0xE4, 0xF0));
        QPainter painter(&image);
        // The sizes leave 6 pixels on each side: 6 + 588 + 6 = 600 and 6 + 288 + 6 = 300.
        ChartGeometry::paintCurve(painter, QPointF(6, 6), 588, 288, values, labels, Qt::red);
    }
}
BENCHMARK(BM_PaintCurveOf1000ValuesAt600x300)->Unit(benchmark::kMillisecond);

void BM_PaintRingOf90(benchmark::State& state)
{
    QImage image(98, 98, QImage::Format_ARGB32_Premultiplied);
    // The ring is worked out once, so the loop times its painting only; 4 + 90 + 4 gives the
    // image's 98.
    const ChartGeometry::Ring ring = ChartGeometry::ring(QPointF(4, 4), 90, ChartGeometry::kRingStroke);
    for (auto _ : state) {
        // Without this, smooth edges would blend over the previous ring.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        ChartGeometry::paintRing(painter, ring, 0.72, Qt::red);
    }
}
BENCHMARK(BM_PaintRingOf90)->Unit(benchmark::kMillisecond);

} // namespace
