// Saving config.xml: a usual file (ten connections, 30 groups of 20 presets)
// beside files of deeply nested elements, whose indentation would grow with
// the square of the depth. Counters: the loaded file's size and the saved
// file's size as a multiple of it.

#include "core/configfile.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <string>

namespace {

QByteArray usualConfig()
{
    // A one-line root element with window geometry attributes, then ten connection elements with
    // ports 5000 to 5009 and addresses ending .0 to .9.
    QByteArray text = "<tarvel_terminal top=\"142\" left=\"300\" width=\"968\" height=\"701\">";
    for (int i = 0; i < 10; ++i)
        text += "<connection type=\"TCP\" port=\"" + QByteArray::number(5000 + i) +
                "\" ip=\"192.168.1." + QByteArray::number(i) +
                "\" time=\"46000.5\" status=\"ok\"/>";
    text += "<presets>";
    // Thirty groups of twenty presets each, 600 preset elements in all, all with the same data
    // attribute.
    for (int group = 0; group < 30; ++group) {
        text += "<group caption=\"Group " + QByteArray::number(group) + "\">";
        for (int preset = 0; preset < 20; ++preset)
            text += "<preset caption=\"Preset " + QByteArray::number(preset) +
                    "\" data=\"2A610008010223148107AA0D\"/>";
        text += "</group>";
    }
    return text + "</presets><language lngFileName=\"tt.lng.en.xml\"/></tarvel_terminal>";
}

QByteArray nestedConfig(int depth)
{
    // Depth d gives 17 + 7d + 18 bytes: 10,000 levels make 70,035 bytes and 200,000 levels make
    // 1,400,035 bytes, so file_MB reads about 1.4.
    return "<tarvel_terminal>" + QByteArray("<a>").repeated(depth) +
           QByteArray("</a>").repeated(depth) + "</tarvel_terminal>";
}

void benchSave(benchmark::State &state, const QByteArray &content)
{
    // The folder and its config.xml are removed when this function returns, which is after both
    // counters have read the file.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("config.xml"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()) {
        state.SkipWithError("cannot write the file");
        return;
    }
    // Closing flushes the written bytes before ConfigFile reads the path.
    file.close();
    ConfigFile config(path);
    // Skipping here keeps the timed loop from saving a config that did not load.
    if (config.load() != ConfigFile::LoadResult::Loaded) {
        state.SkipWithError("cannot load the file");
        return;
    }
    // Every iteration saves to the same path, so the file measured below is the last save's.
    for (auto _ : state)
        config.save();
    state.counters["file_MB"] = double(content.size()) / 1e6;
    // A value of 1.0 means the saved file is exactly as large as the loaded one.
    state.counters["saved_x"] = double(QFileInfo(path).size()) / double(content.size());
}

} // namespace

int main(int argc, char **argv)
{
    const QByteArray usual = usualConfig();
    const QByteArray nested10k = nestedConfig(10'000);
    const QByteArray nested200k = nestedConfig(200'000);
    benchmark::RegisterBenchmark("save/usual", benchSave, usual)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("save/nested_10000", benchSave, nested10k)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("save/nested_200000", benchSave, nested200k)
        ->Unit(benchmark::kMillisecond);

    benchmark::Initialize(&argc, argv);
    // Exits with 1 when flags remain that the library did not take.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
