#!/bin/sh
# Makes the sample pictures in this folder with ImageMagick (convert).
set -e
cd "$(dirname "$0")"
convert -size 640x400 gradient:'#1d3c78-#f0b040' -fill white -stroke '#203050' -strokewidth 3 \
  -draw "circle 480,130 540,150" -draw "polygon 0,400 180,220 330,330 470,200 640,360 640,400" \
  -quality 85 sunset.jpg
convert -size 256x192 plasma:fractal -seed 7 -blur 0x1 -type truecolor BMP3:plasma.bmp 2>/dev/null ||
  convert -size 256x192 xc:'#3070c0' -type truecolor BMP3:plasma.bmp
convert -size 120x90 pattern:checkerboard -fill '#c03030' -draw "rectangle 30,20 90,70" -colors 16 \
  -type palette BMP3:checker16.bmp
convert -size 160x120 radial-gradient:'#ffe080-#503010' -colors 256 -type palette stripes.pcx
convert -size 200x150 gradient:'#40a060-#102040' -depth 8 -compress none landscape.tif
convert -delay 30 -size 64x64 xc:'#d04040' xc:'#40d040' xc:'#4040d0' -loop 0 lights.gif
convert -size 32x32 xc:none -fill '#2060c0' -draw "circle 16,16 16,3" -fill white -draw "circle 16,16 16,10" \
  target.ico
# A big picture, larger than the window, to see "To Fit" at work.
convert -size 2400x1600 gradient:'#602080-#20a0a0' -fill '#ffffff80' -draw "circle 1200,800 1200,200" \
  -quality 80 large.jpg
