// Whole-file reads and writes for the fuzz targets, their driver and the
// stress run.
#pragma once

#include <cstddef>
#include <fcntl.h>
#include <string>
#include <unistd.h>

// Reads the whole file into `contenu`; false when it cannot be opened or read.
inline bool lireFichierEntier(const std::string& chemin, std::string& contenu)
{
    int fd = open(chemin.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    contenu.clear();
    char tampon[8192];
    ssize_t n;
    while ((n = read(fd, tampon, sizeof tampon)) > 0) {
        contenu.append(tampon, static_cast<std::size_t>(n));
    }
    close(fd);
    return n == 0;
}

// Creates or empties the file and writes `contenu`; false when it cannot.
inline bool ecrireFichierEntier(const std::string& chemin, const std::string& contenu)
{
    int fd = open(chemin.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    bool fait = write(fd, contenu.data(), contenu.size()) == static_cast<ssize_t>(contenu.size());
    return close(fd) == 0 && fait;
}
