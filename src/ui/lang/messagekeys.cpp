/*
 * Gathers the message constants into one list and looks up a message's text in the current
 * language. MessageKeys builds its list once, on the first call, from the Messages constants. A
 * message added to the header has to be added to the list here by hand, or the language files are
 * not checked for it. GetText passes both the key and the built-in default to the language
 * object's lookup, so the caller never handles a missing translation itself.
 */
#include "messagekeys.h"

#include "language.h"

// Returns a reference to a function-local static that is built on the first call and lives until
// the program ends, so callers may keep the reference.
const QList<MessageKey> &MessageKeys()
{
    using namespace Messages;
    // Each MessageKey is copied into the list. Its QStringViews still point at the constants'
    // string literals, which have static storage, so the views stay valid for the list's whole
    // life.
    static const QList<MessageKey> keys{NoActivePort,
                                        Connecting,
                                        TCPError,
                                        ExceptionSerailConnect,
                                        ExceptionTcpConnect,
                                        ExceptionPresetCaptionNotEntered,
                                        ExceptionPresetGroupNotEntered,
                                        ExceptionPresetNotSaved,
                                        Preset,
                                        ExceptionNodeNotFound,
                                        PacketLine,
                                        PacketLenOverflow,
                                        PacketSumOverflow,
                                        ExceptionPacketTooLong,
                                        MemoryExhausted,
                                        MemoryRecovered,
                                        SendRefused,
                                        ConfigInUse,
                                        AboutVersion,
                                        DeviceVanished,
                                        NextAttempt,
                                        DevicePath,
                                        PortFolderNotWritable,
                                        NoFreePortNumber,
                                        FindCount,
                                        FindWrappedToStart,
                                        FindWrappedToEnd,
                                        FindNotFound,
                                        FindBadText,
                                        FilterBadValue,
                                        PresetDataInvalid,
                                        GroupCaption,
                                        Removed,
                                        Cleared,
                                        Undo,
                                        RecordingFailed,
                                        RecordingStatus,
                                        RecordingSizeLimit,
                                        DamagedTailDropped,
                                        NotSentLinkLost,
                                        FilterNote,
                                        WaitMoreBytes,
                                        WaitEndOfLine,
                                        WaitFrame,
                                        WaitNoRule,
                                        FlushGapPrompt,
                                        NotationNotANumber,
                                        NotationNotANumberNothingSent,
                                        NotationNothingSent,
                                        NotationOutOfRange,
                                        ParityNames,
                                        DevicesColumns,
                                        DeviceTimeouts,
                                        PlotThermometer,
                                        PairedAnswer,
                                        PairedRequest,
                                        StopBitsNames,
                                        FlowControlNames};
    return keys;
}

QString GetText(const MessageKey &message)
{
    // Nothing is cached here: each call looks the key up again, and the default text goes along so
    // the lookup has something to give back when the file lacks the key.
    return Language().GetText(message.key, message.defaultText);
}
