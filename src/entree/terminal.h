// The terminal's modes while a hidden word is typed: its echo off, and put
// back on every way out of the entry and whenever the program is stopped.
// The program changes the modes only while its process group is the
// terminal's foreground group, never from the background.
#pragma once

// Turns the echo of standard input's terminal off and puts in place the
// handlers that look after it until demasquerTerminal:
// - Ctrl-C, Ctrl-\, a hang-up and a request to terminate put the terminal
//   back, then end the program as they would have done;
// - Ctrl-Z, and a read or a change of modes from the background, put the
//   terminal back, then stop the program as they would have done; once it
//   is continued in the foreground the echo is off again (continued in the
//   background, its next read stops it again, until it is brought back).
// A signal ignored when the program started stays ignored. Returns false,
// changing nothing, when standard input's settings cannot be read.
bool masquerTerminal();

// Ends what masquerTerminal began: the terminal's settings and the former
// signal handlers are back, and a line end is written to the terminal itself
// in the place of the echo of Enter.
void demasquerTerminal();

// Puts the terminal's settings back if a hidden entry has changed them; does
// nothing otherwise. Called on the ways out of the program.
void retablirTerminal();
