// The terminal's modes while a hidden word is typed: its echo off, and put
// back on every way out of the entry, the signals that end the program
// included.
#pragma once

// Turns the echo of standard input's terminal off and puts in place the
// handlers that put it back before Ctrl-C, Ctrl-\, a hang-up or a request to
// terminate end the program; a signal ignored when the program started stays
// ignored. Returns false, changing nothing, when standard input's settings
// cannot be read.
bool masquerTerminal();

// Ends what masquerTerminal began: the terminal's settings and the former
// signal handlers are back, and a line end is written to the terminal itself
// in the place of the echo of Enter.
void demasquerTerminal();

// Puts the terminal's settings back if a hidden entry has changed them; does
// nothing otherwise. Called on the ways out of the program.
void retablirTerminal();
