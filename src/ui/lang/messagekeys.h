#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// A message text the program looks up in the language file: its key (the
// name of its element in the file's `const` section) and the text shown
// when no language file gives one.
struct MessageKey
{
    QStringView key;
    QStringView defaultText;
};

// The messages, one constant each. Code that shows a message takes its text
// with GetText(Messages::...), so that every key it uses is listed here and
// the language files can be checked against the list.
namespace Messages {
inline constexpr MessageKey NoActivePort{u"NoActivePort", u"No active port!"};
inline constexpr MessageKey Connecting{u"Connecting", u"Probíhá připojování"};
// %d stands for the socket's error code.
inline constexpr MessageKey TCPError{u"TCPError", u"TCP Windows Socket Error %d"};
inline constexpr MessageKey ExceptionSerailConnect{u"ExceptionSerailConnect",
                                                   u"Nepodařilo se otevřít seriový port"};
inline constexpr MessageKey ExceptionTcpConnect{u"ExceptionTcpConnect",
                                                u"Nepodařilo se inicializovat TCP spojení"};
inline constexpr MessageKey ExceptionPresetCaptionNotEntered{u"ExceptionPresetCaptionNotEntered",
                                                             u"Nebyl zadán popisek předvolby!"};
inline constexpr MessageKey ExceptionPresetGroupNotEntered{u"ExceptionPresetGroupNotEntered",
                                                           u"Nebyl zadán název skupiny!"};
// A packet that cannot be stored as a preset; %s stands for the faults.
inline constexpr MessageKey ExceptionPresetNotSaved{u"ExceptionPresetNotSaved",
                                                    u"Předvolba nebyla uložena:\n%s"};
// The name a new preset is given.
inline constexpr MessageKey Preset{u"Preset", u"předvolba"};
inline constexpr MessageKey ExceptionNodeNotFound{u"ExceptionNodeNotFound",
                                                  u"Chyba konfigurace - Node není k dispozici!"};
// The caption of a packet window; %d stands for the log row's index.
inline constexpr MessageKey PacketLine{u"PacketLine", u"Line %d."};
// The packet editor's hints and the fault of a packet it does not send.
inline constexpr MessageKey PacketLenOverflow{u"PacketLenOverflow",
                                              u"LEN cannot count more than 65530 data bytes."};
inline constexpr MessageKey PacketSumOverflow{
    u"PacketSumOverflow", u"SUM is computed over at most 65535 bytes (PRE to SDATA)."};
// %s stands for the faults, one a line.
inline constexpr MessageKey ExceptionPacketTooLong{u"ExceptionPacketTooLong",
                                                   u"The packet was not sent:\n%s"};
// %s stands for the memory budget in megabytes.
inline constexpr MessageKey MemoryExhausted{
    u"MemoryExhausted",
    u"Paměť je vyčerpána (rozpočet %s MB): další bajty se nepřijímají. Uložte data a pak "
    u"vymažte záznam, aby příjem pokračoval."};
inline constexpr MessageKey MemoryRecovered{u"MemoryRecovered", u"Bajty se opět přijímají."};
// %d stands for the bytes still waiting to be sent.
inline constexpr MessageKey SendRefused{
    u"SendRefused", u"Protistrana nepřebírá odesílaná data: %d bajtů na ni stále čeká. Tyto "
                    u"bajty nebyly odeslány."};
// %s stands for the full path of config.xml.
inline constexpr MessageKey ConfigInUse{
    u"ConfigInUse", u"Soubor \"%s\" používá jiný spuštěný Tarvel Terminal. Toto okno jej jen "
                    u"čte: nastavení, spojení a předvolby změněné zde se neuloží."};
// The version line of the About window; %s stands for the version.
inline constexpr MessageKey AboutVersion{u"AboutVersion", u"Verze: %s"};
// A serial device vanished and is waited for; %d stands for the port's
// number, %s for the time it vanished.
inline constexpr MessageKey DeviceVanished{u"DeviceVanished",
                                           u"COM%d: zařízení zmizelo %s, čeká se na ně"};
// Follows the reason a TCP link ended; %s stands for the time of the next attempt.
inline constexpr MessageKey NextAttempt{u"NextAttempt", u"další pokus v %s"};
// The prompt for a serial device named by its path.
inline constexpr MessageKey DevicePath{u"DevicePath", u"Cesta k zařízení (např. /dev/ttyUSB3):"};
// %s stands for the folder or entry and the system's reason.
inline constexpr MessageKey PortFolderNotWritable{
    u"PortFolderNotWritable", u"Zařízení nedostalo číslo portu: do složky mapování portů nelze "
                              u"zapisovat.\n%s"};
// %s stands for the port-mapping folder.
inline constexpr MessageKey NoFreePortNumber{
    u"NoFreePortNumber", u"Zařízení nedostalo číslo portu: čísla COM129 až COM200 jsou všechna "
                         u"obsazena. Uvolněte některé ve složce %s."};
// The find bar: the ordinal of the focused match and the count of rows
// holding the bytes (%d, %d), and its notes.
inline constexpr MessageKey FindCount{u"FindCount", u"%d z %d"};
inline constexpr MessageKey FindWrappedToStart{u"FindWrappedToStart",
                                               u"Hledání pokračovalo od začátku"};
inline constexpr MessageKey FindWrappedToEnd{u"FindWrappedToEnd", u"Hledání pokračovalo od konce"};
inline constexpr MessageKey FindNotFound{u"FindNotFound", u"Nenalezeno"};
inline constexpr MessageKey FindBadText{u"FindBadText", u"Text není zapsán ve zvolené notaci"};
inline constexpr MessageKey FilterBadValue{u"FilterBadValue",
                                           u"ADR, SIG a INST berou čísla 0 až 255"};
// Preset data that cannot be read; %s stands for the reason.
inline constexpr MessageKey PresetDataInvalid{u"PresetDataInvalid",
                                              u"Data předvolby nelze přečíst: %s"};
// The label of the box asking for a group's new caption.
inline constexpr MessageKey GroupCaption{u"GroupCaption", u"Název skupiny:"};
// The status-bar note after a preset or group was removed, and its link.
inline constexpr MessageKey Removed{u"Removed", u"Odstraněno"};
inline constexpr MessageKey Cleared{u"Cleared", u"Vymazáno"};
inline constexpr MessageKey Undo{u"Undo", u"Vrátit"};
// %s stands for the reason.
inline constexpr MessageKey RecordingFailed{u"RecordingFailed", u"Nahrávání bylo zastaveno. %s"};
// The status bar while recording: %s stands for the file's name, %d for its
// size in kilobytes.
inline constexpr MessageKey RecordingStatus{u"RecordingStatus", u"Nahrávání %s: %d kB"};
inline constexpr MessageKey RecordingSizeLimit{
    u"RecordingSizeLimit", u"Největší velikost souboru nahrávky v MB (0 bez omezení):"};
// %d stands for the bytes left out.
inline constexpr MessageKey DamagedTailDropped{
    u"DamagedTailDropped", u"Konec souboru byl poškozen: posledních %d bajtů bylo vynecháno."};
// What the received bytes that wait are waiting for; %s stands for a
// frame's length in bytes.
inline constexpr MessageKey WaitMoreBytes{
    u"WaitMoreBytes", u"čeká na další bajty (pravidla řežou od 5 bajtů) — Move Up je přesune do "
                      u"záznamu"};
inline constexpr MessageKey WaitEndOfLine{
    u"WaitEndOfLine", u"čeká na konec řádku (CR) — Move Up jej přesune do záznamu"};
inline constexpr MessageKey WaitFrame{u"WaitFrame",
                                      u"čeká na rámec %s B — Move Up jej přesune do záznamu"};
inline constexpr MessageKey WaitNoRule{
    u"WaitNoRule", u"druhý bajt 00 nesplňuje žádné pravidlo — Move Up je přesune do záznamu"};
inline constexpr MessageKey FlushGapPrompt{
    u"FlushGapPrompt", u"Čekající bajty vypustit po pauze v ms (10 až 10 000):"};
// An item of the brace notation that could not be read as meant; %s stands
// for the item, %b for the bytes sent for it.
inline constexpr MessageKey NotationNotANumber{u"NotationNotANumber",
                                               u"%s: není číslo, odesláno jako %b"};
inline constexpr MessageKey NotationNotANumberNothingSent{u"NotationNotANumberNothingSent",
                                                          u"%s: není číslo, neodesláno nic"};
inline constexpr MessageKey NotationNothingSent{u"NotationNothingSent",
                                                u"%s: neznámý příkaz, neodesláno nic"};
inline constexpr MessageKey NotationOutOfRange{u"NotationOutOfRange",
                                               u"%s: mimo rozsah, z řádku neodesláno nic"};
// The connection dialog's names of the values config.xml keeps, parted by
// "|", in the order of the values.
inline constexpr MessageKey ParityNames{u"ParityNames", u"Žádná|Sudá|Lichá|Značka|Mezera"};
// The devices panel's column headers, parted by "|".
inline constexpr MessageKey DevicesColumns{
    u"DevicesColumns", u"ADR|dec|Rx|Tx|Neplatné|Dotazy|Odpovězeno|Bez odpovědi|Nevyžádané|min "
                       u"ms|medián|p95|max|Naposledy|SIG|INST"};
// %d stands for the number of the chosen device's requests that timed out.
inline constexpr MessageKey DeviceTimeouts{u"DeviceTimeouts", u"Bez odpovědi: %d"};
// %1 stands for the request's row, %2 for the latency in milliseconds.
inline constexpr MessageKey PairedAnswer{u"PairedAnswer", u"odpověď na řádek %1 po %2 ms"};
// %1 stands for the answer's row.
inline constexpr MessageKey PairedRequest{u"PairedRequest", u"dotaz řádku %1"};
// The plot's series of the thermometer readings.
inline constexpr MessageKey PlotThermometer{u"PlotThermometer", u"Teploměr"};
inline constexpr MessageKey StopBitsNames{u"StopBitsNames", u"1|1,5|2"};
inline constexpr MessageKey FlowControlNames{u"FlowControlNames",
                                             u"Žádné|Xon/Xoff|Rts/Cts|Dtr/Dsr"};
// The rows a filter shows, of all the log's rows.
inline constexpr MessageKey FilterNote{u"FilterNote", u"filtr: %d z %d řádků"};
inline constexpr MessageKey NotSentLinkLost{u"NotSentLinkLost",
                                            u"Neodesláno: zařízení není připojeno"};
} // namespace Messages

// Every message above, in that order.
[[nodiscard]] const QList<MessageKey> &MessageKeys();

// The message's text in the current language (TLanguage::GetText).
[[nodiscard]] QString GetText(const MessageKey &message);
