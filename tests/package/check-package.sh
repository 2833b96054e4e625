#!/usr/bin/env bash
# Builds the Debian package from a finished build, unpacks it into a scratch
# root and checks that every file is where a freedesktop desktop looks for it,
# that the desktop entry and the AppStream data validate, and that the
# installed program runs.
# Usage: check-package.sh BUILD_DIR
set -euo pipefail
build="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# The version comes from project() in CMakeLists.txt, through CPack.
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
[ -n "$version" ] || fail "no CPACK_PACKAGE_VERSION in $build/CPackConfig.cmake"
cpack --config "$build/CPackConfig.cmake" -B "$work/out" >/dev/null
deb="$work/out/tembrisk_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $deb"

depends=$(dpkg-deb -f "$deb" Depends)
for needed in libqt6widgets6 libturbojpeg0 qt6-qpa-plugins qt6-image-formats-plugins fonts-ipafont-gothic; do
  grep -q "$needed" <<<"$depends" || fail "Depends lacks $needed: $depends"
done

dpkg -x "$deb" "$work/root"
root="$work/root"
for file in usr/bin/tembrisk \
            usr/libexec/tembrisk/tembrisk-worker \
            usr/share/applications/org.tembrisk.Tembrisk.desktop \
            usr/share/icons/hicolor/scalable/apps/org.tembrisk.Tembrisk.svg \
            usr/share/metainfo/org.tembrisk.Tembrisk.metainfo.xml \
            usr/share/man/man1/tembrisk.1.gz; do
  [ -f "$root/$file" ] || fail "missing $file"
done
[ -x "$root/usr/bin/tembrisk" ] || fail "tembrisk is not executable"
[ -x "$root/usr/libexec/tembrisk/tembrisk-worker" ] || fail "tembrisk-worker is not executable"

desktop-file-validate "$root/usr/share/applications/org.tembrisk.Tembrisk.desktop"
appstreamcli validate --no-net --pedantic "$root/usr/share/metainfo/org.tembrisk.Tembrisk.metainfo.xml"
zcat "$root/usr/share/man/man1/tembrisk.1.gz" | grep -q "^\\.TH TEMBRISK 1 .*\"Tembrisk $version\"" \
  || fail "manual page does not name version $version"
grep -q "<release version=\"$version\"" "$root/usr/share/metainfo/org.tembrisk.Tembrisk.metainfo.xml" \
  || fail "AppStream data has no release $version"
! grep -qE 'tembrisk_[0-9]' "$(dirname "$0")/../../README.md" || fail "README names a version of its own"

said=$(QT_QPA_PLATFORM=offscreen "$root/usr/bin/tembrisk" -v 2>/dev/null)
[ "$said" = "Version=1.6.0" ] || fail "installed program said: $said"
echo "package checked: $(basename "$deb")"
