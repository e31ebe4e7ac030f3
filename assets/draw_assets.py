#!/usr/bin/env python3
"""Draws Kuzmerka's artwork from scratch with Pillow and writes it next to
this script:

  reward.jpg      the reward picture (340 x 225, baseline JPEG, 96 dpi):
                  a sunny seaside meadow with a little house, a boat and
                  three small treats that the game hides under grey patches
  reward@2x.jpg   the same picture drawn at twice the size (680 x 450, 192
                  dpi), for the browser on a high-density screen
  icon-N.png      the program icon (an upturned shell-game cup with a ball)
                  for N = 16, 32, 48, 64, 128, 256
  icon-N.rgba     the same icon for N = 16, 32, 48, 64 as raw rows of
                  R, G, B, A bytes, top to bottom, as the window carries it
  kuzmerka.ico    the same icons in one file for the Windows exe: 32-bit
                  images for 16 to 128 px, PNG for 256 px
  icon-192.png,   the icon at the sizes a web app's manifest names for its
  icon-512.png    launcher and its splash screen
  icon-180.png    the icon for iOS's home screen (apple-touch-icon): opaque,
                  on the form's face, since iOS shows transparency as black
  icon-maskable-N.png  the icon for Android's launcher, which cuts it to a
                  shape of its own, for N = 192, 512: the motif inside the
                  central circle of 80 % of the width, on the form's face
                  from edge to edge

Run it from the repository root:

  /usr/bin/python3 assets/draw_assets.py

Everything is procedural and seeded, so repeated runs give identical bytes.
"""

import io
import math
import os
import random
import struct

from PIL import Image, ImageChops, ImageDraw, ImageFilter

HERE = os.path.dirname(os.path.abspath(__file__))
LANCZOS = getattr(Image, "Resampling", Image).LANCZOS

# ---------------------------------------------------------------------------
# Reward picture
# ---------------------------------------------------------------------------

PIC_W, PIC_H = 340, 225
PIC_DPI = 96
SS = 4                      # supersampling factor for smooth edges
SEED = 20240611

# The game lays opaque cover patches over these rectangles (x, y, w, h);
# each one hides a small treat drawn exactly inside it.
PATCH_A = (16, 144, 17, 17)     # a flower in the grass
PATCH_B = (64, 88, 17, 17)      # a smiling lucky star in the sky
PATCH_C = (232, 136, 65, 57)    # an open treasure chest
PATCHES = (PATCH_A, PATCH_B, PATCH_C)

JPEG_TARGET_BYTES = 14457
JPEG_MIN_BYTES, JPEG_MAX_BYTES = 13000, 15500
JPEG_MIN_QUALITY, JPEG_MAX_QUALITY = 60, 95

HORIZON_Y = 112             # where sky meets the sea
GRASS_TUFTS = 110
MEADOW_FLOWERS = 34


def s(v):
    """Picture pixels -> supersampled canvas pixels."""
    return v * SS


def sbox(x0, y0, x1, y1):
    return [s(x0), s(y0), s(x1), s(y1)]


def lerp(a, b, t):
    return a + (b - a) * t


def mix(c0, c1, t):
    t = max(0.0, min(1.0, t))
    return tuple(int(round(lerp(a, b, t))) for a, b in zip(c0, c1))


def meadow_top(x):
    """Upper edge of the near meadow, with a knoll for the house."""
    y = 136 + 4 * math.sin(x / 23.0) + 3 * math.sin(x / 9.0 + 1.3)
    knoll = 24 * math.exp(-((x - 176) / 40.0) ** 2)
    return y - knoll


def far_hills_top(x):
    return 98 + 7 * math.sin(x / 31.0 + 0.6) + 4 * math.sin(x / 13.0)


def vertical_gradient(draw, box, top, bottom):
    x0, y0, x1, y1 = box
    for y in range(y0, y1):
        t = (y - y0) / max(1, y1 - y0 - 1)
        draw.line([(x0, y), (x1, y)], fill=mix(top, bottom, t))


def draw_sky(d):
    vertical_gradient(d, (0, 0, s(PIC_W), s(HORIZON_Y) + SS),
                      (64, 128, 222), (206, 236, 252))


def draw_sun(img):
    cx, cy, r = 292, 38, 19
    glow = Image.new("RGBA", img.size, (0, 0, 0, 0))
    g = ImageDraw.Draw(glow)
    rr = r + 12
    g.ellipse(sbox(cx - rr, cy - rr, cx + rr, cy + rr), fill=(255, 255, 236, 110))
    glow = glow.filter(ImageFilter.GaussianBlur(s(8)))
    img.alpha_composite(glow)
    glow = Image.new("RGBA", img.size, (0, 0, 0, 0))
    g = ImageDraw.Draw(glow)
    # rays
    for k in range(12):
        a = k * math.pi / 6 + 0.12
        half = 0.11
        pts = [(s(cx + (r + 3) * math.cos(a - half)), s(cy + (r + 3) * math.sin(a - half))),
               (s(cx + (r + 14) * math.cos(a)), s(cy + (r + 14) * math.sin(a))),
               (s(cx + (r + 3) * math.cos(a + half)), s(cy + (r + 3) * math.sin(a + half)))]
        g.polygon(pts, fill=(255, 226, 96, 210))
    img.alpha_composite(glow)
    d = ImageDraw.Draw(img)
    d.ellipse(sbox(cx - r, cy - r, cx + r, cy + r), fill=(255, 206, 52))
    d.ellipse(sbox(cx - r + 3, cy - r + 3, cx + r - 5, cy + r - 5),
              fill=(255, 224, 92))
    d.ellipse(sbox(cx - r + 6, cy - r + 5, cx - 2, cy - 3),
              fill=(255, 242, 170))


def draw_cloud(d, cx, cy, scale):
    puffs = [(-14, 2, 9), (-5, -3, 11), (7, -1, 10), (16, 3, 7), (0, 4, 9)]
    for dx, dy, r in puffs:
        x, y, rr = cx + dx * scale, cy + dy * scale + 1.5, r * scale
        d.ellipse(sbox(x - rr, y - rr, x + rr, y + rr), fill=(178, 202, 232))
    for dx, dy, r in puffs:
        x, y, rr = cx + dx * scale, cy + dy * scale, r * scale
        d.ellipse(sbox(x - rr, y - rr, x + rr, y + rr), fill=(255, 255, 255))


def draw_birds(d):
    for bx, by, w in ((132, 30, 5), (143, 24, 4), (152, 33, 3.5)):
        d.line([(s(bx - w), s(by - 1.5)), (s(bx), s(by + 0.8)), (s(bx + w), s(by - 1.5))],
               fill=(60, 70, 100), width=SS, joint="curve")


def draw_sea(d, rnd):
    vertical_gradient(d, (0, s(HORIZON_Y), s(PIC_W), s(150)),
                      (46, 120, 186), (84, 170, 214))
    d.line([(0, s(HORIZON_Y)), (s(PIC_W), s(HORIZON_Y))], fill=(36, 100, 168),
           width=SS // 2)
    for _ in range(70):
        x = rnd.uniform(0, 200)
        y = rnd.uniform(HORIZON_Y + 2, 146)
        w = rnd.uniform(2, 7) * (0.6 + (y - HORIZON_Y) / 40)
        d.line([(s(x), s(y)), (s(x + w), s(y))], fill=(200, 232, 250),
               width=max(1, SS // 2))


def draw_boat(d):
    bx, by = 100, 121           # waterline centre
    # sail and mast
    d.line([(s(bx), s(by - 25)), (s(bx), s(by - 2))], fill=(96, 64, 40), width=SS)
    d.polygon([(s(bx + 1), s(by - 24)), (s(bx + 1), s(by - 4)), (s(bx + 15), s(by - 4))],
              fill=(250, 250, 244))
    d.polygon([(s(bx - 1), s(by - 20)), (s(bx - 1), s(by - 4)), (s(bx - 10), s(by - 4))],
              fill=(236, 92, 72))
    d.polygon([(s(bx), s(by - 26)), (s(bx + 6), s(by - 24)), (s(bx), s(by - 22))],
              fill=(250, 200, 40))
    # hull
    d.polygon([(s(bx - 15), s(by - 3)), (s(bx + 17), s(by - 3)),
               (s(bx + 12), s(by + 3)), (s(bx - 11), s(by + 3))], fill=(150, 78, 44))
    d.line([(s(bx - 14), s(by - 2)), (s(bx + 16), s(by - 2))], fill=(236, 206, 120),
           width=SS)
    # ripples
    for dx, w in ((-14, 6), (4, 8), (16, 5)):
        d.line([(s(bx + dx), s(by + 5)), (s(bx + dx + w), s(by + 5))],
               fill=(210, 236, 252), width=SS // 2)


def far_hills_edge(x):
    # the range sinks towards the sea on the left
    return far_hills_top(x) + max(0.0, 190 - x) * 0.45


COAST_X = next(x for x in range(100, PIC_W) if far_hills_edge(x) < HORIZON_Y)
COAST_SLANT = 26            # the shore runs down and to the left


def draw_far_hills(d):
    # a thin beach along the shore, then the land
    d.polygon([(s(COAST_X - COAST_SLANT - 3), s(150)), (s(COAST_X - 1), s(HORIZON_Y)),
               (s(COAST_X + 4), s(HORIZON_Y)), (s(COAST_X), s(150))], fill=(236, 220, 164))
    pts = [(s(COAST_X - COAST_SLANT), s(150)), (s(COAST_X), s(HORIZON_Y))]
    for x in range(COAST_X, PIC_W + 1):
        pts.append((s(x), s(min(HORIZON_Y, far_hills_edge(x)))))
    pts.append((s(PIC_W), s(150)))
    d.polygon(pts, fill=(118, 176, 118))
    # a soft lighter rim and a few distant trees
    for x in range(COAST_X, PIC_W, 2):
        y = far_hills_edge(x)
        d.line([(s(x), s(y + 0.5)), (s(x + 2), s(far_hills_edge(x + 2) + 0.5))],
               fill=(150, 198, 134), width=SS)
    for x in (224, 238, 262, 300, 318):
        y = far_hills_top(x) + 3
        d.ellipse(sbox(x - 3, y - 6, x + 3, y + 1), fill=(72, 132, 88))


def meadow_polygon():
    pts = [(0, s(PIC_H))]
    for x in range(0, PIC_W + 1):
        pts.append((s(x), s(meadow_top(x))))
    pts.append((s(PIC_W), s(PIC_H)))
    return pts


def draw_meadow(img):
    grass = Image.new("RGBA", img.size, (0, 0, 0, 0))
    g = ImageDraw.Draw(grass)
    vertical_gradient(g, (0, s(100), s(PIC_W), s(PIC_H)),
                      (142, 210, 86), (62, 146, 52))
    mask = Image.new("L", img.size, 0)
    ImageDraw.Draw(mask).polygon(meadow_polygon(), fill=255)
    img.paste(grass, (0, 0), mask)
    d = ImageDraw.Draw(img)
    # sunlit rim along the crest
    for x in range(0, PIC_W, 2):
        d.line([(s(x), s(meadow_top(x) + 0.6)), (s(x + 2), s(meadow_top(x + 2) + 0.6))],
               fill=(176, 226, 110), width=SS)
    # rolling shadow bands give depth
    band = Image.new("RGBA", img.size, (0, 0, 0, 0))
    b = ImageDraw.Draw(band)
    for base, amp, shade in ((178, 6, (40, 110, 40, 40)), (204, 5, (30, 96, 30, 46))):
        pts = [(0, s(PIC_H))]
        for x in range(0, PIC_W + 1):
            pts.append((s(x), s(base + amp * math.sin(x / 37.0 + base))))
        pts.append((s(PIC_W), s(PIC_H)))
        b.polygon(pts, fill=shade)
    img.alpha_composite(Image.composite(band, Image.new("RGBA", img.size, (0, 0, 0, 0)), mask))


def draw_path(d):
    # a sandy path from the house door winding down to the bottom edge
    left, right = [], []
    for i in range(0, 41):
        t = i / 40
        y = lerp(131, PIC_H + 2, t)
        cx = 176 + 26 * math.sin(t * 2.6) - 10 * t
        half = lerp(2.2, 17, t)
        left.append((s(cx - half), s(y)))
        right.append((s(cx + half), s(y)))
    d.polygon(left + right[::-1], fill=(226, 204, 146))
    d.line(left, fill=(196, 172, 112), width=SS // 2)
    d.line(right, fill=(196, 172, 112), width=SS // 2)


def draw_house(d):
    x0, x1, ground = 160, 192, meadow_top(176) + 3
    top = ground - 20
    # chimney and smoke
    d.rectangle(sbox(183, top - 14, 188, top - 3), fill=(150, 70, 56))
    for dx, dy, r in ((0, -18, 2.6), (3, -23, 3.2), (7, -29, 3.8)):
        d.ellipse(sbox(185.5 + dx - r, top + dy - r, 185.5 + dx + r, top + dy + r),
                  fill=(236, 240, 246))
    # walls
    d.rectangle(sbox(x0, top, x1, ground), fill=(250, 236, 204))
    d.rectangle(sbox(x1 - 5, top, x1, ground), fill=(226, 206, 170))
    # roof
    d.polygon([(s(x0 - 4), s(top + 1)), (s((x0 + x1) / 2), s(top - 15)),
               (s(x1 + 4), s(top + 1))], fill=(206, 58, 50))
    d.line([(s(x0 - 4), s(top + 1)), (s(x1 + 4), s(top + 1))], fill=(150, 36, 34),
           width=SS)
    # door and windows
    d.rectangle(sbox(173, ground - 11, 179, ground), fill=(128, 76, 44))
    d.ellipse(sbox(177, ground - 6, 178, ground - 5), fill=(250, 210, 80))
    for wx in (163, 183):
        d.rectangle(sbox(wx, top + 5, wx + 6, top + 11), fill=(120, 190, 236))
        d.line([(s(wx + 3), s(top + 5)), (s(wx + 3), s(top + 11))], fill=(255, 255, 255),
               width=SS // 2)
        d.line([(s(wx), s(top + 8)), (s(wx + 6), s(top + 8))], fill=(255, 255, 255),
               width=SS // 2)
    # round attic window
    cx = (x0 + x1) / 2
    d.ellipse(sbox(cx - 2.5, top - 8, cx + 2.5, top - 3), fill=(255, 236, 150))


def draw_tree(d, x, ground, size):
    d.rectangle(sbox(x - 1.6 * size, ground - 12 * size, x + 1.6 * size, ground),
                fill=(120, 78, 44))
    for dx, dy, r, col in ((-5, -15, 7, (52, 132, 54)), (5, -16, 7, (52, 132, 54)),
                           (0, -22, 8, (64, 150, 60)), (-2, -19, 5, (96, 180, 80))):
        d.ellipse(sbox(x + (dx - r) * size, ground + (dy - r) * size,
                       x + (dx + r) * size, ground + (dy + r) * size), fill=col)
    # a few apples
    for dx, dy in ((-5, -13), (4, -20), (6, -12), (-1, -25)):
        d.ellipse(sbox(x + dx * size - 1.2, ground + dy * size - 1.2,
                       x + dx * size + 1.2, ground + dy * size + 1.2), fill=(224, 48, 48))


def inside_any_patch(x, y, margin):
    for px, py, pw, ph in PATCHES:
        if px - margin <= x <= px + pw + margin and py - margin <= y <= py + ph + margin:
            return True
    return False


def on_path(x, y):
    t = (y - 131) / (PIC_H + 2 - 131)
    if t < 0:
        return False
    cx = 176 + 26 * math.sin(t * 2.6) - 10 * t
    return abs(x - cx) < lerp(2.2, 17, t) + 3


def draw_grass_details(img, rnd):
    # tufts of grass, half transparent so the meadow stays calm
    layer = Image.new("RGBA", img.size, (0, 0, 0, 0))
    g = ImageDraw.Draw(layer)
    for _ in range(GRASS_TUFTS):
        x = rnd.uniform(0, PIC_W)
        y = rnd.uniform(meadow_top(x) + 4, PIC_H)
        if on_path(x, y) or inside_any_patch(x, y, 2):
            continue
        h = rnd.uniform(2.0, 3.5) * (0.6 + (y - 130) / 90)
        col = rnd.choice(((40, 110, 30, 120), (200, 240, 130, 110)))
        for lean in (-1.3, 0.0, 1.3):
            g.line([(s(x + lean * 0.3), s(y)), (s(x + lean), s(y - h * (1 - abs(lean) / 4)))],
                   fill=col, width=SS // 2 + 1)
    img.alpha_composite(layer)
    d = ImageDraw.Draw(img)
    # little meadow flowers, kept clear of the hidden treats
    palette = ((255, 255, 255), (255, 226, 70), (250, 140, 190), (170, 150, 255))
    placed = 0
    while placed < MEADOW_FLOWERS:
        x = rnd.uniform(4, PIC_W - 4)
        y = rnd.uniform(meadow_top(x) + 6, PIC_H - 3)
        if on_path(x, y) or inside_any_patch(x, y, 4):
            continue
        r = 0.9 + (y - 130) / 80
        col = rnd.choice(palette)
        for k in range(5):
            a = k * 2 * math.pi / 5 + x
            px, py = x + r * math.cos(a), y + r * math.sin(a)
            d.ellipse(sbox(px - r * 0.7, py - r * 0.7, px + r * 0.7, py + r * 0.7), fill=col)
        d.ellipse(sbox(x - r * 0.5, y - r * 0.5, x + r * 0.5, y + r * 0.5),
                  fill=(250, 180, 40))
        placed += 1


def draw_fence(d):
    # a short picket fence on the left, rising with the meadow
    for x in range(40, 112, 7):
        gy = meadow_top(x) + 11
        d.rectangle(sbox(x, gy - 10, x + 3, gy), fill=(244, 236, 220))
        d.polygon([(s(x), s(gy - 10)), (s(x + 1.5), s(gy - 12)), (s(x + 3), s(gy - 10))],
                  fill=(244, 236, 220))
        d.line([(s(x + 3), s(gy - 9)), (s(x + 3), s(gy))], fill=(196, 184, 164),
               width=SS // 2)
    for off in (7, 3):
        pts = [(s(38), s(meadow_top(38) + 11 - off))]
        for x in range(40, 112, 2):
            pts.append((s(x), s(meadow_top(x) + 11 - off)))
        d.line(pts, fill=(226, 214, 194), width=SS)


# --- the three treats -------------------------------------------------------

def draw_flower_treat(d):
    """A big magenta daisy in the grass, inside PATCH_A."""
    x, y, w, h = PATCH_A
    cx, cy = x + w / 2, y + 6.5
    # stem and leaves
    d.line([(s(cx), s(cy + 2)), (s(cx + 0.6), s(y + h - 0.5))], fill=(40, 120, 40),
           width=SS + 1)
    d.ellipse(sbox(cx - 6.5, y + 11.5, cx, y + 14.5), fill=(58, 150, 48))
    d.ellipse(sbox(cx + 1, y + 12.5, cx + 7, y + 15.5), fill=(58, 150, 48))
    for k in range(8):
        a = k * math.pi / 4
        px, py = cx + 4.2 * math.cos(a), cy + 4.2 * math.sin(a)
        d.ellipse(sbox(px - 2.6, py - 2.6, px + 2.6, py + 2.6), fill=(214, 40, 140))
        px, py = cx + 3.9 * math.cos(a), cy + 3.9 * math.sin(a)
        d.ellipse(sbox(px - 1.7, py - 1.9, px + 1.5, py + 1.3), fill=(250, 110, 190))
    d.ellipse(sbox(cx - 2.6, cy - 2.6, cx + 2.6, cy + 2.6), fill=(255, 196, 30))
    d.ellipse(sbox(cx - 1.6, cy - 1.8, cx + 0.6, cy + 0.2), fill=(255, 240, 140))


def star_points(cx, cy, r_out, r_in, n=5, rot=-math.pi / 2):
    pts = []
    for k in range(2 * n):
        r = r_out if k % 2 == 0 else r_in
        a = rot + k * math.pi / n
        pts.append((s(cx + r * math.cos(a)), s(cy + r * math.sin(a))))
    return pts


def draw_star_treat(d):
    """A smiling golden lucky star in the sky, inside PATCH_B."""
    x, y, w, h = PATCH_B
    cx, cy = x + w / 2, y + h / 2 + 0.6
    d.polygon(star_points(cx, cy, 8.3, 3.9), fill=(226, 150, 20))
    d.polygon(star_points(cx, cy - 0.2, 7.2, 3.3), fill=(255, 212, 40))
    d.polygon(star_points(cx - 0.6, cy - 1.0, 3.6, 1.7), fill=(255, 240, 150))
    # face
    for ex in (-1.8, 1.8):
        d.ellipse(sbox(cx + ex - 0.75, cy - 1.2, cx + ex + 0.75, cy + 0.5), fill=(90, 50, 20))
    d.arc(sbox(cx - 2.2, cy - 1.0, cx + 2.2, cy + 2.8), 20, 160, fill=(120, 50, 20),
          width=SS // 2 + 1)
    d.ellipse(sbox(cx - 3.9, cy + 0.4, cx - 2.5, cy + 1.6), fill=(255, 150, 110))
    d.ellipse(sbox(cx + 2.5, cy + 0.4, cx + 3.9, cy + 1.6), fill=(255, 150, 110))
    # twinkles in the corners
    for tx, ty in ((x + 2, y + 2.5), (x + w - 2.5, y + h - 3)):
        d.line([(s(tx - 1.5), s(ty)), (s(tx + 1.5), s(ty))], fill=(255, 255, 255), width=SS // 2)
        d.line([(s(tx), s(ty - 1.5)), (s(tx), s(ty + 1.5))], fill=(255, 255, 255), width=SS // 2)


def sparkle(d, cx, cy, r, col=(255, 255, 240)):
    d.polygon([(s(cx), s(cy - r)), (s(cx + r * 0.25), s(cy - r * 0.25)),
               (s(cx + r), s(cy)), (s(cx + r * 0.25), s(cy + r * 0.25)),
               (s(cx), s(cy + r)), (s(cx - r * 0.25), s(cy + r * 0.25)),
               (s(cx - r), s(cy)), (s(cx - r * 0.25), s(cy - r * 0.25))], fill=col)


def coin(d, cx, cy, r):
    d.ellipse(sbox(cx - r, cy - r * 0.8, cx + r, cy + r * 0.8), fill=(196, 130, 20))
    d.ellipse(sbox(cx - r * 0.85, cy - r * 0.8, cx + r * 0.8, cy + r * 0.55), fill=(255, 206, 48))
    d.ellipse(sbox(cx - r * 0.45, cy - r * 0.5, cx + r * 0.15, cy + r * 0.0), fill=(255, 240, 150))


def gem(d, cx, cy, r, dark, light):
    d.polygon([(s(cx - r), s(cy - r * 0.3)), (s(cx - r * 0.5), s(cy - r)),
               (s(cx + r * 0.5), s(cy - r)), (s(cx + r), s(cy - r * 0.3)),
               (s(cx), s(cy + r))], fill=dark)
    d.polygon([(s(cx - r * 0.5), s(cy - r * 0.3)), (s(cx - r * 0.2), s(cy - r * 0.8)),
               (s(cx + r * 0.3), s(cy - r * 0.8)), (s(cx + r * 0.5), s(cy - r * 0.3)),
               (s(cx), s(cy + r * 0.5))], fill=light)


def draw_chest_treat(d, rnd):
    """An open treasure chest overflowing with gold, inside PATCH_C."""
    x, y, w, h = PATCH_C
    # ground shadow
    d.ellipse(sbox(x + 3, y + h - 12, x + w - 3, y + h - 1), fill=(40, 100, 36))
    bx0, bx1 = x + 10, x + w - 10          # chest body
    by0, by1 = y + 26, y + h - 6
    # open lid, seen from the front, tipped back
    lid_top = y + 5
    d.rounded_rectangle(sbox(bx0 + 1, lid_top, bx1 - 1, by0 - 4), radius=s(6),
                        fill=(110, 56, 26))
    d.rounded_rectangle(sbox(bx0 + 4, lid_top + 3, bx1 - 4, by0 - 4), radius=s(4),
                        fill=(70, 30, 16))
    for lx in (bx0 + 9, bx1 - 12):
        d.rectangle(sbox(lx, lid_top, lx + 3, by0 - 4), fill=(228, 176, 52))
    # heap of gold coins spilling over the rim
    heap = []
    for _ in range(26):
        cx = rnd.uniform(bx0 + 3, bx1 - 3)
        rise = 7 * math.sin(math.pi * (cx - bx0) / (bx1 - bx0))
        cy = by0 - rnd.uniform(0, rise + 1)
        heap.append((cy, cx))
    d.pieslice(sbox(bx0 + 1, by0 - 10, bx1 - 1, by0 + 8), 180, 360, fill=(222, 160, 28))
    for cy, cx in sorted(heap):
        coin(d, cx, cy, 2.6)
    # gems on the heap
    gem(d, bx0 + 12, by0 - 5, 3.2, (170, 20, 40), (250, 90, 110))
    gem(d, bx0 + 27, by0 - 7, 3.4, (20, 80, 180), (110, 180, 255))
    gem(d, bx1 - 9, by0 - 3, 2.8, (20, 130, 60), (110, 230, 140))
    # body
    d.rectangle(sbox(bx0, by0, bx1, by1), fill=(140, 74, 34))
    d.rectangle(sbox(bx0, by0, bx1, by0 + 3), fill=(170, 96, 46))
    for py in (by0 + 8, by0 + 15):
        d.line([(s(bx0 + 1), s(py)), (s(bx1 - 1), s(py))], fill=(110, 56, 24), width=SS // 2)
    # gold bands and clasp
    d.rectangle(sbox(bx0, by0, bx0 + 3, by1), fill=(228, 176, 52))
    d.rectangle(sbox(bx1 - 3, by0, bx1, by1), fill=(228, 176, 52))
    d.rectangle(sbox(bx0 + 9, by0, bx0 + 12, by1), fill=(228, 176, 52))
    d.rectangle(sbox(bx1 - 12, by0, bx1 - 9, by1), fill=(228, 176, 52))
    d.rectangle(sbox(bx0, by0, bx1, by0 + 1.5), fill=(246, 206, 92))
    mx = (bx0 + bx1) / 2
    d.rounded_rectangle(sbox(mx - 4, by0 + 2, mx + 4, by0 + 11), radius=s(1.5),
                        fill=(246, 200, 70))
    d.ellipse(sbox(mx - 1.3, by0 + 4.5, mx + 1.3, by0 + 7.1), fill=(70, 36, 14))
    d.polygon([(s(mx - 0.7), s(by0 + 6.5)), (s(mx + 0.7), s(by0 + 6.5)),
               (s(mx), s(by0 + 9))], fill=(70, 36, 14))
    # coins spilled in the grass
    for cx, cy in ((x + 5, y + h - 6), (x + 9, y + h - 3.5), (x + w - 6, y + h - 5),
                   (x + w - 11, y + h - 3)):
        coin(d, cx, cy, 2.4)
    # sparkles
    sparkle(d, x + 5, y + 9, 4)
    sparkle(d, x + w - 5, y + 14, 3.2)
    sparkle(d, x + w - 16, y + 3.5, 2.6)
    sparkle(d, x + 6, y + 24, 2.2)


def add_texture(img, rnd, scale=1):
    """Gentle deterministic grain: a little in the sky, more in the grass;
    one grain to a pixel of the picture at the scale it is drawn at."""
    px = img.load()
    for py in range(PIC_H * scale):
        for qx in range(PIC_W * scale):
            x, y = qx / scale, py / scale
            ground = y > meadow_top(x) + 2
            if inside_any_patch(x, y, 0):
                amp = 1
            elif ground:
                amp = 4
            elif y > HORIZON_Y:
                amp = 2
            else:
                amp = 1
            n = rnd.randint(-amp, amp)
            r, g, b = px[qx, py]
            px[qx, py] = (max(0, min(255, r + n)), max(0, min(255, g + n)),
                          max(0, min(255, b + n)))


def draw_treats(scale=1):
    """The three hidden treats on a clear layer, clipped to their patches so
    nothing peeks out from under the covers."""
    layer = Image.new("RGBA", (s(PIC_W), s(PIC_H)), (0, 0, 0, 0))
    d = ImageDraw.Draw(layer)
    draw_flower_treat(d)
    draw_star_treat(d)
    draw_chest_treat(d, random.Random(SEED + 2))
    small = layer.resize((PIC_W * scale, PIC_H * scale), LANCZOS)
    clip = Image.new("L", small.size, 0)
    for x, y, w, h in PATCHES:
        ImageDraw.Draw(clip).rectangle(
            [x * scale, y * scale, (x + w) * scale - 1, (y + h) * scale - 1], fill=255)
    small.putalpha(ImageChops.multiply(small.getchannel("A"), clip))
    return small


def draw_reward_picture(scale=1):
    """The picture at its size times scale, from one drawing at SS times its
    size: scale 2 shows twice the detail, not the same pixels enlarged."""
    rnd = random.Random(SEED)
    img = Image.new("RGBA", (s(PIC_W), s(PIC_H)), (0, 0, 0, 255))
    d = ImageDraw.Draw(img)
    draw_sky(d)
    draw_sun(img)
    d = ImageDraw.Draw(img)
    draw_cloud(d, 44, 30, 1.0)
    draw_cloud(d, 196, 52, 0.8)
    draw_cloud(d, 250, 16, 0.55)
    draw_birds(d)
    draw_sea(d, rnd)
    draw_boat(d)
    draw_far_hills(d)
    draw_tree(d, 318, far_hills_top(318) + 14, 1.0)
    draw_meadow(img)
    d = ImageDraw.Draw(img)
    draw_path(d)
    draw_house(d)
    draw_fence(d)
    draw_tree(d, 214, meadow_top(214) + 5, 1.1)
    draw_grass_details(img, rnd)
    small = img.resize((PIC_W * scale, PIC_H * scale), LANCZOS)
    small.alpha_composite(draw_treats(scale))
    small = small.convert("RGB")
    add_texture(small, random.Random(SEED + 1 if scale == 1 else SEED + 1 + scale), scale)
    return small


def encode_jpeg(img, quality, scale=1):
    buf = io.BytesIO()
    img.save(buf, "JPEG", quality=quality, subsampling=0, progressive=False,
             optimize=True, dpi=(PIC_DPI * scale, PIC_DPI * scale))
    return buf.getvalue()


def write_reward_picture(path):
    img = draw_reward_picture()
    best = None
    for q in range(JPEG_MIN_QUALITY, JPEG_MAX_QUALITY + 1):
        data = encode_jpeg(img, q)
        if best is None or abs(len(data) - JPEG_TARGET_BYTES) < abs(len(best[1]) - JPEG_TARGET_BYTES):
            best = (q, data)
    quality, data = best
    if not JPEG_MIN_BYTES <= len(data) <= JPEG_MAX_BYTES:
        raise SystemExit("reward.jpg would be %d bytes; retune the texture" % len(data))
    with open(path, "wb") as f:
        f.write(data)
    return quality, len(data)


def write_dense_reward_picture(path, quality):
    """The picture at twice its size, at the quality the picture itself took."""
    data = encode_jpeg(draw_reward_picture(2), quality, 2)
    with open(path, "wb") as f:
        f.write(data)
    return len(data)


# ---------------------------------------------------------------------------
# Program icon: an upturned blue cup with a red ball in front of it
# ---------------------------------------------------------------------------

ICON_SIZES = (16, 32, 48, 64, 128, 256)
ICON_SS = 4                 # supersampling for the smooth (48 px and up) sizes
CRISP_SIZES = (16, 32)      # drawn pixel by pixel at their own size

CLEAR = (0, 0, 0, 0)
CUP_DARK = (18, 34, 92, 255)
CUP_SHADE = (34, 74, 170, 255)
CUP_MAIN = (56, 118, 222, 255)
CUP_LIGHT = (128, 180, 250, 255)
CUP_SHINE = (226, 240, 255, 255)
BALL_DARK = (110, 14, 14, 255)
BALL_SHADE = (178, 28, 26, 255)
BALL_MAIN = (228, 52, 40, 255)
BALL_LIGHT = (255, 128, 104, 255)
BALL_SHINE = (255, 232, 222, 255)
SHADOW = (0, 0, 0, 72)

# Layout in fractions of the icon size.  The cup's base sits on top as a
# small crown, the open mouth rests on the table with a lip.
CROWN = (0.19, 0.08, 0.65, 0.18)        # x0, y0, x1, y1
BODY_TOP = (0.23, 0.61, 0.17)           # x0, x1, y
BODY_BOTTOM = (0.10, 0.74, 0.74)        # x0, x1, y
RIM = (0.03, 0.71, 0.81, 0.86)          # x0, y0, x1, y1
BALL_AT = (0.835, 0.79, 0.145)          # cx, cy, r
SHADOW_BOX = (0.05, 0.84, 0.96, 0.96)

# 16 px icon, placed by hand: at this size every pixel counts.
ICON_16 = (
    "................",
    "...oooooooo.....",
    "...ollllllo.....",
    "...oooooooo.....",
    "...ohrrrrdo.....",
    "...ohrrrrdo.....",
    "..ohrrrrrrdo....",
    "..ohrrrrrrdo....",
    "..ohrrrrrrdo....",
    ".ohrrrrrrrrdo...",
    ".ohrrrrrrrrdOOO.",
    "oooooooooooOSWYO",
    "ollllllllllOWYYO",
    "oddddddddddOYYyO",
    ".oooooooooo.OOO.",
    "..ssssssssssss..",
)
ICON_16_KEY = {
    "o": CUP_DARK, "d": CUP_SHADE, "r": CUP_MAIN, "h": CUP_LIGHT, "l": CUP_LIGHT,
    "O": BALL_DARK, "y": BALL_SHADE, "Y": BALL_MAIN, "W": BALL_LIGHT, "S": BALL_SHINE,
    "s": SHADOW,
}


def icon_from_rows(rows, key):
    n = len(rows)
    img = Image.new("RGBA", (n, n), CLEAR)
    px = img.load()
    for y, row in enumerate(rows):
        assert len(row) == n, "icon row %d is %d wide" % (y, len(row))
        for x, ch in enumerate(row):
            if ch in key:
                px[x, y] = key[ch]
    return img


def body_edges(t):
    """Left and right edge (fractions) of the cup body, t = 0 top .. 1 bottom."""
    return (lerp(BODY_TOP[0], BODY_BOTTOM[0], t), lerp(BODY_TOP[1], BODY_BOTTOM[1], t))


def draw_icon_crisp(size):
    """Rasterise the icon row by row so every edge lands on a whole pixel."""
    img = Image.new("RGBA", (size, size), CLEAR)
    px = img.load()

    def put(x, y, c):
        if 0 <= x < size and 0 <= y < size:
            px[x, y] = c

    def box(b):
        return [int(round(v * size)) for v in b]

    # soft shadow on the table
    sx0, sy0, sx1, sy1 = box(SHADOW_BOX)
    for y in range(sy0, sy1):
        inset = (y - sy0) * 2
        for x in range(sx0 + inset, sx1 - inset):
            put(x, y, (0, 0, 0, 72 - 24 * (y - sy0)))
    # body: a two-pixel highlight on the left, a shaded quarter on the right
    y_top, y_bot = box((BODY_TOP[2], BODY_BOTTOM[2]))
    for y in range(y_top, y_bot + 1):
        l, r = body_edges((y - y_top) / (y_bot - y_top))
        xl, xr = int(round(l * size)), int(round(r * size)) - 1
        shade_from = xr - max(2, int(round(0.27 * (xr - xl))))
        for x in range(xl, xr + 1):
            if x in (xl, xr):
                c = CUP_DARK
            elif x <= xl + 2:
                c = CUP_LIGHT
            elif x >= shade_from:
                c = CUP_SHADE
            else:
                c = CUP_MAIN
            put(x, y, c)
    # a glint near the top left of the body
    gx = int(round(body_edges(0.15)[0] * size)) + 3
    for y in range(y_top + 1, y_top + 4):
        put(gx, y, CUP_SHINE)
    # crown (the cup's base, now on top)
    cx0, cy0, cx1, cy1 = box(CROWN)
    for y in range(cy0, cy1):
        for x in range(cx0, cx1):
            edge = y in (cy0, cy1 - 1) or x in (cx0, cx1 - 1)
            put(x, y, CUP_DARK if edge else (CUP_LIGHT if y == cy0 + 1 else CUP_MAIN))
    for x, y in ((cx0, cy0), (cx1 - 1, cy0)):
        put(x, y, CLEAR)
    # rim
    rx0, ry0, rx1, ry1 = box(RIM)
    for y in range(ry0, ry1):
        for x in range(rx0, rx1):
            if y in (ry0, ry1 - 1) or x in (rx0, rx1 - 1):
                c = CUP_DARK
            elif y == ry0 + 1:
                c = CUP_LIGHT
            else:
                c = CUP_SHADE
            put(x, y, c)
    for x, y in ((rx0, ry0), (rx0, ry1 - 1)):
        put(x, y, CLEAR)
    # ball: a shaded disc lit from the upper left
    bcx, bcy, br = BALL_AT[0] * size, BALL_AT[1] * size, BALL_AT[2] * size
    for y in range(int(bcy - br) - 1, int(bcy + br) + 2):
        for x in range(int(bcx - br) - 1, int(bcx + br) + 2):
            dx, dy = x + 0.5 - bcx, y + 0.5 - bcy
            dist = math.hypot(dx, dy)
            if dist > br:
                continue
            if dist > br - 1.0:
                c = BALL_DARK
            else:
                light = -(dx + dy) / (br * 1.414)
                if light > 0.55:
                    c = BALL_SHINE
                elif light > 0.2:
                    c = BALL_LIGHT
                elif light > -0.45:
                    c = BALL_MAIN
                else:
                    c = BALL_SHADE
            put(x, y, c)
    return img


def draw_icon_smooth(size):
    """Anti-aliased icon for the larger sizes, drawn big then reduced."""
    big = size * ICON_SS
    img = Image.new("RGBA", (big, big), CLEAR)

    def p(u, v):
        return (u * big, v * big)

    line = max(ICON_SS * 1.2, big * 0.03)       # outline thickness
    e = line / big
    shadow = Image.new("RGBA", (big, big), CLEAR)
    ImageDraw.Draw(shadow).ellipse([*p(*SHADOW_BOX[:2]), *p(*SHADOW_BOX[2:])],
                                   fill=(0, 0, 0, 90))
    img.alpha_composite(shadow.filter(ImageFilter.GaussianBlur(big * 0.015)))
    d = ImageDraw.Draw(img)

    # body: dark silhouette, then the lit face inset by the outline width
    (tl, tr, ty), (bl, br_, by) = BODY_TOP, BODY_BOTTOM
    d.polygon([p(tl, ty), p(tr, ty), p(br_, by), p(bl, by)], fill=CUP_DARK)

    def face(t0, t1, f0, f1, colour):
        # a vertical band of the body between fractions f0..f1 of its width
        pts = []
        for t, f in ((t0, f0), (t0, f1), (t1, f1), (t1, f0)):
            l, r = body_edges(t)
            l, r = l + e * 1.1, r - e * 1.1
            pts.append(p(lerp(l, r, f), lerp(ty, by, t)))
        d.polygon(pts, fill=colour)

    face(0.0, 1.0, 0.0, 1.0, CUP_MAIN)
    face(0.0, 1.0, 0.72, 1.0, CUP_SHADE)
    face(0.0, 1.0, 0.0, 0.08, CUP_SHADE)
    face(0.06, 0.94, 0.11, 0.27, CUP_LIGHT)
    face(0.10, 0.32, 0.15, 0.22, CUP_SHINE)
    # two grooves around the cup
    for t in (0.30, 0.36):
        l, r = body_edges(t)
        yy = lerp(ty, by, t)
        d.line([p(l + e, yy), p(r - e, yy)], fill=CUP_SHADE, width=int(line * 0.6))
    # crown
    cx0, cy0, cx1, cy1 = CROWN
    rad = big * 0.035
    d.rounded_rectangle([*p(cx0, cy0), *p(cx1, cy1)], radius=rad, fill=CUP_DARK)
    d.rounded_rectangle([*p(cx0 + e, cy0 + e), *p(cx1 - e, cy1 - e)], radius=rad * 0.6,
                        fill=CUP_MAIN)
    d.rounded_rectangle([*p(cx0 + e, cy0 + e), *p(cx1 - e, lerp(cy0, cy1, 0.5))],
                        radius=rad * 0.5, fill=CUP_LIGHT)
    # rim
    rx0, ry0, rx1, ry1 = RIM
    rad = big * 0.04
    d.rounded_rectangle([*p(rx0, ry0), *p(rx1, ry1)], radius=rad, fill=CUP_DARK)
    d.rounded_rectangle([*p(rx0 + e, ry0 + e), *p(rx1 - e, ry1 - e)], radius=rad * 0.6,
                        fill=CUP_SHADE)
    d.rounded_rectangle([*p(rx0 + e, ry0 + e), *p(rx1 - e, lerp(ry0, ry1, 0.45))],
                        radius=rad * 0.5, fill=CUP_LIGHT)
    # ball
    bx, by_, r = BALL_AT
    d.ellipse([*p(bx - r, by_ - r), *p(bx + r, by_ + r)], fill=BALL_DARK)
    r -= e
    d.ellipse([*p(bx - r, by_ - r), *p(bx + r, by_ + r)], fill=BALL_SHADE)
    d.ellipse([*p(bx - r, by_ - r), *p(bx + r * 0.8, by_ + r * 0.8)], fill=BALL_MAIN)
    d.ellipse([*p(bx - r * 0.8, by_ - r * 0.8), *p(bx + r * 0.2, by_ + r * 0.2)],
              fill=BALL_LIGHT)
    d.ellipse([*p(bx - r * 0.6, by_ - r * 0.62), *p(bx - r * 0.12, by_ - r * 0.14)],
              fill=BALL_SHINE)
    return img.resize((size, size), LANCZOS)


def draw_icon(size):
    if size == 16:
        return icon_from_rows(ICON_16, ICON_16_KEY)
    if size in CRISP_SIZES:
        return draw_icon_crisp(size)
    return draw_icon_smooth(size)


# The sizes the window carries (KUZMERKA_WINDOW_ICON_SIZES) are also written as raw RGBA rows,
# which the window takes as they are at start-up instead of decoding a PNG.
WINDOW_ICON_SIZES = (16, 32, 48, 64)
# The sizes a web app's manifest names; PNG only, and not in the Windows icon.
WEB_ICON_SIZES = (192, 512)


# The form's face as the page draws it (ButtonFace in Chromium): the web app's theme and
# splash colour (web/manifest.webmanifest), and the background of the icons below.
FACE = (239, 239, 239)
# What of an icon a home screen may show: the diameter of the central circle, as a fraction
# of the width. Android's maskable icons keep 80 %; iOS only rounds the corners.
MASKABLE_SAFE = 0.8
APPLE_SAFE = 0.9
MASKABLE_SIZES = (192, 512)
APPLE_SIZE = 180


def motif_reach(icon):
    """The centre of an icon's drawn pixels and their farthest corner's distance from it,
    both as fractions of the icon's width."""
    alpha = icon.getchannel("A")
    x0, y0, x1, y1 = alpha.getbbox()
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    data, width = alpha.getdata(), icon.size[0]
    reach = max(math.hypot(abs(x + 0.5 - cx) + 0.5, abs(y + 0.5 - cy) + 0.5)
                for y in range(y0, y1) for x in range(x0, x1) if data[y * width + x])
    return cx / width, cy / width, reach / width


def outside_safe_circle(size, safe):
    """The pixels whose centres lie outside the central circle of safe times the width."""
    r = safe * size / 2
    return [(x, y) for y in range(size) for x in range(size)
            if math.hypot(x + 0.5 - size / 2, y + 0.5 - size / 2) > r]


def draw_icon_on_face(size, safe):
    """The smooth icon as large as fits inside the safe circle, centred, on the face: opaque
    RGB, every pixel outside the circle the face itself."""
    cx, cy, reach = motif_reach(draw_icon_smooth(512))
    outside = outside_safe_circle(size, safe)
    inner = int(safe * size / 2 / reach)
    while True:
        motif = draw_icon_smooth(inner)
        img = Image.new("RGBA", (size, size), FACE + (255,))
        img.alpha_composite(motif, (int(round(size / 2 - cx * inner)),
                                    int(round(size / 2 - cy * inner))))
        img = img.convert("RGB")
        px = img.load()
        if all(px[x, y] == FACE for x, y in outside):
            return img
        inner -= 1  # the smoothing reached past the circle


def write_icons():
    written = []
    for size in ICON_SIZES:
        path = os.path.join(HERE, "icon-%d.png" % size)
        icon = draw_icon(size)
        # a freshly made image carries no text chunks or timestamps
        icon.save(path, "PNG", optimize=True)
        written.append(path)
        if size in WINDOW_ICON_SIZES:
            raw = os.path.join(HERE, "icon-%d.rgba" % size)
            with open(raw, "wb") as out:
                out.write(icon.convert("RGBA").tobytes())
            written.append(raw)
    for size in WEB_ICON_SIZES:
        path = os.path.join(HERE, "icon-%d.png" % size)
        draw_icon(size).save(path, "PNG", optimize=True)
        written.append(path)
    for name, size, safe in ([("icon-%d.png" % APPLE_SIZE, APPLE_SIZE, APPLE_SAFE)]
                             + [("icon-maskable-%d.png" % size, size, MASKABLE_SAFE)
                                for size in MASKABLE_SIZES]):
        path = os.path.join(HERE, name)
        draw_icon_on_face(size, safe).save(path, "PNG", optimize=True)
        written.append(path)
    return written


def ico_bitmap(img):
    """One icon image as Windows stores it: a bottom-up 32-bit BGRA bitmap
    of twice the height (the second half is the AND mask, all clear, since
    the alpha channel says what shows)."""
    size = img.size[0]
    rgba = img.convert("RGBA")
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    rows = []
    for y in range(size - 1, -1, -1):
        row = bytearray()
        for x in range(size):
            r, g, b, a = rgba.getpixel((x, y))
            row += bytes((b, g, r, a))
        rows.append(bytes(row))
    mask_row = bytes(((size + 31) // 32) * 4)
    return header + b"".join(rows) + mask_row * size


def write_windows_icon(path):
    # Windows reads PNG only for the 256 px image on every version it runs on.
    images = []
    for size in ICON_SIZES:
        img = draw_icon(size)
        if size >= 256:
            out = io.BytesIO()
            img.save(out, "PNG", optimize=True)
            images.append((size, out.getvalue()))
        else:
            images.append((size, ico_bitmap(img)))
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    data = b""
    for size, blob in images:
        side = size % 256  # 0 means 256
        directory += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(blob), offset)
        offset += len(blob)
        data += blob
    with open(path, "wb") as f:
        f.write(directory + data)
    return path


def main():
    quality, nbytes = write_reward_picture(os.path.join(HERE, "reward.jpg"))
    print("reward.jpg: %d bytes at quality %d" % (nbytes, quality))
    dense = write_dense_reward_picture(os.path.join(HERE, "reward@2x.jpg"), quality)
    print("reward@2x.jpg: %d bytes" % dense)
    for path in write_icons():
        print(os.path.basename(path))
    print(os.path.basename(write_windows_icon(os.path.join(HERE, "kuzmerka.ico"))))


if __name__ == "__main__":
    main()
