// The caller's line as the door sees it, whatever carries it (platform/
// line.h): the door's receive buffer, the hang-up state, the carrier-loss
// event and the wait of a send held up by flow control.
//
// Received bytes are collected into the door's own receive buffer whenever
// the door polls (SerialCollect, WaitForActivity), so nothing is lost while
// the door is busy. Carrier loss is the line reporting the caller gone (a
// hang-up, the end of the input, a read or write error, the carrier-detect
// line low) or SIGHUP/SIGTERM; it raises the carrier-loss event.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "platform/line.h"
#include "platform/tty_line.h"

// Opens COMn as a tty line. port 1..4 (or a base address), 0 = no port. irq
// is parsed and kept (Linux owns interrupts). speed 0 keeps the speed and
// framing the BBS left; otherwise the given speed, data bits and parity (0
// none, 1 odd, 2 even) are set. handshake: 1 XON/XOFF, 2 RTS/CTS, 3 both.
// Returns false when the device cannot be opened or set up (the port then
// stays closed).
bool SerialOpen(int port, int irq, int dataBits, int parity, long speed, int handshake);
// Takes another kind of line as the caller's (standard input/output, a
// socket, a line in memory); nullptr leaves the port closed.
void SerialAttach(std::unique_ptr<Line> line);

// Makes sure the caller's line works: a line that is open and has its
// carrier is left as it is; a tty line that has failed (or was closed) is
// opened again as SerialOpen last opened it. False when there is no working
// line afterwards (a line of another kind cannot be opened again).
bool SerialRefresh();

// Gives the line back as it was found, without hanging the caller up.
// Nothing happens when the port is closed.
void SerialClose();

bool SerialIsOpen();
// True when the descriptor is the caller's line (the same file or device
// as the line's input or output).
bool SerialIsLineDevice(int fd);
// Empties the receive buffer (and what the line holds for us).
void SerialFlush();
// 1 when a received byte is waiting, else 0. Finding the carrier low raises
// the carrier-loss event and answers 0.
int SerialDataWaiting();
// The oldest waiting byte 0..255, or 0 when none waits.
int SerialReadByte();
// Takes the oldest waiting byte as part of what the caller types: the byte,
// or 0 when none waits or it belongs to an escape sequence. A terminal sends
// its arrow, editing and function keys as sequences (ESC [ parameters and a
// final byte, ESC O and a letter); they are keys, not text, so each of their
// bytes gives 0, and so does an ESC. The beginning of a sequence is kept
// across calls until its rest comes or the escape delay has passed since its
// latest byte; a byte that comes later counts on its own.
int SerialReadTypedByte();
// Sends the bytes in order; blocks while the line is flow-controlled.
// Finding the carrier low raises the event and drops the rest.
void SerialSendString(std::string_view bytes);
// From now on (until SerialReset) the caller's terminal speaks UTF-8: the
// bytes sent, code page 437, go out as UTF-8, with 0..127 unchanged; the
// bytes received are decoded from UTF-8, a character of code page 437 to its
// byte and any other to "?", and what is no UTF-8 is dropped. It holds for
// every line attached or opened again afterwards.
void SerialSetUtf8(bool on);
// How long a send waits on a line that takes no byte (the caller's XOFF, CTS
// low): until the door's own limits are due, as the function tells in
// seconds (240 seconds until one is set). Then the output is started again
// as if the XON had come, and a line that still takes nothing for another
// 30 seconds counts as a lost carrier.
void SerialSetStallDeadline(double (*secondsLeft)());
// 1 when the carrier is known to be lost, 0 when present or the port is closed.
int SerialCarrierLost();
// The same as the latest look at the line found it, without a new look.
int SerialCarrierNoted();

// Reads whatever the line has ready into the receive buffer without
// blocking, and notes a hang-up. The door's waits (platform/wait.h) are
// handed this and the three below when a line is attached, and call them
// after their poll().
void SerialCollect();
// The same with the line's state taken from a poll() on SerialPollFd() for
// SerialPollEvents() that has just returned (its revents for the line), so
// the line is not looked at twice.
void SerialCollectPolled(short revents);
// The descriptor to poll for input, or -1 when closed, in memory or the
// carrier is lost (a hung-up line reports POLLHUP for ever, so it is not
// watched any more).
int SerialPollFd();
// The poll() events to ask for on SerialPollFd(): POLLIN, or 0 while the
// receive buffer is full (a hang-up is still reported).
short SerialPollEvents();
// Number of bytes in the receive buffer.
size_t SerialBuffered();

// Carrier-loss event: raised by the layer, taken by the door at a poll point.
void SerialArmCarrierEvent(bool armed);
// True (once) when the event was raised while armed; clears it.
bool SerialTakeCarrierEvent();
// Marks the carrier lost (SIGHUP, SIGTERM) and raises the event.
void SerialNoteHangup();

// Back to the state before the first open: no line, nothing buffered, the
// event disarmed, the stall limit at 240 seconds, code page 437 (tests).
void SerialReset();
