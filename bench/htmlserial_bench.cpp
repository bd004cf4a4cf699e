// Serialising a 200 KB message from its DOM snapshot (goal < 50 ms), the
// snapshot's JSON text read as the editor receives it from the engine.
#include "htmledit/HtmlSerializer.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <benchmark/benchmark.h>

namespace {

// A message body of about Bytes characters of HTML: paragraphs with bold and
// linked words, a table now and then, accented characters.
QByteArray SnapshotText(int bytes)
{
    QJsonArray body;
    int size = 0;
    int id = 10;
    auto text = [](const QString &t) { return QJsonObject{{QStringLiteral("text"), t}}; };
    auto el = [&id](const char *tag, QJsonArray children, QJsonArray attrs = {}) {
        QJsonObject o{{QStringLiteral("tag"), QString::fromLatin1(tag)}, {QStringLiteral("id"), id++}};
        if (!attrs.isEmpty())
            o.insert(QStringLiteral("attrs"), attrs);
        if (!children.isEmpty())
            o.insert(QStringLiteral("children"), children);
        return o;
    };
    for (int i = 0; size < bytes; ++i) {
        QJsonArray p{text(QStringLiteral("Thank you for your message about the caf\u00e9 order; we ")),
                     el("B", {text(QStringLiteral("will look"))}),
                     text(QStringLiteral(" into the matter & answer soon. See ")),
                     el("A", {text(QStringLiteral("our page"))},
                        {QJsonArray{QStringLiteral("href"), QStringLiteral("http://example.com/a?b=1&c=2")}}),
                     text(QStringLiteral("."))};
        body.append(el("P", p));
        size += 190;
        if (i % 20 == 19) {
            QJsonArray rows;
            for (int r = 0; r < 3; ++r)
                rows.append(el("TR", {el("TD", {text(QStringLiteral("cell"))}, {QJsonArray{QStringLiteral("nowrap"), QString()}}),
                                      el("TD", {})}));
            body.append(el("TABLE", {el("TBODY", rows)}, {QJsonArray{QStringLiteral("border"), QStringLiteral("1")}}));
            size += 200;
        }
    }
    QJsonObject root = el("HTML", {el("HEAD", {QJsonObject{{QStringLiteral("tag"), QStringLiteral("TITLE")},
                                                            {QStringLiteral("inner"), QStringLiteral("Re: order")}}}),
                                   el("BODY", body)});
    QJsonObject snapshot{{QStringLiteral("htmlCount"), 1}, {QStringLiteral("bodyCount"), 1}, {QStringLiteral("root"), root}};
    return QJsonDocument(snapshot).toJson(QJsonDocument::Compact);
}

void BM_Serialise200KB(benchmark::State &state)
{
    const QByteArray json = SnapshotText(200 * 1024);
    HtmlSerializer serializer;
    qsizetype written = 0;
    for (auto _ : state) {
        const QJsonObject snapshot = QJsonDocument::fromJson(json).object();
        const QString html = serializer.SerializeDocument(snapshot);
        written = html.size();
        benchmark::DoNotOptimize(html);
    }
    state.counters["html_chars"] = double(written);
    state.counters["json_bytes"] = double(json.size());
}
BENCHMARK(BM_Serialise200KB)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
