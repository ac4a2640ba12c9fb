/*
 * Connects each session signal to the capture slot of the same role, so the capture follows live
 * traffic, file openings and every kind of clear without the session knowing the capture.
 */
#include "capturesubscription.h"

#include "capture/capture.h"
#include "terminalsession.h"

void SubscribeCapture(TTerminalSession &session, TCapture &capture)
{
    QObject::connect(&session, &TTerminalSession::datagramsArrived, &capture, &TCapture::Append);
    // The capture holds live datagrams from openingStarted until openingEnded, and is restarted by
    // loadingStarted in between.
    QObject::connect(&session, &TTerminalSession::openingStarted, &capture, &TCapture::HoldLive);
    QObject::connect(&session, &TTerminalSession::loadingStarted, &capture, &TCapture::Restart);
    QObject::connect(&session, &TTerminalSession::openingEnded, &capture, &TCapture::ReleaseLive);
    QObject::connect(&session, &TTerminalSession::cleared, &capture, &TCapture::Clear);
    QObject::connect(&session, &TTerminalSession::clearedUndoably, &capture,
                     &TCapture::ClearUndoably);
    QObject::connect(&session, &TTerminalSession::clearUndone, &capture, &TCapture::UndoClear);
    QObject::connect(&session, &TTerminalSession::clearForgotten, &capture, &TCapture::ForgetClear);
}
