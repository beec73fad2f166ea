// The simulated advertising service: the cards a player sees, when they can
// be closed, what a rewarded video answers in each case, and `--ads off`.
#include "engine/platform/simulated_ads.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

constexpr float kDt = 0.1f;

struct Ads {
    explicit Ads(ss::SimulatedAdsDef def = {}) : ads(def, &e) { e.add_system(&ads); }
    ~Ads() { e.remove_system(&ads); }
    void run(float seconds) { e.frames(int(seconds / kDt + 0.5f), kDt); }

    ss::Engine e;
    ss::SimulatedAds ads;
    std::vector<std::pair<bool, uint64_t>> answers;  // completed, frame
    ss::RewardedCallback recorder() {
        return [this](bool completed, const std::string& advertiser) {
            EXPECT_EQ(advertiser, "simulated");
            answers.push_back({completed, e.time().frame});
        };
    }
};

}  // namespace

TEST(SimulatedAds, BannerStaysAtTheBottomUntilHidden) {
    Ads a;
    a.ads.show_banner({});
    EXPECT_FALSE(a.ads.banner()) << "before initialise nothing shows";
    a.ads.initialise();
    a.ads.show_banner({ss::BannerPosition::Bottom, ss::BannerKind::SmartBanner});
    ASSERT_TRUE(a.ads.banner());
    EXPECT_EQ(a.ads.banner()->position, ss::BannerPosition::Bottom);
    a.run(10.0f);
    EXPECT_TRUE(a.ads.banner()) << "a banner does not time out";
    a.ads.hide_banner();
    EXPECT_FALSE(a.ads.banner());
    EXPECT_EQ(a.ads.count(ss::AdCall::Kind::Banner), 2);
    EXPECT_EQ(a.ads.unavailable(), 1);
}

TEST(SimulatedAds, InterstitialClosesOnlyAfterAMoment) {
    Ads a;
    a.ads.initialise();
    a.ads.show_interstitial();
    ASSERT_TRUE(a.ads.card());
    EXPECT_EQ(a.ads.card()->kind, ss::AdCard::Interstitial);
    EXPECT_FALSE(a.ads.card()->can_close);
    a.run(1.0f);
    EXPECT_FALSE(a.ads.close_card()) << "too early: the close control does nothing";
    ASSERT_TRUE(a.ads.card());
    a.run(0.6f);
    EXPECT_TRUE(a.ads.card()->can_close);
    // The card's clock is the unscaled one: a stopped game clock does not hold it.
    a.e.time().time_scale = 0.0f;
    EXPECT_TRUE(a.ads.close_card());
    EXPECT_FALSE(a.ads.card());
    EXPECT_FALSE(a.ads.close_card()) << "nothing left to close";
}

TEST(SimulatedAds, RewardedVideoCompletesOnlyWhenItRunsToTheEnd) {
    // Ran to the end: closes by itself and answers completed, once.
    {
        Ads a;
        a.ads.initialise();
        a.ads.show_rewarded_video(a.recorder());
        EXPECT_EQ(a.ads.card()->seconds_left, 5);
        a.run(2.05f);
        EXPECT_EQ(a.ads.card()->seconds_left, 3);
        a.run(2.9f);
        ASSERT_TRUE(a.ads.card()) << "4.95 s: still counting";
        EXPECT_TRUE(a.answers.empty());
        a.run(0.2f);
        EXPECT_FALSE(a.ads.card());
        ASSERT_EQ(a.answers.size(), 1u);
        EXPECT_TRUE(a.answers[0].first);
        a.run(1.0f);
        EXPECT_EQ(a.answers.size(), 1u);
    }
    // Closed early: not completed, on a later frame than the close.
    {
        Ads a;
        a.ads.initialise();
        a.ads.show_rewarded_video(a.recorder());
        a.run(4.5f);
        const uint64_t closed_in = a.e.time().frame;
        EXPECT_TRUE(a.ads.close_card()) << "a rewarded video can always be closed";
        EXPECT_TRUE(a.answers.empty()) << "never from inside the call";
        a.run(1.0f);
        ASSERT_EQ(a.answers.size(), 1u);
        EXPECT_FALSE(a.answers[0].first);
        EXPECT_GT(a.answers[0].second, closed_in);
    }
}

TEST(SimulatedAds, UnavailableRequestsShowNothingAndAnswerNotCompleted) {
    struct Case { const char* name; bool available; bool initialise; bool busy; };
    const Case cases[] = {
        {"ads off", false, true, false},
        {"not initialised", true, false, false},
        {"another card is up", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ss::SimulatedAdsDef def;
        def.available = c.available;
        Ads a(def);
        if (c.initialise) a.ads.initialise();
        if (c.busy) a.ads.show_interstitial();
        const uint64_t asked_in = a.e.time().frame;
        a.ads.show_rewarded_video(a.recorder());
        a.ads.show_interstitial();
        a.ads.show_banner({});
        EXPECT_EQ(a.ads.card().has_value(), c.busy);
        if (c.busy) { EXPECT_EQ(a.ads.card()->kind, ss::AdCard::Interstitial); }
        EXPECT_EQ(a.ads.banner().has_value(), c.busy) << "a banner may show beside a card";
        EXPECT_TRUE(a.answers.empty());
        a.run(0.2f);
        ASSERT_EQ(a.answers.size(), 1u);
        EXPECT_FALSE(a.answers[0].first);
        EXPECT_GT(a.answers[0].second, asked_in);
    }
}

TEST(SimulatedAds, AFailingCallbackIsCaughtAtTheBoundary) {
    Ads a;
    a.ads.initialise();
    a.ads.show_rewarded_video([](bool, const std::string&) { throw std::runtime_error("no level"); });
    a.run(5.5f);
    EXPECT_EQ(a.e.errors_caught(), 1u);
    // A callback that asks for the next video: that one starts and counts anew.
    a.ads.show_rewarded_video([&](bool completed, const std::string&) {
        EXPECT_TRUE(completed);
        a.ads.show_rewarded_video(a.recorder());
    });
    a.run(5.5f);
    ASSERT_TRUE(a.ads.card());
    EXPECT_EQ(a.ads.card()->kind, ss::AdCard::Rewarded);
    EXPECT_EQ(a.ads.count(ss::AdCall::Kind::RewardedVideo), 3);
}
