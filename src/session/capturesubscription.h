#pragma once

class TCapture;
class TTerminalSession;

// Makes the capture a subscriber of the session's traffic, as a window's
// is: every batch is appended; an opened capture file is captured afresh
// once it has been found whole, and the live datagrams that come while it
// opens are held back until its own are in; clearing the traffic clears
// the capture.
void SubscribeCapture(TTerminalSession &session, TCapture &capture);
