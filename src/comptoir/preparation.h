// What `boutique-commandes preparer` gathers while it reads the journal:
// every reference of the orders to prepare, its total quantity, and the
// numbers of the orders it is in; and the numbers of those orders.
//
// Fixed storage (about 1.2 MB), whatever the journal's length:
// - at most REFERENCES_MAX distinct references; a further one is not
//   counted, and that is said once;
// - the order numbers to cite (the orders counted, then each reference's
//   orders) in one pool of CITATIONS_MAX entries shared by all the lists;
//   once it is full, the further numbers are not cited, and that is said
//   once. The quantities are counted all the same.
#pragma once

#include <cstddef>
#include <cstdint>

// The most distinct references counted.
constexpr std::size_t REFERENCES_MAX = 10000;

// The most order numbers cited, all lists together.
constexpr std::size_t CITATIONS_MAX = 100000;

// The end of a list of citations, or an empty one.
constexpr std::int32_t AUCUNE_CITATION = -1;

// One order number in a list, and the next entry of the same list.
struct Citation {
    std::uint32_t numero;
    std::int32_t suivante; // index in Preparation::citations, AUCUNE_CITATION at the end
};

// A list of order numbers in the pool, in the order they were added.
struct ListeDeCitations {
    std::int32_t premiere; // AUCUNE_CITATION for an empty list
    std::int32_t derniere;
};

// A reference of the orders to prepare.
struct ReferenceAPreparer {
    std::int32_t reference;
    std::int64_t quantite;          // the sum of its lines' quantities
    std::uint64_t derniereCommande; // rank (from 1) of the last order counted it is in
    ListeDeCitations commandes;     // the numbers of the orders it is in
};

struct Preparation {
    ReferenceAPreparer references[REFERENCES_MAX]; // in the order they were met
    std::int32_t ordre[REFERENCES_MAX];            // indexes in references, by increasing reference
    std::size_t nbReferences;
    Citation citations[CITATIONS_MAX];
    std::size_t nbCitations;
    ListeDeCitations commandes; // the numbers of the orders counted
    std::uint64_t nbCommandes;  // the orders counted
    bool referencesDebordees;   // a reference was not counted: REFERENCES_MAX reached
    bool citationsDebordees;    // a number was not cited: CITATIONS_MAX reached
};
