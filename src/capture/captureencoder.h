#pragma once

#include <QByteArray>
#include <QString>

struct Datagram;

// The forms a capture file is written in: the program's XML data file, or
// pcapng for Wireshark.
enum class CaptureForm
{
    Xml,
    Pcapng
};

// The form a file's name asks for: pcapng for a name ending in ".pcapng"
// (in any case), the XML data file for any other.
[[nodiscard]] CaptureForm CaptureFormOf(const QString &fileName);

// Turns datagrams into the bytes of a capture file of one form: the head a
// file begins with, one piece per datagram, and the tail that ends it (none
// for pcapng). One encoder serves one file, or the parts of one rotated
// recording, from its first datagram on.
class CaptureEncoder
{
public:
    explicit CaptureEncoder(CaptureForm form);

    [[nodiscard]] CaptureForm form() const { return m_form; }
    [[nodiscard]] const QByteArray &head() const { return m_head; }
    [[nodiscard]] const QByteArray &tail() const { return m_tail; }
    void append(QByteArray &out, const Datagram &datagram);

private:
    CaptureForm m_form;
    QByteArray m_head;
    QByteArray m_tail;
    // pcapng gives a datagram without a time the time before it.
    qint64 m_previousTime = 0;
};
