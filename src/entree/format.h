// The formats of the program's output, taken apart by the compiler.
//
// A format is a string literal in printf's notation with only the directives
// the program uses: "%d" (an int), "%s" (a text, char* or const char*) and
// "%.2f" (an amount: a double, or a float, which printf receives as a
// double). Anything else after a '%' (even "%%") is a fault of the format,
// which stops the compilation as below.
//
// Format<Arguments...> is made from the literal by a consteval constructor,
// as std::format_string is: the compiler cuts the literal into its pieces of
// fixed text and its directives, once, and checks each directive against the
// type of its argument. A call then copies its pieces and writes its values,
// with no walk over the format while the program runs. A format at fault
// stops the compilation, the fault named in the message: "call to
// non-'constexpr' function 'void formatAvecDirectiveInconnue()'" and the like
// (the functions below have no definition: they are only named).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

// What a directive writes.
enum class Directive : unsigned char {
    Aucune,  // after the last piece; for an argument, no directive takes it
    Entier,  // "%d"
    Texte,   // "%s"
    Montant, // "%.2f"
};

// The directive that takes an argument of type T (Aucune when none does).
template <typename T>
constexpr Directive directivePour()
{
    if constexpr (std::is_same_v<T, int>) {
        return Directive::Entier;
    } else if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*>) {
        return Directive::Texte;
    } else if constexpr (std::is_same_v<T, double> || std::is_same_v<T, float>) {
        return Directive::Montant;
    } else {
        return Directive::Aucune;
    }
}

// A piece of fixed text of a format (possibly empty): where it starts in the
// format and its length, and the directive after it. Small, so that the
// compiler keeps every field of a format in registers or constants.
struct Morceau {
    std::uint16_t debut;
    std::uint16_t longueur;
    Directive suivie; // Aucune after the last piece
};

// The longest format, in bytes: its pieces are placed by 16-bit offsets.
constexpr std::size_t LONGUEUR_MAXIMALE_FORMAT = 0xffff;

// What can be wrong with a format, for the arguments it is given.
enum class Defaut : unsigned char {
    Aucun,
    DirectiveInconnue,     // a '%' that starts none of "%d", "%s", "%.2f"
    DirectiveSansArgument, // more directives than arguments
    ArgumentSansDirective, // more arguments than directives
    DirectiveContraireASonArgument,
    FormatTropLong, // longer than LONGUEUR_MAXIMALE_FORMAT
};

// A format cut around its N directives: N + 1 pieces, the last one followed
// by no directive.
template <std::size_t N>
struct Decoupage {
    Morceau morceaux[N + 1];
    std::size_t longueurFixe; // of all the pieces together
    Defaut defaut;
};

// Cuts `format` around its directives and checks them, in order, against
// `attendues`, the directives its arguments go with. The first fault found
// is in `defaut` (the pieces are then incomplete).
template <std::size_t N>
constexpr Decoupage<N> decouper(const char* format, const std::array<Directive, N>& attendues)
{
    Decoupage<N> decoupage{};
    std::size_t n = 0; // the directives met so far
    const char* debut = format;
    for (const char* c = format;; ++c) {
        if (*c != '%' && *c != '\0') {
            continue;
        }
        Directive directive = Directive::Aucune;
        std::size_t longueur = 0;
        if (*c == '%') {
            if (c[1] == 'd') {
                directive = Directive::Entier;
                longueur = 2;
            } else if (c[1] == 's') {
                directive = Directive::Texte;
                longueur = 2;
            } else if (c[1] == '.' && c[2] == '2' && c[3] == 'f') {
                directive = Directive::Montant;
                longueur = 4;
            } else {
                decoupage.defaut = Defaut::DirectiveInconnue;
                return decoupage;
            }
            if (n == N) {
                decoupage.defaut = Defaut::DirectiveSansArgument;
                return decoupage;
            }
            if (attendues[n] != directive) {
                decoupage.defaut = Defaut::DirectiveContraireASonArgument;
                return decoupage;
            }
        }
        if (static_cast<std::size_t>(c - format) > LONGUEUR_MAXIMALE_FORMAT) {
            decoupage.defaut = Defaut::FormatTropLong;
            return decoupage;
        }
        const std::size_t longueurMorceau = static_cast<std::size_t>(c - debut);
        decoupage.morceaux[n] = {static_cast<std::uint16_t>(debut - format),
                                 static_cast<std::uint16_t>(longueurMorceau), directive};
        decoupage.longueurFixe += longueurMorceau;
        if (*c == '\0') {
            break;
        }
        ++n;
        c += longueur - 1;
        debut = c + 1;
    }
    if (n < N) {
        decoupage.defaut = Defaut::ArgumentSansDirective;
    }
    return decoupage;
}

// Named by the compile-time check of a format at fault; never defined.
void formatAvecDirectiveInconnue();
void formatAvecDirectiveSansArgument();
void formatAvecArgumentSansDirective();
void formatAvecDirectiveQuiNeConvientPasASonArgument();
void formatTropLong();

// A format for arguments of the types Arguments..., taken apart by the
// compiler from a string literal (see above).
template <typename... Arguments>
class Format {
public:
    consteval Format(const char* texte)
        : texte_(texte),
          decoupage_(decouper(texte, std::array<Directive, sizeof...(Arguments)>{
                                         directivePour<Arguments>()...}))
    {
        switch (decoupage_.defaut) {
        case Defaut::Aucun:
            break;
        case Defaut::DirectiveInconnue:
            formatAvecDirectiveInconnue();
            break;
        case Defaut::DirectiveSansArgument:
            formatAvecDirectiveSansArgument();
            break;
        case Defaut::ArgumentSansDirective:
            formatAvecArgumentSansDirective();
            break;
        case Defaut::DirectiveContraireASonArgument:
            formatAvecDirectiveQuiNeConvientPasASonArgument();
            break;
        case Defaut::FormatTropLong:
            formatTropLong();
            break;
        }
    }

    // The whole format, as it stands in the program.
    const char* texte() const { return texte_; }

    // The pieces, sizeof...(Arguments) + 1 of them; the i-th is followed by
    // the directive of the i-th argument.
    const Morceau* morceaux() const { return decoupage_.morceaux; }

    // Where the i-th piece starts.
    const char* debut(std::size_t i) const { return texte_ + decoupage_.morceaux[i].debut; }
    std::size_t longueur(std::size_t i) const { return decoupage_.morceaux[i].longueur; }

    // The length of all the pieces together.
    std::size_t longueurFixe() const { return decoupage_.longueurFixe; }

private:
    const char* texte_;
    Decoupage<sizeof...(Arguments)> decoupage_;
};
