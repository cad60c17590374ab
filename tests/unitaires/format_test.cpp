// A format is cut by the compiler into its pieces of fixed text and its
// directives, each directive checked against the type of its argument. The
// cutting is a constexpr function: these tests run it on chosen formats (the
// compile errors it leads to are checked by tests/construction/formats.cmake).
#include "entree/format.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

// The faults of `format` for arguments of the types Arguments....
template <typename... Arguments>
Defaut defautDe(const char* format)
{
    // One expected directive is derived from each argument type, so the array's size follows the
    // pack and defautDe<> passes an empty array. As format is an ordinary parameter, a faulty
    // format gives a Defaut value to compare instead of stopping the build.
    return decouper(format, std::array<Directive, sizeof...(Arguments)>{
                                directivePour<Arguments>()...})
        .defaut;
}

std::string texteDuMorceau(const char* format, const Morceau& morceau)
{
    // A Morceau is an offset and a length into the format, not a copy, so it must be read with the
    // same format that was cut.
    return std::string(format + morceau.debut, morceau.longueur);
}

TEST(Format, UnFormatDEcranSeCoupeEnSesTextesFixesAutourDeSaDirective)
{
    constexpr const char* format = "Prix total à payer: %.2f euros\n";
    // One directive leaves two pieces, the text before it and the text after it. Declaring d
    // constexpr makes the compiler do the cutting, which the static_assert below then relies on.
    constexpr Decoupage<1> d = decouper(format, std::array{Directive::Montant});
    static_assert(d.defaut == Defaut::Aucun);
    EXPECT_EQ(texteDuMorceau(format, d.morceaux[0]), "Prix total à payer: ");
    EXPECT_EQ(d.morceaux[0].suivie, Directive::Montant);
    EXPECT_EQ(texteDuMorceau(format, d.morceaux[1]), " euros\n");
    EXPECT_EQ(d.morceaux[1].suivie, Directive::Aucune);
    // The directive's own characters are not counted, hence the two spaces in a row where "%.2f"
    // stood. The count is in bytes, so an accented letter weighs as many as its encoding takes.
    EXPECT_EQ(d.longueurFixe, std::string("Prix total à payer:  euros\n").size());
}

TEST(Format, DesDirectivesAuxBoutsEtColleesLaissentDesMorceauxVides)
{
    // Three directives give four pieces: empty before "%d", empty between "%d" and "%s", "-"
    // before "%.2f", and empty after it. An empty piece is kept because it carries the directive
    // that follows it.
    constexpr const char* format = "%d%s-%.2f";
    constexpr Decoupage<3> d =
        decouper(format, std::array{Directive::Entier, Directive::Texte, Directive::Montant});
    static_assert(d.defaut == Defaut::Aucun);
    const char* textes[] = {"", "", "-", ""};
    const Directive suivies[] = {Directive::Entier, Directive::Texte, Directive::Montant,
                                 Directive::Aucune};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(texteDuMorceau(format, d.morceaux[i]), textes[i]) << i;
        EXPECT_EQ(d.morceaux[i].suivie, suivies[i]) << i;
    }
    EXPECT_EQ(d.longueurFixe, 1u);
}

TEST(Format, UnTexteSansDirectiveEstUnSeulMorceau)
{
    constexpr const char* format = "\t Liste des articles\n\n";
    // Even with no argument there is one piece, and its Directive::Aucune marks the end of the
    // format.
    constexpr Decoupage<0> d = decouper(format, std::array<Directive, 0>{});
    static_assert(d.defaut == Defaut::Aucun);
    EXPECT_EQ(texteDuMorceau(format, d.morceaux[0]), format);
    EXPECT_EQ(d.morceaux[0].suivie, Directive::Aucune);
}

TEST(Format, ChaqueTypeDArgumentVaAvecSaSeuleDirective)
{
    static_assert(directivePour<int>() == Directive::Entier);
    static_assert(directivePour<const char*>() == Directive::Texte);
    static_assert(directivePour<char*>() == Directive::Texte);
    static_assert(directivePour<double>() == Directive::Montant);
    static_assert(directivePour<float>() == Directive::Montant);
    // What printf would take with a warning, or convert, is refused.
    static_assert(directivePour<long>() == Directive::Aucune);
    // Aucune means that no directive suits the type, so an argument of that type is at fault even
    // under "%d", as the defautDe<long> case below shows.
    static_assert(directivePour<unsigned>() == Directive::Aucune);
    static_assert(directivePour<bool>() == Directive::Aucune);
    static_assert(directivePour<char>() == Directive::Aucune);
    static_assert(directivePour<const int*>() == Directive::Aucune);
}

// The instantiations of defautDe share one signature whatever their argument types, so a plain
// function pointer lets one table mix cases with none, one or two arguments.
struct CasFautif {
    Defaut (*defaut)(const char*); // defautDe for the arguments of the case
    const char* format;
    Defaut attendu;
};

TEST(Format, UnFormatFautifEstReconnuAvecSaFaute)
{
    const CasFautif cas[] = {
        {defautDe<int>, "%d %d", Defaut::DirectiveSansArgument},
        {defautDe<>, "%s", Defaut::DirectiveSansArgument},
        {defautDe<int, int>, "%d", Defaut::ArgumentSansDirective},
        {defautDe<double>, "sans directive", Defaut::ArgumentSansDirective},
        {defautDe<double>, "%d", Defaut::DirectiveContraireASonArgument},
        {defautDe<int>, "%s", Defaut::DirectiveContraireASonArgument},
        {defautDe<const char*>, "%.2f", Defaut::DirectiveContraireASonArgument},
        {defautDe<int, double>, "%d %d", Defaut::DirectiveContraireASonArgument},
        {defautDe<long>, "%d", Defaut::DirectiveContraireASonArgument},
        // Only "%d", "%s" and "%.2f" are directives; a lone '%' is not text.
        {defautDe<int>, "%x", Defaut::DirectiveInconnue},
        {defautDe<double>, "%.3f", Defaut::DirectiveInconnue},
        {defautDe<double>, "%f", Defaut::DirectiveInconnue},
        {defautDe<double>, "%.2", Defaut::DirectiveInconnue},
        {defautDe<>, "100%", Defaut::DirectiveInconnue},
        {defautDe<>, "100%%", Defaut::DirectiveInconnue},
        {defautDe<int, int>, "%d%", Defaut::DirectiveInconnue},
    };
    for (const CasFautif& c : cas) {
        EXPECT_EQ(c.defaut(c.format), c.attendu) << c.format;
    }
}

TEST(Format, UnFormatPlusLongQueSesDecalagesEstRefuse)
{
    // Two characters are left for "%d", so the first format is exactly at the limit and is
    // accepted. The three others are one character over it, with the directive last, first or
    // absent.
    const std::string juste(LONGUEUR_MAXIMALE_FORMAT - 2, 'x');
    EXPECT_EQ(defautDe<int>((juste + "%d").c_str()), Defaut::Aucun);
    EXPECT_EQ(defautDe<int>((juste + "x%d").c_str()), Defaut::FormatTropLong);
    EXPECT_EQ(defautDe<int>(("%d" + juste + "x").c_str()), Defaut::FormatTropLong);
    EXPECT_EQ(defautDe<>((juste + "xxx").c_str()), Defaut::FormatTropLong);
}

} // namespace
