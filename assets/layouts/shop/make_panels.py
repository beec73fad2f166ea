#!/usr/bin/env python3
"""Writes the two shop panels (skin_shop.json, map_shop.json) from one
description of the cards, so that the twelve skin cards and the six map
cards keep the same children in the same places.

Run from anywhere: python3 assets/layouts/shop/make_panels.py

Card children by position (the shops address 1, 2, 3 and 5; the rest are
ours): 0 preview, 1 shine, 2 select control, 3 price panel (child 0 the
price label), 4 name, 5 sparkle, 6 lock, 7 cannot-buy overlay (child 0 the
price label), 8 skins: "WEARING" badge / maps: selection frame, 9 skins:
selection frame. The select control sits under the price panel (same rect,
drawn first), so while the price panel shows, a press there buys.
"""
import json
import os

HERE = os.path.dirname(os.path.abspath(__file__))
MATERIALS = json.load(open(os.path.join(HERE, "..", "..", "materials", "shop.json")))["materials"]
_BASE = json.load(open(os.path.join(HERE, "..", "..", "materials.json")))
MATERIALS.update(_BASE["materials"])
THEMES = ["default", "theme1", "theme2", "theme3", "theme4", "theme5"]  # the map themes' material sets (game/shop/map_themes.h)

SKIN_NAMES = ["Classic", "Kitty", "Knight", "Gentleman", "Bunny", "Robot", "Frog", "Pirate", "Astronaut", "Dino",
              "King", "Wizard"]
SKIN_PRICES = [0, 100, 200, 300, 450, 600, 800, 1000, 1300, 1600]
MAP_NAMES = ["Classic", "Candy", "Forest", "Night", "Desert", "Ice"]
MAP_PRICES = [0, 250, 500, 800, 1200, 1600]

INK = "#3d405b"
PINK = "#ff5c8a"
GOLD = "#ffb703"
GREEN = "#06d6a0"
BLUE = "#118ab2"
VEIL = "#3b3f58e6"


def rect(amin, amax, size=(0, 0), pivot=(0.5, 0.5)):
    return {"class": "RectTransform", "anchor_min": list(amin), "anchor_max": list(amax), "pivot": list(pivot),
            "size": list(size)}


def image(colour, radius=0, shadow=0, raycast=False):
    c = {"class": "Image", "colour": colour, "radius": radius}
    if shadow:
        c["shadow"] = shadow
    if raycast:
        c["raycast"] = True
    return c


def label(text, size, colour="#ffffff", shadow=True, align=1):
    c = {"class": "Label", "text": text, "font_size": size, "colour": colour, "shrink_to_fit": True}
    if not shadow:
        c["shadow"] = False
    if align != 1:
        c["align"] = align
    return c


def button(target, method, argument=None):
    c = {"class": "Button", "target": target, "method": method}
    if argument is not None:
        c["argument"] = argument
    return c


def obj(name, components=(), children=(), position=None, active=True, rotation=None):
    o = {"name": name}
    if not active:
        o["active"] = False
    if position is not None:
        o["position"] = list(position) + [0] * (3 - len(position))
    if rotation is not None:
        o["rotation"] = rotation
    o["components"] = list(components)
    if children:
        o["children"] = list(children)
    return o


STRIP = ((0, 0), (1, 0.27))  # the card's bottom strip: select, price, overlay, badges


def strip(name, colour, comps=(), children=(), active=True, raycast=False):
    return obj(name, [rect(*STRIP), image(colour, 30, raycast=raycast)] + list(comps), children, active=active)


def coin_icon(name="Coin", x=34, size=64):
    return obj(name, [rect((0, 0.5), (0, 0.5), (size, size), (0, 0.5)), image("#ffd60a", size / 2)],
               [obj("Mark", [rect((0.5, 0.5), (0.5, 0.5), (size * 0.45, size * 0.45)), image("#f4a100", size * 0.22)])],
               position=(x, 0))


def price_panel(root, n, price):
    return strip("Price", GOLD, [button(root, "btn_buy", n)],
                 [obj("Value", [rect((0, 0), (1, 1), (-110, 0), (1, 0.5)), label(str(price), 62, "#3d2c00", False, 0)],
                      position=(-10, 0)),
                  coin_icon()])


def cant_buy(n, price):
    return strip("CantBuy", VEIL, [],
                 [obj("Value", [rect((0, 0), (1, 1), (-110, 0), (1, 0.5)), label(str(price), 62, "#ff8fa3", False, 0)],
                      position=(-10, 0)),
                  coin_icon()], active=n != 0)


def lock(active=True):
    # A padlock on a dark badge: the shackle is a ring made of a rounded
    # square with a badge-coloured hole, the body a rounded block over it.
    return obj("Lock", [rect((1, 1), (1, 1), (92, 92), (1, 1)), image("#2b2d42", 46, 8)],
               [obj("Shackle", [rect((0.5, 0.5), (0.5, 0.5), (40, 44)), image("#ffffff", 18)], position=(0, 12)),
                obj("Hole", [rect((0.5, 0.5), (0.5, 0.5), (22, 30)), image("#2b2d42", 10)], position=(0, 14)),
                obj("Body", [rect((0.5, 0.5), (0.5, 0.5), (52, 38)), image("#ffffff", 8)], position=(0, -10))],
               position=(-12, -12), active=active)


def frame(name, colour, extra=(), active=False):
    t = 10
    bars = [obj("Top", [rect((0, 1), (1, 1), (0, t), (0.5, 1)), image(colour, 4)]),
            obj("Bottom", [rect((0, 0), (1, 0), (0, t), (0.5, 0)), image(colour, 4)]),
            obj("Left", [rect((0, 0), (0, 1), (t, 0), (0, 0.5)), image(colour, 4)]),
            obj("Right", [rect((1, 0), (1, 1), (t, 0), (1, 0.5)), image(colour, 4)])]
    return obj(name, [], bars + list(extra), active=active)


def shine():
    return obj("Shine", [rect((0.08, 0.27), (0.92, 0.27), (0, 6), (0.5, 0)), image("#ffffff90", 3)], active=False)


def sparkle():
    return obj("Sparkle", [rect((0, 0.27), (0, 0.27), (36, 36)), image("#fff3b0", 6)], position=(30, 0),
               rotation=[0, 0, 45], active=False)


def name_label(text, colour=INK, shadow=False):
    # Left of the lock badge in the top right corner, 28 units clear of it
    # (long names shrink to fit).
    return obj("Name", [rect((0, 1), (1, 1), (-150, 64), (0, 1)), label(text, 44, colour, shadow, 0)], position=(18, -14))


def caption_label(text):
    # A theme's name on its picture: on a dark pill, so it reads over any board.
    return obj("Name", [rect((0, 1), (0, 1), (230, 70), (0, 1)), image("#000000a0", 35),
                        label(text, 44, "#ffffff", False)], position=(14, -14))


def header(root, title, coin_path_name="Coins"):
    return obj("Header", [rect((0, 1), (1, 1), (0, 250), (0.5, 1)), image("#ffffff", 0, 18)], [
        obj("Back", [rect((0, 0.5), (0, 0.5), (150, 150), (0, 0.5)), image(PINK, 75, 12), button(root, "getback")],
            [obj("Arrow", [rect((0.5, 0.5), (0.5, 0.5), (150, 150)), label("<", 96)])], position=(40, 0)),
        obj("Title", [rect((0.5, 0.5), (0.5, 0.5), (330, 130)), label(title, 96, PINK)], position=(-30, 0)),
        obj(coin_path_name, [rect((1, 0.5), (1, 0.5), (330, 120), (1, 0.5)), image("#2b2d42d8", 60, 10)],
            [coin_icon("Icon", 22, 80),
             obj("Value", [rect((0, 0), (1, 1), (-150, 0), (1, 0.5)), label("0", 68, "#ffffff", True, 2)],
                 position=(-28, 0))], position=(-40, 0)),
    ])


def back_key(root):
    # Escape (a phone's back button) presses the header's back arrow.
    return {"class": "BackKey", "button": root + "/Header/Back"}


def bonus(root):
    return obj("Bonus", [rect((0.5, 0), (0.5, 0), (640, 150), (0.5, 0)), image(PINK, 75, 16),
                         button(root, "btn_reward_coins")],
               [obj("Text", [rect((0, 0), (1, 1), (-150, 0), (1, 0.5)), label("FREE +40", 72)], position=(-40, 0)),
                coin_icon("Icon", 60, 84)], position=(0, 46))


def dump(o, depth):
    """One object per line: its own keys and components, then its children indented below."""
    pad = "  " * depth
    head = {k: v for k, v in o.items() if k != "children"}
    text = json.dumps(head, separators=(", ", ": "))
    if "children" not in o:
        return pad + text
    inner = ",\n".join(dump(c, depth + 1) for c in o["children"])
    return pad + text[:-1] + ', "children": [\n' + inner + "\n" + pad + "]}"


def write(name, root):
    with open(os.path.join(HERE, name), "w") as f:
        f.write('{\n"comment": "Generated by make_panels.py (edit that, then run it).",\n"objects": [\n')
        f.write(dump(root, 1))
        f.write("\n]}\n")


def skin_card(n):
    root = "SkinShop"
    col, row = n % 3, n // 3
    preview = obj("Preview", [rect((0, 0.27), (1, 1)), {"class": "shop_preview", "stretch": True, "distance": 20}], [
        obj("Back", [{"class": "MeshRenderer", "mesh": "cube", "materials": ["shop/card"]}]),
        # Skin 0 is the level's own figure (feet 1 below its root); the
        # others stand on their root.
        # Below the name row, so that no hat or ear runs behind the name.
        obj("Turn", [rect((0, 0), (1, 0.7)),
                     {"class": "shop_preview", "distance": 12, "fill": 0.92, "model_height": 4.4 if n == 0 else 3.5,
                      "model_centre": 0.6 if n == 0 else 1.75, "turn_speed": 70}],
            [{"name": "Model", "template": "../character.json" if n == 0 else "skins/skin%d.json" % n}]),
    ])
    select = strip("Select", GREEN, [button(root, "selectSkin", n)],
                   [obj("Text", [rect((0, 0), (1, 1)), label("WEAR", 60)])])
    if n <= 9:
        third = price_panel(root, n, SKIN_PRICES[n])
        if n == 0:
            third["active"] = False
        children = [preview, shine(), select, third, name_label(SKIN_NAMES[n]), sparkle(), lock(n != 0),
                    cant_buy(n, SKIN_PRICES[n])]
        comps = []
    else:
        # Won only through the unlock offer: a cover over the select
        # control while the skin is not owned.
        cover = obj("Offer", [], [
            strip("Strip", "#9b5de5", [], [obj("Text", [rect((0, 0), (1, 1), (-20, 0)), label("BONUS SKIN", 48)])],
                  raycast=True),
            lock()])
        children = [preview, shine(), select, cover, name_label(SKIN_NAMES[n]), sparkle(), obj("NoLock", []),
                    obj("NoOverlay", [])]
        comps = [{"class": "owned_cover", "skin": n, "cover": "%s/Grid/Card%d/Offer" % (root, n)}]
    children.append(strip("Wearing", BLUE, [], [obj("Text", [rect((0, 0), (1, 1), (-20, 0)), label("WEARING", 52)])],
                          active=False))
    children.append(frame("Selected", "#ffd166"))
    return obj("Card%d" % n, [rect((0, 1), (0, 1), (320, 340), (0, 1))] + comps, children,
               position=(col * 344, -row * 360))


def skin_shop():
    root = "SkinShop"
    cards = [skin_card(n) for n in range(12)]
    card = lambda n, *rest: "/".join([root, "Grid", "Card%d" % n] + list(rest))
    shop = {"class": "manageskin",
            "players": [card(n) for n in range(12)],
            "activebackground": [card(n, "Selected") for n in range(12)],
            "showskin": [card(n, "Wearing") for n in range(12)],
            "locks": [card(n, "Lock") for n in range(10)],
            "coincorner": root + "/Header/Coins/Value",
            "price": SKIN_PRICES,
            "cantbuys": [card(n, "CantBuy") for n in range(10)]}
    panel = obj(root, [rect((0, 0), (1, 1)), image("#00000000", raycast=True), shop, back_key(root)], [
        obj("Backdrop", [{"class": "shop_preview", "stretch": True, "distance": 30}],
            [obj("Cube", [{"class": "MeshRenderer", "mesh": "cube", "materials": ["shop/backdrop"]}])]),
        header(root, "SKINS"),
        obj("Grid", [rect((0.5, 0), (0.5, 0), (1008, 1420), (0.5, 0))], cards, position=(0, 226)),
        bonus(root),
    ], active=False)
    write("skin_shop.json", panel)


def hexcol(mat):
    return MATERIALS[mat]["colour"][:7]  # no alpha: the cards are opaque


def map_card(n):
    root = "MapShop"
    col, row = n % 2, n // 2
    t, th = "map%d/" % n, THEMES[n] + "/"
    board = obj("Board", [rect((0.18, 0.06), (0.82, 0.62)), image(hexcol(th + "floor"), 14, 10)], [
        obj("Cube%d" % k, [rect((x, y), (x, y), (34, 34)), image(hexcol(th + "cube"), 6)])
        for k, (x, y) in enumerate([(0.25, 0.3), (0.5, 0.7), (0.75, 0.4)])])
    decos = [obj("Deco%d" % k, [rect((x, 0.42), (x, 0.42), (48, 74), (0.5, 0)), image(hexcol(t + "deco"), 22)])
             for k, x in enumerate([0.08, 0.92])]
    # The board of the level being played in this theme, drawn by the game
    # when the shop opens (theme_cards); the file is what shows without it.
    preview = obj("Preview", [rect((0, 0.27), (1, 1)), {"class": "Image", "colour": "#ffffff",
                                                         "texture": "map_card%d.png" % n}])
    select = strip("Select", GREEN, [button(root, "selectSkin", n)],
                   [obj("Text", [rect((0, 0), (1, 1)), label("USE", 60)])], active=False)
    third = price_panel(root, n, MAP_PRICES[n])
    if n == 0:
        third["active"] = False
    in_use = strip("InUse", BLUE, [], [obj("Text", [rect((0, 0), (1, 1), (-20, 0)), label("IN USE", 56)])])
    children = [preview, shine(), select, third, caption_label(MAP_NAMES[n]), sparkle(), lock(n != 0),
                cant_buy(n, MAP_PRICES[n]), frame("Selected", "#ffd166", [in_use])]
    return obj("Card%d" % n, [rect((0, 1), (0, 1), (480, 430), (0, 1))], children, position=(col * 510, -row * 460))


def map_shop():
    root = "MapShop"
    card = lambda n, *rest: "/".join([root, "Grid", "Card%d" % n] + list(rest))
    shop = {"class": "managesmap",
            "players": [card(n) for n in range(6)],
            "activebackground": [card(n, "Selected") for n in range(6)],
            "locks": [card(n, "Lock") for n in range(6)],
            "coincorner": root + "/Header/Coins/Value",
            "price": MAP_PRICES,
            "cantbuys": [card(n, "CantBuy") for n in range(6)]}
    cards = {"class": "theme_cards", "images": ["map_card%d.png" % n for n in range(6)]}
    panel = obj(root, [rect((0, 0), (1, 1)), image("#fff1e6", raycast=True), shop, cards, back_key(root)], [
        header(root, "THEMES"),
        obj("Grid", [rect((0.5, 0), (0.5, 0), (990, 1350), (0.5, 0))], [map_card(n) for n in range(6)],
            position=(0, 250)),
        bonus(root),
    ], active=False)
    write("map_shop.json", panel)


skin_shop()
map_shop()
