/*
 * Moves reward coins with chained tweens, in two independent ways. A moveCoin object steers itself
 * and is destroyed on arrival, while CoinBurst borrows hidden objects from an objectPool and
 * returns them by hiding them. In the pool the active state is the only mark of use, so taking,
 * showing and hiding a coin must keep to that order.
 */
#include "game/rewards/coin_flight.h"

#include "engine/anim/tween.h"
#include "game/progress/game_manager.h"
#include "game/screens/ingame_screens.h"

#include <cmath>

namespace game {

// ---- moveCoin ---------------------------------------------------------------

void moveCoin::on_first_frame() {
    taget = engine().find("TagetCoin");
    ss::Random& rnd = engine().random();
    const float x = rnd.range(kMinX, kMaxX);
    // The whole-number draw leaves out its upper bound, so the + 1 is what lets y reach 4; z works
    // the same way.
    const float y = float(rnd.range(kMinY, kMaxY + 1));
    const float z = float(rnd.range(kMinZ, kMaxZ + 1));
    spread_ = {x, y, z};
    ss::tween_move_local(object(), spread_, ss::over(kSpreadSeconds));
    engine().start_routine(*this, move_tg());
}

ss::Routine moveCoin::move_tg() {
    if (taget.empty()) throw ss::MissingReference("no object named TagetCoin in the scene");
    // Read before the wait, so a target that moves during the spread does not change where the
    // coin lands.
    tagets_ = taget.local_position();
    co_await ss::wait_seconds(kSpreadSeconds);
    // The callback runs after this routine has ended, so it carries its own reference to the
    // object instead of using the component.
    const ss::ObjectRef self = object();
    ss::tween_move_local(self, tagets_, ss::over(kFlightSeconds).then([self] {
        play_sound("Coin");
        self.destroy();
    }));
}

// ---- Instan_Coin ------------------------------------------------------------

void Instan_Coin::on_first_frame() {
    const ss::vec3 at = object().position();
    for (int i = 0; i < kCopies; ++i) {
        ss::ObjectRef copy = engine().instantiate(coin, at, ss::kIdentity);
        // Overwrites the template taken from the layout, which makes each copy the source of the
        // next and leaves the last one in `coin` for the set_parent below.
        coin = ss::TemplateRef{copy.handle()};
    }
    coin.object().set_parent(Listcoin, true);
}

// ---- objectPool -------------------------------------------------------------

void objectPool::on_first_frame() {
    for (int i = 0; i < count; ++i) {
        obj = engine().instantiate(ice, parent);
        obj.set_active(false);
        poolObject.push_back(obj);
    }
}

// Nothing is reserved here: two calls in a row return the same copy unless the first was made
// active in between.
ss::ObjectRef objectPool::GetPoolobject() {
    for (const ss::ObjectRef& o : poolObject)
        if (o.alive() && !o.active_in_hierarchy()) return o;
    return {};
}

// ---- CoinBurst --------------------------------------------------------------

void CoinBurst::on_first_frame() { engine().start_routine(*this, take()); }

ss::Routine CoinBurst::take() {
    // The pool fills on its own first frame, which may come after this one in the same frame;
    // without the wait it could still be empty.
    co_await ss::next_frame();
    if (GameManager::instance->getscorecoin() <= 0.0f) co_return;
    for (int i = 0; i < burst; ++i) {
        ss::ObjectRef coin = pool->GetPoolobject();
        if (coin.empty()) {
            spdlog::info("rewards: the coin pool is used up: {} of {} coins fly", flying_, burst);
            break;
        }
        // launch activates the coin at once, even when its delay is long, so the next
        // GetPoolobject call passes over it. With the defaults coin 3 waits 0.15 s.
        launch(coin, stagger * float(i));
        ++flying_;
    }
}

void CoinBurst::launch(ss::ObjectRef coin, float delay) {
    const ss::vec3 start = from.local_position();
    const ss::vec3 end = to.local_position();
    ss::Random& rnd = engine().random();
    const float angle = rnd.range(0.0f, 6.2831853f);
    // The square root spreads the points evenly over the area instead of crowding them near the
    // centre. The lower bound 0.2 keeps them off the start: with radius 140 the distance lies
    // between about 62.6 and 140.
    const float dist = radius * std::sqrt(rnd.range(0.2f, 1.0f));
    const ss::vec3 out = start + ss::vec3(std::cos(angle) * dist, std::sin(angle) * dist, 0.0f);
    // Position and scale are set before activation, because a reused coin still stands at the end
    // point of its last flight at full size.
    coin.set_local_position(start);
    coin.set_local_scale(ss::vec3(0.0f));
    coin.set_active(true);
    const float flight = flight_seconds;
    // Hold at the start (scale 0) for `delay`, pop to full size while springing out, then fly.
    ss::tween_scale(coin, ss::vec3(0.0f), ss::over(delay).then([coin, out, end, flight, s = spread_seconds] {
        // Growing and springing out run side by side for the same time; only the move carries the
        // next stage.
        ss::tween_scale(coin, ss::vec3(1.0f), ss::over(s).eased(ss::Ease::OutCubic));
        ss::tween_move_local(coin, out, ss::over(s).eased(ss::Ease::OutCubic).then([coin, end, flight] {
            ss::tween_move_local(coin, end, ss::over(flight).eased(ss::Ease::InOutQuad).then([coin] {
                // Puts the coin back in the pool, where a later GetPoolobject can hand it out
                // again.
                coin.set_active(false);
                play_sound("Coin");
            }));
        }));
    }));
}

void register_coin_flight(ss::Registry& r) {
    r.add<moveCoin>("moveCoin").field("taget", &moveCoin::taget);
    r.add<Instan_Coin>("Instan_Coin").field("coin", &Instan_Coin::coin).field("Listcoin", &Instan_Coin::Listcoin);
    r.add<objectPool>("objectPool")
        .field("poolObject", &objectPool::poolObject)
        .field("count", &objectPool::count)
        .field("ice", &objectPool::ice)
        .field("parent", &objectPool::parent)
        .field("obj", &objectPool::obj);
    r.add<CoinBurst>("CoinBurst")
        .field("pool", &CoinBurst::pool)
        .field("burst", &CoinBurst::burst)
        .field("from", &CoinBurst::from)
        .field("to", &CoinBurst::to)
        .field("radius", &CoinBurst::radius)
        .field("spread_seconds", &CoinBurst::spread_seconds)
        .field("flight_seconds", &CoinBurst::flight_seconds)
        .field("stagger", &CoinBurst::stagger);
}

}  // namespace game
