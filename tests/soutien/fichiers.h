// What every test program shares: a file read or written whole, and a fresh
// temporary folder to work in.
#pragma once

#include <filesystem>
#include <string>

// The whole content of `chemin`; empty when it cannot be read.
std::string lireFichier(const std::filesystem::path& chemin);

// Replaces the content of `chemin` with `contenu`; throws when it cannot be
// written.
void ecrireFichier(const std::filesystem::path& chemin, const std::string& contenu);

// Makes a new folder <base>/<prefixe>XXXXXX of this user's own (mkdtemp:
// mode 0700), in the system's temporary folder ($TMPDIR, else /tmp) unless
// another `base` is given, and returns its path, its links resolved; throws
// when it cannot be made. The caller removes it.
std::filesystem::path nouveauDossierTemporaire(const std::string& prefixe,
                                               const std::filesystem::path& base = {});
