#!/usr/bin/python3
"""Writes the cairo part of the PDF conversion corpus into a folder.

Usage: make_cairo_corpus.py OUT_DIR [NAME ...]   (no names: every file)

Each file shows one family of PDF drawing: line caps, joins and dashes;
even-odd and winding fills; nested and curved clips; fill and stroke alpha;
a JPEG photo kept as JPEG data; a PNG with alpha; rotated images; a mosaic
of 8 rows of 8 small tiles; Latin text in TrueType and CFF subsets, and
Chinese text in a CID font; linear and radial gradients, a repeating surface
pattern and text filled with a gradient.
"""
import io
import math
import os
import sys

import cairo
from PIL import Image, ImageDraw

SIZE = 300  # points, every page square


def page(path, draw, size=SIZE):
    surface = cairo.PDFSurface(path, size, size)
    ctx = cairo.Context(surface)
    ctx.set_source_rgb(1, 1, 1)
    ctx.paint()
    draw(ctx, surface)
    surface.finish()


def lines(ctx, _):
    caps = [cairo.LINE_CAP_BUTT, cairo.LINE_CAP_ROUND, cairo.LINE_CAP_SQUARE]
    joins = [cairo.LINE_JOIN_MITER, cairo.LINE_JOIN_ROUND, cairo.LINE_JOIN_BEVEL]
    ctx.set_source_rgb(0.1, 0.2, 0.7)
    for i, cap in enumerate(caps):
        ctx.set_line_width(12)
        ctx.set_line_cap(cap)
        ctx.move_to(30, 30 + i * 30)
        ctx.line_to(130, 30 + i * 30)
        ctx.stroke()
    ctx.set_source_rgb(0.7, 0.1, 0.1)
    for i, join in enumerate(joins):
        ctx.set_line_width(10)
        ctx.set_line_join(join)
        ctx.move_to(170 + i * 40, 120)
        ctx.line_to(185 + i * 40, 40)
        ctx.line_to(200 + i * 40, 120)
        ctx.stroke()
    ctx.set_source_rgb(0, 0, 0)
    ctx.set_line_cap(cairo.LINE_CAP_BUTT)
    for i, dash in enumerate([[6], [12, 4], [2, 6, 10, 6], [0.0, 8]]):
        ctx.set_line_width(4)
        if dash == [0.0, 8]:
            ctx.set_line_cap(cairo.LINE_CAP_ROUND)
        ctx.set_dash(dash, 3 * i)
        ctx.move_to(30, 170 + i * 25)
        ctx.line_to(270, 170 + i * 25)
        ctx.stroke()
    ctx.set_dash([])


def star(ctx, cx, cy, r):
    for k in range(5):
        a = -math.pi / 2 + k * 4 * math.pi / 5
        (ctx.move_to if k == 0 else ctx.line_to)(cx + r * math.cos(a), cy + r * math.sin(a))
    ctx.close_path()


def fills(ctx, _):
    for i, rule in enumerate([cairo.FILL_RULE_EVEN_ODD, cairo.FILL_RULE_WINDING]):
        ctx.set_fill_rule(rule)
        ctx.set_source_rgb(0.2, 0.6, 0.2)
        star(ctx, 80 + i * 140, 80, 60)
        ctx.fill()
        ctx.set_source_rgb(0.6, 0.3, 0.0)
        ctx.rectangle(20 + i * 140, 170, 110, 110)
        ctx.rectangle(45 + i * 140, 195, 60, 60)  # same direction: a hole only for even-odd
        ctx.fill()


def clips(ctx, _):
    ctx.save()
    ctx.rectangle(20, 20, 200, 200)
    ctx.clip()
    ctx.arc(150, 150, 100, 0, 2 * math.pi)
    ctx.clip()
    ctx.set_source_rgb(0.8, 0.1, 0.5)
    ctx.rectangle(0, 0, SIZE, SIZE)
    ctx.fill()
    ctx.restore()
    ctx.save()
    ctx.move_to(200, 230)
    ctx.curve_to(300, 180, 300, 320, 200, 290)
    ctx.close_path()
    ctx.clip()
    ctx.set_source_rgb(0.1, 0.4, 0.9)
    ctx.rectangle(180, 180, 120, 120)
    ctx.fill()
    ctx.restore()


def alpha(ctx, _):
    ctx.set_source_rgb(0, 0, 0)
    ctx.rectangle(0, 140, SIZE, 20)
    ctx.fill()
    for i, (fill_a, stroke_a) in enumerate([(0.5, 0.5), (0.5, 1.0), (1.0, 0.3), (0.25, 0.75)]):
        x = 20 + i * 70
        ctx.rectangle(x, 100, 55, 100)
        ctx.set_source_rgba(0.9, 0.1, 0.1, fill_a)
        ctx.fill_preserve()
        ctx.set_line_width(8)
        ctx.set_source_rgba(0.1, 0.1, 0.9, stroke_a)
        ctx.stroke()


def photo_pixels(width, height):
    im = Image.new("RGB", (width, height))
    px = im.load()
    for y in range(height):
        for x in range(width):
            px[x, y] = (int(255 * x / width), int(255 * y / height),
                        int(128 + 127 * math.sin(x / 9.0) * math.cos(y / 13.0)))
    draw = ImageDraw.Draw(im)
    draw.ellipse((width // 4, height // 4, width * 3 // 4, height * 3 // 4), fill=(240, 230, 40))
    return im


def surface_of(image):
    buffer = io.BytesIO()
    image.save(buffer, "PNG")
    buffer.seek(0)
    return cairo.ImageSurface.create_from_png(buffer)


def jpeg_photo(ctx, _):
    im = photo_pixels(240, 180)
    data = io.BytesIO()
    im.save(data, "JPEG", quality=90)
    surface = surface_of(Image.open(io.BytesIO(data.getvalue())).convert("RGB"))
    surface.set_mime_data(cairo.MIME_TYPE_JPEG, data.getvalue())
    ctx.translate(30, 60)
    ctx.set_source_surface(surface, 0, 0)
    ctx.paint()


def png_alpha(ctx, _):
    ctx.set_source_rgb(0.2, 0.2, 0.2)
    for k in range(0, SIZE, 40):
        ctx.rectangle(k, 0, 20, SIZE)
    ctx.fill()
    im = Image.new("RGBA", (200, 200), (0, 0, 0, 0))
    draw = ImageDraw.Draw(im)
    for r in range(100, 0, -4):
        draw.ellipse((100 - r, 100 - r, 100 + r, 100 + r), fill=(255, 120, 0, 255 - 2 * r))
    ctx.set_source_surface(surface_of(im), 50, 50)
    ctx.paint()


def rotated(ctx, _):
    surface = surface_of(photo_pixels(120, 80))
    for angle, x, y in [(30, 150, 40), (90, 120, 160)]:
        ctx.save()
        ctx.translate(x, y)
        ctx.rotate(math.radians(angle))
        ctx.set_source_surface(surface, 0, 0)
        ctx.paint()
        ctx.restore()


def mosaic(ctx, _):
    whole = photo_pixels(400, 400)
    for row in range(8):
        for col in range(8):
            tile = whole.crop((col * 50, row * 50, col * 50 + 50, row * 50 + 50))
            ctx.set_source_surface(surface_of(tile), 50 + col * 50, 50 + row * 50)
            ctx.paint()


def text_line(ctx, family, slant, weight, size, x, y, text):
    ctx.select_font_face(family, slant, weight)
    ctx.set_font_size(size)
    ctx.move_to(x, y)
    ctx.show_text(text)


def text_latin(ctx, _):
    upright, italic = cairo.FONT_SLANT_NORMAL, cairo.FONT_SLANT_ITALIC
    normal, bold = cairo.FONT_WEIGHT_NORMAL, cairo.FONT_WEIGHT_BOLD
    ctx.set_source_rgb(0, 0, 0)
    # Liberation is TrueType; Nimbus Sans is CFF in an OpenType wrapper.
    text_line(ctx, "Liberation Sans", upright, normal, 16, 20, 40, "Hello, world: 0123456789")
    text_line(ctx, "Liberation Serif", italic, bold, 14, 20, 70, "The quick brown fox jumps")
    text_line(ctx, "Liberation Mono", upright, normal, 12, 20, 100, "over the lazy dog {}[]();")
    text_line(ctx, "Nimbus Sans", upright, normal, 16, 20, 140, "Compact fonts: CFF outlines")
    ctx.set_source_rgb(0.7, 0.1, 0.1)
    text_line(ctx, "Nimbus Sans", upright, bold, 22, 20, 180, "Bold red heading")
    ctx.save()
    ctx.translate(40, 280)
    ctx.rotate(-math.pi / 8)
    ctx.set_source_rgb(0.1, 0.3, 0.6)
    text_line(ctx, "Liberation Sans", upright, normal, 18, 0, 0, "Turned text line")
    ctx.restore()


def text_chinese(ctx, _):
    ctx.set_source_rgb(0, 0, 0)
    upright, normal = cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_NORMAL
    text_line(ctx, "WenQuanYi Zen Hei", upright, normal, 20, 20, 50, "中文文本转换测试")
    text_line(ctx, "WenQuanYi Zen Hei", upright, normal, 14, 20, 90, "柜台服务终端，扫描仪与读卡器。")
    text_line(ctx, "WenQuanYi Zen Hei", upright, normal, 14, 20, 130, "混合 Latin 与数字 2026")


def linear_gradient(ctx, _):
    gradient = cairo.LinearGradient(30, 0, 270, 0)
    gradient.add_color_stop_rgb(0, 0.9, 0.1, 0.1)
    gradient.add_color_stop_rgb(0.5, 0.1, 0.8, 0.2)
    gradient.add_color_stop_rgb(1, 0.1, 0.2, 0.9)
    ctx.set_source(gradient)
    ctx.rectangle(30, 40, 240, 100)
    ctx.fill()
    ctx.set_source(gradient)
    ctx.arc(150, 220, 60, 0, 2 * math.pi)
    ctx.fill()


def radial_gradient(ctx, _):
    gradient = cairo.RadialGradient(150, 150, 10, 150, 150, 110)
    gradient.add_color_stop_rgb(0, 1, 0.9, 0.2)
    gradient.add_color_stop_rgb(1, 0.6, 0.1, 0.5)
    ctx.set_source(gradient)
    ctx.rectangle(30, 30, 240, 240)
    ctx.fill()


def surface_pattern(ctx, _):
    cell = cairo.ImageSurface(cairo.FORMAT_RGB24, 20, 20)
    cell_ctx = cairo.Context(cell)
    cell_ctx.set_source_rgb(1, 1, 1)
    cell_ctx.paint()
    cell_ctx.set_source_rgb(0.2, 0.3, 0.8)
    cell_ctx.rectangle(0, 0, 10, 10)
    cell_ctx.fill()
    cell_ctx.set_source_rgb(0.8, 0.3, 0.2)
    cell_ctx.rectangle(10, 10, 10, 10)
    cell_ctx.fill()
    pattern = cairo.SurfacePattern(cell)
    pattern.set_extend(cairo.EXTEND_REPEAT)
    ctx.set_source(pattern)
    ctx.rectangle(40, 40, 220, 220)
    ctx.fill()


def gradient_text(ctx, _):
    gradient = cairo.LinearGradient(20, 0, 280, 0)
    gradient.add_color_stop_rgb(0, 0.8, 0.1, 0.1)
    gradient.add_color_stop_rgb(1, 0.1, 0.1, 0.8)
    ctx.set_source(gradient)
    ctx.select_font_face("Liberation Sans", cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD)
    ctx.set_font_size(60)
    ctx.move_to(20, 170)
    ctx.show_text("Shade")


PAGES = {
    "lines": (lines, SIZE),
    "fills": (fills, SIZE),
    "clips": (clips, SIZE),
    "alpha": (alpha, SIZE),
    "jpeg_photo": (jpeg_photo, SIZE),
    "png_alpha": (png_alpha, SIZE),
    "rotated_image": (rotated, SIZE),
    "mosaic": (mosaic, 500),
    "text_latin": (text_latin, SIZE),
    "text_chinese": (text_chinese, SIZE),
    "linear_gradient": (linear_gradient, SIZE),
    "radial_gradient": (radial_gradient, SIZE),
    "surface_pattern": (surface_pattern, SIZE),
    "gradient_text": (gradient_text, SIZE),
}


def main():
    out = sys.argv[1]
    names = sys.argv[2:] or list(PAGES)
    os.makedirs(out, exist_ok=True)
    for name in names:
        if name not in PAGES:
            sys.exit("unknown corpus file: " + name)
        draw, size = PAGES[name]
        page(os.path.join(out, name + ".pdf"), draw, size)


if __name__ == "__main__":
    main()
