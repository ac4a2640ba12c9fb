/*
 * Check() runs the reader with an empty sink as a dry run. Load() passes each read batch's
 * datagrams unforced through the parser, gathers what it cuts in m_cut, and hands that to the sink
 * once per read batch. The last time of each direction is kept so that leftover() can pair the
 * unfinished bytes with it.
 */
#include "capturefileloader.h"

#include "capturefilebatch.h"

CaptureFileLoader::CaptureFileLoader(const QString &fileName) : m_reader(fileName) {}

void CaptureFileLoader::Check(const Progress &progress, std::stop_token stop) const
{
    m_reader.HandOver(TCaptureFileReader::BatchSink(), progress, std::chrono::milliseconds(50),
                      std::move(stop));
}

qsizetype CaptureFileLoader::Load(const Sink &sink, const Progress &progress, std::stop_token stop)
{
    const auto cutAgain = [this, &sink](CaptureFileBatch &&read) {
        for (qsizetype i = 0; i < read.size(); ++i) {
            const Direction direction = read.direction(i);
            m_splitter.ProcessData(read.data(i), direction, false, read.time(i), m_cut);
            m_lastTime[std::size_t(direction)] = read.time(i);
        }
        if (!m_cut.isEmpty())
            sink(m_cut.take(DatagramBatch::Origin::Loaded));
    };
    return m_reader.HandOver(cutAgain, progress, std::chrono::milliseconds(50), std::move(stop));
}

CaptureFileLeftover CaptureFileLoader::leftover(Direction direction) const
{
    return {m_splitter.pending(direction).toByteArray(), m_lastTime[std::size_t(direction)]};
}
