#pragma once

#include <QProcess>
#include <QString>

// Whether socat, which makes the pseudo-terminal pairs, is installed; when
// it is not, says on stdout that there are no figures.
[[nodiscard]] bool SocatInstalled();

// A pseudo-terminal pair made by socat for the time of one run: the port
// COM5 of the mapping folder and the peer's end beside it.
class BenchPtyLink
{
public:
    static constexpr int PortNumber = 5;

    // Waits up to 5 s for both ends.
    explicit BenchPtyLink(const QString &folder);
    ~BenchPtyLink();
    BenchPtyLink(const BenchPtyLink &) = delete;
    BenchPtyLink &operator=(const BenchPtyLink &) = delete;

    [[nodiscard]] bool ready() const;
    [[nodiscard]] QString portPath() const;
    [[nodiscard]] QString peerPath() const;

private:
    QString m_folder;
    QProcess m_socat;
};
