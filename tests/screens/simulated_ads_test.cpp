// The simulated advertising service: the cards a player sees, when they can
// be closed, what a rewarded video answers in each case, `--ads off`, and the
// pace of the full-screen advertisements on the game clock.
#include "engine/platform/simulated_ads.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

constexpr float kDt = 0.1f;

// A service that shows every interstitial it can (no pace), for the cards' own behaviour.
ss::SimulatedAdsDef unpaced() {
    ss::SimulatedAdsDef d;
    d.levels_before_first = 0;
    d.interstitial_interval = 0.0f;
    d.retry_gap = 0.0f;
    return d;
}

struct Ads {
    explicit Ads(ss::SimulatedAdsDef def = unpaced()) : ads(def, &e) { e.add_system(&ads); }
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
    a.ads.show_interstitial(ss::AdMoment::LevelEnd);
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
        ss::SimulatedAdsDef def = unpaced();
        def.available = c.available;
        Ads a(def);
        if (c.initialise) a.ads.initialise();
        if (c.busy) a.ads.show_interstitial(ss::AdMoment::LevelEnd);
        const uint64_t asked_in = a.e.time().frame;
        a.ads.show_rewarded_video(a.recorder());
        a.ads.show_interstitial(ss::AdMoment::LevelEnd);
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

// The pace, on the game clock: each step plays `play` seconds (no card up),
// then asks for an interstitial at a level end or a retry, or plays a
// rewarded video to its end; a card that comes up is closed after `hold`
// seconds on screen (time under a card is not play).
TEST(SimulatedAds, InterstitialsComeAtAPacePlayersAccept) {
    enum Ask { LevelEnd, Retry, Video };
    struct Step { float play; Ask ask; bool shown; const char* what; float hold = 2.0f; };
    struct Case { const char* name; float interval; std::vector<Step> steps; };
    const Case cases[] = {
        {"none before two level ends, then 60 s of play between them", 60,
         {{20, LevelEnd, false, "one level ended"}, {20, LevelEnd, true, "two: the first may come"},
          {20, LevelEnd, false, "20 s after it"}, {39, LevelEnd, false, "59 s"}, {2, LevelEnd, true, "61 s"}}},
        {"time under a card is not play", 60,
         {{1, LevelEnd, false, ""}, {1, LevelEnd, true, "held open 100 s", 100}, {1, LevelEnd, false, "1 s of play"}}},
        {"a retry: none within the interval, none within 30 s of the previous retry", 60,
         {{1, LevelEnd, false, ""}, {1, LevelEnd, true, ""}, {59, Retry, false, "59 s after the card"},
          {2, Retry, false, "61 s after the card, 2 s after the previous retry"},
          {31, Retry, true, "31 s after the previous retry"}}},
        {"a rewarded video counts as the interstitial it replaces", 60,
         {{10, LevelEnd, false, ""}, {10, Video, false, "the video ends the second level"},
          {5, LevelEnd, false, "5 s after the video"}, {56, LevelEnd, true, "61 s after the video"}}},
        {"--ads-interval 0: every request after two level ends", 0,
         {{1, LevelEnd, false, ""}, {1, Retry, false, "a retry ends no level"}, {1, LevelEnd, true, ""},
          {0, Retry, true, ""}, {0, Retry, true, ""}}},
        {"--ads-interval 20: a retry waits 10 s after the previous one", 20,
         {{1, LevelEnd, false, ""}, {1, LevelEnd, true, ""}, {19, Retry, false, "19 s after the card"},
          {2, Retry, false, "2 s after the previous retry"}, {11, Retry, true, "11 s after it"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ss::SimulatedAdsDef def;
        ss::set_ads_interval(def, c.interval);
        Ads a(def);
        a.ads.initialise();
        int shown = 0, paced = 0;
        for (const Step& s : c.steps) {
            SCOPED_TRACE(s.what);
            a.run(s.play);
            if (s.ask == Video) {
                a.ads.show_rewarded_video(a.recorder());
                a.run(5.2f);
                ASSERT_FALSE(a.ads.card());
                EXPECT_TRUE(a.answers.back().first);
                continue;
            }
            a.ads.show_interstitial(s.ask == LevelEnd ? ss::AdMoment::LevelEnd : ss::AdMoment::Retry);
            const bool up = a.ads.card().has_value();
            EXPECT_EQ(up, s.shown);
            (up ? shown : paced)++;
            if (!up) continue;
            a.run(s.hold);
            ASSERT_TRUE(a.ads.close_card());
        }
        EXPECT_EQ(a.ads.paced(), paced);
        EXPECT_EQ(a.ads.count(ss::AdCall::Kind::Interstitial), shown + paced);
    }
}
