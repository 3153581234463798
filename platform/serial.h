// The caller's line: a tty device (a serial port, a USB adapter or a
// pseudo-terminal) driven through termios.
//
// COMn is /dev/ttyS(n-1) unless the environment variable VANTORY_COMn names
// another device. Received bytes are collected into the door's own receive
// buffer whenever the door polls (SerialCollect, WaitForActivity), so nothing
// is lost while the door is busy. Carrier loss is a poll hang-up or error, a
// read of 0 bytes or EIO, a write failing with EIO or EPIPE, SIGHUP, or DCD
// low on a device with modem lines; it raises the carrier-loss event.
#pragma once

#include <string>
#include <string_view>

// port 1..4 (COM1..COM4), 0 = no port. irq is parsed and kept (Linux owns
// interrupts). speed 0 keeps the speed and framing the BBS left; otherwise
// the given speed, data bits and parity (0 none, 1 odd, 2 even) are set.
// handshake: 1 XON/XOFF, 2 RTS/CTS, 3 both. Returns false when the device
// cannot be opened or set up (the port then stays closed).
bool SerialOpen(int port, int irq, int dataBits, int parity, long speed, int handshake);

// Gives the line back as it was found, except that it never hangs the caller
// up (HUPCL stays off). Nothing happens when the port is closed.
void SerialClose();

bool SerialIsOpen();
// Empties the receive buffer (and what the kernel holds for us).
void SerialFlush();
// 1 when a received byte is waiting, else 0. Finding the carrier low raises
// the carrier-loss event and answers 0.
int SerialDataWaiting();
// The oldest waiting byte 0..255, or 0 when none waits.
int SerialReadByte();
// Sends the bytes in order; blocks while the line is flow-controlled.
// Finding the carrier low raises the event and drops the rest.
void SerialSendString(std::string_view bytes);
// How long a send waits on a line that takes no byte (the caller's XOFF,
// CTS low) before it starts the output again; a line that then still takes
// nothing for as long again counts as a lost carrier. 240 seconds until set.
void SerialSetStallLimit(double seconds);
// 1 when the carrier is known to be lost, 0 when present or the port is closed.
int SerialCarrierLost();
// The same as the latest look at the line found it, without a new look.
int SerialCarrierNoted();

// Reads whatever the device has ready into the receive buffer without
// blocking, and notes a hang-up. Called by the waiting code after poll().
void SerialCollect();
// The same with the line's state taken from a poll() on SerialPollFd() for
// SerialPollEvents() that has just returned (its revents for the line), so
// the line is not looked at twice.
void SerialCollectPolled(short revents);
// The descriptor to poll, or -1 when closed or the carrier is lost (a hung-up
// line reports POLLHUP for ever, so it is not watched any more).
int SerialPollFd();
// The poll() events to ask for on SerialPollFd(): POLLIN, or 0 while the
// receive buffer is full (a hang-up is still reported).
short SerialPollEvents();
// Number of bytes in the receive buffer.
size_t SerialBuffered();

// Carrier-loss event: raised by the layer, taken by the door at a poll point.
void SerialArmCarrierEvent(bool armed);
bool SerialCarrierEventArmed();
// True (once) when the event was raised while armed; clears it.
bool SerialTakeCarrierEvent();
// Marks the carrier lost (SIGHUP, SIGTERM) and raises the event.
void SerialNoteHangup();

// The device path a port number maps to.
std::string SerialDevicePath(int port);

// Test seam: the write used for the line. Returns what write(2) returns.
using SerialWriteFn = long (*)(int fd, const void* data, size_t size);
void SerialSetWriteFunction(SerialWriteFn fn);
