/*
 * Picks a file form from the name's extension and produces a head, per-datagram pieces and a tail
 * for it. pcapng gets a generated head and no tail, while XML gets the fixed head and tail bytes.
 * For pcapng, append() passes m_previousTime so that an untimed datagram can take the time before
 * it.
 */
#include "captureencoder.h"

#include "capturefilewriter.h"
#include "pcapngformat.h"

CaptureForm CaptureFormOf(const QString &fileName)
{
    return fileName.endsWith(QStringLiteral(".pcapng"), Qt::CaseInsensitive) ? CaptureForm::Pcapng
                                                                             : CaptureForm::Xml;
}

CaptureEncoder::CaptureEncoder(CaptureForm form) : m_form(form)
{
    if (form == CaptureForm::Pcapng) {
        AppendPcapngHead(m_head);
        return;
    }
    m_head = QByteArray(CaptureFileHead.data(), qsizetype(CaptureFileHead.size()));
    m_tail = QByteArray(CaptureFileTail.data(), qsizetype(CaptureFileTail.size()));
}

void CaptureEncoder::append(QByteArray &out, const Datagram &datagram)
{
    if (m_form == CaptureForm::Pcapng)
        AppendPcapngDatagram(out, datagram, m_previousTime);
    else
        AppendDatagramElement(out, datagram);
}
