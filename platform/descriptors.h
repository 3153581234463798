// Pieces shared by the code that works on descriptors: the kinds of
// caller's line, the files, the view and the program's own messages.
#pragma once

#include <termios.h>

#include <string_view>

// Raw bytes both ways on a terminal: no line editing, no signals from the
// caller's keys, no translation of line ends, no stripping of the eighth bit,
// no software flow control in the kernel, and no hang-up when the door closes
// it. The framing and the hardware handshake stay as they were.
void MakeRawTermios(termios& settings);

// One look without waiting: true when the descriptor reports a hang-up or an
// error (the caller gone).
bool DescriptorHungUp(int fd);

// Writes every byte, again after a signal: 0, or the errno of the failure
// (ENOSPC for a descriptor that takes no more).
int WriteAll(int fd, std::string_view bytes);

// The two descriptors reach the same file: for character devices the same
// device (a terminal opened twice, under whatever name), for anything else
// the same inode.
bool SameFile(int a, int b);
