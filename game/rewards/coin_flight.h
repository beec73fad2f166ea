// Coins that fly on the reward screens. All positions moveCoin and CoinBurst
// use are local positions (in the frame of the object's parent), so a coin
// lands on its target when both have parents in the same frame.
//
// moveCoin: on its first active frame it finds the first scene object named
// "TagetCoin" (`taget`), moves to a random point (x in [-170, 76.6], y a
// whole number in [-100, 4], z a whole number in [-126, -65]) over 1 s, and
// starts move_tg: the target's local position is read at once, and after
// 1 s the coin flies there in 0.7 s (both tweens with the default easing),
// plays "Coin" and destroys itself: 1.7 s after its first frame. Without a
// "TagetCoin" the coin spreads and then stays (move_tg ends, logged once).
// Hiding the coin before it arrives stops move_tg for good.
//
// Instan_Coin: on its first frame makes ten copies at its own world
// position, unrotated, at the top of the scene, each copied from the one
// before (the first from `coin`, which ends holding the tenth); the tenth is
// then put under `Listcoin`, keeping its world position.
//
// objectPool: a fixed set of hidden copies of `ice` under `parent`, made on
// its first frame (`count` of them; none for 0 or less), in `poolObject`.
// GetPoolobject() hands out the first copy that is not active in the scene
// hierarchy, or an empty reference when all are in use; a user shows what it
// takes and hides it to give it back. The pool never grows, so a caller
// that wants more than `count` gets fewer. A copy destroyed since (with its
// parent, or by itself) is skipped, never handed out. `instanpool` is the
// pool created last.
//
// CoinBurst: takes up to `burst` coins from `pool` one frame after its first
// frame (the pool fills on its own first frame), but none when the level
// scored no coins; each coin starts at `from`'s local position, springs out
// to a random point within `radius`, then flies to `to`'s local position,
// arrives with "Coin" and is hidden again (back in the pool). Coin i starts
// `stagger` x i seconds after the first. A pool with fewer free coins than
// `burst` lets fewer fly; that is logged, not an error.
#pragma once

#include "engine/core/engine.h"

#include <vector>

namespace game {

class moveCoin : public ss::Component {
public:
    ss::ObjectRef taget;

    static constexpr float kSpreadSeconds = 1.0f;
    static constexpr float kFlightSeconds = 0.7f;
    static constexpr float kMinX = -170.0f, kMaxX = 76.6f;
    static constexpr int kMinY = -100, kMaxY = 4, kMinZ = -126, kMaxZ = -65;

    void on_first_frame() override;
    ss::vec3 tagets() const { return tagets_; }
    ss::vec3 spread_point() const { return spread_; }  // the random point drawn on the first frame

private:
    ss::Routine move_tg();
    ss::vec3 tagets_{0.0f};
    ss::vec3 spread_{0.0f};
};

class Instan_Coin : public ss::Component {
public:
    ss::TemplateRef coin;
    ss::ObjectRef Listcoin;

    static constexpr int kCopies = 10;

    void on_first_frame() override;
};

class objectPool : public ss::Component {
public:
    static inline ss::Ref<objectPool> instanpool;
    std::vector<ss::ObjectRef> poolObject;
    int32_t count = 20;
    ss::TemplateRef ice;
    ss::ObjectRef parent;
    ss::ObjectRef obj;

    void on_create() override { instanpool = this; }
    void on_first_frame() override;
    ss::ObjectRef GetPoolobject();
};

class CoinBurst : public ss::Component {
public:
    ss::Ref<objectPool> pool;
    int32_t burst = 12;
    ss::ObjectRef from;
    ss::ObjectRef to;
    float radius = 140.0f;      // reference units around `from`
    float spread_seconds = 0.35f;
    float flight_seconds = 0.6f;
    float stagger = 0.05f;      // seconds between two coins

    void on_first_frame() override;
    int flying() const { return flying_; }  // coins taken from the pool

private:
    ss::Routine take();
    void launch(ss::ObjectRef coin, float delay);
    int flying_ = 0;
};

void register_coin_flight(ss::Registry& r);

}  // namespace game
