// Reads the order journal, donnee/commandes.txt, strictly as its grammar
// has it (docs/commandes.md): a record counts only when every field stands
// in its exact form, with or without the empreinte that ends each line
// written since the journal is chained, and an order only with its
// `commande` record followed at once by all its `ligne` records. Whatever is
// not whole is reported with its line number, and the reading goes on with
// the rest. The chain itself is checked from its rule (soutien/chaine.h).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace sessions {

// A `ligne` record, its fields as written.
struct LigneLue {
    std::string reference;
    std::string quantite;
    std::string prixUnitaire;
    std::string prixLigne;
};

// A whole order, its fields as written.
struct CommandeLue {
    int numero = 0;
    std::size_t ligne = 0; // of its `commande` record in the file, from 1
    std::string heure;
    std::string client;
    std::vector<LigneLue> lignes;
    std::string total;
    std::string deduction;
    std::string aPayer;
    // What its checkout's save changed in the client's kitty ("1.50",
    // "-3.40"); empty for an order of 8 fields, written before the journal
    // recorded it.
    std::string cagnotte;
};

// A whole `retrait` record.
struct RetraitLu {
    int numero = 0;
    std::size_t ligne = 0;
    std::string heure;
    // How the order was paid: especes, carte, cheque, autre or non-precise;
    // empty for a retrait of three fields, written before the journal
    // recorded it.
    std::string moyen;
};

// A whole record of an order's life after its checkout: `retrait`, `prete`,
// `annulation` (with its correction), `correction-echouee` or
// `annulation-retrait`.
struct EvenementLu {
    std::string sorte; // the record's first field
    int numero = 0;
    std::size_t ligne = 0;
    std::string heure;
    std::string correction; // of an `annulation`, as written; empty otherwise
    std::string moyen;      // of a `retrait`, as RetraitLu has it; empty otherwise
};

// A whole `cloture` record, its fields as written.
struct ClotureLue {
    std::size_t ligne = 0;
    std::string periode; // jour, mois or annee
    int numero = 0;
    std::string heure;
    std::string deLigne, aLigne;
    std::string commandes, total, deduction, aEncaisser;
    std::string annulees, montantAnnule;
    std::string remises, especes, carte, cheque, autre, nonPrecise;
    std::string totalPerpetuel;
};

struct JournalLu {
    std::vector<CommandeLue> commandes; // the whole orders, in file order
    std::vector<RetraitLu> retraits;    // in file order
    // Every whole record of an order's life, `retrait` records included, in
    // file order.
    std::vector<EvenementLu> evenements;
    // The number of every `commande` record whose number can be read, whole
    // or not, in file order: the numbers the journal has used.
    std::vector<int> numeros;
    std::vector<ClotureLue> clotures; // in file order
    // One text for each record that is not whole and each order that lacks
    // lines, "line L: ...", the last line cut short included.
    std::vector<std::string> defauts;
    // The lines (from 1) of the whole records that carry no empreinte:
    // written before the chain, or by hand.
    std::vector<std::size_t> sansEmpreinte;
    // The lines (from 1), ended by their line end, whose empreinte is not the
    // one the chain's rule gives them, the text read as a whole file (its
    // first byte the file's first); after such a line the chain goes on from
    // its empreinte as written.
    std::vector<std::size_t> ruptures;
};

JournalLu lireJournal(const std::string& texte);

} // namespace sessions
