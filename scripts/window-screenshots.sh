#!/usr/bin/env bash
# Remakes the screenshots of docs/tarnwick-window.md: the README's example
# run on the 5 x 5 world of tests/data/landscape/genetics, then the
# coalescent simulations and the Vostok data, each sheet and viewer shot
# under Xvfb with a window manager, so that every window has its own size.
# Usage: scripts/window-screenshots.sh [<Tarnwick>]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
tarnwick="${1:-$root/build/release/landscape/Tarnwick}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
data="$root/tests/data/landscape/genetics"
cp "$data"/{square.txt,square.asc,square_sources.txt,k_list.txt,f_list.txt,k.txt,f.txt} "$work"
cp "$root/tests/data/landscape/climate/vostok.txt" "$work"
cd "$work"
printf '2\nA 8 0 2.5 2.5\nB 6 0 0.5 1.5\n' > s.sam
printf '1\n#chromosome\n1\nDNA 30 0 0.01 0.6\n' > g.par
printf '1\nA 0 1.5 0.5 0\n' > places.col
printf 'SampleFile = s.sam\nGeneticFile = g.par\nNumGeneticSimulations = 2\nArrivalCellFile = places.col\nGenotypicData = 0\nVostokFile = vostok.txt\n' >> square.txt
cat > shots.txt <<'SCRIPT'
dialog BrowseProjectDialog square.txt
click FrictionForm.OpenSettingsBitBtn
click FrictionForm.LoadData
check FrictionForm.GenerateBMPCheckBox1 1
click FrictionForm.RunSimul
image OutputsViewer.OutputImage last_generation.bmp
select OutputsViewer.ImmZoomFact 7
select FrictionForm.ActiveRow 2
select FrictionForm.ActiveCol 2
select FrictionForm.ComboBoxZoomFactorCoalescence 7
click FrictionForm.ButtonSimulGenetdata
click FrictionForm.LoadVostokDataButton
select FrictionForm.ZoomFactorPP 7
select FrictionForm.ZoomFactorLGM 7
select FrictionForm.ZoomFactorIntermediate 7
select FrictionForm.PageControl1 0
screenshot FrictionForm sheet-demographic.bmp
select FrictionForm.PageControl1 1
screenshot FrictionForm sheet-time-series.bmp
select FrictionForm.PageControl1 2
screenshot FrictionForm sheet-coalescent.bmp
select FrictionForm.PageControl1 3
screenshot FrictionForm sheet-vegetation.bmp
screenshot OutputsViewer viewer-outputs.bmp
click OutputsViewer.CarrCapButton
screenshot MapViewer1 viewer-map.bmp
click OutputsViewer.ArrivalButton
screenshot MapViewer2 viewer-arrival.bmp
click FrictionForm.ButtonMRCAMaps
screenshot MapViewer3 viewer-mrca.bmp
SCRIPT
xvfb-run -a "$root/tests/support/window_session.sh" --wm "$tarnwick" --script shots.txt --window > /dev/null
mkdir -p "$root/docs"
for shot in sheet-demographic sheet-time-series sheet-coalescent sheet-vegetation viewer-outputs viewer-map \
  viewer-arrival viewer-mrca; do
  "$root/scripts/bmp-to-png.py" "$shot.bmp" "$root/docs/tarnwick-$shot.png"
done
