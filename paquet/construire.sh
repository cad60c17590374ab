#!/usr/bin/env bash
# Builds the Debian binary package of the programs built in BUILD:
#   paquet/construire.sh BUILD MAINTAINER
# The programs, the launcher and the manual pages as `cmake --install`
# puts them, with the guides, the licence, the changelog and the sample data
# (the install's `paquet` component), under /usr, stripped; the run-time
# dependencies computed by dpkg-shlibdeps; every file owned by root
# (dpkg-deb --root-owner-group), whoever builds it. Writes
# BUILD/boutique_<version>_<arch>.deb and prints its path.
set -euo pipefail

construction=$(cd "$1" && pwd)
mainteneur=$2
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$construction/CMakeCache.txt")
architecture=$(dpkg --print-architecture)
racine="$construction/paquet/racine"
rm -rf "$racine"
mkdir -p "$racine"

# Modes as Debian wants them, whatever the umask of the one who builds.
umask 022
DESTDIR="$racine" cmake --install "$construction" --prefix /usr --strip > /dev/null
DESTDIR="$racine" cmake --install "$construction" --prefix /usr --component paquet > /dev/null
# As dh_strip leaves them: no compiler's comment, no notes.
for programme in "$racine/usr/bin/boutique" "$racine/usr/bin/boutique-commandes"; do
    strip --remove-section=.comment --remove-section=.note "$programme"
done
find "$racine" -type d -exec chmod 0755 {} +
find "$racine" -type f -exec chmod 0644 {} +
chmod 0755 "$racine"/usr/bin/*

# The shared libraries the programs need, as Debian's packages name them.
shlibs=$(mktemp -d)
trap 'rm -rf "$shlibs"' EXIT
mkdir -p "$shlibs/debian"
printf 'Source: boutique\n\nPackage: boutique\nArchitecture: any\n' > "$shlibs/debian/control"
depends=$(cd "$shlibs" && dpkg-shlibdeps -O "$racine/usr/bin/boutique" "$racine/usr/bin/boutique-commandes" 2>/dev/null |
          sed -n 's/^shlibs:Depends=//p')
if [ -z "$depends" ]; then
    echo "construire.sh: dpkg-shlibdeps gave no dependency" >&2
    exit 1
fi

mkdir -p "$racine/DEBIAN"
taille=$(du -sk --exclude=DEBIAN "$racine" | cut -f1)
cat > "$racine/DEBIAN/control" <<CONTROLE
Package: boutique
Version: $version
Architecture: $architecture
Maintainer: $mainteneur
Installed-Size: $taille
Depends: $depends
Section: misc
Priority: optional
Description: shop whose customers collect their purchases by car
 A console program in French for a small shop: a customer gives a number,
 a budget and the volume and load of the car, fills a cart within them and
 earns a loyalty kitty; the manager, behind a password, keeps the
 catalogue and the customer records, in text files. With the order journal
 on, boutique-commandes is the counter where the staff hand the orders over
 and close the day; boutique-kiosque serves one customer after another on
 a kiosk's terminal.
CONTROLE
(cd "$racine" && find usr -type f | LC_ALL=C sort | xargs md5sum) > "$racine/DEBIAN/md5sums"
chmod 0644 "$racine/DEBIAN/control" "$racine/DEBIAN/md5sums"

paquet="$construction/boutique_${version}_${architecture}.deb"
dpkg-deb --root-owner-group -Zxz --build "$racine" "$paquet" > /dev/null
echo "$paquet"
