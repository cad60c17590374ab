// The order journal, donnee/commandes.txt: the orders the shop must prepare
// and hand over, one record a line (the grammar is in docs/commandes.md).
// A shop turns it on by creating the file; the client's quit then appends
// one order per checkout of a cart that is not empty.
#pragma once

#include "donnees/chemins.h"
#include "donnees/tables.h"

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

constexpr const char* FICHIER_COMMANDES = "donnee/commandes.txt";

// The greatest order number, 2^22 - 1: enough for 1,000 orders a day during
// eleven years, and what the counter follows with two bits per number. A
// `commande` record with a greater number is not an order of this program
// (a hand-typed one): it is passed over when the next number is sought.
constexpr std::int32_t NUMERO_COMMANDE_MAX = (std::int32_t{1} << 22) - 1;

// The time of a record, "2026-12-25T11:02:03+01:00".
constexpr std::size_t LONGUEUR_HEURE = 25;

// One cart line as the order records it.
struct LigneCommande {
    std::int32_t ref;
    std::int32_t quantite;
    float prixUnitaire;
    float prixLigne;  // prixUnitaire x quantite, as the cart computes it
};

// An order: the client, its cart lines in cart order, the cart's price total
// as the checkout showed it and the amount taken from the kitty then.
struct Commande {
    std::int32_t client;
    std::int32_t nbLignes;
    LigneCommande ligne[CAPACITE];
    float total;
    float deduction;
};

// True when the shop has turned the journal on: its name exists in donnee/
// (a link, even one that leads nowhere yet, counts).
bool journalActif();

// Writes the local time now as a record gives it, with its offset from UTC
// to the minute, and a terminator: "2026-12-25T11:02:03+01:00". False when
// the system cannot tell the local time, or its year has not four digits.
bool heureDuJournal(char heure[LONGUEUR_HEURE + 1]);

// Appends `commande` to the journal `cible` leads to, as one write synced to
// the disk; the caller holds the save lock of its folder (or could take
// none). Its number is 1 + that of the file's last `commande` record whose
// number is at most NUMERO_COMMANDE_MAX; when that is NUMERO_COMMANDE_MAX the
// journal is full and nothing is written (EOVERFLOW). A line
// end is written first when the file does not end with one. Returns the
// number; or 0 with *erreur set when it could not be written (EOVERFLOW when
// the local time cannot be told), the file then cut back to the length it
// had.
std::int32_t inscrireCommande(const Cible& cible, const Commande& commande, int* erreur);

// Appends the n bytes at `octets` to the journal open for writing on `fd`,
// `longueur` bytes long, and syncs it: one write, which the system may
// split and which is then completed. On any failure the file is cut back to
// `longueur`, so that nothing of the record is left. Returns 0 or the
// error. The caller holds the save lock.
int ajouterAuJournal(int fd, off_t longueur, const char* octets, std::size_t n);
