// A purchase is one store transaction: a child process runs the real game
// with the skin shop open and buys skin after skin while it is killed with
// SIGKILL at random moments, round after round. After every kill the store
// must hold whole purchases only: k skins bought means skins 1..k owned and
// shown as bought, the counter at k + 1 and the balance short by exactly
// their prices. Nothing between.
#include "engine/store/store.h"
#include "game/shop/skin_shop.h"
#include "tests/shop/shop_game.h"
#include "tests/support/killed_child.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

namespace {

constexpr int kStart = 1000000;  // coins at the start of each series

// Puts the store back to "nothing bought" in one transaction.
void restart_series(ss::Store& st) {
    auto t = st.transaction();
    st.set_int("count", 1);
    st.set_int("coin", kStart);
    for (int n = 1; n <= 9; ++n) {
        st.set_int("skin" + std::to_string(n), 0);
        st.set_int("showskin" + std::to_string(n), 0);
    }
    t.commit();
}

// The child: buys skins 1 to 9 in order, then starts a new series, forever.
// Before and after each press it reports on `fd`: +n when the press of
// skin n starts, -n when it has returned, 0 after a restart.
[[noreturn]] void buy_forever(const std::string& dir, int fd) {
    shop_test::ShopGame g({}, dir);
    auto& shop = g.open<game::manageskin>("Canvas/SkinsPanel");
    auto report = [fd](int32_t v) {
        if (write(fd, &v, sizeof v) != sizeof v) _exit(3);
    };
    for (;;) {
        const int bought = g.get("count") - 1;
        if (bought >= 9 || bought < 0) {
            restart_series(g.store());
            report(0);
            continue;
        }
        const int n = bought + 1;
        report(n);
        g.engine().invoke(shop, "btn_buy", n);
        report(-n);
    }
}

}  // namespace

TEST(PurchaseCrash, AKilledPurchaseIsWholeOrAbsent) {
    test_support::TempDir dir("slidestack-shop-crash");
    std::vector<int> price;
    {
        shop_test::ShopGame g({}, dir.path());
        price = g.open<game::manageskin>("Canvas/SkinsPanel").price;
        restart_series(g.store());
    }
    ASSERT_GE(price.size(), 10u);

    std::mt19937 rng(20261224);
    std::uniform_int_distribution<int> delay_us(0, 3000);
    const int rounds = 24;
    int mid_purchase = 0;  // kills that landed between the start and the end of a press
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        test_support::KilledChild child([&](int fd) { buy_forever(dir.path(), fd); });
        ASSERT_TRUE(child.piped());
        ASSERT_GE(child.pid(), 0);
        int32_t v = 0;
        ASSERT_TRUE(child.next(v)) << "the child reported nothing";
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us(rng)));
        int status = 0;
        ASSERT_EQ(child.kill_and_wait(status), child.pid());
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself, status " << status;
        while (child.next(v)) {
        }
        if (v > 0) ++mid_purchase;

        ss::Store st(ss::StoreDef{dir.path()});
        ASSERT_TRUE(st.persistent());
        ASSERT_TRUE(st.moved_aside().empty()) << st.open_problem();
        const int k = st.get_int("count") - 1;
        ASSERT_GE(k, 0);
        ASSERT_LE(k, 9);
        int spent = 0;
        for (int n = 1; n <= 9; ++n) {
            const int want = n <= k ? 1 : 0;
            EXPECT_EQ(st.get_int("skin" + std::to_string(n)), want) << "skin " << n << " with " << k << " bought";
            EXPECT_EQ(st.get_int("showskin" + std::to_string(n)), want) << "skin " << n << " with " << k << " bought";
            if (n <= k) spent += price[size_t(n)];
        }
        EXPECT_EQ(st.get_int("coin"), kStart - spent) << k << " bought";
    }
    EXPECT_GT(mid_purchase, 0) << "no kill landed inside a purchase";
}
