// Figures of the preset bar on the offscreen platform: how long the main
// window is blocked while it builds the bar for 300 and for 3,000 groups,
// at start (with loading config.xml) and when the bar is rebuilt (as after
// every change in the preset settings dialog).

#include "ui/main/mainwindow.h"
#include "ui/presets/presetbar.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int PresetsPerGroup = 3;

// A config.xml with that many groups of a few short presets each.
bool writeConfig(int groups)
{
    QByteArray text = "<?xml version=\"1.0\"?>\n<tarvel_terminal><presets>";
    for (int group = 0; group < groups; ++group) {
        text += "<group caption=\"Group " + QByteArray::number(group) + "\">";
        for (int preset = 0; preset < PresetsPerGroup; ++preset)
            text += "<preset caption=\"preset " + QByteArray::number(preset) +
                    "\" data=\"2A610008010223148107AA0D\"/>";
        text += "</group>";
    }
    text += "</presets></tarvel_terminal>\n";
    QFile file(QStringLiteral("config.xml"));
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// Milliseconds from the call until the events it caused are handled.
template <typename Step>
double millisecondsOf(Step step)
{
    QElapsedTimer timer;
    timer.start();
    step();
    QCoreApplication::processEvents();
    return double(timer.nsecsElapsed()) / 1e6;
}

void measure(int groups)
{
    QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    if (!writeConfig(groups)) {
        std::printf("cannot write config.xml in %s\n", qPrintable(folder.path()));
        return;
    }
    TfMainTarvelTerm window;
    const double start = millisecondsOf([&window] { window.show(); });
    const double rebuild = millisecondsOf([&window] { window.presets().LoadPresets(); });
    std::printf("%6d groups (%d presets each): start %8.1f ms, rebuild %8.1f ms, %d tabs\n", groups,
                PresetsPerGroup, start, rebuild, window.presets().sheetCount());
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    for (const int groups : {300, 3000})
        measure(groups);
    return 0;
}
