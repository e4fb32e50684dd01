#!/usr/bin/env bash
# Builds the Debian packages (scripts/package.sh), installs them into this machine with dpkg,
# builds a consumer with find_package(Skiffline) and one with pkg-config against the installed
# files, runs both (and the Python module, when packaged) against the demo servers that the
# skifftest package installs, and removes the packages again, also when a step fails.
#
#   install_test.sh SOURCE_DIR WORK_DIR
# Needs root (dpkg); exits 77 (skipped) without it.
set -euo pipefail
source_dir="$1"
work="$2"
[ "$(id -u)" -eq 0 ] || { echo "skipped: installing packages needs root"; exit 77; }

packages=(python3-skiffline skifftest libskiffline-dev libskiffline1)
# Names the packages this test installed, until it removed them: packages that a run which was
# killed left behind go at the next run, while packages that somebody installed are never
# touched (the test is skipped then).
marker=/var/tmp/skiffline-install-test.installed
installed_packages() {
  # Every state but "not installed": also one that a failed dpkg -i left unpacked or half
  # configured.
  for p in "${packages[@]}"; do
    case "$(dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null)" in
      "" | un* | pn*) ;;
      *) echo "$p" ;;
    esac
  done
}
remove_packages() {
  local installed
  mapfile -t installed < <(installed_packages)
  [ ${#installed[@]} -eq 0 ] || dpkg --purge --force-depends "${installed[@]}" >/dev/null
  rm -f "$marker"
}
if [ -n "$(installed_packages)" ] && [ ! -f "$marker" ]; then
  echo "skipped: Skiffline's packages are installed on this machine, not by this test:" \
    $(installed_packages)
  exit 77
fi

rm -rf "$work"
mkdir -p "$work"
state="$work/demo"
cleanup() {
  [ -x /usr/share/skifftest/scripts/demo-servers.sh ] &&
    /usr/share/skifftest/scripts/demo-servers.sh stop "$state" || true
  remove_packages
}
trap cleanup EXIT
# Packages of an earlier run that did not end go first.
remove_packages

echo "== Packages"
SKIFFLINE_PACKAGE_BUILD_DIR="$work/build" "$source_dir/scripts/package.sh" "$work/dist"
mapfile -t debs < <(find "$work/dist" -name '*.deb' | sort)
[ ${#debs[@]} -ge 3 ] || { echo "expected at least three packages in $work/dist"; exit 1; }
echo "== Installing ${debs[*]##*/}"
touch "$marker"
dpkg -i "${debs[@]}" >/dev/null
dpkg -s libskiffline1 libskiffline-dev skifftest | grep -E '^(Package|Version|Depends):'

if command -v doxygen >/dev/null; then
  test -f /usr/share/doc/libskiffline-dev/reference/classSkiffline_1_1HTTP.html
  echo "the API reference is installed"
fi

echo "== Demo servers of the skifftest package"
/usr/share/skifftest/scripts/demo-servers.sh start "$state" --keys "$state/keys" >/dev/null
set -a
# shellcheck disable=SC1091
. "$state/ports.env"
set +a
http_url="http://127.0.0.1:$SKIFFTEST_HTTP_PORT/sample.bin"
ftp_url="ftp://127.0.0.1:$SKIFFTEST_FTP_PORT/"
expected_files="$(find "$SKIFFTEST_FTP_ROOT/pub" -maxdepth 1 -type f | wc -l)"

check_run() {
  # Runs a consumer and checks the file it saved and the files it counted.
  local name="$1"; shift
  local saved="$work/$name.bin"
  "$@" "$http_url" "$saved" "$ftp_url" /pub >"$work/$name.out"
  cat "$work/$name.out"
  cmp "$saved" "$SKIFFTEST_HTTP_ROOT/sample.bin"
  grep -qx "status 200" "$work/$name.out"
  grep -qx "files $expected_files" "$work/$name.out"
  echo "$name: ok"
}

echo "== A consumer built with find_package(Skiffline)"
cmake -S "$source_dir/tests/package/consumer" -B "$work/consumer-cmake" >/dev/null
cmake --build "$work/consumer-cmake" >/dev/null
check_run cmake "$work/consumer-cmake/skiffline_consumer"

echo "== A consumer built with pkg-config"
# shellcheck disable=SC2046
g++ -o "$work/consumer-pkg-config" "$source_dir/tests/package/consumer/main.cpp" \
  $(pkg-config --cflags --libs skiffline)
check_run pkg-config "$work/consumer-pkg-config"

echo "== The guide's samples that libskiffline-dev installs, built against it"
samples=/usr/share/doc/libskiffline-dev/examples
mkdir -p "$work/samples"
# shellcheck disable=SC2016
find "$samples" -maxdepth 1 -name '*.cpp' -print0 |
  xargs -0 -P "$(nproc)" -I{} sh -c 'name="$(basename "$1" .cpp)"
    extra=""; [ "$name" = dialogs_qt ] && extra="$(pkg-config --cflags --libs Qt6Widgets) -fPIC"
    g++ -o "$2/$name" "$1" $(pkg-config --cflags --libs skiffline) $extra' _ {} "$work/samples"
"$work/samples/url_parts" "http://user@example.com:8080/a%20b.html?q=1" | tee "$work/url_parts.out"
grep -q "8080" "$work/url_parts.out"
echo "samples: $(find "$work/samples" -type f | wc -l) built"
# The guide's CMake project of a client, as installed.
cmake -S "$samples/consumer" -B "$work/consumer-guide" >/dev/null
cmake --build "$work/consumer-guide" >/dev/null
"$work/consumer-guide/fetch_text" "http://127.0.0.1:$SKIFFTEST_HTTP_PORT/index.html" >"$work/fetch_text.out"
grep -q "200" "$work/fetch_text.out"
echo "the guide's CMake project: ok"

if dpkg-query -W -f='${Status}' python3-skiffline 2>/dev/null | grep -q 'install ok installed'; then
  echo "== The Python module from /usr/bin/python3"
  (cd "$work" && /usr/bin/python3 -B - "$http_url" "$work/python.bin" <<'PY'
import sys
import skiffline
assert "dist-packages" in skiffline.__file__, skiffline.__file__
http = skiffline.HTTP()
http.Connect(sys.argv[1])
http.OpenRequest()
http.SendRequest()
print("saved", http.Download(sys.argv[2], OverWriteIfPresent=True))
PY
  )
  cmp "$work/python.bin" "$SKIFFTEST_HTTP_ROOT/sample.bin"
  echo "python: ok"
fi

echo "== Skifftest starts from the package"
# A refused option ends it with its usage (2) once Qt and the libraries are loaded.
status=0
QT_QPA_PLATFORM=offscreen timeout 20 Skifftest --http-port none 2>"$work/skifftest.err" || status=$?
grep -q "^Usage: Skifftest" "$work/skifftest.err" && [ "$status" -eq 2 ] ||
  { cat "$work/skifftest.err"; echo "Skifftest ended with $status"; exit 1; }
echo "all packages work"
