#!/usr/bin/env bash
# The rendered screenshot is the window at twice its size (241 x 149), and the published copy is
# the same kind of picture. Usage: screenshot.sh RENDERED PUBLISHED
set -euo pipefail
rendered=$(file -b "$1")
published=$(file -b "$2")
echo "rendered:  $rendered"
echo "published: $published"
[[ $rendered == "PNG image data, 482 x 298,"* ]] || { echo "FAIL: the rendered screenshot is not 482 x 298"; exit 1; }
[ "$rendered" = "$published" ] || { echo "FAIL: docs/screenshots/window.png is out of date: copy $1 over it"; exit 1; }
echo PASS
