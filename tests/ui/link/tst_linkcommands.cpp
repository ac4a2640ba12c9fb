/*
 * Drives the connection dialog through the aConnectionProperties action of TLinkCommands and
 * checks, after each scripted choice, the connection nodes the configuration would write. History
 * is written as config.xml in a temporary working folder and loaded into a TTerminalSession, and
 * TARVEL_COM_DIR points at a second, empty temporary folder. Before the action fires, each Step's
 * answer is installed with AnswerModal: it fills in the dialog and closes it, and a nested
 * AnswerModal cancels the dialog if it is shown again. connectionLines reduces the configuration
 * to trimmed connection lines with fresh stamps shown as "now". All steps share one session, so
 * each expectation builds on the step before.
 */
#include "session/terminalsession.h"
#include "ui/common/answermodal.h"
#include "ui/common/messagebox.h"
#include "ui/link/intedit.h"
#include "ui/link/linkcommands.h"
#include "ui/link/newconnection.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// Ten entries, so that a new one pushes the oldest (127.0.0.3) out. Serial
// ports 150 and up lead to no device here, so opening them fails at once.
// Also: a mark left from an earlier run in the middle of an entry, an alias
// that the settings never equal, and something else among the entries.
const QByteArray History = R"(<?xml version="1.0"?>
<tarvel_terminal width="900">
  <connection type="serial" port="150" baudrate="9600" databits="8" parity="Žádná" stopbits="1" flowcontrol="Žádné" time="45005"/>
  <connection type="TCP" active="True" port="502" ip="127.0.0.7" time="45002"/>
  <connection type="TCP" ip="127.0.0.9" port="502" time="45009"/>
  <connection type="TCP" ip="127.0.0.3" port="502" time="45001" status="error"/>
  <language lngFileName=""/>
  <connection type="serial" port="151" baudrate="19200" databits="7" parity="even" stopbits="2" flowcontrol="Rts/Cts" time="45007"/>
  <connection type="TCP" ip="127.0.0.5" port="502" time="45003"/>
  <connection type="TCP" ip="127.0.0.6" port="502" time="45010" status="ok"/>
  <connection type="TCP" ip="127.0.0.8" port="502" time="45004"/>
  <connection type="TCP" ip="127.0.0.2" port="502" time="45008"/>
  <connection type="TCP" ip="127.0.0.4" port="502" time="45006"/>
</tarvel_terminal>
)";

} // namespace

// The connection dialog as the link commands use it: what the
// configuration holds after each choice made in it.
class TestLinkCommands : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    // Kept empty; its path reaches the program through TARVEL_COM_DIR.
    QTemporaryDir m_ports;
    // Message box texts, cleared before each step.
    QStringList m_messages;

    struct Step
    {
        const char *name;
        // Fills in the dialog and closes it.
        std::function<void(TfNewConnection *)> answer;
        // The connection lines expected after the step, in file order, as connectionLines gives
        // them.
        QByteArrayList connections;
    };

    static QListWidget *history(TfNewConnection *dialog)
    {
        return dialog->findChild<QListWidget *>(u"lbHistory"_s);
    }
    static QComboBox *list(TfNewConnection *dialog, const char *name)
    {
        return dialog->findChild<QComboBox *>(QLatin1StringView(name));
    }
    static void press(TfNewConnection *dialog, const char *name)
    {
        dialog->findChild<QPushButton *>(QLatin1StringView(name))->click();
    }

    // The connection nodes as they would be written, one a line, each time
    // stamped now shown as "now".
    static QByteArrayList connectionLines(const ConfigFile &config)
    {
        // Only stamps with a fraction after '.' or ',' count as fresh; whole numbers from History
        // such as 45005 keep their values, so only entries a step touched show "now".
        static const QRegularExpression stamped(uR"re(time="(\d+[.,]\d+)")re"_s);
        QByteArrayList lines;
        // The nodes are compared one per line, so each connection node has to be written on a line
        // of its own.
        for (const QString &line : QString::fromStdString(config.text()).split(u'\n')) {
            // Other nodes, such as language, are left out.
            if (line.contains(u"<connection"))
                lines << line.trimmed().replace(stamped, u"time=\"now\""_s).toUtf8();
        }
        return lines;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid() && m_ports.isValid());
        // Given as bytes in the file system's encoding, which qputenv takes.
        qputenv("TARVEL_COM_DIR", QFile::encodeName(m_ports.path()));
        // Set once for the whole class, so messages from failed openings are collected instead of
        // shown.
        SetMessagePresenter([this](QWidget *, const QString &text) { m_messages << text; });
    }

    void eachChoiceLeavesWhatItAlwaysHas()
    {
        // The file is written in the current folder, and load() finds it there, so the folder is
        // switched before the session is built.
        QDir::setCurrent(m_folder.path());
        QFile file(u"config.xml"_s);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(History);
        file.close();
        TTerminalSession session;
        QCOMPARE(session.config().load(), ConfigFile::LoadResult::Loaded);
        QWidget window;
        TLinkCommands commands(session, &window);

        // Answers a second showing of the dialog.
        const auto cancel = [](TfNewConnection *dialog) { press(dialog, "bCancel"); };
        // Lines, newest first: .6 .9 .2 151 .4 150 .8 .5 .7 .3. No step opens
        // a TCP link.
        const Step steps[] = {
            {"look at lines, then cancel",
             [](TfNewConnection *dialog) {
                 // Row 6 is 150 and row 2 is .2; after cancelling, only .2 gains active="True",
                 // added after its other attributes, while the old mark on .7 stays.
                 history(dialog)->setCurrentRow(6);
                 history(dialog)->setCurrentRow(2);
                 press(dialog, "bCancel");
             },
             {R"(<connection type="serial" port="150" baudrate="9600" databits="8" parity="Žádná" stopbits="1" flowcontrol="Žádné" time="45005" />)",
              R"(<connection type="TCP" active="True" port="502" ip="127.0.0.7" time="45002" />)",
              R"(<connection type="TCP" ip="127.0.0.9" port="502" time="45009" />)",
              R"(<connection type="TCP" ip="127.0.0.3" port="502" time="45001" status="error" />)",
              R"(<connection type="serial" port="151" baudrate="19200" databits="7" parity="even" stopbits="2" flowcontrol="Rts/Cts" time="45007" />)",
              R"(<connection type="TCP" ip="127.0.0.5" port="502" time="45003" />)",
              R"(<connection type="TCP" ip="127.0.0.6" port="502" time="45010" status="ok" />)",
              R"(<connection type="TCP" ip="127.0.0.8" port="502" time="45004" />)",
              R"(<connection type="TCP" ip="127.0.0.2" port="502" time="45008" active="True" />)",
              R"(<connection type="TCP" ip="127.0.0.4" port="502" time="45006" />)"}},
            // Now 150 .6 .9 .2 151 .4 .8 .5 .7 .3.
            {"an entry chosen by its settings",
             [](TfNewConnection *dialog) {
                 // Setting serial port 150 and 9600 by hand, after a detour to 38400, matches the
                 // existing 150 entry: it gets a fresh time, the mark and status="error" from the
                 // failed opening, and no entry is added.
                 dialog->findChild<QRadioButton *>(u"rbSerialPort"_s)->click();
                 // findData looks up the port number kept as item data, not the shown text.
                 list(dialog, "cbCOM")->setCurrentIndex(list(dialog, "cbCOM")->findData(150));
                 list(dialog, "cbBaudRate")->setCurrentText(u"38400"_s);
                 list(dialog, "cbBaudRate")->setCurrentText(u"9600"_s);
                 press(dialog, "bOk");
             },
             {R"(<connection type="serial" port="150" baudrate="9600" databits="8" parity="Žádná" stopbits="1" flowcontrol="Žádné" time="now" active="True" status="error" />)",
              R"(<connection type="TCP" active="True" port="502" ip="127.0.0.7" time="45002" />)",
              R"(<connection type="TCP" ip="127.0.0.9" port="502" time="45009" />)",
              R"(<connection type="TCP" ip="127.0.0.3" port="502" time="45001" status="error" />)",
              R"(<connection type="serial" port="151" baudrate="19200" databits="7" parity="even" stopbits="2" flowcontrol="Rts/Cts" time="45007" />)",
              R"(<connection type="TCP" ip="127.0.0.5" port="502" time="45003" />)",
              R"(<connection type="TCP" ip="127.0.0.6" port="502" time="45010" status="ok" />)",
              R"(<connection type="TCP" ip="127.0.0.8" port="502" time="45004" />)",
              R"(<connection type="TCP" ip="127.0.0.2" port="502" time="45008" active="True" />)",
              R"(<connection type="TCP" ip="127.0.0.4" port="502" time="45006" />)"}},
            // Now 151 (new) 150 .6 .9 .2 151 .4 .8 .5 .7, and .3 gone.
            {"the alias entry, which becomes a new one",
             [](TfNewConnection *dialog) {
                 // Row 4 is the serial 151 entry; its parity "even" is the alias, so a new 151
                 // entry with parity "Sudá" is appended and the oldest, .3, is dropped to keep
                 // ten, while 150 loses its mark.
                 history(dialog)->setCurrentRow(4);
                 press(dialog, "bOk");
             },
             {R"(<connection type="serial" port="150" baudrate="9600" databits="8" parity="Žádná" stopbits="1" flowcontrol="Žádné" time="now" status="error" />)",
              R"(<connection type="TCP" active="True" port="502" ip="127.0.0.7" time="45002" />)",
              R"(<connection type="TCP" ip="127.0.0.9" port="502" time="45009" />)",
              R"(<connection type="serial" port="151" baudrate="19200" databits="7" parity="even" stopbits="2" flowcontrol="Rts/Cts" time="45007" />)",
              R"(<connection type="TCP" ip="127.0.0.5" port="502" time="45003" />)",
              R"(<connection type="TCP" ip="127.0.0.6" port="502" time="45010" status="ok" />)",
              R"(<connection type="TCP" ip="127.0.0.8" port="502" time="45004" />)",
              R"(<connection type="TCP" ip="127.0.0.2" port="502" time="45008" active="True" />)",
              R"(<connection type="TCP" ip="127.0.0.4" port="502" time="45006" />)",
              R"(<connection type="serial" port="151" baudrate="19200" databits="7" parity="Sudá" stopbits="2" flowcontrol="Rts/Cts" time="now" status="error" active="True" />)"}},
            {"an old mark stays in place",
             [](TfNewConnection *dialog) {
                 // Row 9 is .7, which carries a mark from History; selecting it and cancelling
                 // leaves that mark where it stands, and the new 151 entry loses its mark.
                 history(dialog)->setCurrentRow(9);
                 press(dialog, "bCancel");
             },
             {R"(<connection type="serial" port="150" baudrate="9600" databits="8" parity="Žádná" stopbits="1" flowcontrol="Žádné" time="now" status="error" />)",
              R"(<connection type="TCP" active="True" port="502" ip="127.0.0.7" time="45002" />)",
              R"(<connection type="TCP" ip="127.0.0.9" port="502" time="45009" />)",
              R"(<connection type="serial" port="151" baudrate="19200" databits="7" parity="even" stopbits="2" flowcontrol="Rts/Cts" time="45007" />)",
              R"(<connection type="TCP" ip="127.0.0.5" port="502" time="45003" />)",
              R"(<connection type="TCP" ip="127.0.0.6" port="502" time="45010" status="ok" />)",
              R"(<connection type="TCP" ip="127.0.0.8" port="502" time="45004" />)",
              R"(<connection type="TCP" ip="127.0.0.2" port="502" time="45008" active="True" />)",
              R"(<connection type="TCP" ip="127.0.0.4" port="502" time="45006" />)",
              R"(<connection type="serial" port="151" baudrate="19200" databits="7" parity="Sudá" stopbits="2" flowcontrol="Rts/Cts" time="now" status="error" />)"}},
            {"away and back puts a mark last",
             [](TfNewConnection *dialog) {
                 // Setting the port to 503 and back to 502 leaves .7 and matches it again, so its
                 // mark is written anew, after the other attributes.
                 history(dialog)->setCurrentRow(9);
                 dialog->findChild<TIntEdit *>(u"iePort"_s)->setText(u"503"_s);
                 dialog->findChild<TIntEdit *>(u"iePort"_s)->setText(u"502"_s);
                 press(dialog, "bCancel");
             },
             {R"(<connection type="serial" port="150" baudrate="9600" databits="8" parity="Žádná" stopbits="1" flowcontrol="Žádné" time="now" status="error" />)",
              R"(<connection type="TCP" port="502" ip="127.0.0.7" time="45002" active="True" />)",
              R"(<connection type="TCP" ip="127.0.0.9" port="502" time="45009" />)",
              R"(<connection type="serial" port="151" baudrate="19200" databits="7" parity="even" stopbits="2" flowcontrol="Rts/Cts" time="45007" />)",
              R"(<connection type="TCP" ip="127.0.0.5" port="502" time="45003" />)",
              R"(<connection type="TCP" ip="127.0.0.6" port="502" time="45010" status="ok" />)",
              R"(<connection type="TCP" ip="127.0.0.8" port="502" time="45004" />)",
              R"(<connection type="TCP" ip="127.0.0.2" port="502" time="45008" active="True" />)",
              R"(<connection type="TCP" ip="127.0.0.4" port="502" time="45006" />)",
              R"(<connection type="serial" port="151" baudrate="19200" databits="7" parity="Sudá" stopbits="2" flowcontrol="Rts/Cts" time="now" status="error" />)"}},
            {"TCP without a host",
             [](TfNewConnection *dialog) {
                 // With the host cleared, OK leaves the lines as they were after the step before.
                 dialog->findChild<QRadioButton *>(u"rbTcpIp"_s)->click();
                 dialog->findChild<QLineEdit *>(u"eHost"_s)->clear();
                 press(dialog, "bOk");
             },
             {R"(<connection type="serial" port="150" baudrate="9600" databits="8" parity="Žádná" stopbits="1" flowcontrol="Žádné" time="now" status="error" />)",
              R"(<connection type="TCP" port="502" ip="127.0.0.7" time="45002" active="True" />)",
              R"(<connection type="TCP" ip="127.0.0.9" port="502" time="45009" />)",
              R"(<connection type="serial" port="151" baudrate="19200" databits="7" parity="even" stopbits="2" flowcontrol="Rts/Cts" time="45007" />)",
              R"(<connection type="TCP" ip="127.0.0.5" port="502" time="45003" />)",
              R"(<connection type="TCP" ip="127.0.0.6" port="502" time="45010" status="ok" />)",
              R"(<connection type="TCP" ip="127.0.0.8" port="502" time="45004" />)",
              R"(<connection type="TCP" ip="127.0.0.2" port="502" time="45008" active="True" />)",
              R"(<connection type="TCP" ip="127.0.0.4" port="502" time="45006" />)",
              R"(<connection type="serial" port="151" baudrate="19200" databits="7" parity="Sudá" stopbits="2" flowcontrol="Rts/Cts" time="now" status="error" />)"}},
        };
        for (const Step &step : steps) {
            // The steps share the session, so each expected list starts from the previous step's
            // result.
            m_messages.clear();
            // A failed opening brings the dialog back; it is cancelled then.
            QObject stepScope;
            // The outer answer takes the dialog the action opens; the nested answer is set up only
            // after the step's own choice, ready for a dialog that comes back, with stepScope as
            // its context, which is destroyed at the end of the step.
            AnswerModal<TfNewConnection>([&](TfNewConnection *dialog) {
                step.answer(dialog);
                AnswerModal<TfNewConnection>(cancel, &stepScope);
            });
            // The check follows directly, so trigger() has to finish the whole dialog round before
            // it returns.
            commands.aConnectionProperties->trigger();
            QCOMPARE(connectionLines(session.config()), step.connections);
        }
    }
};

QTEST_MAIN(TestLinkCommands)
#include "tst_linkcommands.moc"
