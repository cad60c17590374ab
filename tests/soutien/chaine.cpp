/*
 * Links the lines of a text journal with SHA-256, each chained line ending in a tab and 64
 * lowercase hex digits. The digest covers the previous chained line's digest, the unchained lines
 * since then, and the line itself through its tab. aRecalculer swaps finished digests for the
 * marker, which enchainer then replaces with fresh ones.
 */
#include "soutien/chaine.h"

#include <nettle/sha2.h>

#include <cstdint>

std::string empreinte(const std::string& precedente, const std::string& octets)
{
    // With no predecessor, 64 '0' characters stand in, so the hashed prefix has the same length as
    // a real digest.
    const std::string debut = precedente.empty() ? std::string(64, '0') : precedente;
    sha256_ctx ctx;
    sha256_init(&ctx);
    sha256_update(&ctx, debut.size(), reinterpret_cast<const std::uint8_t*>(debut.data()));
    sha256_update(&ctx, octets.size(), reinterpret_cast<const std::uint8_t*>(octets.data()));
    std::uint8_t condense[SHA256_DIGEST_SIZE];
    sha256_digest(&ctx, sizeof condense, condense);
    static const char chiffres[] = "0123456789abcdef";
    std::string hex;
    for (std::uint8_t o : condense) {
        // High nibble first: byte 0xA7 gives "a7".
        hex += chiffres[o >> 4];
        hex += chiffres[o & 15];
    }
    return hex;
}

bool estChainee(const std::string& ligne)
{
    // The length test comes first because size() - 65 would wrap around on a shorter line.
    if (ligne.size() < 65 || ligne[ligne.size() - 65] != '\t') {
        return false;
    }
    for (std::size_t i = ligne.size() - 64; i < ligne.size(); ++i) {
        const char c = ligne[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

std::string enchainer(const std::string& journal)
{
    std::string resultat;
    std::string precedente;     // the last chained line's empreinte
    std::string depuis;         // the bytes after its line end
    std::size_t debut = 0;
    while (debut < journal.size()) {
        std::size_t fin = journal.find('\n', debut);
        const bool terminee = fin != std::string::npos;
        if (!terminee) {
            fin = journal.size();
        }
        std::string ligne = journal.substr(debut, fin - debut);
        const std::string marque = std::string("\t") + EMPREINTE_A_CALCULER;
        if (ligne.size() >= marque.size() && ligne.compare(ligne.size() - marque.size(), marque.size(), marque) == 0) {
            // Dropping one byte keeps the tab, which is hashed and which estChainee needs.
            ligne.resize(ligne.size() - 1);
            ligne += empreinte(precedente, depuis + ligne);
        }
        resultat += ligne;
        if (estChainee(ligne)) {
            precedente = ligne.substr(ligne.size() - 64);
            depuis.clear();
        } else {
            // Newlines are kept here, so altering, adding or removing an unchained line changes
            // the next digest.
            depuis += ligne;
            if (terminee) {
                depuis += '\n';
            }
        }
        if (terminee) {
            resultat += '\n';
        }
        // For an unterminated last line this passes the end and stops the loop.
        debut = fin + 1;
    }
    return resultat;
}

// Bytes before depuis are copied untouched; substr throws std::out_of_range if depuis exceeds the
// journal's size.
std::string aRecalculer(const std::string& journal, std::size_t depuis)
{
    std::string r = journal.substr(0, depuis);
    std::size_t debut = depuis;
    while (debut < journal.size()) {
        std::size_t fin = journal.find('\n', debut);
        fin = fin == std::string::npos ? journal.size() : fin;
        std::string ligne = journal.substr(debut, fin - debut);
        if (estChainee(ligne)) {
            ligne = ligne.substr(0, ligne.size() - 64) + EMPREINTE_A_CALCULER;
        }
        r += ligne + (fin < journal.size() ? "\n" : "");
        debut = fin + 1;
    }
    return r;
}
