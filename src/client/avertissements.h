// The warning text of the recap and of the checkout: the messages of every
// limit the growing cart exceeds, one after the other, in a fixed buffer.
#pragma once

#include <cstddef>

// The warning text holds at most TAILLE_AVERTISSEMENTS - 1 bytes and its
// terminating zero; each message is formatted first into a buffer of
// TAILLE_MESSAGE bytes.
constexpr std::size_t TAILLE_AVERTISSEMENTS = 200;
constexpr std::size_t TAILLE_MESSAGE = 100;

// A warning text being filled. Once a message has been left out, the text is
// closed: every later message is left out too, so the text never reads as if
// a line had no overrun.
struct Avertissements {
    char texte[TAILLE_AVERTISSEMENTS];
    bool ferme;
};

// Starts an empty, open warning text.
void commencer_avertissements(Avertissements& avertissements);

// Appends `message` whole when it fits with the terminating zero and the text
// is still open; otherwise leaves it out and closes the text. The text is
// never cut inside a message.
void ajouter_avertissement(Avertissements& avertissements, const char message[]);
