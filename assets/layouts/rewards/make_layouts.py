#!/usr/bin/env python3
"""Writes the reward screen's layouts from one description, so that the
places the code relies on (the coin frames, the wheel's geometry, the
eleven offer previews) stay consistent:

  reward_screen.json  the screen on the win panel (rewardsystem,
                      RewardProgress, ScoreCount), its labels, buttons and
                      progress bar; it holds the three files below
  wheel.json          the multiplier wheel (wheellScore): four tagged
                      segments with colliders, the needle "muiten" and its tip
  offer.json          the unlock offer (unlockskins) and the "unlocked" toast
  coin_pool.json      the pooled coin burst (objectPool + CoinBurst) that
                      carries the level's coins into the total
  coin.json           the coin that rewardsystem copies 15 times (moveCoin)
  pool_coin.json      the pooled coin (no behaviour of its own)

Run from anywhere: python3 assets/layouts/rewards/make_layouts.py

Coordinates are reference units (1080x1920, y up) from the centre of the
win panel. Every object below the screen root is anchored at its parent's
pivot, so an object's local position is the same in the UI and in the
scene's transforms: the coins' local positions and the wheel's ray work on
the same numbers the UI draws.
"""
import json
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))

INK = "#3d405b"
GOLD = "#ffd60a"
GOLD_DARK = "#f4a100"
GREEN = "#06d6a0"
BLUE = "#3a86ff"
PINK = "#ff5c8a"

SKIN_NAMES = ["Classic", "Kitty", "Knight", "Gentleman", "Bunny", "Robot", "Frog", "Pirate", "Astronaut", "Dino",
              "King", "Wizard"]
SKIN_COLOURS = ["#fbfbfb", "#f8961e", "#9aa5b1", "#222222", "#ff9fc0", "#4d96ff", "#6ab04c", "#d62828", "#9fe2ff",
                "#2a9d8f", "#ffc300", "#7b2cbf"]

# Where things sit (centre-relative reference units).
TOTAL_AT = (330, 850)        # the coin total pill
TOTAL_ICON_X = -88           # its coin icon, from the pill's centre
ROW_Y = 130                  # the level's coins and the multiplier
SCORE_ICON_X = -190
HUB = (0, -330)              # the wheel's hub
NEEDLE = 230                 # hub to tip
SEG_IN, SEG_OUT, SEG_W = 150, 300, 104
SEGMENTS = [(52.5, "1", "x1.5", "#8ecae6"), (17.5, "3", "x3", "#ffb703"),
            (-17.5, "4", "x5", "#fb5607"), (-52.5, "2", "x2", "#90be6d")]
SWING_FROM = 70              # the needle's starting angle; it swings to -70
BAR_Y = -600
BUTTONS_Y = -720
COINS_AT = (60, 40)          # coinsAnim: the burst's parent and spawn point, just under the level's coins
COINS_SCALE = 1.6            # the coins' spread range is fixed in their parent's units: this widens it on screen
POOL_BURST = 12              # the pooled burst; the pool holds exactly that many


def rect(amin=(0.5, 0.5), amax=None, size=(0, 0), pivot=(0.5, 0.5)):
    return {"class": "RectTransform", "anchor_min": list(amin), "anchor_max": list(amax or amin),
            "pivot": list(pivot), "size": list(size)}


FILL = rect((0, 0), (1, 1))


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


def obj(name, components=(), children=(), position=None, active=True, rotation=None, tag=None, template=None):
    o = {"name": name}
    if template:
        o["template"] = template
    if tag is not None:
        o["tag"] = tag
    if not active:
        o["active"] = False
    if position is not None:
        o["position"] = list(position) + [0] * (3 - len(position))
    if rotation is not None:
        o["rotation"] = rotation
    if components:
        o["components"] = list(components)
    if children:
        o["children"] = list(children)
    return o


def coin(name, size, position=None, active=True, extra=()):
    return obj(name, [rect(size=(size, size)), image(GOLD, size / 2, 6)] + list(extra),
               [obj("Mark", [rect(size=(size * 0.5, size * 0.5)), image(GOLD_DARK, size * 0.25)])],
               position=position, active=active)


def write(name, data):
    with open(os.path.join(HERE, name), "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")


def button(name, text, colour, method, target, position, size=(400, 150), sub=None):
    # The text keeps clear of the rounded ends (shrunk to fit when long).
    children = [obj("Text", [rect((0, 0), (1, 1), size=(-size[1] * 0.5, -40 if sub else 0)), label(text, 64)],
                    position=(0, 18 if sub else 0))]
    if sub:
        children.append(obj("Sub", [rect(size=(size[0] - 40, 40)), label(sub, 34, "#ffffffd0", False)], position=(0, -42)))
    return obj(name, [rect(size=size), image(colour, size[1] / 2, 14),
                      {"class": "Button", "target": target, "method": method}], children, position=position)


# ---- the coins ----------------------------------------------------------------

write("coin.json", {
    "comment": "The coin the reward screen copies 15 times under its coin burst: it spreads, flies to TagetCoin and goes (moveCoin). Generated by make_layouts.py.",
    "objects": [coin("Coin", 46, extra=[{"class": "moveCoin"}])]})
write("pool_coin.json", {
    "comment": "A coin of the pooled burst: shown, moved and hidden again by CoinBurst. Generated by make_layouts.py.",
    "objects": [coin("PoolCoin", 56)]})

write("coin_pool.json", {
    "comment": "The pooled coin burst that carries the level's coins from their label into the coin total while the number counts up; the pool holds as many coins as the burst asks for, and goes with its holder once the burst is over (destroyingobj). Generated by make_layouts.py.",
    "objects": [obj("CoinShower", [rect(),
        {"class": "objectPool", "count": POOL_BURST, "ice": "pool_coin.json", "parent": "CoinShower"},
        {"class": "CoinBurst", "pool": "CoinShower", "burst": POOL_BURST, "from": "CoinShower/From", "to": "CoinShower/To"},
        {"class": "destroyingobj", "timetodestroy": 3.0}],
        [obj("From", [rect(size=(10, 10))], position=(SCORE_ICON_X, ROW_Y)),
         obj("To", [rect(size=(10, 10))], position=(TOTAL_AT[0] + TOTAL_ICON_X, TOTAL_AT[1]))])]})

# ---- the wheel ----------------------------------------------------------------

segments = []
for angle, tag, text, colour in SEGMENTS:
    a = math.radians(angle)
    at = (-math.sin(a) * SEG_IN, math.cos(a) * SEG_IN)
    # The ray from the tip (NEEDLE from the hub) must meet exactly this
    # segment's 35 degrees: a box as wide as that arc at the tip's radius.
    half = NEEDLE * math.tan(math.radians(17.5))
    segments.append(obj("Segment" + tag, [
        rect(size=(SEG_W, SEG_OUT - SEG_IN), pivot=(0.5, 0)), image(colour, 28, 8),
        {"class": "BoxCollider", "center": [0, NEEDLE - SEG_IN, 10], "size": [round(2 * half, 2), 80, 2]}],
        [obj("Text", [rect(size=(SEG_W, 60)), label(text, 44, "#ffffff")], position=(0, (SEG_OUT - SEG_IN) * 0.22))],
        position=at, rotation=[0, 0, angle], tag=tag))

write("wheel.json", {
    "comment": "The multiplier wheel: the needle 'muiten' swings over four tagged segments; the ray from its tip along +z meets a segment's collider 10 units behind the face, and the label shows the bonus. The bonus is a preview only, and the caption says so. Generated by make_layouts.py.",
    "objects": [obj("Wheel", [rect(size=(640, 640)), {"class": "wheellScore", "rewardScore": "Wheel/Bonus"}],
        [obj("Title", [rect(size=(700, 70)), label("Lucky wheel", 52, "#ffffffd8")], position=(0, SEG_OUT + 60))] +
        segments +
        [obj("muiten", [rect(size=(18, NEEDLE + 20), pivot=(0.5, 0)), image("#ffffff", 9, 6)],
             [obj("Tip", [rect((0.5, 0), size=(34, 34)), image(PINK, 17, 4)], position=(0, NEEDLE))],
             rotation=[0, 0, SWING_FROM]),
         obj("Hub", [rect(size=(64, 64)), image("#ffffff", 32, 8)]),
         obj("Bonus", [rect(size=(520, 90)), label("", 76, "#ffe9a8")], position=(0, -80)),
         obj("Caption", [rect(size=(760, 50)), label("just for fun: the bonus is not added to your coins", 34,
                                                         "#ffffffb0", False)], position=(0, -140))],
        position=HUB)]})

# ---- the unlock offer ---------------------------------------------------------

# The offered skin turns on the card as in the skin shop: the card's face is
# a 3D card (a cube stretched over its rect, as the shop's cards are) with the
# skin's own model turning in front of it. The UI draws over the scene, so
# nothing of the UI may lie over the card: the veil is four strips around
# it, and unlockskins puts the rest of the screen's UI away while it is up.
CARD = (880, 1120)
previews = []
for n in range(1, 12):
    previews.append(obj("Skin%d" % n, [rect(size=(520, 460))], [
        obj("Turn", [rect(size=(520, 380)),
                     {"class": "shop_preview", "distance": 12, "fill": 0.86, "model_height": 3.5, "model_centre": 1.75,
                      "turn_speed": 70}],
            [{"name": "Model", "template": "../shop/skins/skin%d.json" % n}], position=(0, 40)),
        obj("Name", [rect(size=(520, 90)), label(SKIN_NAMES[n], 72, INK, False)], position=(0, -200))],
        position=(0, 60), active=False))


def veil(name, amin, amax, pivot, size):
    return obj(name, [rect(amin, amax, size=size, pivot=pivot), image("#000000a8")])


write("offer.json", {
    "comment": "The unlock offer (unlockskins on Offer: the first skin 1-11 not owned, its turning model shown on a 3D card, the rest of the screen's UI put away while it is up) and the toast after claiming it (Unlocked: its badge pulses and the toast goes after 2.06 s, Scale). RewardProgress brings the offer up when the free-skin bar was full. Generated by make_layouts.py.",
    "objects": [obj("OfferLayer", [FILL], [
        obj("Offer", [FILL, image("#00000000", raycast=True),
                      {"class": "unlockskins", "skins": ["OfferLayer/Offer/Card/Skin%d" % n for n in range(1, 12)],
                       "panelskin": "OfferLayer/Unlocked", "panelunlock": "OfferLayer/Offer"},
                      {"class": "BackKey", "button": "OfferLayer/Offer/Card/No"},
                      {"class": "PopIn", "card": "OfferLayer/Offer/Card"}],
            [veil("VeilTop", (0, 0.5), (1, 1), (0.5, 1), (0, -CARD[1] / 2)),
             veil("VeilBottom", (0, 0), (1, 0.5), (0.5, 0), (0, -CARD[1] / 2)),
             veil("VeilLeft", (0, 0.5), (0.5, 0.5), (0, 0.5), (-CARD[0] / 2, CARD[1])),
             veil("VeilRight", (0.5, 0.5), (1, 0.5), (1, 0.5), (-CARD[0] / 2, CARD[1])),
             obj("Card", [rect(size=CARD), {"class": "shop_preview", "stretch": True, "distance": 24}],
                 [obj("Back", [{"class": "MeshRenderer", "mesh": "cube", "materials": ["shop/card"]}]),
                  obj("Title", [rect(size=(800, 120)), label("Free skin!", 96, PINK, False)], position=(0, 450)),
                  obj("Sub", [rect(size=(800, 60)), label("Your bar is full: this one is yours for free", 40, INK, False)],
                      position=(0, 370))] + previews +
                 [button("Claim", "Claim it", GREEN, "btn_unlock", "OfferLayer/Offer", (0, -330), (560, 150)),
                  obj("No", [rect(size=(400, 100)), {"class": "Button", "target": "OfferLayer/Offer", "method": "btn_no"}],
                      [obj("Text", [FILL, label("No thanks", 48, "#8d99ae", False)])], position=(0, -470))])],
            active=False),
        obj("Unlocked", [rect(size=(820, 220)), image("#ffffff", 50, 24)], [
            obj("Badge", [rect(size=(150, 150)), image(PINK, 75, 8), {"class": "Scale"}],
                [obj("Text", [FILL, label("NEW", 44)])], position=(-300, 0)),
            obj("Text", [rect(size=(560, 80)), label("Skin unlocked!", 60, INK, False)], position=(70, 34)),
            obj("Sub", [rect(size=(560, 50)), label("Wear it from the Skins shop", 38, "#8d99ae", False)],
                position=(70, -40))],
            position=(0, 560), active=False)])]})

# ---- the screen -----------------------------------------------------------------

R = "Reward"
write("reward_screen.json", {
    "comment": "The reward screen on the win panel (win_panel.json holds it): level, coin total, the level's coins counting up with their multiplier, the wheel, the free-skin bar, and the next and video buttons (shown 0.1 s after the screen starts). CoinsAnim is the parent of the 15 coins that fly when a button is pressed; TagetCoin, their target, sits on the total's coin icon in the same frame. Generated by make_layouts.py.",
    "objects": [obj(R, [FILL,
        {"class": "rewardsystem", "nextBTN": R + "/Buttons/Next", "lvlNumber": R + "/Level",
         "coincornerTxt": R + "/Total/Value", "reward": R + "/Row/Multiplier/Text", "coinsAnim": R + "/CoinsAnim",
         "scorecoin": R + "/Row/Score", "coinIns": "coin.json", "parent": R + "/CoinsAnim"},
        {"class": "RewardProgress", "bar": R + "/Progress/Bar", "percent": R + "/Progress/Percent",
         "caption": R + "/Progress/Caption", "offer": R + "/OfferLayer/Offer"},
        {"class": "ScoreCount", "counter": R + "/Row/Score", "total": R + "/Total/Value"}], [
        obj("Total", [rect(size=(300, 112)), image("#00000059", 56)], [
            coin("Icon", 72, position=(TOTAL_ICON_X, 0)),
            obj("Value", [rect(size=(170, 90)), label("0", 58, "#ffffff", align=0), {"class": "AnimNumber", "Duration": 1.2}],
                position=(55, 0))],
            position=TOTAL_AT),
        obj("Level", [rect(size=(900, 130)), label("LEVEL 1", 104, "#ffffff")], position=(0, 560)),
        obj("Row", [rect(size=(900, 160))], [
            coin("Icon", 100, position=(SCORE_ICON_X, 0)),
            obj("Score", [rect(size=(260, 140)), label("0", 110, "#ffe066", align=0), {"class": "AnimNumber"}],
                position=(0, 0)),
            obj("Multiplier", [rect(size=(210, 110)), image("#ffffff", 55, 10)],
                [obj("Text", [FILL, label("X0", 64, PINK, False)])], position=(250, 0))],
            position=(0, ROW_Y)),
        obj("WheelHolder", [rect()], [obj("Wheel", template="wheel.json")]),
        obj("Progress", [rect(size=(760, 120))], [
            obj("Caption", [rect(size=(560, 56)), label("Next free skin", 42, "#ffffffd8", align=0)], position=(-100, 36)),
            obj("Percent", [rect(size=(200, 56)), label("0%", 46, "#ffffff", align=2)], position=(280, 36)),
            obj("Bar", [rect(size=(760, 44)), image("#00000066", 22), {"class": "Slider", "fill": R + "/Progress/Bar/Fill"}],
                [obj("Fill", [rect((0, 0), (0, 1), pivot=(0, 0.5)), image(PINK, 22)])], position=(0, -24))],
            position=(0, BAR_Y)),
        obj("Buttons", [rect()], [
            button("Video", "Next level, no ad", BLUE, "BTN_ads", R, (-240, BUTTONS_Y), (460, 150), "watch a 5 s video"),
            dict(button("Next", "Next", GREEN, "nextbutton", R, (240, BUTTONS_Y), (460, 150)), active=False)]),
        obj("CoinShower", template="coin_pool.json"),
        dict(obj("CoinsAnim", [rect()], [obj("TagetCoin", [rect(size=(10, 10))],
                                             position=(round((TOTAL_AT[0] + TOTAL_ICON_X - COINS_AT[0]) / COINS_SCALE, 2),
                                                       round((TOTAL_AT[1] - COINS_AT[1]) / COINS_SCALE, 2)))],
                 position=COINS_AT, active=False), scale=[COINS_SCALE, COINS_SCALE, 1]),
        obj("OfferLayer", template="offer.json")])]})
print("wrote the reward layouts to", HERE)
