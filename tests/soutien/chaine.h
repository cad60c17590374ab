// The order journal's chain of empreintes, computed here from its rule
// alone (docs/commandes.md), apart from the programs: the tests write the
// journals they expect with it.
//
// A line is chained when it ends with a tab and 64 lowercase hexadecimal
// digits; its empreinte is the SHA-256 of the previous chained line's
// empreinte (64 '0' for the first) followed by every byte after that line's
// line end (from the file's start for the first), up to and including the
// tab before its own empreinte.
#pragma once

#include <cstddef>
#include <string>

// A placeholder for an empreinte in an expected journal: a line that ends
// with "\t#" stands for the line chained there.
constexpr const char* EMPREINTE_A_CALCULER = "#";

// `journal` with each line ending in "\t#" given its empreinte in place of
// the '#', from the first line on (every other line left as it is, a
// chained one included: the chain goes on from its empreinte as written).
std::string enchainer(const std::string& journal);

// The empreinte of a line chained after `precedente` (64 hex digits, or ""
// for the first chained line of a file) and `octets` (what lies between,
// the line itself up to its last tab included).
std::string empreinte(const std::string& precedente, const std::string& octets);

// `journal` with the empreinte of each chained line from byte `depuis` on
// put back to be computed ("\t#"): what enchainer makes again of a journal
// whose lines from there on were chained right.
std::string aRecalculer(const std::string& journal, std::size_t depuis);

// True when `ligne` (without its line end) is chained: a tab, then 64
// lowercase hexadecimal digits, at its end.
bool estChainee(const std::string& ligne);
